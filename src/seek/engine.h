// The slider seek engine: finds the video's seek slider, reads where playback
// stands on it and moves it one step by a click beside the position, a UI
// Automation value write or a plain click on the slider.
//
// Threads: the thread that owns UI Automation (the worker, or the main thread
// while there is none). Every operation takes STATE itself for short reads and
// writes: never call one while holding it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/compiled_regex.h"
#include "base/json.h"
#include "config/seek_state.h"
#include "platform/desktop.h"
#include "platform/uia_types.h"

namespace kv {

inline constexpr std::string_view TRACKING_SEEK_RULE = "weixin-native-tracking-seek";
inline constexpr const char* SEEK_TARGET_LOG = "kelvorant_seek_target.log";

inline bool is_forward(std::string_view direction) { return direction == "forward"; }

// ---- Settings -------------------------------------------------------------------

// A class list of the profile: the value as written (for text_contains_any)
// and its text items (for the item-by-item test).
struct ClassList {
  std::optional<Json> value;
  std::vector<std::string> items;
};

// Drift compensation of one direction. For "forward" the limits are maxima
// (a ratio at most the limit applies), for "backward" minima.
struct DriftDirection {
  bool regress_enabled = false;
  std::uint32_t regress_window_ms = 1200;
  double regress_limit = 0;
  double regress_epsilon = 0.0005;
  double regress_extra_multiplier = 0.5;  // the key's multiplier minus 1, at least 0
  double regress_min_extra_px = 8;
  bool anchor_enabled = false;
  std::uint32_t anchor_window_ms = 1500;
  double anchor_limit = 0;
  double anchor_epsilon = 0.0005;
  bool boost_enabled = false;
  double boost_limit = 0;
  double boost_multiplier = 2;
  bool guard_enabled = false;
  std::uint32_t guard_window_ms = 1200;
  double guard_limit = 0;
  double guard_tolerance_px = 0;
  bool push_enabled = false;
  std::uint32_t push_window_ms = 1500;
  double push_limit = 0;
  double push_min_delta_px = 2;
  double push_extra_px = 8;
};

struct DriftCompensationSettings {
  DriftDirection forward;
  DriftDirection backward;
};

struct SeekEngineSettings {
  std::string rule;
  std::string direction;
  bool allow_seek_fallback = true;
  bool allow_click_fallback = true;
  std::string mode = "location-value-first";
  double value_step_ratio = 0.02;
  double legacy_step_ratio = 0.02;
  bool enable_legacy_value_write = true;
  bool use_location_value_seek = true;
  double location_seek_step_ratio = 0.03;
  double location_seek_step_px = 0;
  double location_seek_edge_padding_px = 6;
  std::string click_mode = "controlclick";
  std::string message_target = "self";
  std::string message_fallback_target;  // empty is none
  double step_ratio = 0.05;
  double edge_padding_px = 6;
  double center_y_ratio = 0.5;
  ClassList class_hints;
  ClassList primary_classes;
  ClassList fallback_classes;
  std::optional<std::string> media_slider_class;
  bool prefer_widest_slider = false;
  bool enable_seek_cache = true;
  std::uint32_t seek_cache_ttl_ms = 180;
  std::int64_t container_lookup_depth = 10;  // Depth.VideoContainerLookup
  Json click_options = Json::object();
  DriftCompensationSettings drift;
  // The video's top-level window: clicks and posted messages go nowhere else.
  WindowHandle video_window = 0;
};

// Reads the settings of one engine call from the rule's profile (a profile
// that is no object gives every default) and Depth.VideoContainerLookup.
SeekEngineSettings read_seek_engine_settings(const Json& profile, std::string_view rule, std::string_view direction);

// ---- The player around the video ---------------------------------------------------

// The video's rectangle: that of the element, or of the first of its
// ancestors, as large as a video container (Rect.VideoContainerMinWidth by
// Rect.VideoContainerMinHeight).
std::optional<ElementRect> video_box(const UiaElement& from);
// The picture-sized element from `from` up is an image: a photo, a cover or
// a preview over an audio player's controls shows no video to seek.
bool picture_is_image(const UiaElement& from);
// Holds the video and is at most half as large again: the player around it,
// not the page region around the player.
bool frames_video(const ElementRect& box, const ElementRect& video);
// The outermost element from `from` up that frames the video; none when none does.
UiaElement player_box(const UiaElement& from, const ElementRect& video);
// A play button in the middle of the video, as a player shows over its poster
// before the first play.
bool shows_centred_play(const UiaElement& player, const ElementRect& video);
// A button of the player lies over the video: its controls are up. The
// browser's own picture-in-picture toggle is none of the player's.
bool shows_buttons_over(const UiaElement& player, const ElementRect& video);
// A volume slider, named so or not: its texts say volume, it stands upright
// (unless its range runs from 0 to the length the player's clock shows, its
// value at the clock's time: an upright player's seek slider down its side),
// or it is short (under a quarter of the video's width) beside a button.
bool is_volume_slider(const UiaElement& slider, const std::optional<ElementRect>& video);
// The player's first slider that is no volume slider: where playback stands.
UiaElement position_slider(const UiaElement& player, const std::optional<ElementRect>& video);
// The shape half of that test, for callers that have read the texts.
bool volume_shaped(const UiaElement& slider, const std::optional<ElementRect>& video);

// ---- Slider search ------------------------------------------------------------------

struct SliderSearchResult {
  UiaElement primary;
  UiaElement alternative;
};

bool text_contains_any(std::string_view text, const std::optional<Json>& value);
SliderSearchResult find_seek_slider(const UiaElement& element, const SeekEngineSettings& settings);

// ---- Slider position ----------------------------------------------------------------

struct SliderPosition {
  double ratio = 0;  // 0..1
  std::string source;
  // Of a time text: which of the player's texts that show a time held the
  // time and the length, by their order, and the length. A move is read from
  // the same clock: a preview of the time under the pointer that shows up
  // after a press is not it.
  std::string texts;
  std::uint64_t length_ms = 0;  // the length a clock shows; 0 where the source shows none
  // The share of the length one step of what shows the position stands for,
  // where it moves by whole steps (a range of whole seconds); 0 where finer.
  double grain = 0;
};

// A pattern's current number or text; none when the element does not offer
// the pattern or the read fails.
std::optional<double> pattern_number(const UiaElement& e, platform::PatternRead what);
std::optional<std::string> pattern_text(const UiaElement& e, platform::PatternRead what);

// A clock shows whole seconds: a fresh slider and the clock show the same
// second, and a playing clock moves on by one at any moment.
inline constexpr std::uint64_t kClockGrainMs = 1000;

// One notch's step as a share of the length, as the bar click takes it: the
// profile's step in pixels over the slider's width, else its step ratio.
inline constexpr double kDefaultStepShare = 0.03;
double step_share(const Json& profile, const UiaElement& slider);

// Where playback stands by a seek slider, checked against the player's clock.
struct SliderReading {
  std::optional<SliderPosition> position;  // where a step starts
  std::optional<SliderPosition> clock;     // the clock's own reading ("time-text"), where it shows time and length
  // The slider's own value disagrees with the clock: nothing steps from it.
  // Steps start from the clock where the slider lags, from nowhere where it
  // reads ahead (no `position`).
  bool stale = false;
  std::optional<SliderPosition> own;  // the slider's own reading, whatever the clock says: it still shows a move
  // The slider's own value text where its range gives its reading: a page
  // may redraw the one before the other.
  std::optional<SliderPosition> spoken = std::nullopt;
};
// The clock is read in `player` (the player around the video), and only
// where one is given.
SliderReading read_slider(std::string_view rule, const UiaElement& slider, const UiaElement& container,
                          const UiaElement& player);
// `read_slider`'s position, without the clock.
std::optional<SliderPosition> slider_position(std::string_view rule, const UiaElement& slider,
                                              const UiaElement& container);
// Where playback stands by a seek bar of plain elements: its RangeValue, its
// own value text, else the player's time text (the bar's own texts, a
// preview of the time under the pointer, left out), else its played part
// (`played_part`). No percentage near it: that may be the volume's. With a
// `source`, only from that one: a bar whose range the seek made readable
// (a poster's, of no length before) still shows the move on the clock.
std::optional<SliderPosition> bar_position(const UiaElement& bar, const UiaElement& player,
                                           std::string_view source = {});
// Where playback stands on a bar of plain elements whose player shows no
// length: the bar's played part (a child from the bar's start, no taller
// than the bar and short of its end, marked by a handle across its end:
// without one it may be the loaded part) is the share f behind the playhead,
// so the time left r gives the length L = r / (1 - f), and the time alone t
// (an upright clip's clock) gives L = t / f. None when f is unknown or 1, the
// clock shows neither or is ambiguous, or the numbers are not finite.
struct PlayedPart {
  double ratio = 0;
  std::uint64_t length_ms = 0;
};
std::optional<PlayedPart> played_part(const UiaElement& bar, const UiaElement& player);
// Where playback stands by the clock beside such a bar, once its played part
// gave the length: a player may redraw its played part well after its clock
// (or a reader may see its box of before). None where the clock shows no
// time within the length.
std::optional<SliderPosition> played_part_by_clock(const UiaElement& bar, const UiaElement& player,
                                                   std::uint64_t length_ms);
// The video's length as the player's time text shows it, the texts inside
// `skip` left out; none where it shows none.
std::optional<std::uint64_t> shown_length_ms(const UiaElement& player, const UiaElement& skip);
// The player's texts show a time, and every time they show is 0:00 ("00:00 /
// 00:00" before the media's length is known): playback has not started.
bool clock_stands_at_zero(const UiaElement& player);
// The length in a text of the time and the length ("0:54 of 3:00").
std::optional<std::uint64_t> length_in(std::string_view text);
std::optional<double> percent_from_text(std::string_view text);
// The clock times of a text ("1:02", "1:02:03"), in milliseconds: the next
// one from `pos` (which moves past it), and all of them.
std::optional<std::uint64_t> next_clock_time(std::string_view text, std::size_t& pos);
std::vector<std::uint64_t> clock_times(std::string_view text);
// The next whole number of a text from `pos` (which moves past its digits);
// its value saturates instead of wrapping. None where no digit follows.
std::optional<std::uint64_t> next_number(std::string_view text, std::size_t& pos);
// "(\d{1,3})\s*%", compiled once; none where no regex engine exists.
const Regex* percent_text_regex();
bool name_contains_any(std::string_view text, const Json& items);

// ---- Seek cache -----------------------------------------------------------------------

// A live entry as a look-up returns it: the sliders that are still alive, the
// stored rectangle and the history.
struct SeekCacheHit : SeekHistory {
  UiaElement primary;
  UiaElement alternative;
  ElementRect slider_rect;
  bool pressed = false;  // the sliders of a location seek, handed back unasked whether they live
  std::string pressed_key;
};

// "{rule}|{runtime id key}"; none for an element without a runtime id, which
// is then never cached (all such elements would share one key).
std::optional<std::string> seek_cache_key(std::string_view rule, const UiaElement& element);
std::optional<SeekCacheHit> seek_cache_lookup(const std::optional<std::string>& key, bool enabled, std::uint32_t ttl_ms,
                                              WindowHandle target_window);
void seek_cache_insert(std::string key, SeekCacheEntry entry);
void seek_cache_remove(const std::string& key);

// ---- Location seek, value writes, click fallback ----------------------------------------

struct SeekSliders {
  UiaElement primary;
  UiaElement alternative;
  // The slider the location seek and the value writes act on.
  const UiaElement& location() const { return alternative ? alternative : primary; }
};

// Width and height below 2^31 - 1 (huge or reversed rectangles fail).
bool rect_size_in_range(const ElementRect& r);
// Whether `inner` lies within `outer`, edges included (neither checked for `ok`).
bool encloses(const ElementRect& outer, const ElementRect& inner);
// Whether the two share a point, edges included (neither checked for `ok`).
bool rects_meet(const ElementRect& a, const ElementRect& b);
// Both `ok` and edge for edge the same.
bool same_rect(const ElementRect& a, const ElementRect& b);
// Whether the point lies on the rectangle, edges included; never on one not `ok`.
bool rect_holds(const ElementRect& r, platform::Point32 p);
// Each steps from `position`, where playback stands on the location slider
// (read on `element` as the container); none: no click.
bool location_seek(const UiaElement& element, const SeekEngineSettings& settings, const SeekSliders& sliders,
                   const std::optional<SeekCacheHit>& hit, const std::optional<std::string>& cache_key,
                   const std::optional<SliderPosition>& position);
bool try_value_writes(const UiaElement& slider, const SeekEngineSettings& settings);
// The RangeValue write alone: nothing is written where it cannot step (at an end).
bool try_range_value_write(const UiaElement& slider, const SeekEngineSettings& settings);
// The slider it clicked and where playback stood on it go to `used`.
struct EngineRun;
bool click_fallback(const UiaElement& element, const SeekSliders& sliders, const SeekEngineSettings& settings,
                    EngineRun& used);

// What one engine call did: whether it delivered, on which slider, and where
// playback stood on it before (the source a later read must match).
struct EngineRun {
  bool delivered = false;
  UiaElement slider;
  UiaElement container;
  std::optional<SliderPosition> start;
  std::optional<SliderPosition> clock;                  // the player's clock then, read again to confirm the move
  UiaElement player;                                    // where that clock was read
  std::uint32_t read_ms = 0;                            // the tick when `start` and `clock` were read
  std::optional<SliderPosition> own = std::nullopt;     // SliderReading::own
  std::optional<SliderPosition> spoken = std::nullopt;  // SliderReading::spoken
};
EngineRun run_seek_engine(const UiaElement& element, const std::string& direction, const std::string& rule);

// ---- A seek bar of plain elements --------------------------------------------------------

// A player whose controls are plain elements (no slider role, nothing that
// takes the keys) still seeks on a click on its bar: the thinnest element
// of the player lying across the bottom of its picture, as detection tells a
// player's bars, that holds no control of its own; where none lies there, a
// bar drawn on a canvas (an image with nothing inside), read by the clock of
// the time and the length alone. Clicked one step from where playback stands
// by `bar_position`, only where the bar then stands; nothing is clicked where
// no position can be read. `run.slider` is the bar and `run.container` the
// player whose texts were read.
EngineRun run_plain_bar(const UiaElement& from, const std::string& direction, std::int64_t steps,
                        const std::string& rule, WindowHandle video_window);
// Some players start playing after every seek from their bar. Paused, such a
// player is known by a class word (Keywords.BarSeekPlaysPaused) on the bar's
// holders or on the player: a click there would seek and start the video.
bool bar_seek_would_play(const std::vector<UiaElement>& holders);

// Whether a click at x moves playback the notch's way from where it stands: a
// step clamped at the slider's end can land on or behind the playhead.
inline bool moves_the_notch_way(double x, double playhead_x, bool forward) {
  return forward ? x > playhead_x : x < playhead_x;
}

// ---- Click delivery ----------------------------------------------------------------------

struct ClickRequest {
  std::string mode;
  UiaElement target;
  platform::Point32 point;
  std::string target_word;
  std::string fallback_word;
  std::vector<UiaElement> elements;
  Json click_options = Json::object();
  WindowHandle video_window = 0;
  ElementRect basis;  // the target's rectangle the point was computed on
};

// Delivers one left click on the target (press_where_target_is); false when
// nothing was delivered.
bool post_click(const ClickRequest& request);

// ---- Why input was held back ----------------------------------------------------------------

// While one lives on the thread (the dispatcher's batch), what held input
// back gathers here and the batch says it in one warning when it hands the
// notches back; without one, each is a warning of its own.
class HeldBack {
 public:
  HeldBack();
  ~HeldBack();
  HeldBack(const HeldBack&) = delete;
  HeldBack& operator=(const HeldBack&) = delete;
  // The notes so far, joined by ";".
  std::string text() const;

