#include "shell/wheel.h"

#include <algorithm>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <limits>

#include "config/config.h"
#include "config/json_util.h"
#include "config/settings.h"
#include "config/state.h"
#include "config/debug.h"
#include "shell/cells.h"
#include "shell/port.h"
#include "platform/clock.h"

namespace kv {

namespace {

constexpr std::uint32_t kGuiLockBudgetMs = 250;

std::int64_t setting_int(const AppState& state, std::string_view name, std::int64_t fallback) {
  return user_setting_int(settings_get(state, name), fallback);
}

std::int64_t saturating_mul(std::int64_t a, std::int64_t b) {
  std::int64_t out = 0;
  if (__builtin_mul_overflow(a, b, &out)) {
    return (a < 0) != (b < 0) ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
  }
  return out;
}

std::int32_t clamp_i32(std::int64_t v) {
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

std::string hex(std::uint64_t v) {
  char buffer[24];
  std::snprintf(buffer, sizeof buffer, "%" PRIx64, v);
  return buffer;
}

}  // namespace

WheelStep compute_wheel_step(const WheelStepInput& in) {
  const std::int64_t base = in.steps >= 2 ? in.steps : 1;
  WheelStep out;
  if (in.threshold_ms <= 0) {
    out.accel_total = in.count;
    out.step = base;
    return out;
  }
  // Ticks wrap after 49.7 days: the gap is the wrapping distance, never negative.
  const bool chain = in.last_flush_tick != 0 &&
                     static_cast<std::int64_t>(platform::ticks_since(in.now, in.last_flush_tick)) < in.threshold_ms;
  out.accel_total = chain ? clamp_i32(static_cast<std::int64_t>(in.accel_total) + in.count) : in.count;
  if (out.accel_total >= in.min_total) {
    const std::int64_t diff = static_cast<std::int64_t>(out.accel_total) - in.offset;
    const std::int64_t factor = diff >= 2 ? diff : 1;
    out.step = std::min(saturating_mul(base, factor), in.max_step);
  } else {
    out.step = base;
  }
  out.step = std::max<std::int64_t>(out.step, 1);
  return out;
}

void process_wheel(std::string dir) {
  ShellPort& port = shell_port();
  const PointerSample pointer = port.pointer_sample();
  const std::uint32_t now = platform::clock().tick_ms();

  bool arm = false;
  {
    // One budgeted lock per notch: the main thread never waits more than once.
    auto state = lock_state_within(kGuiLockBudgetMs);
    if (!state) {
      log_gui_lock_timeout("process_wheel.accum");  // the notch is dropped
      return;
    }
    AppState& s = **state;
    const bool reversed = setting_int(s, "WheelDirection", 0) != 0;
    if (reversed) dir = dir == "forward" ? "backward" : "forward";

    const auto gap = static_cast<std::uint32_t>(config_get_int(s, {"Wheel", "StableWheelBurstGapMs"}, 200));
    auto& ctx = s.wheel_context;
    const bool same_burst = pointer.root_window == ctx.root_window && platform::ticks_since(now, ctx.tick) <= gap;
    ctx.burst_count = same_burst ? clamp_i32(static_cast<std::int64_t>(ctx.burst_count) + 1) : 1;
    ctx.tick = now;
    ctx.direction = dir;
    ctx.root_window = pointer.root_window;
    ctx.x = pointer.x;
    ctx.y = pointer.y;

    auto& batch = s.pending_wheel;
    if (batch.direction != dir) {
      batch.direction = dir;
      batch.count = 1;
    } else {
      batch.count = clamp_i32(static_cast<std::int64_t>(batch.count) + 1);
    }
    batch.reversed = reversed;
    if (!batch.pending) {
      batch.pending = true;
      arm = true;
    }
  }
  if (arm) {
    shell().wheel_pending.store(true);
    port.arm_wheel_timer();
  }
}

void flush_pending_wheel() {
  if (!shell().wheel_pending.exchange(false)) return;
  WheelStepInput in;
  in.now = platform::clock().tick_ms();
  std::string direction;
  bool reversed = false;
  WheelStep step;
  VideoState video;
  std::uint64_t from_window = 0;  // the top-level window under the pointer as the notches came
  {
    auto state = STATE.lock();
    auto& batch = state->pending_wheel;
    batch.pending = false;
    reversed = batch.reversed;
    direction = std::exchange(batch.direction, std::string());
    in.count = std::exchange(batch.count, 0);
    if (direction.empty() || in.count <= 0) return;

    in.steps = setting_int(*state, "StepsPerScroll", 1);
    in.threshold_ms = setting_int(*state, "AccelThreshold", 100);
    in.max_step = setting_int(*state, "AccelMaxStep", 8);
    in.min_total = config_get_int(*state, {"Wheel", "AccelMinCount"}, 0);
    in.offset = config_get_int(*state, {"Wheel", "AccelStepBaseOffset"}, 0);
    in.last_flush_tick = batch.last_flush_tick;
    in.accel_total = batch.accel_total;
    step = compute_wheel_step(in);
    batch.accel_total = step.accel_total;
    batch.last_flush_tick = in.now;
    video = state->video;
    from_window = state->wheel_context.root_window;
  }
  const std::int32_t count = in.count;

  const std::string window_hex = hex(video.target_window);
  if (DEBUG_LOGGING) {
    debug_log("kelvorant_seek_diag.log", "PPW|dir=" + direction + "|count=" + std::to_string(count) +
                                             "|step=" + std::to_string(step.step) +
                                             "|is_local=" + bool_text(video.is_local) + "|hwnd=" + window_hex +
                                             "|under=" + bool_text(video.active) + "|target=" + window_hex);
  }
  const bool perf = perf_enabled();
  const auto start = std::chrono::steady_clock::now();
  ShellPort& port = shell_port();
  const bool handled = port.send_control(direction, video.is_local, video.target_window, step.step);
  if (DEBUG_LOGGING) {
    debug_log("kelvorant_seek_diag.log",
              "SC-RESULT|dir=" + direction + "|ok=" + bool_text(handled) + "|count=" + std::to_string(count));
  }
  if (!handled) {
    app_log("WheelPassthrough|reason=SendControl-false|dir=" + direction + "|count=" + std::to_string(count) +
                "|isLocal=" + bool_text(video.is_local) +
                "|hwnd=" + std::to_string(static_cast<std::int64_t>(video.target_window)),
            "WARNING");
    // Handed back only where the notches came from: the pointer may have
    // left for another window while the seek tried, and scrolling that one
    // would be a wheel the user never turned there.
    const PointerSample now = port.pointer_sample();
    if (now.root_window != from_window) {
      app_log("WheelDropped|reason=pointer-left-window|dir=" + direction + "|count=" + std::to_string(count) +
                  "|from=" + hex(from_window) + "|now=" + hex(now.root_window),
              "WARNING");
    } else {
      // The page scrolls the way the wheel turned: undo the seek-direction swap.
      const bool forward = (direction == "forward") != reversed;
      reinject_wheel(forward ? "forward" : "backward", count);
    }
  }
  if (perf) {
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    perf_log("wheel.send_control", ms, "dir=" + direction + " hwnd=" + window_hex);
  }
}

void reinject_wheel(std::string_view direction, std::int32_t count) {
  HookFlags& flags = hook_flags();
  flags.passthrough_active.store(true);
  const std::int32_t delta = direction == "forward" ? -120 : 120;
  ShellPort& port = shell_port();
  for (std::int32_t i = 0; i < count; ++i) port.send_marked_wheel(delta);
  flags.passthrough_active.store(false);
}

void log_gui_lock_timeout(std::string_view site) {
  const std::uint64_t now = platform::unix_time_ms();
  auto& last = shell().last_gui_lock_timeout_ms;
  const std::uint64_t previous = last.load();
  const std::uint64_t since = now >= previous ? now - previous : 0;
  if (since < 1000) return;
  if (last.exchange(now) == now) return;
  forensics_log("gui-lock-timeout|site=" + std::string(site) + "|state-held>250ms");
}

}  // namespace kv
