#include <windows.h>

#include "platform/clock.h"

namespace kv::platform {
namespace {

class Win32Clock final : public Clock {
 public:
  std::uint32_t tick_ms() override { return static_cast<std::uint32_t>(GetTickCount()); }
  std::uint64_t monotonic_us() override {
    static const std::uint64_t frequency = [] {
      LARGE_INTEGER f{};
      QueryPerformanceFrequency(&f);
      return static_cast<std::uint64_t>(f.QuadPart);
    }();
    LARGE_INTEGER now{};
    QueryPerformanceCounter(&now);
    const auto counts = static_cast<std::uint64_t>(now.QuadPart);
    // Whole seconds and the rest apart, so that the product cannot overflow.
    return counts / frequency * 1'000'000 + counts % frequency * 1'000'000 / frequency;
  }
  std::int64_t system_time_us() override {
    FILETIME ft{};
    GetSystemTimePreciseAsFileTime(&ft);
    ULARGE_INTEGER t{};
    t.LowPart = ft.dwLowDateTime;
    t.HighPart = ft.dwHighDateTime;
    // 100 ns units since 1601-01-01.
    constexpr std::int64_t kEpochDelta = 116444736000000000LL;
    return (static_cast<std::int64_t>(t.QuadPart) - kEpochDelta) / 10;
  }
  void sleep_ms(std::uint32_t ms) override { Sleep(ms); }
};

}  // namespace

Clock& system_clock() {
  static Win32Clock clock;
  return clock;
}

}  // namespace kv::platform
