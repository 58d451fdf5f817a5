// Clock seam: the 32-bit millisecond tick (wraps after 49.7 days; on Windows it
// moves in steps of 10 to 16 ms), a monotonic high-resolution clock for timing
// short work, the precise system time and sleeping. Tests install a manual clock.
#pragma once

#include <cstdint>

namespace kv::platform {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since an arbitrary start, wrapping at 2^32.
  virtual std::uint32_t tick_ms() = 0;
  // Microseconds since an arbitrary start; never goes back. A test's clock
  // without a finer source may leave it to the tick.
  virtual std::uint64_t monotonic_us() { return std::uint64_t{tick_ms()} * 1000; }
  // Microseconds since 1970-01-01 UTC; negative before 1970.
  virtual std::int64_t system_time_us() = 0;
  virtual void sleep_ms(std::uint32_t ms) = 0;
};

// The installed clock (the system's clock unless a test installed another).
Clock& clock();
// Installs a clock for the whole process; nullptr restores the system clock.
void install_clock(Clock* clock);
Clock& system_clock();

// Wrapping difference of two ticks: how far `later` lies after `earlier`.
inline std::uint32_t ticks_since(std::uint32_t later, std::uint32_t earlier) { return later - earlier; }

// Milliseconds since 1970 from the precise system time; 0 before 1970.
std::uint64_t unix_time_ms();
// Whole seconds since 1970; 0 before 1970.
std::uint64_t unix_time_s();

}  // namespace kv::platform
