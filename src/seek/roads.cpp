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
#include <any>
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
#include "uia/uia.h"
#include "uia/winutil.h"

namespace kv {
namespace {

using platform::PatternRead;

constexpr std::uint32_t kConfirmPollMs = 30;
constexpr std::size_t kRememberedPlayers = 64;
// From the start of the web road: no road starts later, and every wait before
// the last road ends by then.
constexpr std::uint32_t kBatchDeadlineMs = 500;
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
// Of the step a notch asks for: keys that move the player less are a hair's
// move, and the bar gets the step.
constexpr double kKeyStepShare = 0.1;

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

std::optional<std::uint64_t> video_length_ms(const UiaElement& slider, const UiaElement& player);

// Where playback stands, read before a road and again after it, from the
// same slider and texts.
struct Gauge {
  std::string rule;
  UiaElement slider;
  UiaElement container;
  std::optional<SliderPosition> start;
  bool plain = false;                                   // `slider` is a bar of plain elements (bar_position)
  std::optional<SliderPosition> clock;                  // the player's clock at the start
  UiaElement player;                                    // where the clock is read: the same before and after
  std::uint32_t read_ms = 0;                            // when `start` and `clock` were read
  std::optional<SliderPosition> own;                    // the slider's own reading where it disagrees with the clock
  std::optional<SliderPosition> spoken = std::nullopt;  // its value text beside its range (SliderReading)

  // Where an engine run found playback before it sent its input.
  static Gauge of(const std::string& rule, const EngineRun& run, bool plain) {
    return Gauge{rule,      run.slider, run.container, run.start, plain,
                 run.clock, run.player, run.read_ms,   run.own,   run.spoken};
  }

  SliderReading read() const {
    if (plain)
      return SliderReading{bar_position(slider, container, start ? start->source : ""), std::nullopt, false,
                           std::nullopt};
    return read_slider(rule, slider, container, player);
  }
  // How far playback moved the notch's way since the start, as a share of
  // the length (0: not at all): the position against its own source, the
  // clock against itself and the slider's own value and value text each
  // against itself, since either may lag playback and stay put while the
  // browser moves it on keys. A time read from other texts, or
  // against another length, than before (a preview of the time under the
  // pressed point) is no move. `lost`: the position no longer reads from its
  // source because the slider has left the page.
  // A poster's clock may show no length until the first seek loads the
  // media (`from_poster`): from the start, a clock that then shows a time
  // past it moved forward.
  double moved(bool forward, bool from_poster, bool* lost = nullptr, bool playback_capped = true) const {
    if (!start && !clock && !own && !spoken) return 0;
    const SliderReading now = read();
    double most = 0;
    const auto went = [&](const std::optional<SliderPosition>& from, const std::optional<SliderPosition>& to) {
      if (from && to && to->source == from->source && to->texts == from->texts)
        most = std::max(most, past_playback(*from, *to, forward, playback_capped));
    };
    if (from_poster && forward && !clock && now.clock && now.clock->ratio > 0) most = now.clock->ratio;
    went(start, now.position);
    went(clock, now.clock);
    went(own, now.own);
    went(spoken, now.spoken);
    const std::optional<SliderPosition>& read = start ? start : own;
    const std::optional<SliderPosition>& reads = start ? now.position : now.own;
    if (lost && most == 0 && read && (!reads || reads->source != read->source))
      *lost = slider && !is_element_alive(slider, 0);
    return most;
  }
  // Whether a move of `share` is a step of the notch's `steps`, not a hair:
  // at least a tenth of the step, and backward a grain more (a clock a second
  // behind may have moved by much less; forward, a move counts only past
  // one). Anything is where nothing tells the length.
  bool a_step(double share, bool forward, std::int64_t steps) const {
    const auto [length, step] = limits();
    if (length == 0) return true;
    const bool clocked = clock || (start && start->source == "time-text");
    const double grain = forward ? 0 : static_cast<double>(clocked ? kClockGrainMs : kTimeUpdateMs);
    return share >= kKeyStepShare * step * static_cast<double>(std::max<std::int64_t>(steps, 1)) +
                        grain / static_cast<double>(length);
  }