 private:
  std::vector<std::string> notes_;
  HeldBack* outer_;
  // A press of this batch found the player's controls awake: its later
  // presses need not wait for them again.
  bool woke_ = false;
  friend void held_back(std::string_view tag, std::string_view note);
  friend bool press_is_first_of_batch();
  friend void press_woke_controls();
};
// `tag` names the warning when it stands alone ("SeekPressRefused").
void held_back(std::string_view tag, std::string_view note);
// No press of this batch has woken the player's controls yet.
bool press_is_first_of_batch();

// ---- One batch's time and the user's pointer ----------------------------------------------

// While one lives on the thread (the web road of one wheel batch), the
// batch's input keeps to its deadline and to the user's pointer: waits end by
// the deadline, and the pointer is moved only while it stands where the
// program last left it. Without one, nothing is bounded or watched.
class InputBatch {
 public:
  explicit InputBatch(std::uint32_t budget_ms);
  ~InputBatch();
  InputBatch(const InputBatch&) = delete;
  InputBatch& operator=(const InputBatch&) = delete;

  // Asked by a press after its wake and before the button goes down: true
  // when input sent earlier in the batch has moved the player meanwhile.
  void watch_for_move(std::function<bool()> moved) { moved_meanwhile_ = std::move(moved); }
  // The player stands on its poster, before its first play.
  void at_poster() { at_poster_ = true; }

