// A clock that moves only when told to: ticks, monotonic and system time and
// sleeps are all under the test's control. Sleeping advances the clock.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/clock.h"

namespace kv::platform {

class ManualClock final : public Clock {
 public:
  explicit ManualClock(std::uint32_t tick = 1000, std::int64_t system_time_us = 1'765'500'000'000'000)
      : tick_(tick), system_us_(system_time_us) {}

  std::uint32_t tick_ms() override {
    const std::uint32_t tick = tick_.load();
    return tick - tick % tick_step_.load();
  }
  std::uint64_t monotonic_us() override { return monotonic_us_.load(); }
  std::int64_t system_time_us() override { return system_us_.load(); }
  void sleep_ms(std::uint32_t ms) override { advance_ms(ms); }

  void advance_ms(std::uint32_t ms) {
    tick_.fetch_add(ms);
    monotonic_us_.fetch_add(std::uint64_t{ms} * 1000);
    system_us_.fetch_add(static_cast<std::int64_t>(ms) * 1000);
  }
  void set_tick(std::uint32_t tick) { tick_.store(tick); }
  void set_system_time_us(std::int64_t us) { system_us_.store(us); }
  // The tick then reads in steps of this many milliseconds, as the Windows tick
  // does (10 to 16 ms); the other clocks stay exact.
  void set_tick_step_ms(std::uint32_t ms) { tick_step_.store(ms == 0 ? 1 : ms); }

 private:
  std::atomic<std::uint32_t> tick_;
  std::atomic<std::uint32_t> tick_step_{1};
  std::atomic<std::uint64_t> monotonic_us_{1'000'000'000};
  std::atomic<std::int64_t> system_us_;
};

// Installs a clock for one scope and restores the previous one.
class ScopedClock {
 public:
  explicit ScopedClock(Clock& c) : previous_(&clock()) { install_clock(&c); }
  ~ScopedClock() { install_clock(previous_ == &system_clock() ? nullptr : previous_); }
  ScopedClock(const ScopedClock&) = delete;
  ScopedClock& operator=(const ScopedClock&) = delete;

 private:
  Clock* previous_;
};

}  // namespace kv::platform
