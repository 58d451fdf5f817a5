// The slider seek engine's entry: settings, cached or searched sliders, then
// the location seek, the value writes and the click fallback, in that order.
#include "config/debug.h"
#include "config/profiles.h"
#include "platform/clock.h"
#include "seek/engine.h"
#include "seek/seek.h"

namespace kv {
namespace {

bool value_writes_wanted(const std::string& mode) { return mode == "value-first" || mode == "location-value-first"; }

}  // namespace

bool native_click_seek(const UiaElement& element, const std::string& direction, const std::string& rule) {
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

  if (location_seek(element, s, sliders, hit, key)) return true;
  if (value_writes_wanted(s.mode) && sliders.location()) {
    if (try_value_writes(sliders.location(), s)) return true;
    if (!s.allow_click_fallback) return false;
  }
  return click_fallback(sliders, s);
}

}  // namespace kv
