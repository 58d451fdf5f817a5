#include "seek/web_batch.h"

#include <algorithm>
#include <span>

#include "config/config.h"
#include "config/debug.h"
#include "platform/clock.h"
#include "seek/target_check.h"
#include "uia/winutil.h"

namespace kv::roads {

using platform::PatternRead;

namespace {

constexpr std::uint32_t kConfirmPollMs = 30;
constexpr std::size_t kRememberedPlayers = 64;
// What a press needs of the batch's time: the wake of the player's controls
// (once a batch), a look at where the target stands, and a poll to see the
// press move it.
constexpr std::uint32_t kPressNeedsMs = 330;
constexpr std::uint32_t kLaterPressNeedsMs = 60;
// A player nothing moved is tried again after this long (a page may load its
// player late, or start another video in the same element).
constexpr std::uint32_t kNoRoadRetryMs = 30000;
// A move that shows up this long after the last road of a batch that saw
// none is still that road's: a player may seek asynchronously, or redraw its
// clock late.
constexpr std::uint32_t kLateMoveMs = 3000;

}  // namespace

const char* road_name(SeekRoad road) {
  switch (road) {
    case SeekRoad::engine:
      return "engine";
    case SeekRoad::reddit:
      return "reddit";
    case SeekRoad::buttons:
      return "buttons";
    case SeekRoad::whatsapp:
      return "whatsapp";
    case SeekRoad::keys_slider:
      return "keys-slider";
    case SeekRoad::keys_container:
      return "keys-container";
    case SeekRoad::bar:
      return "bar";
    case SeekRoad::plain_bar:
      return "plain-bar";
    case SeekRoad::none:
      break;
  }
  return "none";
}

// Timing.SeekConfirmMs: how long a road's input has to move playback; 0 takes
// every road that sent input at its word. A page that never answers holds the
// wheel flush no longer than the most this allows.
constexpr std::int64_t kConfirmMaxMs = 500;
std::uint32_t confirm_ms() {
  auto state = STATE.lock();
  return static_cast<std::uint32_t>(
      std::clamp<std::int64_t>(config_get_int(*state, {"Timing", "SeekConfirmMs"}, 200), 0, kConfirmMaxMs));
}

// Reads the page every poll until `done` holds, for at most the confirm wait
// and `most`; with no time, one look. Bounded by reads too: a clock that
// stands still (or a sleep that returns at once) must not hold the batch for
// ever.
bool polled(const std::function<bool()>& done, std::uint32_t most) {
  const std::uint32_t wait = std::min(confirm_ms(), most);
  if (wait == 0) return done();
  auto& clock = platform::clock();
  const std::uint32_t start = clock.tick_ms();
  const std::uint32_t reads = (wait + kConfirmPollMs - 1) / kConfirmPollMs;
  for (std::uint32_t spent = 0, read = 0; spent < wait && read < reads;
       ++read, spent = platform::ticks_since(clock.tick_ms(), start)) {
    clock.sleep_ms(std::min(kConfirmPollMs, wait - spent));
    if (done()) return true;
  }
  return false;
}

// False (the batch goes back to the wheel) when the target is no longer the
// video under the pointer.
bool target_is_safe(const std::string& direction, WindowHandle window, const SeekContext& seek) {
  const SafeSend safe = can_safely_direct_web_send(window);
  if (DEBUG_LOGGING) {
    debug_log(SEEK_DIAG_LOG, "CAN-SAFE|dir=" + direction + "|hwnd=" + hwnd_hex(window) +
                                 "|safe=" + bool_text(safe.safe) + "|reason=" + safe.reason +
                                 "|slider=" + bool_text(bool(seek.context.seek_slider)));
  }
  if (!safe.safe) {
    if (perf_enabled()) {
      perf_log("seek.send_control.blocked", 0,
               "reason=" + safe.reason + "|dir=" + direction + "|hwnd=" + hwnd_hex(window));
    }
    app_log("WheelPassthrough|reason=CanSafelyDirectWebSend|safeReason=" + safe.reason + "|dir=" + direction +
                "|hwnd=" + std::to_string(static_cast<std::int64_t>(window)),
            "WARNING");
    return false;
  }
  if (perf_enabled()) perf_log("seek.send_control.safe", 0, "dir=" + direction);
  return true;
}

std::string WebBatch::player_key() const {
  const UiaElement& player = seek_.context.video_hit_node ? seek_.context.video_hit_node : seek_.context.mouse_element;
  const std::string id = player ? runtime_id_key(player) : std::string();
  return id.empty() ? std::string() : hwnd_hex(window_) + "|" + id;
}

// The player's own position: its seek slider (never a volume slider), else
// the bar the engine would click, else the percentages and time texts of the
// player around the video. Where to read is found once per batch.
Gauge WebBatch::player_gauge() {
  if (!where_) {
    const DetectContext& c = seek_.context;
    const UiaElement& from = c.mouse_element ? c.mouse_element : c.video_hit_node;
    video_ = video_box(from);
    const std::optional<ElementRect>& video = video_;
    Gauge& g = where_.emplace(Gauge{key_, {}, {}, std::nullopt, false, std::nullopt, {}, 0, std::nullopt});
    if (c.seek_slider && !is_volume_slider(c.seek_slider, video)) {
      g.slider = c.seek_slider;
    } else {
      g.slider = searched_slider();
    }
    if (video) g.container = player_box(from, *video);
    if (!g.container) g.container = seek_.reference;
    g.player = g.container;
  }
  Gauge g = *where_;
  g.read_ms = platform::clock().tick_ms();
  const SliderReading now = g.read();
  g.start = now.position;
  g.clock = now.clock;
  g.own = now.own;
  g.spoken = now.spoken;
  return g;
}

void WebBatch::recall() {
  if (player_.empty()) return;
  std::optional<RoadMemory> memory;
  {
    auto state = STATE.lock();
    const auto it = state->seek.roads.find(player_);
    if (it != state->seek.roads.end()) memory = it->second;
  }
  if (!memory) return;
  flips_play_ = memory->flips_play;
  if (memory->road != SeekRoad::none) {
    known_ = memory->road;
    return;
  }
  if (moved_since(*memory)) return;
  // A player nothing moved is tried again on another page or video, or after a while.
  if (platform::ticks_since(platform::clock().tick_ms(), memory->stamp) >= kNoRoadRetryMs ||
      memory->title != window_title(window_)) {
    forget();
    return;
  }
  if (memory->untried) {
    skipped_ = memory->moved_nothing;
  } else {
    known_ = SeekRoad::none;
  }
}

bool WebBatch::moved_since(const RoadMemory& memory) {
  const auto* late = std::any_cast<LateMove>(&memory.late);
  if (!late || platform::ticks_since(platform::clock().tick_ms(), late->before.read_ms) > kLateMoveMs) return false;
  // Past all that playback could have carried it since, whatever the step.
  if (late->before.moved(late->forward, late->from_poster, nullptr, false) <= 0) return false;
  known_ = late->road;
  remember(late->road);
  app_log("SeekMovedLate|dir=" + std::string(late->forward ? "forward" : "backward") + "|hwnd=" + hwnd_hex(window_) +
              "|road=" + road_name(late->road),
          "INFO");
  return true;
}

void WebBatch::remember(SeekRoad road, std::uint16_t moved_nothing, bool untried, std::any late) const {
  if (player_.empty()) return;
  const std::uint32_t now = platform::clock().tick_ms();
  std::string title = road == SeekRoad::none ? window_title(window_) : std::string();
  auto state = STATE.lock();
  RoadMemories& roads = state->seek.roads;
  if (!roads.count(player_) && roads.size() >= kRememberedPlayers) {
    roads.erase(std::min_element(roads.begin(), roads.end(),
                                 [](const auto& a, const auto& b) { return a.second.stamp < b.second.stamp; }));
  }
  roads[player_] = RoadMemory{road, now, std::move(title), moved_nothing, untried, std::move(late), flips_play_};
}

void WebBatch::forget() const { STATE.lock()->seek.roads.erase(player_); }

// Whether the road's input moved the player; either way a play toggle that
// input flipped is put back (keep_toggles).
bool WebBatch::moved_by(SeekRoad road, const Gauge& before) {
  const bool moved = confirmed(road, before);
  keep_toggles();
  return moved;
}

bool WebBatch::press_to_come(SeekRoad road) const {
  if (road == SeekRoad::bar || road == SeekRoad::plain_bar || no_other_road_) return false;
  return (open(SeekRoad::bar) && !engine_ran_ && seek_.reference) || (open(SeekRoad::plain_bar) && !bar_clicked_);
}

std::uint32_t WebBatch::press_needs_ms() const {
  return press_is_first_of_batch() ? kPressNeedsMs : kLaterPressNeedsMs;
}

std::uint32_t WebBatch::wait_for(SeekRoad road) const {
  const std::uint32_t whole = confirm_ms();
  if (!press_to_come(road)) return whole;
  const std::uint32_t left = batch_ms_left();
  const std::uint32_t need = press_needs_ms();
  if (left <= need) return 0;
  return std::min(whole, (left - need) / static_cast<std::uint32_t>(1 + keys_after_));
}

bool WebBatch::confirmed(SeekRoad road, const Gauge& before) {
  if (known_) {
    remember(road);  // in use: kept before the players not seen for longer
    return true;
  }
  if ((!before.start && !before.clock && !before.own) || confirm_ms() == 0) return true;
  double share = 0;
  bool lost = false;
  polled(
      [&] {
        share = before.moved(forward_, on_poster_, &lost);
        return share > 0 || lost || batch_calls() > kNotchCallBudget;
      },
      wait_for(road));
  // The target left the page with the player's controls: where playback now
  // stands is read again once they show, before the road counts as moving
  // nothing.
  if (share == 0 && lost) share = moved_out_of_sight(before);
  if (share > 0) {
    if (!is_keys(road) || before.a_step(share, forward_, remaining_) || !press_to_come(road)) {
      remember(road);
      return true;
    }
    // The notch has moved the video, a hair: the bar gets the step.
    moved_a_hair(road, share, "");
    return false;
  }
  // The slider the move was read on has left the page: nothing more goes to it.
  if (lost) stop_ = "target-vanished";
  // A road once, however many presses it made.
  if (unmoved_.empty() || unmoved_.back() != road_name(road)) unmoved_.push_back(road_name(road));
  moved_nothing_ |= bit(road);
  last_unmoved_.emplace(road, before);
  return false;
}

double WebBatch::moved_out_of_sight(const Gauge& before) {
  if (!video_ || !batch_has_room_for_a_walk()) return 0;
  // Found anew: the slider read before has left the page.
  where_.reset();
  std::optional<SliderReading> again;
  const auto shown = [&] {
    const Gauge now = player_gauge();
    if (now.start || now.clock || now.own || now.spoken)
      again = SliderReading{now.start, now.clock, false, now.own, now.spoken};
    return again.has_value();
  };
  if (!shown()) wake_controls_until(window_, *video_, shown);
  const double share = again ? before.moved_to(*again, forward_) : 0;
  if (DEBUG_LOGGING) {
    debug_log(SEEK_DIAG_LOG, "OUT-OF-SIGHT|dir=" + direction_ + "|read=" + bool_text(again.has_value()) +
                                 "|moved=" + fixed_text(share, 5));
  }
  return std::max(share, 0.0);
}

void WebBatch::note_toggles(const UiaElement& player) {
  // A page of many buttons or toggles holds no more of the read than a player has.
  constexpr std::size_t kMostToggles = 8;
  constexpr std::size_t kMostButtons = 64;
  const auto buttons = find_all_by_control_type(player, "Button").value_or(std::vector<UiaElement>{});
  for (const UiaElement& b : std::span(buttons).first(std::min(buttons.size(), kMostButtons))) {
    if (toggles_.size() == kMostToggles) break;
    if (auto state = read_pattern(b, PatternRead::toggle_state)) toggles_.emplace_back(b, std::move(*state));
  }
}

void WebBatch::keep_toggles() {
  if (toggles_.empty()) return;
  // The player answers the seek with its play state within a frame or two.
  constexpr std::uint32_t kPlayStateMs = 2 * kConfirmPollMs;
  const std::pair<UiaElement, platform::PropValue>* flipped = nullptr;
  polled(
      [&] {
        for (const auto& toggle : toggles_) {
          const auto now = read_pattern(toggle.first, PatternRead::toggle_state);
          if (now && *now != toggle.second) {
            flipped = &toggle;
            break;
          }
        }
        return flipped != nullptr;
      },
      kPlayStateMs);
  if (!flipped) return;
  // Remembered with the road, which the batch may have noted already.
  flips_play_ = true;
  if (!player_.empty()) {
    auto state = STATE.lock();
    if (const auto it = state->seek.roads.find(player_); it != state->seek.roads.end()) it->second.flips_play = true;
  }
  // One toggle only: a player's others that show the same state follow it.
  const bool undone =
      pattern_action(flipped->first, platform::PatternAction::toggle) &&
      read_pattern(flipped->first, PatternRead::toggle_state) == std::optional<platform::PropValue>(flipped->second);
  app_log("SeekToggleKept|dir=" + direction_ + "|hwnd=" + hwnd_hex(window_) +
              "|result=" + (undone ? "toggled-back" : "still-changed"),
          undone ? "INFO" : "WARNING");
  toggles_.clear();
}

bool WebBatch::moved_late() {
  if (late_) return true;
  if (!last_unmoved_) return false;
  const auto& [road, before] = *last_unmoved_;
  const double share = before.moved(forward_, on_poster_);
  if (share <= 0) return false;
  unmoved_.pop_back();
  moved_nothing_ &= static_cast<std::uint16_t>(~bit(road));
  // Keys whose move shows late are held to a step as when it shows at once:
  // a hair leaves the step to the press under way.
  if (is_keys(road) && !before.a_step(share, forward_, remaining_)) {
    moved_a_hair(road, share, "|late");
    last_unmoved_.reset();
    return false;
  }
  remember(road);
  last_unmoved_.reset();
  return late_ = true;
}

bool WebBatch::may_go_on() {
  if (!stop_.empty() || late_) return false;
  if (batch_stopped()) {
    stop_ = batch_ms_left() == 0 ? "deadline" : "pointer-moved-by-user";
    if (batch_ms_left() == 0) batch_ran_out();
    return false;
  }
  if (batch_calls() > kNotchCallBudget) {
    stop_ = "call-budget";
    return false;
  }
  // Time has passed since the check before the first road that sent input.
  if (!unmoved_.empty() && !target_is_safe(direction_, window_, seek_)) {
    stop_ = "target-changed";
    return false;
  }
  return true;
}

bool WebBatch::may_walk() {
  if (!may_go_on()) return false;
  if (!batch_has_room_for_a_walk()) {
    stop_ = "call-budget";
    return false;
  }
  return true;
}

bool WebBatch::give_back(std::string_view why) {
  // A road's move that shows up now is still its move.
  if (moved_late()) return true;
  // A batch cut short by the user's hand has not shown that a road moves nothing.
  const bool users_hand = why == "pointer-moved-by-user";
  const std::string notes = held_back_.text();
  // Keys moved the player a hair and no press took the step: the notch moved.
  if (hair_) return true;
  if (batch_sent_input() || (batch_pointer_answered() && !users_hand)) {
    // The input may yet move the video: the notch is kept, never the wheel's
    // as well; so is one whose pointer moves the player's controls answered,
    // unless the user's own hand moved the pointer since. Said once: the
    // player's later notches go to the wheel at once, or, where the deadline
    // left roads untried, to those roads, unless the next one sees that this
    // batch's last road moved it after all.
    // What the user's next notch on this player meets, said with the line:
    // the wheel, the roads left untried, or (cut short by the hand) the roads again.
    std::string next = "roads-again";
    if (!users_hand) {
      const bool untried = !no_other_road_ && batch_left_something_undone();
      next = untried ? "roads-untried" : "wheel";
      std::any late;
      if (last_unmoved_) late = LateMove{last_unmoved_->first, last_unmoved_->second, forward_, on_poster_};
      remember(SeekRoad::none, skipped_ | moved_nothing_, untried, std::move(late));
    } else if (known_) {
      forget();
    }
    std::string roads;
    for (const std::string& r : unmoved_) roads += (roads.empty() ? "" : ",") + r;
    // Only the pointer moved: the wake, or a press's approach that pressed nothing.
    if (roads.empty() && !batch_sent_input()) roads = "pointer";
    app_log("SeekNothingMoved|dir=" + direction_ + "|hwnd=" + hwnd_hex(window_) + "|roads=" + roads +
                (why.empty() ? "" : "|reason=" + std::string(why)) + (notes.empty() ? "" : "|why=" + notes) +
                "|notch=kept|next=" + next,
            "WARNING");
    return true;
  }
  if (known_ && !users_hand) forget();
  // Nothing was sent, or what would have been sent was held back.
  app_log(std::string(why == "no-element" ? "SeekKeysNoTarget" : "SeekHandedBack") + "|dir=" + direction_ +
              "|step=" + std::to_string(step_) + "|hwnd=" + hwnd_hex(window_) +
              (why.empty() && notes.empty() ? "|reason=no-road" : "") +
              (why.empty() ? "" : "|reason=" + std::string(why)) + (notes.empty() ? "" : "|why=" + notes),
          "WARNING");
  return false;
}

}  // namespace kv::roads
