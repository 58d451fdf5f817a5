#include "app/shell.h"

#include <objbase.h>
#include <shellapi.h>

#include <atomic>
#include <chrono>
#include <exception>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/gui_kit.h"
#include "app/gui_windows.h"
#include "app/tray.h"
#include "config/settings.h"
#include "config/load.h"
#include "config/state.h"
#include "config/debug.h"
#include "base/fsutil.h"
#include "shell/cells.h"
#include "shell/cmdline.h"
#include "shell/hook.h"
#include "shell/startup.h"
#include "shell/watchdog.h"
#include "shell/wheel.h"
#include "shell/worker.h"
#include "platform/clock.h"
#include "platform/win32/handles.h"
#include "uia/winutil.h"
#include "update/update.h"

namespace kv::app {

namespace {

constexpr wchar_t kMainClass[] = L"KelvorantMain";
constexpr wchar_t kMutexName[] = L"Kelvorant_SingleInstance_Mutex";

// ---- Process-wide cells of the Win32 side ---------------------------------

std::atomic<HANDLE> g_instance_mutex{nullptr};
std::atomic<HHOOK> g_hook{nullptr};
std::atomic<bool> g_first_callback_seen{false};
std::atomic<bool> g_last_logged_under{false};
std::atomic<std::uint64_t> g_last_pass_log_ms{0};

void set_thread_name(const wchar_t* name) {
  using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  static const auto fn = reinterpret_cast<SetDescription>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "SetThreadDescription")));
  if (fn) fn(GetCurrentThread(), name);
}

// The update shows its boxes and toasts, opens pages and finds the temporary
// folder through the shell; its server and time limits stay as installed.
UpdateHost update_host_for(ShellPort& port) {
  UpdateHost host = *update_host();
  host.temp_dir = [&port] { return port.temp_dir(); };
  host.show_toast = [](const std::string& text) { show_toast(text); };
  host.show_message_box = show_message_box;
  host.open_url = [&port](const std::string& url) { port.shell_open(url); };
  return host;
}

// Threads started by the shell; joined (with a bound) when it runs in-process.
class ThreadSet {
 public:
  // Starts `body` on a new thread; false when the system refused it.
  bool spawn(const wchar_t* name, std::function<void()> body, DWORD* error = nullptr) {
    struct Start {
      const wchar_t* name;
      std::function<void()> body;
    };
    auto* start = new Start{name, std::move(body)};
    HANDLE h = CreateThread(
        nullptr, 0,
        [](void* p) noexcept -> DWORD {
          std::unique_ptr<Start> s(static_cast<Start*>(p));
          if (s->name) set_thread_name(s->name);
          try {
            s->body();
          } catch (...) {
            write_crash_log(describe_failure(std::current_exception()));
          }
          return 0;
        },
        start, 0, nullptr);
    if (!h) {
      if (error) *error = GetLastError();
      delete start;
      return false;
    }
    std::lock_guard lock(mutex_);
    handles_.emplace_back(h);
    return true;
  }
  // Waits for all of them within `wait_ms` in total; the number still running then.
  std::size_t join_all(DWORD wait_ms) {
    std::vector<win32::unique_handle> handles;
    {
      std::lock_guard lock(mutex_);
      handles.swap(handles_);
    }
    const ULONGLONG end = GetTickCount64() + wait_ms;
    std::size_t running = 0;
    for (auto& h : handles) {
      const ULONGLONG now = GetTickCount64();
      const DWORD left = now < end ? static_cast<DWORD>(end - now) : 0;
      if (WaitForSingleObject(h.get(), left) != WAIT_OBJECT_0) ++running;
    }
    return running;
  }

 private:
  std::mutex mutex_;
  std::vector<win32::unique_handle> handles_;
};

ThreadSet& threads() {
  static ThreadSet set;
  return set;
}

// ---- uia-worker -------------------------------------------------------------

// Ends the process when the first worker cannot start UI Automation, also when
// its report comes after start-up stopped waiting; in-process runs record it.
std::atomic<void (*)(int)> g_end_process{nullptr};

