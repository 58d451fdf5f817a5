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

// Every non-aligned form is replaced, so that whatever the library allocates
// with one form (std::stable_sort's nothrow buffer) is freed by the matching
// one: a sanitizer build reports a pair that mixes its own with ours.
// GCC cannot see that the forms below match across the definitions.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
  ++t_allocations;
  return std::malloc(n ? n : 1);
}
void* operator new(std::size_t n) {
  if (void* p = ::operator new(n, std::nothrow)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return ::operator new(n); }
void* operator new[](std::size_t n, const std::nothrow_t& tag) noexcept { return ::operator new(n, tag); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
