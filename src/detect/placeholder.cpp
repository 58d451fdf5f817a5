// Least behaviour until video detection is built: no video is ever found, so
// every wheel event passes through.
#include "detect/detect.h"

#include "config/detect_context.h"
#include "config/settings.h"
#include "detect/hook_flags.h"

namespace kv {

void detect_tick() { publish_hook_flags(); }

void publish_hook_flags() {
  bool shift_req = false;
  bool gate = false;
  bool under = false;
  {
    auto state = STATE.lock();
    shift_req = user_setting_int(settings_get(*state, "VideoRequireShift"), 0) != 0;
    gate = state->enabled;
    under = state->video.active;
  }
  HookFlags& flags = hook_flags();
  flags.under.store(under);
  flags.edge_zone.store(false);
  flags.shift_req.store(shift_req);
  flags.gate.store(gate);
}

void finalize_detect_result(AppState& state, std::string_view, std::string_view, std::string_view) {
  state.video = AppState::VideoState{};
  reset_detect_context(state.current_video_context, true);
}

void reset_detection_state(AppState& state, bool release) {
  state.video = AppState::VideoState{};
  reset_detect_context(state.current_video_context, release);
  reset_detect_context(state.last_web_probe_context, release);
}

}  // namespace kv