void uia_worker_main(std::shared_ptr<std::promise<bool>> report, bool first) {
  MSG msg;
  PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
  const std::uint32_t tid = GetCurrentThreadId();
  if (worker_start(tid, first)) {
    if (report) report->set_value(false);
    if (first) {
      auto end = g_end_process.load();
      end ? end(1) : ExitProcess(1);
    }
    return;
  }
  if (report) report->set_value(true);
  report.reset();
  const UINT_PTR timer = SetTimer(nullptr, 0, 500, nullptr);
  for (;;) {
    worker_pass(tid);
    const BOOL r = GetMessageW(&msg, nullptr, 0, 0);
    if (r == 0 || r == -1) break;
    if (!msg.hwnd && msg.message == WM_APP_WORKER_JOB) {
      worker_job_message(msg.wParam);
      continue;
    }
    if (!msg.hwnd && msg.message == WM_APP_WORKER_QUIT) break;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  if (timer) KillTimer(nullptr, timer);
  worker_end(tid);
  CoUninitialize();
}

// ---- wheel-hook -------------------------------------------------------------

struct Win32Keys {
  bool shift_sync() const noexcept { return (GetKeyState(VK_SHIFT) & 0x8000) != 0; }
  bool shift_async() const noexcept { return (GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0; }
};

void pass_log(const HookDecision& d) {
  const std::uint64_t now = platform::unix_time_ms();
  const std::uint64_t last = g_last_pass_log_ms.load();
  if ((now >= last ? now - last : 0) < 500) return;
  g_last_pass_log_ms.store(now);
  const HookFlags& f = hook_flags();
  perf_log("wheel.pass", 0,
           std::string("under=") + bool_text(f.under) + "|edge_zone=" + bool_text(f.edge_zone) +
               "|passthrough_active=" + bool_text(f.passthrough_active) + "|gate=" + bool_text(f.gate) +
               "|shift_req=" + bool_text(f.shift_req) + "|hotkey=" + bool_text(d.shift_sync) +
               "|shift_down=" + bool_text(Win32Keys{}.shift_async()));
}

void wheel_hook_thread(std::shared_ptr<std::promise<std::pair<bool, std::uint32_t>>> report) {
  MSG msg;
  PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
  HHOOK hook = SetWindowsHookExW(WH_MOUSE_LL, wheel_hook_proc, GetModuleHandleW(nullptr), 0);
  if (!hook) {
    report->set_value({false, 0});
    return;
  }
  g_hook.store(hook);
  report->set_value({true, GetCurrentThreadId()});
  report.reset();
  for (;;) {
    const BOOL r = GetMessageW(&msg, nullptr, 0, 0);
    if (r == 0 || r == -1) break;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  if (HHOOK h = g_hook.exchange(nullptr)) UnhookWindowsHookEx(h);
}

// ---- main window --------------------------------------------------------------

LRESULT handle_message(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  ShellCells& c = shell();
  const auto window = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(hwnd));
  switch (message) {
    case WM_APP_WHEEL:
      c.main_handler.store(HANDLER_WHEEL);
      if (wparam == 1) process_wheel("forward");
      if (wparam == 2) process_wheel("backward");
      return 0;
    case WM_TIMER:
      c.main_handler.store(HANDLER_OTHER);
      if (wparam == TIMER_DETECT) {
        c.main_handler.store(HANDLER_TIMER_DETECT);
        hand_off_detect();
      } else if (wparam == TIMER_PENDING_WHEEL) {
        c.main_handler.store(HANDLER_TIMER_PENDING_WHEEL);
        KillTimer(hwnd, TIMER_PENDING_WHEEL);
        hand_off_wheel_flush();
      } else if (wparam == TIMER_DUMP_PROGRESS) {
        KillTimer(hwnd, TIMER_DUMP_PROGRESS);
        if (on_dump_progress_timer()) SetTimer(hwnd, TIMER_DUMP_PROGRESS, 600, nullptr);
      }
      return 0;
    case WM_HOTKEY:
      c.main_handler.store(HANDLER_HOTKEY);
      if (wparam == HOTKEY_UIA_DUMP) on_capture_hotkey(window);
      return 0;
    case UIA_DUMP_DONE:
      c.main_handler.store(HANDLER_DUMP_DONE);
      // Only a wake-up: the answer waits in the in-process queue.
      if (on_dump_done(window)) KillTimer(hwnd, TIMER_DUMP_PROGRESS);
      return 0;
    case WM_TRAYICON:
      c.main_handler.store(HANDLER_TRAYICON);
      if (perf_enabled()) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "%X", static_cast<unsigned>(LOWORD(lparam)));
        perf_log("tray.msg", 0,
                 std::string("event=0x") + hex + "|lparam=" + std::to_string(static_cast<std::int64_t>(lparam)));
      }
      on_tray_callback(hwnd, lparam);
      return 0;
    case WM_APP_ENABLED_CHANGED:
      c.main_handler.store(HANDLER_OTHER);
      on_enabled_changed(wparam != 0);
      return 0;
    case WM_DESTROY: {
      c.main_handler.store(HANDLER_OTHER);
      on_main_destroy(window);
      MSG stale;
      while (PeekMessageW(&stale, hwnd, UIA_DUMP_DONE, UIA_DUMP_DONE, PM_REMOVE)) {
      }
      PostQuitMessage(0);
      return 0;
    }
    default:
      c.main_handler.store(HANDLER_OTHER);
      if (message == taskbar_created_message()) on_taskbar_created();
      return DefWindowProcW(hwnd, message, wparam, lparam);
  }
}

