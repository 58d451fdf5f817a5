// The records that AppState holds for video detection: the current video, the
// last decision, what the pass remembers between ticks, the processes it has
// given up on and the window caches. They sit with the state record, below the
// detection code that fills them, because AppState holds them.
//
// Threads: all of them are read and written only under STATE.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "platform/uia_types.h"

namespace kv {

// The current video as the wheel pipeline, the hook publication and seeking read it.
struct VideoState {
  bool active = false;    // a video is under the pointer
  bool is_local = false;  // it plays in a desktop player (arrow keys), not a web page
  WindowHandle target_window = 0;
  WindowHandle last_video_root = 0;  // root of the last hit; kept across misses
  std::int32_t video_x = 0;
  std::int32_t video_y = 0;
  std::uint32_t video_tick = 0;  // tick of the last hit
  std::int32_t weak_miss_count = 0;
  std::int32_t burst_miss_count = 0;
  std::string timestamp_anchor;  // automation id of the player's time-code anchor, or empty
};

// The last decision of detection (or of seeking's own re-detection).
struct DetectResult {
  std::string source;
  std::string result;  // "hit", "hold" or "miss"
  std::string reason;
  UiaElement element;
  WindowHandle window = 0;
  std::uint32_t tick = 0;
};

// What the pass keeps between ticks for its fast paths and its back-off.
struct DetectScanState {
  std::string last_runtime_id;  // of the element under the pointer at the last full scan
  std::int32_t last_scan_x = 0;
  std::int32_t last_scan_y = 0;
  std::uint32_t last_scan_tick = 0;
  std::uint32_t last_move_tick = 0;  // 0: the pointer was never seen to move
  std::int32_t uia_failure_count = 0;
  std::uint32_t uia_backoff_until = 0;
};

// Processes whose windows showed nothing of interest at all; the pass leaves
// them alone for the rest of the run. Bounded, oldest name out first.
class DynamicIgnoreList {
 public:
  static constexpr std::size_t kCapacity = 4096;

  bool contains(const std::string& name) const { return names_.count(name) != 0; }
  std::size_t size() const { return names_.size(); }

  struct Added {
    bool added = false;
    std::optional<std::string> evicted;  // the oldest name, pushed out by this one
  };
  Added add(const std::string& name);

 private:
  std::unordered_set<std::string> names_;
  std::deque<std::string> order_;
};

// Route of a top-level window, with the tick it was stored at.
struct WindowTypeEntry {
  std::string window_type;
  std::uint32_t tick = 0;
};
using WindowTypeCache = std::unordered_map<WindowHandle, WindowTypeEntry>;

// A one-entry title cache (DetectTitleCache, TitleHintCache); empty at start.
struct TitleCacheEntry {
  std::string title;
  WindowHandle window = 0;
  std::uint32_t tick = 0;
};

}  // namespace kv
