// Lock-free cells shared by the shell's threads (main, uia-worker, wheel-hook,
// main-watchdog), the message and timer ids of the hand-off, and the names the
// watchdog prints. Every cell is a single atomic; none lives under STATE. The
// cells the capture touches too (epoch, worker heartbeat, progress) are in
// capture/cells.h.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

#include "capture/cells.h"
#include "detect/hook_flags.h"

namespace kv {

// Window messages of the hidden main window.
enum MainMessage : std::uint32_t {
  WM_TRAYICON = 0x404,
  WM_APP_WHEEL = 0x8002,
  UIA_DUMP_DONE = 0x8004,
  WM_APP_ENABLED_CHANGED = 0x8005,
  WM_APP_WATCHDOG_GAVE_UP = 0x8006,
  // Thread messages to the worker.
  WM_APP_WORKER_JOB = 0x800A,
  WM_APP_WORKER_QUIT = 0x800B,
};

enum MainTimer : std::uintptr_t { TIMER_DETECT = 1, TIMER_PENDING_WHEEL = 2, TIMER_DUMP_PROGRESS = 4 };

inline constexpr int HOTKEY_UIA_DUMP = 208;

// Job kinds share their numbers with the worker stages.
enum JobKind : std::uint64_t { JOB_DETECT = 1, JOB_WHEEL_FLUSH = 2, JOB_CAPTURE = 3 };
enum WorkerStage : std::uint64_t { STAGE_IDLE = 0, STAGE_DETECT = 1, STAGE_WHEEL_FLUSH = 2, STAGE_DUMP = 3 };
enum WorkerState : std::int32_t { WORKER_NONE = 0, WORKER_READY = 1, WORKER_GIVEN_UP = 3 };
enum MainHandler : std::uint64_t {
  HANDLER_IDLE = 0,
  HANDLER_WHEEL = 1,
  HANDLER_TIMER_DETECT = 2,
  HANDLER_TIMER_PENDING_WHEEL = 3,
  HANDLER_TRAYICON = 4,
  HANDLER_HOTKEY = 5,
  HANDLER_DUMP_DONE = 6,
  HANDLER_OTHER = 7,
};
enum RestartPhase : std::int32_t { RESTART_IDLE = 0, RESTART_RETIRING = 1, RESTART_RESPAWN_REQUESTED = 2 };

struct ShellCells {
  std::atomic<std::uint64_t> main_window{0};
  std::atomic<std::uint32_t> hook_thread_id{0};
  std::atomic<std::uint64_t> main_heartbeat{0};
  std::atomic<std::uint64_t> main_handler{HANDLER_IDLE};

  std::atomic<std::uint32_t> worker_thread_id{0};
  std::atomic<std::int32_t> worker_state{WORKER_NONE};
  std::atomic<std::uint64_t> worker_stage{STAGE_IDLE};
  std::atomic<bool> worker_busy{false};
  std::atomic<bool> test_hang_done{false};

  std::atomic<bool> detect_pending{false};
  std::atomic<bool> dump_pending{false};
  std::atomic<bool> wheel_pending{false};

  std::atomic<std::uint64_t> dump_target_window{0};
  std::atomic<bool> capture_in_progress{false};

  std::atomic<std::uint32_t> restart_attempts{0};
  std::atomic<std::uint64_t> last_restart_ms{0};
  std::atomic<std::int32_t> restart_phase{RESTART_IDLE};
  std::atomic<bool> gave_up_posted{false};

  std::atomic<std::uint64_t> last_gui_lock_timeout_ms{0};
};

// The one set of cells of the process.
ShellCells& shell();
// Puts every cell back to its start value (tests, and an in-process shell run).
void reset_shell_cells();

// 48-bit marker in dwExtraInfo of every re-injected wheel event.
inline constexpr std::uint64_t REINJECT_MARKER = 0x4B56'5745'4C21ULL;

std::string_view worker_stage_name(std::uint64_t stage);
std::string_view main_handler_name(std::uint64_t handler);

// "512 B", "1.5 KB", "3.00 MB".
std::string format_byte_size(std::uint64_t bytes);

inline const char* bool_text(bool value) { return value ? "true" : "false"; }

}  // namespace kv