LRESULT CALLBACK main_wnd_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
  const bool perf = perf_enabled();
  const auto start = std::chrono::steady_clock::now();
  LRESULT result = 0;
  try {
    result = handle_message(hwnd, message, wparam, lparam);
  } catch (...) {
    write_crash_log(describe_failure(std::current_exception()) + " (main window)");
  }
  shell().main_handler.store(HANDLER_IDLE);
  if (perf) {
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (ms > 0.5) {
      perf_log("msg.dispatch", ms, "msg=" + std::to_string(message) + " wp=" + std::to_string(wparam));
    }
  }
  return result;
}

// ---- start-up helpers -----------------------------------------------------------

void write_std(DWORD which, const std::string& text) {
  if (text.empty()) return;
  HANDLE h = GetStdHandle(which);
  if (!h || h == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

void set_dpi_awareness() {
  using SetContext = BOOL(WINAPI*)(HANDLE);
  const auto fn = reinterpret_cast<SetContext>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "SetProcessDpiAwarenessContext")));
  if (fn) fn(reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-4)));  // per monitor, version 2
}

HANDLE create_instance_mutex() { return CreateMutexW(nullptr, TRUE, kMutexName); }

// Closing our only handle frees the name for the new copy. ReleaseMutex is no
// use here: the restart runs on a thread that does not own the mutex.
void release_instance_mutex() {
  if (HANDLE h = g_instance_mutex.exchange(nullptr)) CloseHandle(h);
}

// After a failed restart; without it the program runs unguarded.
void retake_instance_mutex() {
  if (HANDLE old = g_instance_mutex.exchange(create_instance_mutex())) CloseHandle(old);
}

std::string exe_path_w() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    if (n < buffer.size()) return win32::narrow(std::wstring_view(buffer.data(), n));
    buffer.resize(buffer.size() * 2);
  }
}

// Hands the mutex over and starts the elevated copy through the quoted full
// path, so that a folder name with blanks cannot split it. True when started.
bool start_elevated_copy() {
  release_instance_mutex();
  const std::string path = exe_path_w();
  if (path.empty()) return false;
  const std::wstring file = L"\"" + win32::widen(path) + L"\"";
  return reinterpret_cast<INT_PTR>(ShellExecuteW(nullptr, L"runas", file.c_str(), nullptr, nullptr, SW_SHOWNORMAL)) >
         32;
}

struct ShellRun {
  const ShellOptions& options;
  ShellPort& port;
  StartupTrace trace;
  HINSTANCE instance = GetModuleHandleW(nullptr);
  HWND hwnd = nullptr;
  bool class_registered = false;
  HANDLE watchdog_stop = nullptr;

  // Starts the first worker; none to go on, else the exit code.
  std::optional<int> start_worker() {
    auto report = std::make_shared<std::promise<bool>>();
    auto ready = report->get_future();
    const bool spawned = threads().spawn(L"uia-worker", [report]() mutable { uia_worker_main(report, true); });
    report.reset();
    if (spawned &&
        ready.wait_for(std::chrono::milliseconds(options.worker_ready_wait_ms)) == std::future_status::ready) {
      std::optional<bool> ok;
      try {
        ok = ready.get();
      } catch (...) {
        // The worker ended without a report: the same as no report in time.
      }
      if (ok == true) {
        trace.add("ok", "uia_worker");
        return std::nullopt;
      }
      // The first worker could not start UI Automation: the program cannot work.
      if (ok == false) return 1;
    }
    app_log("UiaWorker|spawn failed \u2014 inline fallback on main thread", "ERROR");
    shell().worker_state.store(WORKER_NONE);
    if (port.uia_init()) {
      trace.add("exit", "uia init failed");
      return 0;
    }
    port.load_uia_timing();
    trace.add("ok", "uia_worker");
    return std::nullopt;
  }

