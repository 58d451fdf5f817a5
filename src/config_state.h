// STATE: the one process-wide AppState behind one lock. Every thread but the
// wheel-hook thread takes it for short steps; UI Automation and other processes
// are queried outside it. Created on first use, never replaced.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "json.h"

namespace kv {

// A one-byte lock: bit 0 held, bit 1 waiters parked. Not re-entrant, never poisoned.
class StateMutex {
 public:
  void lock() noexcept;
  bool try_lock() noexcept;
  void unlock() noexcept;

 private:
  static constexpr std::uint8_t kHeld = 1;
  static constexpr std::uint8_t kParked = 2;
  std::atomic<std::uint8_t> bits_{0};
};

// User settings by name (StepsPerScroll, AccelThreshold, AccelMaxStep,
// WheelDirection, VideoRequireShift, RunAsAdmin) as JSON values of any kind.
using UserSettings = std::unordered_map<std::string, Json>;

// Window route by top-level window handle, with the tick it was stored at.
struct WindowTypeEntry {
  std::string window_type;
  std::uint32_t tick = 0;
};
using WindowTypeCache = std::unordered_map<std::uint64_t, WindowTypeEntry>;

struct AppState {
  // Rules document and what is compiled from it.
  Json config;  // the ConfigDocument; null until start-up installs one
  std::string app_version;
  std::string config_version;
  std::string log_level = "none";
  bool log_enabled = false;
  bool debug_icon = false;
  UserSettings user_settings;
  std::unordered_set<std::string> browser_processes;
  std::unordered_set<std::string> local_player_processes;
  bool node_snapshot_enabled = true;
  std::uint32_t node_snapshot_ttl_ms = 2000;
  std::uint64_t node_snapshot_max_entries = 200;

  // Caches of other subsystems.
  WindowTypeCache window_type_cache;

  // Program flags.
  bool enabled = true;
  bool tray_icon_added = false;
};

// Exclusive access to STATE; the lock is released when the guard ends, also
// when a failure unwinds through it.
class StateGuard {
 public:
  StateGuard(StateGuard&& other) noexcept
      : mutex_(std::exchange(other.mutex_, nullptr)), state_(other.state_) {}
  StateGuard& operator=(StateGuard&&) = delete;
  StateGuard(const StateGuard&) = delete;
  ~StateGuard();

  AppState* operator->() const { return state_; }
  AppState& operator*() const { return *state_; }

 private:
  friend struct StateHandle;
  StateGuard(StateMutex* mutex, AppState* state) noexcept;
  StateMutex* mutex_;
  AppState* state_;
};

struct StateHandle {
  // Blocking acquire: parks until the lock is free.
  StateGuard lock() const;
  // One try without waiting.
  std::optional<StateGuard> try_lock() const;
};

inline constexpr StateHandle STATE{};

// Budgeted try: at least one try, 1 ms sleeps, none after the budget has passed.
std::optional<StateGuard> lock_state_within(std::uint32_t budget_ms);

// Spinning acquire of the gate and web-probe paths: never gives up, yields
// between tries and reports long waits to the perf log.
StateGuard acquire_gate_lock();

// True while the calling thread holds STATE (error-log lines are then deferred).
bool state_held_by_this_thread();

}  // namespace kv
