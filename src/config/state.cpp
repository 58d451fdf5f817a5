#include "config/state.h"

#include <chrono>
#include <string>
#include <thread>

#include "config/debug.h"
#include "platform/clock.h"
#include "platform/thread.h"

namespace kv {

void StateMutex::lock() noexcept {
  std::uint8_t bits = bits_.load(std::memory_order_relaxed);
  for (;;) {
    if (!(bits & kHeld)) {
      if (bits_.compare_exchange_weak(bits, bits | kHeld, std::memory_order_acquire)) return;
      continue;
    }
    if (!(bits & kParked) && !bits_.compare_exchange_weak(bits, bits | kParked, std::memory_order_relaxed)) continue;
    bits_.wait(bits | kParked, std::memory_order_relaxed);
    bits = bits_.load(std::memory_order_relaxed);
  }
}

bool StateMutex::try_lock() noexcept {
  std::uint8_t bits = bits_.load(std::memory_order_relaxed);
  while (!(bits & kHeld))
    if (bits_.compare_exchange_weak(bits, bits | kHeld, std::memory_order_acquire)) return true;
  return false;
}

void StateMutex::unlock() noexcept {
  if (bits_.exchange(0, std::memory_order_release) & kParked) bits_.notify_all();
}

namespace {

struct StateCell {
  StateMutex mutex;
  AppState state;
};

StateCell& cell() {
  // Built once by the first user; concurrent first users wait for it.
  static StateCell instance;
  return instance;
}

thread_local bool t_holding = false;

std::uint64_t elapsed_ms(std::chrono::steady_clock::time_point start) {
  const auto now = std::chrono::steady_clock::now();
  if (now < start) return 0;
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now - start).count());
}

std::atomic<bool> g_gate_wait_reported{false};

}  // namespace

StateGuard::StateGuard(StateMutex* mutex, AppState* state) noexcept : mutex_(mutex), state_(state) { t_holding = true; }

StateGuard::~StateGuard() {
  if (!mutex_) return;
  mutex_->unlock();
  t_holding = false;
  flush_deferred_app_log();
}

bool state_held_by_this_thread() { return t_holding; }

StateGuard StateHandle::lock() const {
  StateCell& c = cell();
  c.mutex.lock();
  return StateGuard(&c.mutex, &c.state);
}

std::optional<StateGuard> StateHandle::try_lock() const {
  StateCell& c = cell();
  if (!c.mutex.try_lock()) return std::nullopt;
  return StateGuard(&c.mutex, &c.state);
}

std::optional<StateGuard> lock_state_within(std::uint32_t budget_ms) {
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    if (auto guard = STATE.try_lock()) return guard;
    if (elapsed_ms(start) >= budget_ms) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

StateGuard acquire_gate_lock() {
  // The platform's clock, so that tests can drive the reports.
  auto& clock = platform::clock();
  const std::uint64_t start_us = clock.monotonic_us();
  if (auto guard = STATE.try_lock()) return std::move(*guard);
  if (!g_gate_wait_reported.exchange(true) && perf_enabled())
    perf_log("state.content", 0, "waiting tid=" + std::to_string(platform::current_thread_id()) + " dst=gate_lock");
  std::uint64_t last_report = 0;
  for (;;) {
    if (auto guard = STATE.try_lock()) return std::move(*guard);
    const std::uint64_t waited = (clock.monotonic_us() - start_us) / 1000;
    if (waited >= last_report + 200) {
      if (perf_enabled())
        perf_log("state.content", static_cast<double>(waited),
                 "still waiting tid=" + std::to_string(platform::current_thread_id()) + " dst=gate_lock");
      last_report = waited;
    }
    std::this_thread::yield();
  }
}

void reset_gate_wait_report_for_tests() { g_gate_wait_reported.store(false); }

}  // namespace kv
