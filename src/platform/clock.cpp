#include "platform/clock.h"

#include <atomic>

namespace kv::platform {
namespace {
std::atomic<Clock*> g_clock{nullptr};
}

Clock& clock() {
  Clock* c = g_clock.load(std::memory_order_acquire);
  return c ? *c : system_clock();
}

void install_clock(Clock* c) { g_clock.store(c, std::memory_order_release); }

std::uint64_t unix_time_ms() {
  const std::int64_t us = clock().system_time_us();
  return us > 0 ? static_cast<std::uint64_t>(us / 1000) : 0;
}

std::uint64_t unix_time_s() {
  const std::int64_t us = clock().system_time_us();
  return us > 0 ? static_cast<std::uint64_t>(us / 1'000'000) : 0;
}

}  // namespace kv::platform
