// The wheel hook's decision path (runs inside a low-level mouse hook, so it
// must stay lock-free and allocation-free) and one wheel flush.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "config/state.h"
#include "shell/cells.h"
#include "shell/hook.h"
#include "shell/port.h"
#include "shell/wheel.h"

namespace {

// Counts heap allocations so that the hook benchmark can prove it makes none.
thread_local std::size_t t_allocations = 0;

struct Keys {
  bool shift_sync() const noexcept { return false; }
  bool shift_async() const noexcept { return false; }
};

class BenchPort final : public kv::NullShellPort {
 public:
  bool send_control(const std::string&, bool, std::uint64_t, std::int64_t step) override {
    benchmark::DoNotOptimize(step);
    return true;
  }
};

void BM_HookDecision(benchmark::State& state) {
  kv::HookFlags flags;
  flags.gate = true;
  flags.under = state.range(0) != 0;
  Keys keys;
  const kv::WheelEvent event{0, kv::MSG_MOUSEWHEEL, 0xFF88'0000u, 0};
  const std::size_t before = t_allocations;
  for (auto _ : state) {
    auto d = kv::decide_wheel_event(event, flags, keys);
    benchmark::DoNotOptimize(d);
  }
  state.counters["allocs"] = static_cast<double>(t_allocations - before);
}
BENCHMARK(BM_HookDecision)->Arg(0)->Arg(1)->ArgName("under");

// One batch of three notches taken, stepped and handed to the seek call.
void BM_WheelFlush(benchmark::State& state) {
  BenchPort port;
  kv::install_shell_port(&port);
  for (auto _ : state) {
    {
      auto s = kv::STATE.lock();
      s->pending_wheel.direction = "forward";
      s->pending_wheel.count = 3;
      s->pending_wheel.pending = true;
    }
    kv::shell().wheel_pending.store(true);
    kv::flush_pending_wheel();
  }
  kv::install_shell_port(nullptr);
}
BENCHMARK(BM_WheelFlush);

}  // namespace

// The replacement pair below matches; GCC cannot see that across the two.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
  ++t_allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
