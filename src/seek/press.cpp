// Presses only where their target is. A player's controls may be hidden while
// the pointer rests, may come up only once it moves on the player, and may
// move or change size as they come up; a press made before they are up falls
// through them onto the picture, where it toggles play and pause. So the
// first press of a batch wakes them (the resting pointer moves a pixel aside,
// one further and back, as a hand on the mouse does) and waits, bounded and
// polling the platform clock, for the target to stand on screen; the point
// follows the target's rectangle as it then stands, and the element found
// there must be the target, inside it or within its box (faded controls may
// stand in the tree while the pointer still falls through them: the hit test
// is asked until the wait ends). The press itself is one batch of
// input (to the point, down, up and back) made only while the pointer stands
// where the user left it: a hand on the mouse meanwhile would move the click
// off the checked point, and its move would be lost.
#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "config/debug.h"
#include "config/state.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "seek/engine.h"
#include "seek/target_check.h"
#include "uia/uia.h"
#include "uia/winutil.h"

namespace kv {
namespace {

using platform::Point32;

// The page's answer to the move: its handlers run and its accessibility tree
// follows within a frame or two.
constexpr std::uint32_t kSettleMs = 30;
// A pointer that arrived from elsewhere: players look for pointer activity on
// a timer (every quarter second in common libraries) before controls that
// faded out take presses again; pressed sooner, the press falls through them
// onto the picture, whatever the accessibility tree shows meanwhile.
constexpr std::uint32_t kWakeMs = 270;
constexpr std::uint32_t kPollMs = 30;
// Controls that are not up by then will not come: a hung page cannot hold the
// wheel flush for longer.
constexpr std::uint32_t kWaitMaxMs = 150;
// How far below the target the element found at the point may lie (a bar's
// played part, its handle, a button's icon).
constexpr int kHitInsideDepth = 8;
// How many rows above and below the point are tried when another control
// lies over it: a seek bar's height, with room for its rounding.
constexpr std::int32_t kRowSearch = 8;

// The target's rectangle while it stands on screen: readable, not empty and
// not offscreen.
std::optional<ElementRect> standing_rect(const UiaElement& target) {
  const auto r = current_bounding_rectangle(target);
  if (!r || r->right <= r->left || r->bottom <= r->top) return std::nullopt;
  const auto offscreen = platform::uia_backend().read_property(*target, platform::prop::kIsOffscreen, false);
  if (offscreen && std::holds_alternative<bool>(*offscreen) && std::get<bool>(*offscreen)) return std::nullopt;
  return ElementRect{true, r->left, r->top, r->right, r->bottom};
}

// The point at the same place within the rectangle `now` as it had in `basis`.
Point32 follow(Point32 p, const ElementRect& basis, const ElementRect& now) {
  if (!basis.ok || same_rect(basis, now)) return p;
  auto along = [](double v, double from_lo, double from_hi, double to_lo, double to_hi) {
    const double from = from_hi - from_lo + 1, to = to_hi - to_lo + 1;
    return round_to_int32(to_lo + (v - from_lo) * (from > 0 ? to / from : 0));
  };
  return {along(p.x, basis.left, basis.right, now.left, now.right),
          along(p.y, basis.top, basis.bottom, now.top, now.bottom)};
}

bool is_or_inside(const UiaElement& found, const UiaElement& target) {
  const std::string want = runtime_id_key(target);
  if (want.empty()) return false;
  UiaElement at = found;
  for (int k = 0; at && k <= kHitInsideDepth; ++k, at = parent(at)) {
    if (runtime_id_key(at) == want) return true;
  }
  return false;
}

// A bar's played, loaded and marker layers are often its siblings, painted
// over it: the browser's hit test finds them, within the bar's box.
bool within_box(const UiaElement& found, const ElementRect& box) {
  const ElementRect r = element_rect(found);
  return r.ok && box.ok && encloses(box, r);
}

void refuse(std::string_view reason, const UiaElement& target, Point32 at, const UiaElement& found = {}) {
  held_back("SeekPressRefused", "reason=" + std::string(reason) + "|x=" + std::to_string(at.x) +
                                    "|y=" + std::to_string(at.y) + "|target=" + element_text(target) +
                                    "|found=" + element_text(found));
}

thread_local HeldBack* t_held_back = nullptr;
thread_local InputBatch* t_batch = nullptr;

}  // namespace

bool press_is_first_of_batch() { return !t_held_back || !t_held_back->woke_; }
void press_woke_controls() {
  if (t_held_back) t_held_back->woke_ = true;
}

InputBatch::InputBatch(std::uint32_t budget_ms)
    : start_(platform::clock().tick_ms()),
      budget_(budget_ms),
      asked_at_(platform::uia_backend_asked()),
      left_at_(platform::input().cursor_pos()),
      outer_(t_batch) {
  t_batch = this;
}
InputBatch::~InputBatch() { t_batch = outer_; }

std::uint32_t batch_ms_left() {
  if (!t_batch) return std::numeric_limits<std::uint32_t>::max();
  const std::uint32_t spent = platform::ticks_since(platform::clock().tick_ms(), t_batch->start_);
  return spent >= t_batch->budget_ ? 0 : t_batch->budget_ - spent;
}

bool batch_stopped() { return t_batch && (t_batch->user_moved_ || t_batch->moved_ || batch_ms_left() == 0); }

bool pointer_where_left() {
  if (!t_batch) return true;
  if (t_batch->user_moved_) return false;
  const auto now = platform::input().cursor_pos();
  if (t_batch->left_at_ && now == t_batch->left_at_) return true;
  // Moved, or unreadable now or at the start: the pointer is the user's.
  t_batch->user_moved_ = true;
  return false;
}

void pointer_left_at(Point32 p) {
  if (t_batch) t_batch->left_at_ = p;
}

void batch_ran_out() {
  if (t_batch) t_batch->ran_out_ = true;
}
bool batch_left_something_undone() { return t_batch && t_batch->ran_out_; }

void batch_input_sent() {
  if (t_batch) t_batch->sent_ = true;
}
bool batch_sent_input() { return t_batch && t_batch->sent_; }
void pointer_moves_answered() {
  if (t_batch) t_batch->answered_ = true;
}
bool batch_pointer_answered() { return t_batch && t_batch->answered_; }
bool batch_at_poster() { return t_batch && t_batch->at_poster_; }

std::uint64_t batch_calls() { return t_batch ? platform::uia_backend_asked() - t_batch->asked_at_ : 0; }

bool batch_has_room_for_a_walk() {
  // A walk reads an element's children, texts and rectangle in three or four calls.
  constexpr std::uint64_t kWalkCalls = 4 * kWalkNodeBudget;
  return batch_calls() + kWalkCalls <= kNotchCallBudget;
}

bool batch_moved_meanwhile() {
  if (!t_batch || !t_batch->moved_meanwhile_) return false;
  // Seen once, the batch sends nothing more.
  if (!t_batch->moved_) t_batch->moved_ = t_batch->moved_meanwhile_();
  return t_batch->moved_;
}

namespace {

// Moves the pointer a pixel beside `at`, a pixel further (on the target's
// side where the target is known) and back; false when those pixels are off
// the video's window. Some players drop the first move after their controls
// faded (they take it for the cursor's own change of shape), and take no
// move onto the point where they last saw the pointer for one (browsers send
// moves that do not move): the second move wakes them, wherever the first
// went.
bool nudge(Point32 at, const ElementRect& basis, WindowHandle video_window, const std::function<void(Point32)>& move) {
  constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
  const std::int64_t x = at.x;
  const bool room_left = (!basis.ok || x - 2 >= basis.left) && x - 2 >= kMin;
  const std::int64_t side = room_left ? -1 : 1;
  if (x + 2 * side > kMax) return false;
  const Point32 aside{static_cast<std::int32_t>(x + side), at.y};
  const Point32 further{static_cast<std::int32_t>(x + 2 * side), at.y};
  if (!point_in_video(aside, video_window) || !point_in_video(further, video_window)) return false;
  move(aside);
  move(further);
  move(at);
  return true;
}

// The resting pointer nudged where it rests, when it rests on the player's
// box `on` in the video's window and the user has not moved it. A pointer
// beside the player (on a page's text) wakes nothing there and is left alone.
// The box is read only once the cheaper checks pass: it costs a climb.
bool nudge_resting_pointer(WindowHandle video_window, const std::function<ElementRect()>& on) {
  auto& input = platform::input();
  const std::optional<Point32> rest = input.cursor_pos();
  if (!rest || !point_in_video(*rest, video_window) || !pointer_where_left() || !rect_holds(on(), *rest)) return false;
  if (!nudge(*rest, ElementRect{}, video_window, [&](Point32 p) { input.set_cursor_pos(p); })) return false;
  pointer_left_at(*rest);
  return true;
}

// Where the hit test at `now` finds the target (or a layer within its box
// `stands`): that point or one of the target's other rows.
std::optional<Point32> taking_point(const UiaElement& target, const ElementRect& stands, Point32 now,
                                    UiaElement& found) {
  auto takes = [&](const UiaElement& e) { return e && (is_or_inside(e, target) || within_box(e, stands)); };
  found = element_from_point(now.x, now.y);
  if (takes(found)) return now;
  // Part of the target's height may lie under another control (a thin bar
  // whose box reaches under the play button): its other rows, nearest the
  // point first, take the press where the hit test finds the target there.
  // Not its edge rows: rectangles are rounded out to whole pixels, so the
  // browser may give an edge row to the neighbour the tree says it is not.
  for (std::int32_t shift = 1; shift <= kRowSearch; ++shift) {
    for (const std::int64_t y : {static_cast<std::int64_t>(now.y) - shift, static_cast<std::int64_t>(now.y) + shift}) {
      if (y <= stands.top || y >= stands.bottom) continue;
      const Point32 row{now.x, static_cast<std::int32_t>(y)};
      if (takes(element_from_point(row.x, row.y))) return row;
    }
  }
  return std::nullopt;
}

// After the wake: the wait for the target to stand, the point as it then
// stands and the hit test there. None: nothing may be pressed. Controls just
// woken may stand in the tree before they take the pointer (faded ones let
// it through to the picture until the player notices the move): after a
// wake the hit test is asked again until the wait ends.
std::optional<Point32> standing_point(const PressAim& aim, WindowHandle video_window, Point32 at, bool woke) {
  auto& clock = platform::clock();
  const std::uint32_t start = clock.tick_ms();
  const std::uint32_t wait_max = std::min(kWaitMaxMs, batch_ms_left());
  ElementRect seen = aim.basis;
  for (;;) {
    const std::optional<ElementRect> stands = standing_rect(aim.target);
    // Where the point was taken, or where it was seen last: it has settled (a
    // bar that slides in is pressed once it stops). A point taken on no
    // rectangle has nothing to settle on.
    const bool settled = stands && (!aim.basis.ok || same_rect(*stands, seen));
    const bool last = platform::ticks_since(clock.tick_ms(), start) + kPollMs + kSettleMs > wait_max;
    if (!stands && last) {
      refuse("target-not-shown", aim.target, at);
      return std::nullopt;
    }
    // Still moving when the wait ends: a press aimed at it now would land
    // wherever it has gone by then.
    if (!settled && last) {
      refuse("target-moving", aim.target, follow(aim.point, aim.basis, *stands));
      return std::nullopt;
    }
    if (settled) {
      const Point32 now = follow(aim.point, aim.basis, *stands);
      if (!(now == at) && !point_in_video(now, video_window)) {
        refuse("point-outside-video-window", aim.target, now);
        return std::nullopt;
      }
      UiaElement found;
      if (const auto taken = taking_point(aim.target, *stands, now, found)) return taken;
      if (!woke || last) {
        refuse("other-element-at-point", aim.target, now, found);
        return std::nullopt;
      }
    }
    if (stands) seen = *stands;
    clock.sleep_ms(kPollMs);
  }
}

}  // namespace

void wake_controls_until(WindowHandle video_window, const ElementRect& on, const std::function<bool()>& found) {
  // A look may walk the player.
  if (!batch_has_room_for_a_walk()) return;
  // Woken already by this batch, and waited for: one more look.
  if (!press_is_first_of_batch()) {
    if (found()) pointer_moves_answered();
    return;
  }
  if (batch_ms_left() < kWakeMs) return batch_ran_out();
  if (!nudge_resting_pointer(video_window, [&] { return on; })) return;
  platform::clock().sleep_ms(kWakeMs);
  press_woke_controls();
  auto& clock = platform::clock();
  const std::uint32_t start = clock.tick_ms();
  const std::uint32_t wait_max = std::min(kWaitMaxMs, batch_ms_left());
  for (;;) {
    if (found()) return pointer_moves_answered();
    if (!batch_has_room_for_a_walk() || platform::ticks_since(clock.tick_ms(), start) + kPollMs > wait_max) return;
    clock.sleep_ms(kPollMs);
  }
}

HeldBack::HeldBack() : outer_(t_held_back) { t_held_back = this; }
HeldBack::~HeldBack() { t_held_back = outer_; }

std::string HeldBack::text() const {
  std::string out;
  for (const std::string& note : notes_) out += (out.empty() ? "" : ";") + note;
  return out;
}

void held_back(std::string_view tag, std::string_view note) {
  if (t_held_back) {
    // Fields of the note become one field of the batch's line.
    std::string joined = std::string(tag) + ":" + std::string(note);
    std::replace(joined.begin(), joined.end(), '|', ',');
    t_held_back->notes_.push_back(std::move(joined));
  } else {
    app_log(std::string(tag) + "|" + std::string(note), "WARNING");
  }
}

bool press_where_target_is(const PressAim& aim, WindowHandle video_window, const PressInput& input) {
  const Point32 at = aim.point;
  if (!aim.target) {
    refuse("no-target", aim.target, at);
    return false;
  }
  if (!point_in_video(at, video_window)) {
    refuse("point-outside-video-window", aim.target, at);
    return false;
  }
  const bool arrived = press_is_first_of_batch();
  if (batch_ms_left() < (arrived ? kWakeMs : kSettleMs)) {
    batch_ran_out();
    refuse("no-time-left", aim.target, at);
    return false;
  }
  if (batch_at_poster() && !standing_point(aim, video_window, at, false)) return false;
  pointer_moves_answered();
  input.move(at);
  // A move that arrives is nudged, or the press would fall through controls
  // still asleep onto the picture.
  if (arrived) nudge(at, aim.basis, video_window, input.move);
  platform::clock().sleep_ms(arrived ? kWakeMs : kSettleMs);
  const std::optional<Point32> now = standing_point(aim, video_window, at, arrived);
  // The wait let an earlier road's move show: the step has been taken.
  if (!now || batch_moved_meanwhile()) return false;
  if (!(*now == at)) input.move(*now);
  press_woke_controls();
  input.press(*now);
  batch_input_sent();
  return true;
}

namespace {

// The box of the player a press target belongs to; the last answer stands
// for a second.
ElementRect player_box_of(const UiaElement& target) {
  constexpr std::uint32_t kKeepMs = 1000;
  const std::string key = runtime_id_key(target);
  const std::uint32_t now = platform::clock().tick_ms();
  {
    auto state = STATE.lock();
    const PressedPlayerBox& last = state->seek.pressed_player;
    if (!key.empty() && key == last.target && platform::ticks_since(now, last.stamp) <= kKeepMs) return last.box;
  }
  const ElementRect box = video_box(target).value_or(ElementRect{});
  STATE.lock()->seek.pressed_player = {key, box, now};
  return box;
}

}  // namespace

bool press_by_pointer(const PressAim& aim, WindowHandle video_window) {
  const Point32 at = aim.point;
  if (!aim.target || !point_in_video(at, video_window)) {
    refuse(aim.target ? "point-outside-video-window" : "no-target", aim.target, at);
    return false;
  }
  if (!pointer_where_left()) {
    refuse("pointer-moved-by-user", aim.target, at);
    return false;
  }
  // A pointer resting on the player may rest on controls that faded: they
  // are woken all the same before the first press. A poster's never faded:
  // one look tells whether the press can land.
  if (batch_at_poster() && !standing_point(aim, video_window, at, false)) return false;
  const bool woke = press_is_first_of_batch() && !batch_at_poster();
  if (woke) {
    if (batch_ms_left() < kWakeMs) {
      batch_ran_out();
      refuse("no-time-left", aim.target, at);
      return false;
    }
    // The box of the player the target belongs to (the first one from it up
    // as large as a video's).
    nudge_resting_pointer(video_window, [&] { return player_box_of(aim.target); });
    platform::clock().sleep_ms(kWakeMs);
  }
  // Controls that the batch woke before its first press (faded ones, woken
  // where nothing in the tree showed the position) may stand in the tree
  // before they take the pointer: that press, too, asks the hit test again
  // until the wait ends.
  const bool woken = woke || (!batch_at_poster() && !batch_sent_input());
  const std::optional<Point32> now = standing_point(aim, video_window, at, woken);
  if (!now || batch_moved_meanwhile()) return false;
  if (!pointer_where_left()) {
    refuse("pointer-moved-by-user", aim.target, *now);
    return false;
  }
  press_woke_controls();
  if (!click_at(now->x, now->y)) {
    refuse("click-not-sent", aim.target, *now);
    return false;
  }
  batch_input_sent();
  return true;
}

}  // namespace kv
