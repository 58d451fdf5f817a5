// The wheel pipeline after the hook: notches are batched on the main thread
// (process_wheel), flushed on the worker (flush_pending_wheel) into one seek
// call, and handed back as marked wheel input when the seek is refused.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/json.h"

namespace kv {

struct WheelStepInput {
  std::int64_t steps = 1;           // StepsPerScroll
  std::int64_t threshold_ms = 100;  // AccelThreshold
  std::int64_t max_step = 8;        // AccelMaxStep
  std::int64_t min_total = 0;       // Wheel.AccelMinCount
  std::int64_t offset = 0;          // Wheel.AccelStepBaseOffset
  std::int32_t count = 0;           // notches of this batch
  std::uint32_t now = 0;
  std::uint32_t last_flush_tick = 0;
  std::int32_t accel_total = 0;  // carried over from the previous flush
};

struct WheelStep {
  std::int64_t step = 1;  // always at least 1
  std::int32_t accel_total = 0;
};

// The seek step of one batch with acceleration over quick successive flushes.
WheelStep compute_wheel_step(const WheelStepInput& in);

// Main thread: one swallowed notch ("forward" or "backward").
void process_wheel(std::string direction);
// Worker (or main while no worker exists): takes the whole batch.
void flush_pending_wheel();
// Hands `count` notches back to the system as marked wheel input.
void reinject_wheel(std::string_view direction, std::int32_t count);
// At most one forensics line per second for a budgeted lock that ran out.
void log_gui_lock_timeout(std::string_view site);

}  // namespace kv
