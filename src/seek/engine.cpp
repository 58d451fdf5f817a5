// The slider seek engine's entry: settings, cached or searched sliders, then
// the location seek, the value writes and the click fallback, in that order.
#include "config/debug.h"
#include "config/profiles.h"
#include "platform/clock.h"
#include "rules/bar_edges.h"
#include "seek/engine.h"
#include "seek/seek.h"
#include "seek/target_check.h"
#include "uia/uia.h"

namespace kv {
namespace {

bool value_writes_wanted(const std::string& mode) { return mode == "value-first" || mode == "location-value-first"; }

}  // namespace

EngineRun run_seek_engine(const UiaElement& element, const std::string& direction, const std::string& rule) {
  const SeekProfile profile = seek_profile_for_rule(rule);
  if (DEBUG_LOGGING) debug_log(SEEK_TARGET_LOG, "NSEEK|enter|rule=" + rule + "|dir=" + direction);
  const SeekEngineSettings s = read_seek_engine_settings(profile, rule, direction);

  const std::optional<std::string> key = s.enable_seek_cache ? seek_cache_key(rule, element) : std::nullopt;
  const std::optional<SeekCacheHit> hit =
      seek_cache_lookup(key, s.enable_seek_cache, s.seek_cache_ttl_ms, s.video_window);
  SeekSliders sliders;
  if (hit) {
    sliders = {hit->primary, hit->alternative};
  } else {
    SliderSearchResult found = find_seek_slider(element, s);
    sliders = {found.primary, found.alternative};
    if (key) {
      SeekCacheEntry entry;
      entry.primary = std::move(found.primary);
      entry.alternative = std::move(found.alternative);
      entry.stamp = platform::clock().tick_ms();
      seek_cache_insert(*key, std::move(entry));
    }
  }
  // Sliders pressed before in this burst stood the check then; one that no
  // longer tells where playback stands has gone or changed, and is searched
  // for again.
  SliderReading pressed;
  if (hit && hit->pressed) {
    note_runtime_key(sliders.location(), hit->pressed_key);
    pressed = read_slider(rule, sliders.location(), element, {});
    if (!pressed.position) {
      seek_cache_remove(*key);
      return run_seek_engine(element, direction, rule);
    }
  }
  // Cached or found, any other slider gets input only while it is the
  // video's own: the page under a cached slider may have changed since.
  UiaElement player;  // where the player's clock is read
  if (!pressed.position) {
    const ElementReadScope reads;
    const std::optional<SeekVideo> video = seek_video_of(element);
    if (video) player = video->player;
    auto accepted = [&](const UiaElement& slider) {
      return target_accepted(video ? check_seek_slider(slider, *video) : TargetVerdict{"no-video-picture"}, "engine",
                             slider);
    };
    const bool same = sliders.primary && sliders.alternative && sliders.primary == sliders.alternative;
    if (sliders.primary && !accepted(sliders.primary)) sliders.primary.reset();
    if (same) {
      if (!sliders.primary) sliders.alternative.reset();
    } else if (sliders.alternative && !accepted(sliders.alternative)) {
      sliders.alternative.reset();
    }
  }

  EngineRun run{false, sliders.location(), element, std::nullopt, std::nullopt, player};
  if (!run.slider) return run;
  // Read once: every means steps from where playback stands, and a later
  // read of the same source tells whether the seek moved it.
  run.read_ms = platform::clock().tick_ms();
  const SliderReading reading = pressed.position ? pressed : read_slider(rule, run.slider, element, player);
  run.start = reading.position;
  run.clock = reading.clock;
  run.own = reading.own;
  run.spoken = reading.spoken;
  if (reading.stale && !reading.position) {
    held_back("SeekSliderRefused", "reason=slider-ahead-of-clock");
    return run;
  }
  // An upright slider runs from one end or the other, which UI Automation
  // does not tell: a click beside its position could go the wrong way, a
  // value write cannot, whatever means the profile prefers.
  const bool upright_slider = upright(element_rect(run.slider));
  run.delivered = !upright_slider && location_seek(element, s, sliders, hit, key, run.start);
  // A later notch of the burst reads the slider alone: one placed by the
  // clock searches again.
  if (run.delivered && reading.stale && key) seek_cache_remove(*key);
  // The user's hand on the mouse, or the batch's deadline, ends it here too.
  if (run.delivered || batch_stopped()) return run;
  const bool written_first = value_writes_wanted(s.mode) || upright_slider;
  if (written_first) {
    // A value write steps from the slider's own value, which lags playback here.
    if (!reading.stale) run.delivered = try_value_writes(run.slider, s);
    if (run.delivered || !s.allow_click_fallback || batch_stopped()) return run;
  }
  run.delivered = !upright_slider && click_fallback(element, sliders, s, run);
  // The browser's own slider that no press reached (a page's layer, a
  // carousel's dots, lies over it) and that nothing was sent to: its range
  // value is written, as the browser's controls take it, from where it
  // stands; at an end nothing is.
  if (!run.delivered && !written_first && !reading.stale && !batch_sent_input() && !batch_stopped() &&
      in_browsers_own_controls(run.slider))
    run.delivered = try_range_value_write(run.slider, s);
  if (!run.delivered && !run.start) held_back("SeekSliderRefused", "reason=no-position");
  return run;
}

bool native_click_seek(const UiaElement& element, const std::string& direction, const std::string& rule) {
  return run_seek_engine(element, direction, rule).delivered;
}

}  // namespace kv