  void start_hook() {
    auto report = std::make_shared<std::promise<std::pair<bool, std::uint32_t>>>();
    auto installed = report->get_future();
    const bool spawned = threads().spawn(L"wheel-hook", [report]() mutable { wheel_hook_thread(report); });
    report.reset();
    if (!spawned) return;
    const bool in_time =
        installed.wait_for(std::chrono::milliseconds(options.hook_install_wait_ms)) == std::future_status::ready;
    std::pair<bool, std::uint32_t> result{false, 0};
    if (in_time) {
      try {
        result = installed.get();
      } catch (...) {
      }
      if (result.first) shell().hook_thread_id.store(result.second);
    }
    if (perf_enabled()) {
      perf_log("wheel.hook", 0,
               !in_time       ? std::string("install TIMEOUT")
               : result.first ? "installed|tid=" + std::to_string(result.second)
                              : std::string("install FAILED (SetWindowsHookExW)"));
    }
  }

  void start_watchdog() {
    watchdog_stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    HANDLE stop = watchdog_stop;
    threads().spawn(L"main-watchdog", [stop] {
      Watchdog watchdog;
      for (;;) {
        watchdog.pass();
        if (stop && WaitForSingleObject(stop, WATCHDOG_PERIOD_MS) == WAIT_OBJECT_0) return;
        if (!stop) Sleep(WATCHDOG_PERIOD_MS);
      }
    });
  }

  void message_loop() {
    MSG msg;
    for (;;) {
      const BOOL r = GetMessageW(&msg, nullptr, 0, 0);
      if (r == 0 || r == -1) break;
      if (!handle_dialog_keys(msg)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
      shell().main_heartbeat.fetch_add(1);
    }
  }

  void shut_down() {
    ShellCells& c = shell();
    if (const std::uint32_t hook_tid = c.hook_thread_id.exchange(0)) PostThreadMessageW(hook_tid, WM_QUIT, 0, 0);
    remove_tray_icon();
    if (hwnd) {
      KillTimer(hwnd, TIMER_DETECT);
      KillTimer(hwnd, TIMER_PENDING_WHEEL);
      DestroyWindow(hwnd);
    }
  }

  // In-process only: what the end of the process would otherwise do.
  void release_process_resources() {
    if (!options.in_process) return;
    if (watchdog_stop) SetEvent(watchdog_stop);
    if (const std::uint32_t tid = shell().worker_thread_id.exchange(0))
      PostThreadMessageW(tid, WM_APP_WORKER_QUIT, 0, 0);
    if (const std::uint32_t hook_tid = shell().hook_thread_id.exchange(0)) PostThreadMessageW(hook_tid, WM_QUIT, 0, 0);
    if (hwnd && IsWindow(hwnd)) DestroyWindow(hwnd);
    // The caller frees what these threads use once the shell returns, so the
    // wait is generous (a loaded machine runs them late) and a thread that
    // outlives it is reported.
    if (const std::size_t running = threads().join_all(30000))
      app_log("Shell|shutdown|threads-still-running=" + std::to_string(running), "ERROR");
    if (watchdog_stop) CloseHandle(watchdog_stop);
    if (class_registered) UnregisterClassW(kMainClass, instance);
    shell().main_window.store(0);
    set_single_instance_hooks({});
    release_instance_mutex();
  }

  int run(const Args& args) {
    ShellCells& c = shell();
    const bool in_mode = any_mode_option(args);
    if (in_mode) {
      if (port.uia_init()) {
        trace.add("exit", "uia init failed");
        return 0;
      }
      trace.add("ok", "uia");
    } else {
      HANDLE mutex = create_instance_mutex();
      if (GetLastError() == ERROR_ALREADY_EXISTS) {
        if (mutex) CloseHandle(mutex);
        return 0;
      }
      g_instance_mutex.store(mutex);
      set_single_instance_hooks({release_instance_mutex, retake_instance_mutex});
    }

    if (!load_configuration()) return 1;
    if (in_mode) port.load_uia_timing();
    trace.add("ok", "config");
    if (in_mode) return run_command_line_mode(args);

    {
      auto state = STATE.lock();
      hook_flags().gate.store(state->enabled);
    }
    if (check_and_prompt_run_as_admin() == ElevationOutcome::exit_restarted) return 0;

    WNDCLASSW wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = main_wnd_proc;
    wc.hInstance = instance;
    wc.lpszClassName = kMainClass;
    class_registered = RegisterClassW(&wc) != 0;
    hwnd = CreateWindowExW(0, kMainClass, kMainClass, 0, 0, 0, 0, 0, nullptr, nullptr, instance, nullptr);
    trace.add("ok", "main window " + std::to_string(static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(hwnd))));
    c.main_window.store(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(hwnd)));
    add_tray_icon();

