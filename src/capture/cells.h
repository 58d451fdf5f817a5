// Lock-free cells that the capture shares with the shell's threads: the epoch
// the watchdog moves when it retires the worker, the heartbeat it watches, and
// the cells of the hot-key capture and its notice. Single atomics; none lives
// under STATE.
#pragma once

#include <atomic>
#include <cstdint>

namespace kv {

struct CaptureCells {
  // Moved by the watchdog on every retirement; a capture that sees it change stops.
  std::atomic<std::uint64_t> capture_epoch{0};
  std::atomic<std::uint64_t> worker_heartbeat{0};
  // Elements visited by the running capture (the progress notice shows it).
  std::atomic<std::uint64_t> dump_progress{0};
  std::atomic<std::uint64_t> last_capture_window{0};
  std::atomic<std::uint64_t> last_capture_end_ms{0};
  std::atomic<bool> dump_suppressed{false};
  // The program's toast or status notice while one is shown.
  std::atomic<std::uint64_t> popup_window{0};
};

// The one set of cells of the process.
CaptureCells& capture_cells();
// Puts every cell back to its start value (tests, and an in-process shell run).
void reset_capture_cells();

// The watchdog retired the worker since `generation` was read.
inline bool capture_epoch_moved(std::uint64_t generation) { return capture_cells().capture_epoch.load() != generation; }

}  // namespace kv
