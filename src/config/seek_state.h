// What seeking keeps in STATE between wheel batches: the seek cache (slider
// pairs and location-seek history per rule and video element), the road that
// moved each player, and the Reddit player's learnt arrow-key support.
//
// Threads: read and written only under STATE; element references copied out
// of an entry are used after the lock is released.
#pragma once

#include <any>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>

#include "platform/uia_types.h"

namespace kv {

// History the drift compensation of the location seek reads back. Ticks are
// GetTickCount values compared by wrapping difference.
struct SeekHistory {
  std::optional<double> last_eff_ratio;
  std::optional<std::uint32_t> last_eff_tick;
  std::optional<double> fwd_regress_ratio;
  std::optional<std::uint32_t> fwd_regress_tick;
  std::optional<double> bwd_regress_ratio;
  std::optional<std::uint32_t> bwd_regress_tick;
  std::optional<double> recent_max_ratio;
  std::optional<std::uint32_t> recent_max_tick;
  std::optional<double> recent_min_ratio;
  std::optional<std::uint32_t> recent_min_tick;
  std::optional<std::int32_t> last_fwd_x;
  std::optional<std::uint32_t> last_fwd_x_tick;
  std::optional<std::int32_t> last_bwd_x;
  std::optional<std::uint32_t> last_bwd_x_tick;
};

// One rule and one video element. Owns its element references.
struct SeekCacheEntry : SeekHistory {
  UiaElement primary;
  UiaElement alternative;
  ElementRect slider_rect;  // ok only after a location seek used it
  std::uint32_t stamp = 0;
  // A location seek pressed these sliders, found the video's own: a later
  // notch of the burst takes them without checking again.
  bool pressed = false;
  std::string pressed_key;  // the runtime-id key of the one pressed
};

// Keyed by "{rule}|{runtime id key}".
using SeekCache = std::unordered_map<std::string, SeekCacheEntry>;

// Arrow-key support of the Reddit player, learnt once per process.
enum class RedditArrowSupport : std::uint8_t { unsupported = 0, supported = 1, unknown = 2 };

// The ways a batch reaches a player, in the order they are tried; `none`:
// no way moved it.
enum class SeekRoad : std::uint8_t {
  engine,
  reddit,
  buttons,
  whatsapp,
  keys_slider,
  keys_container,
  bar,
  plain_bar,
  none
};

// The road that moved one player, so that its later batches go there at once;
// `none` for a player nothing moved, whose notches go back to the wheel until
// it is worth trying again (another title in its window, or time).
struct RoadMemory {
  SeekRoad road = SeekRoad::none;
  std::uint32_t stamp = 0;  // tick of the batch that found it
  std::string title;        // the window's title at that batch
  // With `none`: the roads that sent input and moved nothing (bit 1 << road),
  // and whether the batch's deadline left roads untried, which the next
  // batch tries in their place.
  std::uint16_t moved_nothing = 0;
  bool untried = false;
  // With `none`: seeking's reading of the player before the last road that
  // sent input, for the next batch to see whether it moved after all.
  std::any late;
  // The player's road flipped its play toggle (a press that starts a paused
  // player): its later batches read the toggles before the road as well.
  bool flips_play = false;
};
// Keyed by the player's window and runtime id.
using RoadMemories = std::unordered_map<std::string, RoadMemory>;

// The box of the player around the control last pressed: a burst of notches
// presses the same control, and the climb to its player costs a round trip a
// level.
struct PressedPlayerBox {
  std::string target;  // the control's runtime id
  ElementRect box;
  std::uint32_t stamp = 0;
};

struct SeekState {
  SeekCache cache;
  RoadMemories roads;
  PressedPlayerBox pressed_player;
  RedditArrowSupport reddit_arrow_support = RedditArrowSupport::unknown;
};

}  // namespace kv
