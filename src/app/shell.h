// The Windows application shell: start-up, the hidden main window, the worker,
// hook and watchdog threads, and shut-down. Windows only.
//
// Threads: run_shell runs on the calling thread, which becomes the main thread
// (it owns the hidden window, its timers and the message loop). It can run
// in-process (tests): it returns the exit code instead of ending the process
// and, with `in_process`, stops and joins the threads it started.
#pragma once

#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

#include "shell/main.h"
#include "shell/port.h"

namespace kv::app {

// The desktop side of the shell over Win32. Tests derive from it to replace
// the services of subsystems that cannot run under their desktop.
class Win32ShellPort : public ShellPort {
 public:
  bool post_worker_job(std::uint32_t thread_id, std::uint64_t kind) override;
  bool post_worker_quit(std::uint32_t thread_id) override;
  bool post_dump_done(std::uint64_t window) override;
  void post_gave_up(std::uint64_t window) override;
  void arm_wheel_timer() override;
  void arm_dump_progress_timer() override;
  PointerSample pointer_sample() override;
  void send_marked_wheel(std::int32_t delta) override;
  std::optional<std::string> spawn_replacement_worker() override;
  void show_status(const std::string& text) override;
  void show_toast(const std::string& text) override;
  bool ask_yes_no(const std::string& text, std::uint32_t flags) override;
  bool is_elevated() override;
  bool restart_elevated() override;
  void shell_open(const std::string& url) override;
  std::string temp_dir() override;
};

struct ShellOptions {
  ShellPort* port = nullptr;  // none: a Win32ShellPort of the shell's own
  bool in_process = false;    // stop and join threads, release the mutex on return
  bool install_failure_hook = true;
  std::uint32_t worker_ready_wait_ms = 5000;
  std::uint32_t hook_install_wait_ms = 2000;
  // How a failed first worker ends the process; none: ExitProcess.
  void (*end_process)(int) = nullptr;
};

// The whole program after the command line is split; the process's exit code.
int run_shell(const Args& args, const ShellOptions& options);

// Closes the hidden main window from another thread, which ends run_shell's
// message loop as a close request from outside would.
bool request_shell_close();

// The hidden main window; null before it exists and after it is gone.
HWND main_hwnd();

// The hook's O(1) procedure (exposed for the benchmark-free Windows tests).
LRESULT CALLBACK wheel_hook_proc(int code, WPARAM wparam, LPARAM lparam) noexcept;

// Installs std::set_terminate and SetUnhandledExceptionFilter, both writing
// the crash log.
void install_failure_hook();

}  // namespace kv::app