    const std::string marker = fs::join(app_data_dir(), ".just_updated");
    if (fs::exists(marker)) {
      port.show_toast("Kelvorant is up to date.");
      DeleteFileW(win32::widen(marker).c_str());  // a folder of that name stays
    }

    if (const auto code = start_worker()) return *code;

    std::uint32_t interval = 100;
    {
      auto state = STATE.lock();
      interval = detect_interval_ms(state->config);
    }
    SetTimer(hwnd, TIMER_DETECT, interval, nullptr);

    start_hook();
    trace.add("ok", "hook");

    if (DEBUG_LOGGING) {
      const bool ok = RegisterHotKey(hwnd, HOTKEY_UIA_DUMP, MOD_CONTROL | MOD_ALT | MOD_NOREPEAT, 0x55) != 0;
      trace.add("ok", std::string("hotkey_uia_dump=") + bool_text(ok));
    }

    start_watchdog();
    log_startup_build();

    install_update_host(update_host_for(port));
    if (auto_check_updates_enabled()) {
      DWORD error = 0;
      // The update check is optional: a thread that cannot start is logged and the program goes on.
      if (!threads().spawn(
              nullptr, [] { auto_update_check_thread(); }, &error)) {
        app_log("UpdateCheck|spawn-failed|err=" + win32::system_error_text(error), "ERROR");
      }
    }

    message_loop();
    shut_down();
    return 0;
  }
};

}  // namespace

HWND main_hwnd() { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(shell().main_window.load())); }

// ---- Win32ShellPort -------------------------------------------------------------

bool Win32ShellPort::post_worker_job(std::uint32_t thread_id, std::uint64_t kind) {
  return PostThreadMessageW(thread_id, WM_APP_WORKER_JOB, static_cast<WPARAM>(kind), 0) != 0;
}
bool Win32ShellPort::post_worker_quit(std::uint32_t thread_id) {
  return PostThreadMessageW(thread_id, WM_APP_WORKER_QUIT, 0, 0) != 0;
}
bool Win32ShellPort::post_dump_done(std::uint64_t window) {
  return PostMessageW(reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window)), UIA_DUMP_DONE, 0, 0) != 0;
}
void Win32ShellPort::post_gave_up(std::uint64_t window) {
  PostMessageW(reinterpret_cast<HWND>(static_cast<std::uintptr_t>(window)), WM_APP_WATCHDOG_GAVE_UP, 0, 0);
}
void Win32ShellPort::arm_wheel_timer() { SetTimer(main_hwnd(), TIMER_PENDING_WHEEL, 10, nullptr); }
void Win32ShellPort::arm_dump_progress_timer() { SetTimer(main_hwnd(), TIMER_DUMP_PROGRESS, 600, nullptr); }

PointerSample Win32ShellPort::pointer_sample() {
  POINT p{0, 0};
  if (!GetCursorPos(&p)) p = POINT{0, 0};
  HWND root = GetAncestor(WindowFromPoint(p), GA_ROOT);
  return {p.x, p.y, static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(root))};
}

void Win32ShellPort::send_marked_wheel(std::int32_t delta) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.mouseData = static_cast<DWORD>(delta);
  input.mi.dwFlags = MOUSEEVENTF_WHEEL;
  input.mi.dwExtraInfo = static_cast<ULONG_PTR>(REINJECT_MARKER);
  SendInput(1, &input, sizeof(INPUT));
}

std::optional<std::string> Win32ShellPort::spawn_replacement_worker() {
  DWORD error = 0;
  if (threads().spawn(
          L"uia-worker", [] { uia_worker_main(nullptr, false); }, &error))
    return std::nullopt;
  return win32::system_error_text(error);
}

void Win32ShellPort::show_status(const std::string& text) { show_status_popup(text); }
void Win32ShellPort::show_toast(const std::string& text) { app::show_toast(text); }

bool Win32ShellPort::ask_yes_no(const std::string& text, std::uint32_t flags) {
  return MessageBoxW(nullptr, win32::widen(text).c_str(), L"Kelvorant", flags) == IDYES;
}

bool Win32ShellPort::is_elevated() { return app::is_elevated(); }

bool Win32ShellPort::restart_elevated() {
  if (start_elevated_copy()) return true;
  retake_instance_mutex();
  return false;
}

