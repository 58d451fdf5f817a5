// The web and native road of send_control. A batch can reach a player in
// several ways: the profile's site action (the slider engine), the Reddit
// action, the player's buttons, the WhatsApp click, arrow keys into the seek
// slider or into the player's container, and a click on the seek bar one step
// from where playback stands (the slider engine's, else a bar of plain
// elements told by where it lies). They are tried in that order; a way that sent
// input counts only once playback moved the notch's way, since a player may
// swallow keys or clicks without moving, and keys that move the player less
// than a tenth of the step give way to the bar. The way that moved a player is
// remembered for it, so that its later notches go there at once; a player
// that nothing moved gets its notches handed back to the wheel for a while,
// unless the move shows up by its next notch.
// A notch either seeks or goes back to the wheel with nothing sent: once input
// that can move the video went out, it is kept, moved or not. A batch keeps to
// a deadline, so that a notch it hands back goes back to the wheel while the
// user's hand is still where it turned it; the waits of its roads leave a
// later press the time it needs.
#include <algorithm>
#include <cmath>
#include <functional>
#include <span>

#include "base/text.h"
#include "config/config.h"
#include "config/debug.h"
#include "config/profiles.h"
#include "platform/clock.h"
#include "seek/dispatch.h"
#include "seek/engine.h"
#include "seek/target_check.h"
#include "seek/web_batch.h"
#include "uia/uia.h"
#include "uia/winutil.h"

