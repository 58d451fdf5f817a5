// A clock whose monotonic time is the calling thread's processor time, under
// another clock's tick: the rules' budget of a pass then measures the real
// work of its evaluations, and a busy machine does not stretch it.
#pragma once

#include <cstdint>

#include "platform/clock.h"
#include "support/sandbox.h"

namespace kv::test {

class ProcessorTimeClock final : public platform::Clock {
 public:
  explicit ProcessorTimeClock(platform::Clock& tick) : tick_(tick) {}
  std::uint32_t tick_ms() override { return tick_.tick_ms(); }
  std::uint64_t monotonic_us() override { return static_cast<std::uint64_t>(thread_cpu_time().count()); }
  std::int64_t system_time_us() override { return tick_.system_time_us(); }
  void sleep_ms(std::uint32_t ms) override { tick_.sleep_ms(ms); }

 private:
  platform::Clock& tick_;
};

}  // namespace kv::test
