// Job hand-off between the main window and the "uia-worker" thread, the
// worker's loop steps, and the main window's handlers that need no window.
// Each function says which thread runs it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace kv {

// A capture's answer; it travels through an in-process queue, and the
// UIA_DUMP_DONE message only wakes the main window.
struct DumpDonePayload {
  std::uint64_t window = 0;
  std::optional<std::string> path;
};
void push_dump_done(DumpDonePayload payload);
std::optional<DumpDonePayload> take_dump_done(std::uint64_t window);
void clear_dump_done(std::uint64_t window);

// Main thread: the hand-off rule for one detect or wheel-flush job.
void hand_off_detect();
void hand_off_wheel_flush();
// Posts a job to the current worker; nothing when there is none.
void post_work(std::uint64_t kind);

// Main thread, one handler each.
void on_capture_hotkey(std::uint64_t window);
// True when the progress timer is to be armed again.
bool on_dump_progress_timer();
// False when no payload waited (a stray or foreign message).
bool on_dump_done(std::uint64_t window);
void on_enabled_changed(bool enabled);
void on_main_destroy(std::uint64_t window);

// Worker thread. Start: none when ready, else the error (logged here).
std::optional<std::string> worker_start(std::uint32_t own_thread_id, bool first);
// Runs what is pending (detect, wheel flush, capture) when still current.
void worker_pass(std::uint32_t own_thread_id);
// A WM_APP_WORKER_JOB message: marks the job pending.
void worker_job_message(std::uint64_t kind);
void worker_end(std::uint32_t own_thread_id);

}  // namespace kv
