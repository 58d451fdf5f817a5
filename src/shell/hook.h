// The wheel hook's decision: pure, lock-free and allocation-free, so that it
// fits inside a low-level mouse hook. Owned by the "wheel-hook" thread.
#pragma once

#include <cstdint>

#include "shell/cells.h"

namespace kv {

inline constexpr std::uint32_t MSG_MOUSEWHEEL = 0x20A;

struct WheelEvent {
  int code = 0;                  // hook code; below 0 means "pass on untouched"
  std::uint32_t message = 0;     // the mouse message (wParam)
  std::uint32_t mouse_data = 0;  // wheel delta in the high word
  std::uint64_t extra_info = 0;  // dwExtraInfo
};

enum class HookAction : std::uint8_t {
  pass_silent,       // not a vertical wheel notch, or our own re-injection
  pass,              // a wheel notch that stays with the system (pass log)
  swallow_forward,   // wheel turned toward the user
  swallow_backward,  // wheel turned away from the user
};

struct HookDecision {
  HookAction action = HookAction::pass_silent;
  bool shift_sync = false;
  bool shift_async = false;
  bool reached_verdict = false;  // the "wheel.should" point was reached
};

// `Keys` answers shift_sync() and shift_async(); each is read at most once,
// at the point where the rules need it.
template <class Keys>
HookDecision decide_wheel_event(const WheelEvent& event, const HookFlags& flags, Keys& keys) noexcept {
  HookDecision d;
  if (event.code < 0 || event.message != MSG_MOUSEWHEEL) return d;
  if (event.mouse_data < 0x10000u) return d;  // delta 0
  if (event.extra_info == REINJECT_MARKER) return d;
  d.shift_sync = keys.shift_sync();
  d.action = HookAction::pass;
  if (flags.passthrough_active.load(std::memory_order_relaxed)) return d;
  if (flags.edge_zone.load(std::memory_order_relaxed)) return d;
  if (!flags.gate.load(std::memory_order_relaxed)) return d;
  d.shift_async = keys.shift_async();
  const bool shift_req = flags.shift_req.load(std::memory_order_relaxed);
  if (shift_req ? !(d.shift_async || d.shift_sync) : (d.shift_async || d.shift_sync)) return d;
  d.reached_verdict = true;
  if (!flags.under.load(std::memory_order_relaxed)) return d;
  // With Shift required the asynchronous state decides alone.
  if (shift_req && !d.shift_async) return d;
  d.action = (event.mouse_data & 0x8000'0000u) ? HookAction::swallow_forward : HookAction::swallow_backward;
  return d;
}

}  // namespace kv