 private:
  std::uint32_t start_;
  std::uint32_t budget_;
  std::uint64_t asked_at_;                    // the backend calls made before the batch
  std::optional<platform::Point32> left_at_;  // where the pointer was found or put back
  bool user_moved_ = false;
  bool ran_out_ = false;   // something was left undone for want of time
  bool sent_ = false;      // input that can move the video went out
  bool answered_ = false;  // the player's controls answered the batch's pointer moves
  std::function<bool()> moved_meanwhile_;
  bool moved_ = false;  // a press found the player moved meanwhile: nothing more goes out
  bool at_poster_ = false;
  InputBatch* outer_;
  friend std::uint32_t batch_ms_left();
  friend bool batch_stopped();
  friend bool pointer_where_left();
  friend void pointer_left_at(platform::Point32 p);
  friend void batch_ran_out();
  friend bool batch_left_something_undone();
  friend void batch_input_sent();
  friend bool batch_sent_input();
  friend void pointer_moves_answered();
  friend bool batch_pointer_answered();
  friend std::uint64_t batch_calls();
  friend bool batch_moved_meanwhile();
  friend bool batch_at_poster();
};
// Milliseconds before the batch's deadline (0 once passed); the most a
// 32-bit count holds without a batch.
std::uint32_t batch_ms_left();
// The deadline passed, the user moved the pointer, or the player moved on
// earlier input meanwhile: no further input.
bool batch_stopped();
// Whether the pointer stands where the program found it or last put it;
// false (and the batch stopped) once the user moved it.
bool pointer_where_left();
// The program put the pointer at `p`.
void pointer_left_at(platform::Point32 p);
// Something of the batch was left undone for want of time (a road, a
// press, a wake, keys): the next batch may do it.
void batch_ran_out();
bool batch_left_something_undone();
// A key, a click, a value write or a button's action went out: the video may
// have moved, so the batch's notch is no longer the wheel's.
void batch_input_sent();
bool batch_sent_input();
// The batch's pointer moves met the player's controls: they came back in the
// tree once woken, or a press was aimed at them. The user sees the page
// answer, so the notch is no longer the wheel's either; moves that woke
// nothing leave the page as it was.
void pointer_moves_answered();
bool batch_pointer_answered();
// The batch's player stands on its poster: none of its controls faded, so
// nothing is woken, and a press looks where it would land before the pointer
// moves (a poster that covers the bar takes no pointer moves for nothing).
bool batch_at_poster();
// The UI Automation calls of the batch so far (0 without one).
std::uint64_t batch_calls();
// The calls one notch may make: a few searches bounded by their walks'
// budgets over a page of thousands of elements. A page that costs more
// (elements read again and again on every poll) gets no more input.
inline constexpr std::uint64_t kNotchCallBudget = 8000;
// Whether the batch's calls leave room for one more walk of the player's
// tree (kWalkNodeBudget elements at most, a few calls each): a step that
// walks, or looks again after a wait, is taken only then.
bool batch_has_room_for_a_walk();
// Input the batch sent before has moved the player meanwhile (a press then
// has nothing left to do).
bool batch_moved_meanwhile();

// ---- Presses where the target is ---------------------------------------------------------

// A point to press on a target, computed on the target's rectangle `basis`.
// When the target stands elsewhere by the time of the press, the point keeps
// its place within the rectangle.
struct PressAim {
  UiaElement target;
  platform::Point32 point;
  ElementRect basis;  // not ok: the point stays where it is
};

// How a press reaches the page: `move` sends the pointer's move to a point
// (it runs again when the point moved with the target), `press` the button
// down and up there.
struct PressInput {
  std::function<void(platform::Point32)> move;
  std::function<void(platform::Point32)> press;
};

// Presses only where the target is: the posted move goes first, so that a
// player shows its controls; within a bounded wait the target must stand on
// screen, not offscreen; the point follows the target's rectangle as it then
// stands; and the element found at the point must be the target, inside it,
// or lie within its box (a bar's played, loaded and marker layers).
// Otherwise nothing is pressed and one warning says why. True when pressed.
bool press_where_target_is(const PressAim& aim, WindowHandle video_window, const PressInput& input);
// The same by real input. The first press of a batch wakes faded controls by
// a nudge of the resting pointer and waits for them; then, the target standing
// and the hit test of the point passed, the pointer moves there, presses and
// goes back as one batch of input, unless the user moved it meanwhile.
bool press_by_pointer(const PressAim& aim, WindowHandle video_window);
// Wakes controls that faded out of the tree: the resting pointer moves a
// pixel aside and back, as a hand on the mouse does, and `found` is asked
// again within a press's bounded wait, until it is true; once a batch woke
// them, `found` is asked once. Nothing moves when the pointer does not rest
// on the player's box `on` in the video's window, or the user moved it.
void wake_controls_until(WindowHandle video_window, const ElementRect& on, const std::function<bool()>& found);
std::optional<WindowHandle> message_target_window(const UiaElement& element, std::string_view word);

// Input goes only to the video's window: these tell whether a window, the
// window under a screen point or the foreground window belongs to it.
bool window_in_video(WindowHandle hwnd, WindowHandle video_window);
bool point_in_video(platform::Point32 point, WindowHandle video_window);
bool video_has_foreground(WindowHandle video_window);

// WM_MOUSEMOVE, WM_LBUTTONDOWN and WM_LBUTTONUP at a screen point, in the
// window's client coordinates.
void post_mouse_message(WindowHandle hwnd, std::uint32_t message, platform::Point32 screen_point);
// A click posted to the windows, the first of which has its move checked as
// press_where_target_is does; false when none was posted.
bool press_by_messages(const PressAim& aim, WindowHandle video_window, const std::vector<WindowHandle>& windows);

// ---- Numbers and log texts -----------------------------------------------------------------

// Rounds half away from zero / drops the fraction; saturates to 32 bits; NaN is 0.
std::int32_t round_to_int32(double v);
std::int32_t truncate_to_int32(double v);
// Fixed-point text with that many decimals; shortest round-trip text.
std::string fixed_text(double v, int decimals);
std::string shortest_text(double v);
std::string hwnd_hex(WindowHandle hwnd);
inline const char* bool_text(bool v) { return v ? "true" : "false"; }

}  // namespace kv
