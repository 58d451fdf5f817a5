// The "main-watchdog": every 500 ms it compares the heartbeats of the main
// thread and the worker, lets the wheel pass while either stands still, and
// replaces a stalled worker. Owned by the watchdog thread; `pass` is one step
// and takes its time from the installed clock, so tests drive it by hand.
#pragma once

#include <cstdint>

namespace kv {

inline constexpr std::uint32_t WATCHDOG_PERIOD_MS = 500;
inline constexpr std::uint64_t STALL_LIMIT_S = 5;
inline constexpr std::uint64_t DUMP_STALL_LIMIT_S = 45;
inline constexpr std::uint64_t RESTART_SPACING_MS = 2000;
inline constexpr std::uint32_t RESET_LOCK_BUDGET_MS = 500;
inline constexpr std::uint32_t MAX_RESTARTS = 30;
// A replacement that has not reported ready by then failed to start.
inline constexpr std::uint64_t RESPAWN_READY_TIMEOUT_MS = 10000;

class Watchdog {
 public:
  void pass();

 private:
  struct BeatTracker {
    std::uint64_t last_beat = 0;
    std::uint64_t still_since = 0;
  };
  static void track(BeatTracker& tracker, std::uint64_t beat, std::uint64_t now);
  static std::uint64_t stall_seconds(const BeatTracker& tracker, std::uint64_t now);
  void replacement_step();

  BeatTracker main_;
  BeatTracker worker_;
  bool stall_reported_ = false;
  std::uint64_t respawn_requested_ms_ = 0;
};

}  // namespace kv
