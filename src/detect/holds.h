// Miss holds: when a pass that misses a video that is probably still there is
// bridged instead of ending the current video (the weak-miss hold, the
// timestamp-anchor test of a wheel burst, the burst retry), and the re-detection
// of a window whose route is known, which seeking calls too.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "config/detect_context.h"
#include "config/state.h"

namespace kv {

// Records the miss, or holds the video through it. The caller holds STATE.
void handle_video_miss(AppState& state, WindowHandle root, std::int32_t x, std::int32_t y, std::string_view source,
                       std::string_view reason, const UiaElement& element, bool same_session);

// The last wheel event was on root, recent, part of a burst and near the
// pointer. The caller holds STATE.
bool in_stable_wheel_burst(const AppState& state, WindowHandle root, std::int32_t x, std::int32_t y);

// A burst retry may bridge this miss (last_hit_tick 0 means no hit is known).
// The caller holds STATE.
bool burst_miss_hold_allowed(const AppState& state, WindowHandle root, std::int32_t x, std::int32_t y,
                             std::uint32_t last_hit_tick);

struct TimestampScan {
  bool found = false;                 // some level's name is a time code
  std::optional<std::string> anchor;  // the nearest "id__" automation id
};
// Looks at the element and its ancestors, depth levels in all. Call without STATE.
TimestampScan scan_timestamp_anchor(const UiaElement& element, std::int64_t depth);

// "7:05" and "01:02:03": one or two digits, then one or two ":dd" groups.
bool is_time_code(std::string_view text);

struct CategoryRetryResult {
  std::string reason;   // "retry:webcheck", "retry:localplayer" or "retry:none"
  std::string message;  // the status text on a hit, "retry-miss" otherwise
  bool hit = false;
  DetectContext context;
};
// Detects again on a window whose route ("browser", "localplayer") is known.
// Changes neither the video nor the detect result. Call without STATE.
CategoryRetryResult retry_detect_cached_category(std::int32_t x, std::int32_t y, WindowHandle hwnd, WindowHandle root,
                                                 std::string_view route);

}  // namespace kv
