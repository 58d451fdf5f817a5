// A notch's batch on the web road: its deadline and call budget, how it
// tells a road that moved the player from one that did not, and what it
// remembers of each player's road for the next notch (seek/roads.cpp runs
// the roads themselves).
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/debug.h"
#include "config/state.h"
#include "seek/dispatch.h"
#include "seek/engine.h"
#include "seek/gauge.h"
#include "uia/uia.h"

namespace kv::roads {

// From the start of the web road: no road starts later, and every wait before
// the last road ends by then.
inline constexpr std::uint32_t kBatchDeadlineMs = 500;

// The road's name in log lines.
const char* road_name(SeekRoad road);
// Timing.SeekConfirmMs, within its bounds.
std::uint32_t confirm_ms();
// Reads the page every poll until `done` holds, for at most the confirm wait
// and `most`.
bool polled(const std::function<bool()>& done, std::uint32_t most);
// False (the batch goes back to the wheel) when the target is no longer the
// video under the pointer.
bool target_is_safe(const std::string& direction, WindowHandle window, const SeekContext& seek);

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
  // The share the player moved by a reading taken afresh, the controls woken
  // where they faded out of the tree with the target `before` was read on; 0
  // where nothing shows the position again.
  double moved_out_of_sight(const Gauge& before);
  // A press on the bar may still come after the road, and what it needs of
  // the batch's time.
  bool press_to_come(SeekRoad road) const;
  std::uint32_t press_needs_ms() const;
  // How long a road's input has to show its move: the whole confirm wait
  // where no press comes after it; otherwise only what leaves the press its
  // time by the deadline, shared with the key road still to come.
  std::uint32_t wait_for(SeekRoad road) const;
  // Some players start on any seek before their first play, a press on their
  // bar included, and some on every seek. The player's toggles (play, mute,
  // captions: pressed or not) are read before the roads, and after a road
  // sent its input the first that flipped is toggled back: the notch leaves
  // the video paused where it moved it (or playing, where a press paused
  // it), whatever language names its play toggle. Only what the input
  // flipped is toggled.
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
  std::vector<std::pair<UiaElement, platform::PropValue>> toggles_;  // the player's, with their states
  bool flips_play_ = false;     // a road of this player's flipped its play toggle (RoadMemory::flips_play)
  bool no_other_road_ = false;  // the profile allows no road but its engine
  HeldBack held_back_;
};

}  // namespace kv::roads
