// Miss holds and the re-detection of a window whose route is known.
#include "detect/holds.h"

#include <cstdlib>

#include "base/text.h"
#include "config/config.h"
#include "detect/detect.h"
#include "detect/player.h"
#include "detect/webprobe.h"
#include "platform/clock.h"
#include "uia/uia.h"

namespace kv {
namespace {

std::int64_t manhattan(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1) {
  return std::llabs(static_cast<std::int64_t>(x0) - x1) + std::llabs(static_cast<std::int64_t>(y0) - y1);
}

std::int64_t max_drift(const AppState& state) { return config_get_int(state, {"Cache", "MaxMouseDriftPx"}, 48); }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

void handle_video_miss(AppState& state, WindowHandle root, std::int32_t x, std::int32_t y, std::string_view source,
                       std::string_view reason, const UiaElement& element, bool same_session) {
  VideoState& video = state.video;
  if (!video.active || video.last_video_root == 0) {
    finalize_detect_result(state, source, "no-rule", reason, element, root);
    return;
  }
  if (root == video.last_video_root) {
    const std::int64_t dx = static_cast<std::int64_t>(x) - video.video_x;
    const std::int64_t dy = static_cast<std::int64_t>(y) - video.video_y;
    const std::int64_t d = std::llabs(dx) + std::llabs(dy);
    if (d > max_drift(state)) {
      const std::string left = "mouse-left-video-area|last=" + std::to_string(video.video_x) + "," +
                               std::to_string(video.video_y) + "|curr=" + std::to_string(x) + "," + std::to_string(y) +
                               "|dx=" + std::to_string(dx) + "|dy=" + std::to_string(dy) +
                               "|drift=" + std::to_string(d);
      finalize_detect_result(state, source, "no-rule", left, element, root);
      return;
    }
  } else if (!same_session) {
    finalize_detect_result(state, source, "no-rule", reason, element, root);
    return;
  }
  // A weak miss: the pointer stayed near the video, or moved to another window
  // of the same player.
  video.weak_miss_count += 1;
  if (video.weak_miss_count > config_get_int(state, {"Cache", "WeakMissMaxCount"}, 0)) {
    finalize_detect_result(state, source, "no-rule", reason, element, root);
    return;
  }
  video.active = true;
  video.target_window = video.last_video_root;
  set_detect_result(state, source, "hold", "weak-miss-preserve", element, root);
}

bool in_stable_wheel_burst(const AppState& state, WindowHandle root, std::int32_t x, std::int32_t y) {
  const auto& wheel = state.wheel_context;
  if (root == 0 || root != wheel.root_window) return false;
  const std::uint32_t age = platform::ticks_since(platform::clock().tick_ms(), wheel.tick);
  return age <= config_get_int(state, {"Wheel", "StableWheelBurstGapMs"}, 200) &&
         wheel.burst_count >= config_get_int(state, {"Wheel", "StableWheelMinCount"}, 2) &&
         manhattan(x, y, wheel.x, wheel.y) <= max_drift(state);
}

bool burst_miss_hold_allowed(const AppState& state, WindowHandle root, std::int32_t x, std::int32_t y,
                             std::uint32_t last_hit_tick) {
  if (root == 0) return false;
  const std::int64_t max_bursts = config_get_int(state, {"Cache", "BurstMissMaxCount"}, 1);
  if (max_bursts < 1 || state.video.burst_miss_count >= max_bursts) return false;
  if (!in_stable_wheel_burst(state, root, x, y)) return false;
  return last_hit_tick != 0 && platform::ticks_since(platform::clock().tick_ms(), last_hit_tick) <=
                                   config_get_int(state, {"Cache", "MissHoldFreshnessMs"}, 1000);
}

bool is_time_code(std::string_view text) {
  const std::string_view t = text::trim_view(text);
  std::size_t pos = 0;
  while (pos < t.size() && pos < 2 && is_digit(t[pos])) ++pos;
  if (pos == 0) return false;
  int groups = 0;
  while (pos < t.size()) {
    if (groups == 2 || t.size() - pos < 3 || t[pos] != ':' || !is_digit(t[pos + 1]) || !is_digit(t[pos + 2])) {
      return false;
    }
    pos += 3;
    ++groups;
  }
  return groups > 0;
}

TimestampScan scan_timestamp_anchor(const UiaElement& element, std::int64_t depth) {
  TimestampScan scan;
  const auto limit = static_cast<std::uint64_t>(depth);
  UiaElement level = element;
  for (std::uint64_t k = 0; level && k < limit; ++k) {
    const NodeProperties p = node_properties(level);
    if (!scan.found && is_time_code(p.name)) scan.found = true;
    if (!scan.anchor) {
      const std::string id = text::trim(p.automation_id);
      if (id.size() > 4 && id.starts_with("id__")) scan.anchor = id;
    }
    level = parent(level);
  }
  return scan;
}

CategoryRetryResult retry_detect_cached_category(std::int32_t x, std::int32_t y, WindowHandle hwnd, WindowHandle root,
                                                 std::string_view route) {
  CategoryRetryResult out{"retry:none", "retry-miss", false, build_detect_context(x, y, hwnd, root, {})};
  DetectContext& context = out.context;
  if (route == "browser" && context.mouse_element) {
    const UiaElement element = context.mouse_element;
    if (run_web_probe(element, context).hit) {
      out.hit = true;
      out.reason = "retry:webcheck";
      auto state = STATE.lock();
      out.message = state->status_message;
      // The retry answers with the context of the last web hit.
      if (state->current_video_context.hit) context = state->current_video_context;
    }
  } else if (route == "localplayer" && local_video_surface_check(context, root)) {
    out.hit = true;
    out.reason = "retry:localplayer";
    out.message = config_get_string(*STATE.lock(), {"Messages", "LocalCachedHit"}, "");
  }
  return out;
}

}  // namespace kv