namespace kv {
namespace roads {
namespace {

using platform::PatternRead;

// One press of a site's seek button, as its name says: the first number
// ("seek forward 30 seconds", "+10", "10 s"), in minutes where a minute word
// follows it; none where it names no number.
std::optional<std::uint64_t> named_jump_ms(std::string_view name) {
  std::size_t at = 0;
  const std::optional<std::uint64_t> seconds = next_count(name, at);
  if (!seconds) return std::nullopt;
  const std::string unit = text::trim(name.substr(at));
  const bool minutes = unit.starts_with("min") || unit.starts_with("мин") || unit.starts_with("分");
  return *seconds * (minutes ? 60'000 : 1'000);
}

// Whether the player holds a page's words: a text or a link with a name (a
// banner's over a background video).
bool holds_words(const UiaElement& player) {
  const auto all = find_all(player, UiaCondition::truth(), TreeScope::descendants).value_or(std::vector<UiaElement>{});
  return std::any_of(all.begin(), all.end(), [](const UiaElement& e) {
    const NodeProperties p = node_properties(e);
    return (p.control_type_name == "text" || p.control_type_name == "hyperlink") && !text::trim(p.name).empty();
  });
}

// Whether the player shows where playback stands: a seek slider, or a clock
// that reads. A bar of plain elements may come back before its clock, and a
// clock before its time.
bool shows_position(const UiaElement& player, std::string_view rule) {
  return position_slider(player, video_box(player)) || slider_position(rule, {}, player).has_value();
}

// Playback stands at the end as near as its reading tells: within the
// grain of what shows it (a clock's second, a slider redrawn on the media's
// time updates or moving by whole units). A video that has ended may show
// its clock or slider a hair short of its length.
bool at_the_end(const SliderPosition& at, const Gauge& gauge) {
  if (at.ratio >= 1) return true;
  // A slider that counts back from its end, a live stream's from its edge
  // whose length no text tells, says it by its last second ("-0:00").
  if (const auto back = counted_back_ms(gauge.slider)) return *back < kClockGrainMs;
  const std::uint64_t length = at.length_ms ? at.length_ms : gauge.limits(at).first;
  if (length == 0) return false;
  const auto span = static_cast<double>(length);
  const double unit =
      std::max(at.grain * span, static_cast<double>(at.source == "time-text" ? kClockGrainMs : Gauge::kTimeUpdateMs));
  // In whole milliseconds: a clock a second short ("2:59 of 3:00") is not the end.
  return static_cast<double>(std::llround((1 - at.ratio) * span)) < unit;
}

}  // namespace

// A click on the seek bar one step from where playback stands, by the engine
// under the hit's profile (its defaults when there is none). Where the
// slider's value disagrees with the clock, the step starts from the clock.
bool WebBatch::bar() {
  if (moved_late()) return true;
  if (engine_ran_ || !open(SeekRoad::bar) || !seek_.reference || !may_walk()) return false;
  trace_stage("at=bar_click");
  return pressed(SeekRoad::bar, [&] {
    EngineRun run = run_seek_engine(seek_.reference, direction_, key_);
    // The player's seek slider may lie deeper than the engine's search walks
    // (a web component's wrappers): it takes the press, stepped from its own
    // value, before a guess at a bar of plain elements could take the row of
    // buttons below it.
    if (!run.slider && !seek_.context.seek_slider && may_walk()) {
      const DetectContext& c = seek_.context;
      const std::optional<SeekVideo> seen = seek_video_of(c.mouse_element ? c.mouse_element : c.video_hit_node);
      if (const UiaElement deeper = seen ? position_slider(seen->player, seen->picture) : UiaElement{})
        run = run_seek_engine(deeper, direction_, key_);
    }
    bar_clicked_ = bar_clicked_ || run.delivered;
    return run;
  });
}

// The last road: a click on a bar of plain elements, where the engine found
// no bar to click. A player that swallowed the engine's click gets no second.
bool WebBatch::plain_bar(std::int64_t steps) {
  if (moved_late()) return true;
  const DetectContext& c = seek_.context;
  const UiaElement& from = c.mouse_element ? c.mouse_element : c.video_hit_node;
  if (bar_clicked_ || !open(SeekRoad::plain_bar) || !from || !may_walk()) return false;
  trace_stage("at=plain_bar_click");
  return pressed(SeekRoad::plain_bar, [&] { return run_plain_bar(from, direction_, steps, key_, window_); });
}

bool WebBatch::pressed(SeekRoad road, const std::function<EngineRun()>& press) {
  for (int presses = on_poster_ ? 2 : 1;;) {
    const EngineRun run = press();
    if (!run.delivered) return moved_late();
    if (moved_by(road, Gauge::of(key_, run, road == SeekRoad::plain_bar))) return true;
    if (--presses == 0) return false;
    if (moved_late()) return true;
    if (!may_go_on() || batch_ms_left() < press_needs_ms()) return false;
    trace_stage("at=press_again");
  }
}

bool WebBatch::own_slider_keys() {
  if (!open(SeekRoad::keys_slider)) return false;
  const UiaElement slider = choose_key_targets(seek_).slider;
  if (!slider) return false;
  if (on_poster_) {
    held_back("SeekKeysHeld", "reason=at-start");
    return false;
  }
  if (!may_go_on()) return false;
  if (!target_is_safe(direction_, window_, seek_)) {
    stop_ = "target-changed";
    return false;
  }
  activate_target(direction_, window_);
  const Gauge before = before_road();
  return send_seek_keys(direction_, step_, seek_, window_, slider) > 0 && moved_by(SeekRoad::keys_slider, before);
}

bool WebBatch::whatsapp_slider_accepted() const {
  const DetectContext& c = seek_.context;
  const std::optional<SeekVideo> video = seek_video_of(c.mouse_element ? c.mouse_element : c.video_hit_node);
  return target_accepted(video ? check_seek_slider(c.seek_slider, *video) : TargetVerdict{"no-video-picture"},
                         "whatsapp", c.seek_slider);
}

bool WebBatch::slider_is_foreign() const {
  const DetectContext& c = seek_.context;
  const std::optional<SeekVideo> video =
      c.seek_slider ? seek_video_of(c.mouse_element ? c.mouse_element : c.video_hit_node) : std::nullopt;
  if (!video) return false;
  const TargetVerdict verdict = check_seek_slider(c.seek_slider, *video);
  return verdict.foreign && !target_accepted(verdict, "detection", c.seek_slider);
}

bool WebBatch::jumps_too_far(const UiaElement& button) const {
  const std::optional<std::uint64_t> jump = named_jump_ms(node_properties(button).name);
  // A jump or a length that cannot be read fits.
  if (!jump || !where_) return false;
  const std::optional<std::uint64_t> length = video_length_ms(where_->slider, where_->container);
  if (!length) return false;
  const double step_ms = step_share(seek_profile_for_rule(key_), where_->slider) * static_cast<double>(*length);
  return static_cast<double>(*jump) > 2 * step_ms;
}

// The direction's button, once a step; true when every step went and moved
// the player.
bool WebBatch::press_buttons() {
  if (!may_go_on()) return false;
  const Gauge before = before_road();
  const std::int64_t done = press_seek_buttons(direction_, remaining_, seek_, window_);
  if (done == remaining_ && moved_by(SeekRoad::buttons, before)) return true;
  // The steps already taken are not taken again by the next way.
  if (done > 0 && done < remaining_) remaining_ -= done;
  return false;
}

bool WebBatch::woke_faded_controls() {
  const DetectContext& c = seek_.context;
  const UiaElement& from = c.mouse_element ? c.mouse_element : c.video_hit_node;
  const std::optional<SeekVideo> seen = seek_video_of(from);
  // The pointer rests on the picture itself, as on a player whose controls
  // faded: on text or a control, it rests on something that stays.
  if (!seen || !same_rect(element_rect(from), seen->picture)) return false;
  // Controls up (buttons over the picture), or a clock or slider still in
  // the tree: there is nothing more to wake.
  if (!seen->player || shows_buttons_over(seen->player, seen->picture) || shows_position(seen->player, key_))
    return false;
  // A player keeps something of its faded controls (a play button), or
  // nothing at all: Firefox takes hidden controls out of its tree, and leaves
  // the video element with its picture-in-picture toggle alone, as it shows
  // a bare video. A page region with words over a video, or a frame named
  // for something else (a gallery's), is not one. An image is no video: an
  // audio stream's cover or preview over its controls.
  if (picture_is_image(from)) return false;
  if (!player_control_in(seen->player) && holds_words(seen->player)) return false;
  const UiaElement& hit = c.video_hit_node ? c.video_hit_node : seen->player;
  for (const UiaElement& e : {hit, seen->player}) {
    if (const TargetVerdict v = check_key_target(e, *seen); !v && v.foreign) return false;
  }
  // A paused player whose bar seek would start it gets no press: nothing to wake for.
  if (bar_seek_would_play({seen->player})) return false;
  bool back = false;
  // Only a pointer on the picture wakes them: beside it, it rests on the page.
  wake_controls_until(window_, seen->picture, [&] { return back = shows_position(seen->player, key_); });
  if (!back) return false;
  if (!seek_.context.seek_slider) {
    const UiaElement slider = searched_slider();
    if (slider && !is_volume_slider(slider, seen->picture)) seek_.context.seek_slider = slider;
  }
  // Read again from the fresh tree. What the first reading decided stands:
  // controls that come back may show the time they faded at until the
  // player's next time update, and a player whose controls fade is playing.
  where_.reset();
  return true;
}

UiaElement WebBatch::searched_slider() const {
  if (!seek_.reference) return {};
  const SeekEngineSettings s = read_seek_engine_settings(seek_profile_for_rule(key_), key_, direction_);
  const SliderSearchResult found = find_seek_slider(seek_.reference, s);
  return found.alternative ? found.alternative : found.primary;
}

bool WebBatch::run() {
  recall();
  // Nothing moved this player before: the wheel has its notches.
  if (known_ == SeekRoad::none) {
    app_log("SeekHandedBack|dir=" + direction_ + "|step=" + std::to_string(step_) + "|hwnd=" + hwnd_hex(window_) +
                "|reason=nothing-moved-before",
            "WARNING");
    return false;
  }
  // Before anything is sent: a photo's, a price's or a setting's slider means
  // detection took something else for a video.
  if (slider_is_foreign()) return give_back("not-a-video");
  remaining_ = step_;
  if (!known_) {
    const Gauge at_start = player_gauge();
    // Where the slider disagrees with the clock, nothing steps from either,
    // but the clock still tells whether playback left the start.
    const std::optional<SliderPosition>& at = at_start.start ? at_start.start : at_start.clock;
    // A clock at 0:00 that knows no length yet: the start, though no position reads.
    const bool clock_at_zero = !at && at_start.container && clock_stands_at_zero(at_start.container);
    // Nowhere to go this way: the input would only do harm. A live
    // stream's end is its live edge.
    if (at && forward_ && at_the_end(*at, at_start))
      return give_back(shows_live_badge(at_start.container) ? "at-the-live-edge" : "at-the-end");
    if (at && !forward_ && at->ratio <= 0) return give_back("at-the-start");
    if (clock_at_zero && !forward_) return give_back("at-the-start");
    // At the very start, or where no position can be read a clock at 0:00 or
    // a play button in the middle of the picture: before the first play,
    // wherever the player puts its play button (a paused player may show one
    // there too).
    on_poster_ =
        at ? at->ratio <= 0
           : clock_at_zero || (video_ && at_start.container && shows_centred_play(at_start.container, *video_));
    if (on_poster_) input_.at_poster();
    // A press may set a paused player playing, before its first play or on
    // every seek: its toggles are read first, so that it is paused again.
    if (at_start.container) note_toggles(at_start.container);
  } else if (flips_play_) {
    // Its remembered road started or stopped it before: again on this notch.
    if (const Gauge at_start = player_gauge(); at_start.container) note_toggles(at_start.container);
  }

  if (open(SeekRoad::engine)) {
    const ProfileAction action = run_profile_action(direction_, seek_);
    engine_ran_ = action.engine.has_value();
    bar_clicked_ = engine_ran_ && action.engine->delivered;
    if (action.outcome == StageOutcome::handled && moved_by(SeekRoad::engine, Gauge::of(key_, *action.engine, false)))
      return true;
    if (action.outcome == StageOutcome::refused ||
        (action.outcome == StageOutcome::handled && action.no_key_fallback)) {
      no_other_road_ = true;
      if (action.outcome == StageOutcome::refused && own_slider_keys()) return true;
      return give_back(stop_);
    }
  }
  // A refusal that does not hang on the activation or the focus is decided
  // before either: a refused batch leaves the desktop and the page as they were.
  if (!target_is_safe(direction_, window_, seek_)) return false;
  WebRoad road = plan_web_seek(direction_, step_, seek_, key_);
  if (road.bar_only() && !on_poster_ && woke_faded_controls()) road = plan_web_seek(direction_, step_, seek_, key_);
  if (road.whatsapp_click && !point_in_video(*road.whatsapp_click, window_))
    return give_back("whatsapp-click-outside-window");
  // Before the window is brought forward for it.
  if (road.whatsapp_click && !whatsapp_slider_accepted()) road.whatsapp_click.reset();
  if (road.bar_only()) {
    // Nothing takes keys here: a click needs no window brought to the front.
    if (bar() || plain_bar(step_)) return true;
    return give_back(stop_.empty() ? "no-element" : stop_);
  }
  activate_target(direction_, window_);
  scan_hit_texts(direction_, seek_);

  if (road.reddit && open(SeekRoad::reddit)) {
    if (!may_walk()) return give_back(stop_);
    const Gauge before = before_road();
    const StageOutcome reddit = run_reddit_action(direction_, window_, key_, seek_, road.keys.container);
    if (reddit == StageOutcome::refused) return give_back("video-window-not-in-front");
    if (reddit == StageOutcome::handled && moved_by(SeekRoad::reddit, before)) return true;
  }
  if (moved_late()) return true;
  const bool buttons = road.button && open(SeekRoad::buttons);
  if (buttons && on_poster_) held_back("SeekButtonsHeld", "reason=at-start");
  const bool buttons_last =
      buttons && !on_poster_ && !known_ &&
      jumps_too_far(is_forward(direction_) ? seek_.context.forward_action : seek_.context.backward_action);
  if (buttons_last && DEBUG_LOGGING) debug_log(SEEK_DIAG_LOG, "ROAD-ORDER|dir=" + direction_ + "|buttons=last");
  if (buttons && !on_poster_ && !buttons_last) {
    if (press_buttons()) return true;
    if (!stop_.empty()) return give_back(stop_);
  }
  const std::optional<platform::Point32> whatsapp =
      remaining_ == step_ ? road.whatsapp_click : whatsapp_point(direction_, remaining_, seek_.context);
  if (moved_late()) return true;
  if (whatsapp && open(SeekRoad::whatsapp)) {
    if (!may_go_on()) return give_back(stop_);
    const Gauge before = before_road();
    if (!point_in_video(*whatsapp, window_)) return give_back("whatsapp-click-outside-window");
    if ((whatsapp == road.whatsapp_click || whatsapp_slider_accepted()) && click_whatsapp(*whatsapp, seek_, window_) &&
        moved_by(SeekRoad::whatsapp, before))
      return true;
  }
  const bool container_keys = road.keys.container && open(SeekRoad::keys_container);
  for (const auto& [target, way] :
       {std::pair{road.keys.slider, SeekRoad::keys_slider}, std::pair{road.keys.container, SeekRoad::keys_container}}) {
    if (moved_late()) return true;
    // Keys that moved the player a hair move it so on any of its elements.
    if (!target || !open(way) || hair_) continue;
    if (on_poster_) {
      held_back("SeekKeysHeld", "reason=at-start");
      continue;
    }
    if (!may_go_on()) return give_back(stop_);
    keys_after_ = way == SeekRoad::keys_slider && container_keys ? 1 : 0;
    const Gauge before = before_road();
    if (send_seek_keys(direction_, remaining_, seek_, window_, target) > 0 && moved_by(way, before)) return true;
  }
  if (bar() || plain_bar(remaining_)) return true;
  if (buttons_last && stop_.empty()) {
    if (moved_late()) return true;
    app_log("SeekButtonsLast|dir=" + direction_ + "|hwnd=" + hwnd_hex(window_) + "|reason=no-other-road-moved", "INFO");
    if (press_buttons()) return true;
  }
  if (!stop_.empty()) return give_back(stop_);
  return give_back(road.keys.slider || road.keys.container ? "" : "no-element");
}

}  // namespace roads

bool seek_web_video(const std::string& direction, WindowHandle window, std::int64_t step) {
  const RuntimeKeyScope keys;
  return roads::WebBatch(direction, window, step).run();
}

}  // namespace kv
