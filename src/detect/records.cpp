// The detection context of a pass, the detect result, the current video and
// its session test.
#include <utility>

#include "config/config.h"
#include "config/debug.h"
#include "detect/detect.h"
#include "detect/internal.h"
#include "detect/oneshot.h"
#include "detect/player_video.h"
#include "detect/session.h"
#include "platform/clock.h"
#include "rules/match.h"
#include "uia/uia.h"
#include "uia/winutil.h"

namespace kv {

DetectContext build_detect_context(std::int32_t x, std::int32_t y, WindowHandle hwnd, WindowHandle root,
                                   UiaElement element) {
  DetectContext context;
  context.x = x;
  context.y = y;
  context.hwnd = hwnd;
  context.root = root;
  context.process_name = process_name_for_window(root);
  context.is_local = STATE.lock()->video.is_local;
  context.mouse_element = element ? std::move(element) : element_from_point(x, y);
  return context;
}

void set_detect_result(AppState& state, std::string_view source, std::string_view result, std::string_view reason,
                       const UiaElement& element, WindowHandle window) {
  state.detect_result = DetectResult{
      std::string(source), std::string(result), std::string(reason), element, window, platform::clock().tick_ms()};
}

void quiet_clear_video(AppState& state) {
  VideoState& video = state.video;
  video.active = false;
  video.is_local = false;
  video.target_window = 0;
  video.weak_miss_count = 0;
  video.burst_miss_count = 0;
}

void finalize_detect_result(AppState& state, std::string_view source, std::string_view result, std::string_view reason,
                            const UiaElement& element, WindowHandle window) {
  std::string recorded_result(result);
  std::string recorded_reason(reason);
  if (result == "reject") {
    recorded_result = "miss";
  } else if (result == "no-rule") {
    recorded_result = "miss";
    recorded_reason = reason.empty() ? "no-rule" : std::string(reason) + ":no-rule";
  }
  if (state.log_enabled && state.video.active) {
    // app_log holds this line back until the caller releases STATE.
    app_log("VideoLost|reason=FinalizeDetectResult|source=" + std::string(source) + "|result=" + std::string(result) +
                "|detectReason=" + std::string(reason) + "|hwnd=" + std::to_string(static_cast<std::int64_t>(window)),
            "ERROR");
  }
  quiet_clear_video(state);
  state.current_video_context = DetectContext{};
  state.status_message = config_get_string(state, {"Messages", "None"}, "");
  if (result != "reset") set_detect_result(state, source, recorded_result, recorded_reason, element, window);
}

void set_current_video(WindowHandle root, std::int32_t x, std::int32_t y, bool is_local) {
  WindowHandle last_root = STATE.lock()->video.last_video_root;
  WindowHandle target = root;
  // A second window of the same player keeps the first one as the target.
  if (last_root != 0 && last_root != root && is_same_player_session(root, last_root)) target = last_root;
  const std::uint32_t now = platform::clock().tick_ms();
  auto state = STATE.lock();
  VideoState& video = state->video;
  video.active = true;
  video.is_local = is_local;
  video.target_window = target;
  video.weak_miss_count = 0;
  video.burst_miss_count = 0;
  video.last_video_root = target;
  video.video_x = x;
  video.video_y = y;
  video.video_tick = now;
}

bool is_same_session_as_current_video(WindowHandle root) {
  bool active = false;
  WindowHandle last_root = 0;
  {
    auto state = STATE.lock();
    active = state->video.active;
    last_root = state->video.last_video_root;
  }
  return active && last_root != 0 && last_root != root && is_same_player_session(root, last_root);
}

void reset_detection_state(AppState& state, bool release) {
  detect_internal::forget_resting_miss(release);
  forget_page_sections();
  forget_player_videos();
  reset_detect_context(state.current_video_context, release);
  reset_detect_context(state.last_web_probe_context, release);
  if (!release) (void)state.detect_result.element.detach();
  state.detect_result.element.reset();
}

void end_detection_past_match_budget(const MatchBudget& budget) {
  detect_internal::forget_resting_miss(true);
  auto state = STATE.lock();
  const DetectResult last = state->detect_result;
  app_log("RulesBudgetSpent|" + budget.summary() + "|hwnd=" + std::to_string(static_cast<std::int64_t>(last.window)) +
              "|result=miss",
          "ERROR");
  finalize_detect_result(*state, "match-budget", "miss", "match-budget-spent", last.element, last.window);
}

std::string_view no_mouse_element_label() { return "NO-MOUSE-EL"; }

std::string element_class_name(const UiaElement& element) { return node_properties(element).class_name; }

}  // namespace kv