void Win32ShellPort::shell_open(const std::string& url) {
  ShellExecuteW(nullptr, L"open", win32::widen(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

std::string Win32ShellPort::temp_dir() {
  wchar_t buffer[MAX_PATH + 2];
  const DWORD n = GetTempPathW(MAX_PATH + 1, buffer);
  return n ? win32::narrow(std::wstring_view(buffer, n)) : std::string();
}

// ---- entry points ---------------------------------------------------------------------

LRESULT CALLBACK wheel_hook_proc(int code, WPARAM wparam, LPARAM lparam) noexcept {
  const bool perf = perf_enabled();
  if (!g_first_callback_seen.exchange(true) && perf) {
    char hex[24];
    std::snprintf(hex, sizeof hex, "%llX", static_cast<unsigned long long>(wparam));
    perf_log("wheel.hook", 0, "first callback|code=" + std::to_string(code) + "|wparam=0x" + hex);
  }
  WheelEvent event;
  event.code = code;
  event.message = static_cast<std::uint32_t>(wparam);
  if (code >= 0 && wparam == WM_MOUSEWHEEL && lparam) {
    const auto* info = reinterpret_cast<const MSLLHOOKSTRUCT*>(lparam);
    event.mouse_data = info->mouseData;
    event.extra_info = info->dwExtraInfo;
  }
  Win32Keys keys;
  const HookFlags& flags = hook_flags();
  const HookDecision d = decide_wheel_event(event, flags, keys);
  if (perf && d.reached_verdict) {
    const bool under = flags.under.load();
    if (g_last_logged_under.exchange(under) != under) {
      try {
        perf_log("wheel.should", 0,
                 std::string("under=") + bool_text(under) + "|shift_req=" + bool_text(flags.shift_req) +
                     "|shift_down=" + bool_text(d.shift_async) + "|hotkey=" + bool_text(d.shift_sync));
      } catch (...) {
      }
    }
  }
  switch (d.action) {
    case HookAction::pass_silent:
      break;
    case HookAction::pass:
      if (perf) {
        try {
          pass_log(d);
        } catch (...) {
        }
      }
      break;
    case HookAction::swallow_forward:
    case HookAction::swallow_backward: {
      const WPARAM direction = d.action == HookAction::swallow_forward ? 1 : 2;
      if (!PostMessageW(main_hwnd(), WM_APP_WHEEL, direction, 0) && perf) {
        try {
          perf_log("wheel.hook", 0, "post-failed|swallowed-unhandled");
        } catch (...) {
        }
      }
      return 1;
    }
  }
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

void install_failure_hook() {
  std::set_terminate([] {
    std::string text = "terminate";
    if (auto failure = std::current_exception()) text = describe_failure(failure);
    write_crash_log(text);
    std::abort();
  });
  SetUnhandledExceptionFilter([](EXCEPTION_POINTERS* info) -> LONG {
    char text[96];
    std::snprintf(text, sizeof text, "exception 0x%08lX at %p",
                  info && info->ExceptionRecord ? info->ExceptionRecord->ExceptionCode : 0UL,
                  info && info->ExceptionRecord ? info->ExceptionRecord->ExceptionAddress : nullptr);
    write_crash_log(text);
    return EXCEPTION_CONTINUE_SEARCH;
  });
}

bool request_shell_close() {
  HWND hwnd = main_hwnd();
  return hwnd && PostMessageW(hwnd, WM_CLOSE, 0, 0);
}

int run_shell(const Args& args, const ShellOptions& options) {
  reset_shell_cells();
  Win32ShellPort own_port;
  ShellPort& port = options.port ? *options.port : own_port;
  install_shell_port(&port);
  g_end_process.store(options.end_process);
  ShellRun run{options, port, {}};
  run.trace.add("start", "entry");
  if (options.install_failure_hook) install_failure_hook();
  set_dpi_awareness();

  ConsoleText console;
  if (const auto code = run_version_options(args, console)) {
    write_std(STD_OUTPUT_HANDLE, console.out);
    write_std(STD_ERROR_HANDLE, console.err);
    install_shell_port(nullptr);
    return *code;
  }
  int code = 0;
  try {
    code = run.run(args);
  } catch (...) {
    write_crash_log(describe_failure(std::current_exception()) + " (main)");
    code = 1;
  }
  run.release_process_resources();
  if (options.in_process) install_shell_port(nullptr);
  return code;
}

}  // namespace kv::app
