#include "shell/worker.h"

#include <chrono>
#include <deque>
#include <exception>
#include <filesystem>
#include <mutex>

#include "config/state.h"
#include "config/debug.h"
#include "detect/detect.h"
#include "base/fsutil.h"
#include "shell/cells.h"
#include "shell/port.h"
#include "shell/startup.h"
#include "shell/wheel.h"
#include "platform/clock.h"
#include "platform/system.h"

namespace kv {

namespace {

std::mutex g_dump_lock;
std::deque<DumpDonePayload> g_dump_queue;

double ms_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Runs one job with its stage published; a failure is caught per job.
template <class Body>
void run_job(const char* name, WorkerStage stage, Body&& body) {
  ShellCells& c = shell();
  c.worker_busy.store(true);
  c.worker_stage.store(stage);
  const bool perf = perf_enabled();
  const auto start = std::chrono::steady_clock::now();
  bool failed = false;
  try {
    body();
  } catch (...) {
    write_crash_log(describe_failure(std::current_exception()) + " (uia-worker job " + name + ")");
    failed = true;
  }
  c.worker_stage.store(STAGE_IDLE);
  c.worker_busy.store(false);
  if (failed) {
    app_log(std::string("UiaWorker|panic|stage=") + name, "ERROR");
    if (stage == STAGE_DETECT) {
      auto state = STATE.lock();
      finalize_detect_result(*state, "exception", "reset", "exception");
    }
  }
  if (perf) {
    const double ms = ms_since(start);
    if (ms > 1.0) perf_log("uia.worker.run", ms, name);
  }
}

// Only the first detect of the process may hang, so the variable is read once
// and not on every tick.
void test_hang() {
  if (shell().test_hang_done.exchange(true)) return;
  if (platform::system().env("KELVORANT_TEST_WORKER_HANG") != "1") return;
  if (perf_enabled()) perf_log("uia.worker", 0, "test-hang|sleep=45s");
  platform::clock().sleep_ms(45000);
}

void capture_job() {
  ShellCells& c = shell();
  c.worker_busy.store(true);
  c.worker_stage.store(STAGE_DUMP);
  capture_cells().dump_progress.store(0);
  std::optional<std::string> path;
  try {
    path = shell_port().capture_with_own_session();
  } catch (...) {
    write_crash_log(describe_failure(std::current_exception()) + " (uia-worker job dump)");
    app_log("UiaWorker|panic|stage=dump", "ERROR");
    path.reset();
  }
  CaptureCells& cap = capture_cells();
  if (cap.last_capture_window.load() != 0) cap.last_capture_end_ms.store(platform::unix_time_ms());
  c.worker_stage.store(STAGE_IDLE);
  c.worker_busy.store(false);
  const std::uint64_t target = c.dump_target_window.load();
  if (target == 0) return;
  push_dump_done({target, std::move(path)});
  if (!shell_port().post_dump_done(target)) clear_dump_done(target);
}

}  // namespace

void push_dump_done(DumpDonePayload payload) {
  std::lock_guard lock(g_dump_lock);
  g_dump_queue.push_back(std::move(payload));
}

std::optional<DumpDonePayload> take_dump_done(std::uint64_t window) {
  std::lock_guard lock(g_dump_lock);
  for (auto it = g_dump_queue.begin(); it != g_dump_queue.end(); ++it) {
    if (it->window != window) continue;
    DumpDonePayload payload = std::move(*it);
    g_dump_queue.erase(it);
    return payload;
  }
  return std::nullopt;
}

void clear_dump_done(std::uint64_t window) {
  std::lock_guard lock(g_dump_lock);
  std::erase_if(g_dump_queue, [window](const DumpDonePayload& p) { return p.window == window; });
}

void post_work(std::uint64_t kind) {
  const std::uint32_t tid = shell().worker_thread_id.load();
  if (tid == 0) return;
  const auto start = std::chrono::steady_clock::now();
  shell_port().post_worker_job(tid, kind);
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  if (ms >= 100) {
    forensics_log("post-work|cmd=" + std::to_string(kind) + "|blocked=" + std::to_string(ms) +
                  "ms|tid=" + std::to_string(tid));
  }
}

void hand_off_detect() {
  switch (shell().worker_state.load()) {
    case WORKER_READY:
      if (!shell().detect_pending.exchange(true)) post_work(JOB_DETECT);
      break;
    case WORKER_NONE:
      shell_port().detect_tick();
      break;
    default:
      break;
  }
}

void hand_off_wheel_flush() {
  switch (shell().worker_state.load()) {
    case WORKER_READY:
      post_work(JOB_WHEEL_FLUSH);
      break;
    case WORKER_NONE:
      flush_pending_wheel();
      break;
    default:
      break;
  }
}

void on_capture_hotkey(std::uint64_t window) {
  ShellCells& c = shell();
  ShellPort& port = shell_port();
  app_log("DumpHotkey|recv|ms=" + std::to_string(platform::unix_time_ms()), "ERROR");
  c.capture_in_progress.store(true);
  port.show_status("\u23F3 Capturing page data\u2026");
  port.arm_dump_progress_timer();
  if (c.worker_state.load() == WORKER_READY) {
    c.dump_target_window.exchange(window);
    if (!c.dump_pending.exchange(true)) post_work(JOB_CAPTURE);
    return;
  }
  c.capture_in_progress.store(false);
  app_log("UiaDump|dropped|reason=uia-worker-unavailable", "ERROR");
  port.show_status("Save failed: UIA capture thread unavailable");
}

bool on_dump_progress_timer() {
  ShellCells& c = shell();
  if (!c.capture_in_progress.load()) return false;
  shell_port().show_status("\u23F3 Capturing page data\u2026 scanned " +
                           std::to_string(capture_cells().dump_progress.load()) + " nodes");
  return true;
}

bool on_dump_done(std::uint64_t window) {
  auto payload = take_dump_done(window);
  if (!payload) return false;
  ShellCells& c = shell();
  ShellPort& port = shell_port();
  c.capture_in_progress.store(false);
  if (!payload->path) {
    if (capture_cells().dump_suppressed.exchange(false)) {
      app_log("UiaDump duplicate suppressed (same window, cooldown)", "ERROR");
    } else {
      app_log("UiaDump failed (see debug log)", "ERROR");
      port.show_status("Save failed");
    }
    return true;
  }
  const std::string& path = *payload->path;
  if (perf_enabled()) perf_log("uia.dump", 0, "saved=" + path);
  std::error_code ec;
  const auto size = std::filesystem::file_size(fs::path_from_utf8(path), ec);
  port.show_status(ec ? "Saved: " + path : "Saved: " + path + " (" + format_byte_size(size) + ")");
  return true;
}

void on_enabled_changed(bool enabled) { shell_port().show_toast(enabled ? "Kelvorant enabled" : "Kelvorant disabled"); }

void on_main_destroy(std::uint64_t window) {
  ShellCells& c = shell();
  const std::uint32_t old = c.worker_thread_id.exchange(0);
  c.worker_state.exchange(WORKER_NONE);
  if (old != 0) shell_port().post_worker_quit(old);
  {
    auto state = STATE.lock();
    reset_detection_state(*state, true);
  }
  clear_dump_done(window);
}

std::optional<std::string> worker_start(std::uint32_t own_thread_id, bool first) {
  ShellPort& port = shell_port();
  if (auto error = port.uia_init()) {
    app_log("uia init failed on uia-worker: " + *error, "ERROR");
    if (perf_enabled()) perf_log("uia.worker", 0, "respawn init-failed|err=" + *error);
    return error;
  }
  port.load_uia_timing();
  ShellCells& c = shell();
  c.worker_thread_id.store(own_thread_id);
  capture_cells().worker_heartbeat.store(1);
  c.worker_state.store(WORKER_READY);
  c.restart_attempts.store(0);
  c.last_restart_ms.store(0);
  c.restart_phase.store(RESTART_IDLE);
  forensics_log("worker-ready|tid=" + std::to_string(own_thread_id) + "|first=" + bool_text(first));
  if (perf_enabled()) perf_log("uia.worker", 0, "ready|tid=" + std::to_string(own_thread_id));
  return std::nullopt;
}

void worker_pass(std::uint32_t own_thread_id) {
  ShellCells& c = shell();
  if (c.worker_thread_id.load() != own_thread_id) return;
  capture_cells().worker_heartbeat.fetch_add(1);
  if (c.detect_pending.exchange(false)) {
    test_hang();
    run_job("detect", STAGE_DETECT, [] { shell_port().detect_tick(); });
  }
  if (c.wheel_pending.load()) run_job("wheel", STAGE_WHEEL_FLUSH, [] { flush_pending_wheel(); });
  if (c.dump_pending.exchange(false)) capture_job();
}

void worker_job_message(std::uint64_t kind) {
  if (kind == JOB_DETECT) shell().detect_pending.store(true);
  if (kind == JOB_CAPTURE) shell().dump_pending.store(true);
}

void worker_end(std::uint32_t own_thread_id) {
  ShellCells& c = shell();
  if (c.worker_thread_id.load() == own_thread_id) {
    c.worker_state.store(WORKER_NONE);
    if (perf_enabled()) perf_log("uia.worker", 0, "exit");
  } else {
    forensics_log("worker-zombie-exit|tid=" + std::to_string(own_thread_id));
  }
}

}  // namespace kv
