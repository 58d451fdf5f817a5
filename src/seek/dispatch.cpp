// The seek dispatcher: one flushed wheel batch becomes arrow keys for a desktop
// player, or runs the stages of the web road for a web or embedded video.
#include <algorithm>
#include <limits>

#include "base/text.h"
#include "config/config.h"
#include "config/debug.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "seek/dispatch.h"
#include "seek/engine.h"
#include "seek/seek.h"
#include "uia/winutil.h"

namespace kv {
namespace {

constexpr std::uint16_t VK_CONTROL = 0x11;
constexpr std::uint16_t VK_LEFT = 0x25;
constexpr std::uint16_t VK_RIGHT = 0x27;
// A batch never holds the worker for long, whatever StepsPerScroll and
// AccelMaxStep say: a hundred steps lies far beyond the fastest spin.
constexpr std::int64_t kMaxSeekStep = 100;

// Closes the perf span on every return.
struct SpanGuard {
  SendControlSpan span;
  ~SpanGuard() { end_send_control_span(span); }
};

void send_ctrl_arrow(bool forward) {
  auto& in = platform::input();
  const std::uint16_t arrow = forward ? VK_RIGHT : VK_LEFT;
  const std::uint16_t ctrl_scan = in.scan_code(VK_CONTROL);
  const std::uint16_t arrow_scan = in.scan_code(arrow);
  const platform::KeyInput keys[] = {{VK_CONTROL, ctrl_scan, false, false, 0},
                                     {arrow, arrow_scan, true, false, 0},
                                     {arrow, arrow_scan, true, true, 0},
                                     {VK_CONTROL, ctrl_scan, false, true, 0}};
  in.send_keys(keys);
}

// Desktop players: arrow keys, with Ctrl for the listed system players.
bool seek_local_player(const std::string& direction, WindowHandle window, std::int64_t step,
                       const std::string& process_name) {
  std::vector<std::string> ctrl_players;
  std::int64_t delay = 10;
  {
    auto state = STATE.lock();
    ctrl_players = config_get_string_list(*state, {"Process", "SystemPlayerList"});
    delay = config_get_int(*state, {"Timing", "LocalKeyDelayMs"}, 10);
  }
  auto& desk = platform::desktop();
  if (desk.foreground_window() != window) desk.set_foreground_window(window);
  const bool with_ctrl = std::any_of(ctrl_players.begin(), ctrl_players.end(), [&](const std::string& entry) {
    return text::ascii_lower(entry) == process_name;
  });
  const auto sleep_ms =
      static_cast<std::uint32_t>(std::clamp<std::int64_t>(delay, 0, std::numeric_limits<std::uint32_t>::max()));
  const std::int64_t sent = send_keys_to_video(window, step, sleep_ms, [&] {
    if (with_ctrl) {
      send_ctrl_arrow(is_forward(direction));
    } else {
      send_arrow_key(is_forward(direction));
    }
  });
  return sent > 0 || step == 0;
}

}  // namespace

std::int64_t send_keys_to_video(WindowHandle window, std::int64_t count, std::uint32_t pause_ms,
                                const std::function<void()>& send_one) {
  std::int64_t sent = 0;
  for (; sent < count; ++sent) {
    // A web batch's keys end by its deadline.
    if (batch_ms_left() == 0) {
      batch_ran_out();
      app_log("SeekKeysStopped|reason=deadline|sent=" + std::to_string(sent) + "|step=" + std::to_string(count) +
                  "|hwnd=" + hwnd_hex(window),
              "WARNING");
      break;
    }
    if (!video_has_foreground(window)) {
      app_log("SeekKeysStopped|reason=video-window-not-in-front|sent=" + std::to_string(sent) +
                  "|step=" + std::to_string(count) + "|hwnd=" + hwnd_hex(window) +
                  "|foreground=" + hwnd_hex(platform::desktop().foreground_window()),
              "WARNING");
      break;
    }
    send_one();
    batch_input_sent();
    platform::clock().sleep_ms(std::min(pause_ms, batch_ms_left()));
  }
  return sent;
}

bool send_control(const std::string& direction, bool is_local, std::uint64_t window, std::int64_t step) {
  SpanGuard guard;
  guard.span.text = "dir=" + direction + "|local=" + bool_text(is_local) + "|hwnd=" + hwnd_hex(window) +
                    "|step=" + std::to_string(step);
  bool under = false;
  WindowHandle target = 0;
  std::string result, reason;
  {
    auto state = STATE.lock();
    under = state->video.active;
    target = state->video.target_window;
    result = state->detect_result.result;
    reason = state->detect_result.reason;
  }
  if (DEBUG_LOGGING) {
    debug_log(SEEK_DIAG_LOG, "SEND-CTRL|" + guard.span.text + "|under=" + bool_text(under) +
                                 "|target=" + hwnd_hex(target) + "|pname=" + process_name_for_window(target));
  }
  if (perf_enabled()) {
    perf_log("seek.send_control.enter", 0,
             "dir=" + direction + "|local=" + bool_text(is_local) + "|hwnd=" + hwnd_hex(window) + "|step=" +
                 std::to_string(step) + "|under=" + bool_text(under) + "|dresult=" + result + "|reason=" + reason);
  }
  if (step > kMaxSeekStep) {
    app_log("SeekStepClamped|step=" + std::to_string(step) + "|max=" + std::to_string(kMaxSeekStep), "WARNING");
    step = kMaxSeekStep;
  }
  step = std::max<std::int64_t>(step, 0);
  if (is_local) return seek_local_player(direction, window, step, process_name_for_window(window));
  return seek_web_video(direction, window, step);
}

}  // namespace kv