  // Moved the given way from `from` to `to`: by how much, as a share of the
  // length; forward, only what playback alone could not have carried it (on
  // a playing video, keys that moved it a hair would otherwise pass for a
  // step with the time it played on).
  double past_playback(const SliderPosition& from, const SliderPosition& to, bool forward, bool capped) const {
    const double moved = forward ? to.ratio - from.ratio : from.ratio - to.ratio;
    if (moved <= 0) return 0;
    return forward ? std::max(moved - played_since(from, capped), 0.0) : moved;
  }
  // How far playback alone may have carried a playing video on since `from`
  // was read, as a share of its length: the time since, and the coarseness
  // of what shows it (a clock's whole second, a slider redrawn on the
  // media's time updates or moving by whole units). Within a batch never
  // more than half a step: a step that small is still told on a short video.
  // None where the length cannot be read.
  double played_since(const SliderPosition& from, bool capped) const {
    const auto [length, step] = limits(from);
    if (length == 0) return 0;
    const auto span = static_cast<double>(length);
    const auto since = static_cast<double>(platform::ticks_since(platform::clock().tick_ms(), read_ms));
    const auto redraw = static_cast<double>(from.source == "time-text" ? kClockGrainMs : kTimeUpdateMs);
    const double share = since / span + std::max(redraw / span, from.grain);
    return capped ? std::min(share, step / 2) : share;
  }
  // The length and the step's share of it, read once.
  std::pair<std::uint64_t, double> limits(const std::optional<SliderPosition>& from = std::nullopt) const {
    if (!limits_) {
      const std::optional<SliderPosition>& seen = from ? from : start;
      std::uint64_t length = seen && seen->length_ms ? seen->length_ms : clock ? clock->length_ms : 0;
      if (!length) length = video_length_ms(slider, player ? player : container).value_or(0);
      limits_.emplace(length, step_share(seek_profile_for_rule(rule), slider));
    }
    return *limits_;
  }
  // A media element reports its time about four times a second.
  static constexpr std::uint64_t kTimeUpdateMs = 250;
  mutable std::optional<std::pair<std::uint64_t, double>> limits_ = std::nullopt;
};

// A road that sent input and saw no move by the end of its batch, for the
// next batch to read again.
struct LateMove {
  SeekRoad road = SeekRoad::none;
  Gauge before;
  bool forward = true;
  bool from_poster = false;
};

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

// A number of a button's name or a value text, capped: a page's long digit
// run does not overflow the milliseconds made of it.
std::optional<std::uint64_t> next_count(std::string_view text, std::size_t& at) {
  constexpr std::uint64_t kMaxCount = 1'000'000;
  const std::optional<std::uint64_t> n = next_number(text, at);
  return n ? std::optional(std::min(*n, kMaxCount)) : std::nullopt;
}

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

// The length in a value text that spells it ("54 seconds of 3 minutes",
// "54 sec out of 3 min"): the hours, minutes and seconds after "of".
std::optional<std::uint64_t> spelled_length_ms(std::string_view text) {
  std::size_t at = text.rfind(" of ");
  if (at == std::string_view::npos) return std::nullopt;
  std::uint64_t ms = 0;
  while (const std::optional<std::uint64_t> n = next_count(text, at)) {
    const std::string unit = text::trim(text.substr(at));
    if (unit.starts_with('h')) {
      ms += *n * 3'600'000;
    } else if (unit.starts_with('m')) {
      ms += *n * 60'000;
    } else if (unit.starts_with('s')) {
      ms += *n * 1'000;
    } else {
      return std::nullopt;
    }
  }
  return ms > 0 ? std::optional<std::uint64_t>(ms) : std::nullopt;
}

// The video's length: the player's clock, else its seek slider's value text.
std::optional<std::uint64_t> video_length_ms(const UiaElement& slider, const UiaElement& player) {
  if (const auto shown = shown_length_ms(player, slider)) return shown;
  if (!slider) return std::nullopt;
  for (PatternRead what : {PatternRead::value_text, PatternRead::legacy_value}) {
    const std::optional<std::string> text = pattern_text(slider, what);
    if (!text) continue;
    if (const auto length = length_in(*text)) return length;
    if (const auto spelled = spelled_length_ms(text::ascii_lower(*text))) return spelled;
  }
  return std::nullopt;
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
  const std::optional<ElementRect> video = video_box(player);
  const auto sliders = find_all_by_control_type(player, "Slider").value_or(std::vector<UiaElement>{});
  return std::any_of(sliders.begin(), sliders.end(),
                     [&](const UiaElement& e) { return !is_volume_slider(e, video); }) ||
         slider_position(rule, {}, player).has_value();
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

class WebBatch {
 public:
  WebBatch(const std::string& direction, WindowHandle window, std::int64_t step)
      : input_(kBatchDeadlineMs),
        direction_(direction),
        forward_(is_forward(direction)),
        window_(window),
        step_(step),
        seek_(resolve_seek_context(window)),
        key_(profile_key(seek_)),
        player_(player_key()) {
    // A press waits for the player's controls: an earlier road's input may
    // have moved the player by then.
    input_.watch_for_move([this] { return moved_late(); });
  }

  bool run();

 private:
  std::string player_key() const;
  Gauge player_gauge();
  // The gauge a road is checked by; a remembered road is taken at its word.
  Gauge before_road() { return known_ ? Gauge{} : player_gauge(); }
  void recall();
  // A road that showed no move by the end of the batch before moved the
  // player since: it is the player's road.
  bool moved_since(const RoadMemory& memory);
  void remember(SeekRoad road, std::uint16_t moved_nothing = 0, bool untried = false, std::any late = {}) const;
  // A site button that jumps more than twice the step is tried after every
  // other road: the slider, the keys and the value write give the step itself.
  bool jumps_too_far(const UiaElement& button) const;
  bool press_buttons();
  void forget() const;
  // Whether the road may run: the one remembered, else any that has not
  // moved nothing in an earlier batch.
  bool open(SeekRoad road) const { return known_ ? *known_ == road : (skipped_ & bit(road)) == 0; }
  static std::uint16_t bit(SeekRoad road) { return static_cast<std::uint16_t>(1u << static_cast<unsigned>(road)); }
  // After a road sent its input: true when playback moved the notch's way by
  // a step, or when nothing can tell (no position to read, no time to wait,
  // a road remembered). Otherwise the road is noted and the next one tried;
  // keys that moved the player a hair leave the step to a press.
  bool moved_by(SeekRoad road, const Gauge& before);
  bool confirmed(SeekRoad road, const Gauge& before);
  // A press on the bar may still come after the road, and what it needs of
  // the batch's time.
  bool press_to_come(SeekRoad road) const;
  std::uint32_t press_needs_ms() const;
  // How long a road's input has to show its move: the whole confirm wait
  // where no press comes after it; otherwise only what leaves the press its
  // time by the deadline, shared with the key road still to come.
  std::uint32_t wait_for(SeekRoad road) const;
  // Some players start on any seek before their first play, a press on their
  // bar included. A poster's toggles (play, mute, captions: pressed or not)
  // are read before the roads, and after a road sent its input the first
  // that flipped is toggled back: the notch leaves the video paused where it
  // moved it, whatever language names its play toggle.
  void note_toggles(const UiaElement& player);
  void keep_toggles();
  // A road noted as having moved nothing may have moved it late.
  bool moved_late();
  static bool is_keys(SeekRoad road) { return road == SeekRoad::keys_slider || road == SeekRoad::keys_container; }
  // Keys moved the player less than a step: the notch moved, and a press is to take the step.
  void moved_a_hair(SeekRoad road, double share, std::string_view when) {
    hair_ = true;
    if (DEBUG_LOGGING) {
      debug_log(SEEK_DIAG_LOG, "KEYS-HAIR|dir=" + direction_ + "|road=" + road_name(road) +
                                   "|moved=" + fixed_text(share, 5) + std::string(when));
    }
  }
  bool bar();
  bool plain_bar(std::int64_t steps);
  // A press on a bar (`press`: the engine's, or a plain bar's) and whether it
  // moved the player. On a poster a press that moved nothing is made once
  // more: some bars take the video's length only from the player's first time
  // report, so their first press seeks to the start, and that seek brings it.
  bool pressed(SeekRoad road, const std::function<EngineRun()>& press);
  // A profile that takes keys only on its seek bar, whose bar the engine did
  // not press (another control lying over the press point, say): the bar
  // itself, a slider that takes the focus, gets the arrow keys. Nothing else
  // does: keys on such a player's other elements reach the page and scroll it.
  bool own_slider_keys();
  // The end of a batch that no road answered: a notch whose input went out is
  // kept, any other goes back to the wheel; either way one warning says why.
  bool give_back(std::string_view why);
  // The seek slider the engine's search finds around the video.
  UiaElement searched_slider() const;
  // Nothing in the tree seeks and the player's controls may have faded out
  // of it: the resting pointer wakes them, and once a control that shows
  // where playback stands is back, the seek slider is looked for in the
  // fresh tree. True when they came back.
  bool woke_faded_controls();
  // Before a road after the first: time is left, the notch's calls are not
  // spent, the user's pointer is where it was, and the video is still the
  // one under it.
  bool may_go_on();
  // The same before a road that walks the player's tree (the engine's search
  // for its slider, the plain bar's): the notch's calls leave room for it.
  bool may_walk();
  // The detection's seek slider is another thing's (a photo's, a price's, a
  // setting's): nothing on this picture is a video's.
  bool slider_is_foreign() const;
  bool whatsapp_slider_accepted() const;

  InputBatch input_;  // first: the deadline runs from the start of the road
  const std::string direction_;
  const bool forward_;
  const WindowHandle window_;
  const std::int64_t step_;
  SeekContext seek_;  // its seek slider found again once faded controls came back
  const std::string key_;
  const std::string player_;
  std::optional<SeekRoad> known_;
  std::uint16_t skipped_ = 0;        // roads an earlier batch found moving nothing
  std::uint16_t moved_nothing_ = 0;  // roads this batch found so
  std::int64_t remaining_ = 0;       // the steps not yet taken by the buttons
  // A poster before its first play, which arrow keys or a site's seek
  // buttons start on some players: those are held back there.
  bool on_poster_ = false;
  bool engine_ran_ = false;
  bool bar_clicked_ = false;          // the engine's bar click was sent
  bool late_ = false;                 // a road noted as moving nothing moved the player after all
  bool hair_ = false;                 // keys moved the player less than a tenth of the step
  int keys_after_ = 0;                // key roads still to come after the one under way
  std::vector<std::string> unmoved_;  // the roads that sent input and moved nothing
  std::optional<std::pair<SeekRoad, Gauge>> last_unmoved_;
  std::optional<Gauge> where_;        // the player gauge's slider and texts, without a reading
  std::optional<ElementRect> video_;  // the video's rectangle, found with where_
  std::string stop_;                  // why the batch stopped before a road
  std::vector<std::pair<UiaElement, platform::PropValue>> toggles_;  // a poster's, with their states
  bool no_other_road_ = false;                                       // the profile allows no road but its engine
  HeldBack held_back_;
};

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
  roads[player_] = RoadMemory{road, now, std::move(title), moved_nothing, untried, std::move(late)};
}

void WebBatch::forget() const { STATE.lock()->seek.roads.erase(player_); }

// Whether the road's input moved the player; either way a play toggle that
// input flipped on a poster is put back (keep_toggles).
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

// A click on the seek bar one step from where playback stands, by the engine
// under the hit's profile (its defaults when there is none). Where the
// slider's value disagrees with the clock, the step starts from the clock.
bool WebBatch::bar() {
  if (moved_late()) return true;
  if (engine_ran_ || !open(SeekRoad::bar) || !seek_.reference || !may_walk()) return false;
  trace_stage("at=bar_click");
  return pressed(SeekRoad::bar, [&] {
    const EngineRun run = run_seek_engine(seek_.reference, direction_, key_);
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
  // nothing at all; a page region with words over a video, or a frame named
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

bool WebBatch::give_back(std::string_view why) {
  // A road's move that shows up now is still its move.
  if (moved_late()) return true;
  // A batch cut short by the user's hand has not shown that a road moves nothing.
  const bool users_hand = why == "pointer-moved-by-user";
  const std::string notes = held_back_.text();
  // Keys moved the player a hair and no press took the step: the notch moved.
  if (hair_) return true;
  if (batch_sent_input()) {
    // The input may yet move the video: the notch is kept, never the wheel's
    // as well. Said once: the player's later notches go to the wheel at once,
    // or, where the deadline left roads untried, to those roads, unless the
    // next one sees that this batch's last road moved it after all.
    if (!users_hand) {
      const bool untried = !no_other_road_ && batch_left_something_undone();
      std::any late;
      if (last_unmoved_) late = LateMove{last_unmoved_->first, last_unmoved_->second, forward_, on_poster_};
      remember(SeekRoad::none, skipped_ | moved_nothing_, untried, std::move(late));
    } else if (known_) {
      forget();
    }
    std::string roads;
    for (const std::string& r : unmoved_) roads += (roads.empty() ? "" : ",") + r;
    app_log("SeekNothingMoved|dir=" + direction_ + "|hwnd=" + hwnd_hex(window_) + "|roads=" + roads +
                (why.empty() ? "" : "|reason=" + std::string(why)) + (notes.empty() ? "" : "|why=" + notes) +
                "|notch=kept",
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
    // Nowhere to go this way: the input would only do harm.
    if (at && (forward_ ? at->ratio >= 1 : at->ratio <= 0)) return give_back(forward_ ? "at-the-end" : "at-the-start");
    if (clock_at_zero && !forward_) return give_back("at-the-start");
    // At the very start, or where no position can be read a clock at 0:00 or
    // a play button in the middle of the picture: before the first play,
    // wherever the player puts its play button (a paused player may show one
    // there too).
    on_poster_ =
        at ? at->ratio <= 0
           : clock_at_zero || (video_ && at_start.container && shows_centred_play(at_start.container, *video_));
    if (on_poster_) input_.at_poster();
    if (on_poster_ && at_start.container) note_toggles(at_start.container);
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

}  // namespace

bool seek_web_video(const std::string& direction, WindowHandle window, std::int64_t step) {
  const RuntimeKeyScope keys;
  return WebBatch(direction, window, step).run();
}

}  // namespace kv
