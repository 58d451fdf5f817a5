// The whole shell in-process under Wine: real windows, timers, the low-level
// hook and SendInput; only UI Automation and the seek are answered by the test.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "app/gui_windows.h"
#include "base/fsutil.h"
#include "app/shell.h"
#include "capture/cells.h"
#include "config/apply.h"
#include "detect/detect.h"
#include "detect/webprobe_fixture.h"
#include "platform/win32/handles.h"
#include "shell/cells.h"
#include "platform/memory/memory_desktop.h"
#include "platform/process.h"
#include "platform/uia_backend.h"
#include "support/sandbox.h"
#include "support/wait_until.h"
#include "uia/uia.h"
#include "uia/winutil.h"

namespace kv {
namespace {

using namespace std::chrono_literals;

// UI Automation comes from the in-memory backend through the real uia_init,
// unless a test steers the start of the worker or of the main thread.
class TestPort : public app::Win32ShellPort {
 public:
  std::optional<std::string> uia_init() override {
    if (GetCurrentThreadId() != main_thread) return worker_uia ? worker_uia() : kv::uia_init();
    return main_uia_error;
  }
  bool ask_yes_no(const std::string&, std::uint32_t) override { return false; }
  bool is_elevated() override { return true; }
  void detect_tick() override {
    if (hold_pass.load() && GetCurrentThreadId() != main_thread) {
      in_pass = true;
      while (hold_pass.load()) Sleep(5);
    }
    if (real_seek) return app::Win32ShellPort::detect_tick();
    hook_flags().under.store(verdict.load());
  }
  bool send_control(const std::string& direction, bool is_local, std::uint64_t window, std::int64_t step) override {
    {
      std::lock_guard lock(mutex);
      seeks.push_back(direction + ":" + std::to_string(step));
    }
    return real_seek && app::Win32ShellPort::send_control(direction, is_local, window, step);
  }
  std::vector<std::string> seek_log() {
    std::lock_guard lock(mutex);
    return seeks;
  }

  DWORD main_thread = 0;
  std::atomic<bool> verdict{false};
  // Detection and seeking of the program itself, over the installed desktop.
  std::atomic<bool> real_seek{false};
  // While set, a detect pass of the worker waits; in_pass tells that one does.
  std::atomic<bool> hold_pass{false};
  std::atomic<bool> in_pass{false};
  std::function<std::optional<std::string>()> worker_uia;
  std::optional<std::string> main_uia_error;
  std::mutex mutex;
  std::vector<std::string> seeks;
};

// A low-level hook installed before the shell's: it sees what the shell lets pass.
class WheelObserver {
 public:
  WheelObserver() {
    std::promise<void> ready;
    auto installed = ready.get_future();
    thread_ = std::thread([this, &ready] {
      MSG msg;
      PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
      tid_ = GetCurrentThreadId();
      instance_ = this;
      hook_ = SetWindowsHookExW(WH_MOUSE_LL, proc, GetModuleHandleW(nullptr), 0);
      ready.set_value();
      while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
      UnhookWindowsHookEx(hook_);
    });
    installed.wait();
  }
  ~WheelObserver() {
    PostThreadMessageW(tid_, WM_QUIT, 0, 0);
    thread_.join();
    instance_ = nullptr;
  }
  struct Seen {
    std::int32_t delta;
    std::uint64_t extra;
  };
  std::vector<Seen> seen() {
    std::lock_guard lock(mutex_);
    return seen_;
  }
  bool installed() const { return hook_ != nullptr; }

 private:
  static LRESULT CALLBACK proc(int code, WPARAM wparam, LPARAM lparam) {
    if (code >= 0 && wparam == WM_MOUSEWHEEL && instance_) {
      const auto* info = reinterpret_cast<const MSLLHOOKSTRUCT*>(lparam);
      std::lock_guard lock(instance_->mutex_);
      instance_->seen_.push_back(
          {static_cast<std::int16_t>(HIWORD(info->mouseData)), static_cast<std::uint64_t>(info->dwExtraInfo)});
    }
    return CallNextHookEx(nullptr, code, wparam, lparam);
  }
  static inline WheelObserver* instance_ = nullptr;
  std::thread thread_;
  DWORD tid_ = 0;
  HHOOK hook_ = nullptr;
  std::mutex mutex_;
  std::vector<Seen> seen_;
};

void send_wheel(std::int32_t delta) {
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.mouseData = static_cast<DWORD>(delta);
  input.mi.dwFlags = MOUSEEVENTF_WHEEL;
  SendInput(1, &input, sizeof input);
}

using test::wait_until;

std::atomic<int> g_ended_with{-1};

class ShellRun : public test::Sandbox {
 protected:
  ShellRun() {
    g_ended_with = -1;
    options.end_process = [](int code) { g_ended_with = code; };
    uia_reset_for_tests();
    auto desktop = platform::MemoryDesktop::from_json(Json::object());
    EXPECT_TRUE(desktop.ok());
    if (desktop.ok()) desktop_ = std::move(desktop.value());
    if (desktop_) platform::install_uia_backend(desktop_.get());
    system_.set_env("KELVORANT_DEBUG_457085", "1");
    // No update check: it would ask the real server, and its first pause would
    // move the test's clock by twenty seconds under the watchdog.
    test::write_text(path_in_app_data("config.ini"), "[Config]\r\nAutoCheckUpdates=0\r\n");
    options.port = &port;
    options.in_process = true;
    options.install_failure_hook = false;
  }
  void start(Args args = {"Kelvorant.exe"}) {
    thread = std::thread([this, args] {
      port.main_thread = GetCurrentThreadId();
      code = app::run_shell(args, options);
      done = true;
    });
  }
  // Bounded: a shell that does not end fails the test instead of hanging the run.
  int finish() {
    if (!thread.joinable()) return code;
    if (!wait_until([&] { return done.load(); }, kShellEndLimit)) stuck();
    thread.join();
    return code;
  }
  // Every way out of a test, an assertion that returned early too, ends the
  // shell before the desktops it reads go away.
  ~ShellRun() override {
    port.hold_pass = false;
    if (thread.joinable()) {
      // A shell still starting has no window to close yet.
      wait_until([&] { return done.load() || shell().main_window.load() != 0; }, kShellEndLimit);
      app::request_shell_close();
      finish();
    }
    *STATE.lock() = AppState{};
    uia_reset_for_tests();
    detect_reset_for_tests();
    // The page's scope puts back the fixture's desktop, which goes next: the
    // backend is uninstalled after it.
    page_scope_.reset();
    page_.reset();
    platform::install_uia_backend(nullptr);
  }
  // A page or fixture desktop installed as every desktop seam, for the rest of the test.
  platform::MemoryDesktop& open_desktop(Result<std::unique_ptr<platform::MemoryDesktop>> desktop) {
    EXPECT_TRUE(desktop.ok());
    if (!desktop.ok()) return *desktop_;
    page_scope_.reset();
    page_ = std::move(desktop.value());
    page_scope_.emplace(*page_);
    return *page_;
  }
  bool running() {
    return wait_until([] {
      return shell().main_window.load() != 0 && shell().hook_thread_id.load() != 0 &&
             shell().worker_state.load() == WORKER_READY && shell().main_heartbeat.load() > 0;
    });
  }

  std::unique_ptr<platform::MemoryDesktop> desktop_;
  TestPort port;
  app::ShellOptions options;
  std::thread thread;
  std::atomic<int> code{-1};
  std::atomic<bool> done{false};

 private:
  [[noreturn]] static void stuck() {
    std::fprintf(stderr, "ShellRun: the shell did not end within %lld s\n",
                 static_cast<long long>(std::chrono::duration_cast<std::chrono::seconds>(kShellEndLimit).count()));
    std::fflush(stderr);
    std::abort();
  }
  static constexpr auto kShellEndLimit = std::chrono::seconds(60);
  // Ended by the destructor, once the shell has ended.
  std::unique_ptr<platform::MemoryDesktop> page_;
  std::optional<platform::ScopedDesktop> page_scope_;
};

TEST_F(ShellRun, StartsLetsTheWheelPassAndShutsDownCleanly) {
  WheelObserver observer;
  ASSERT_TRUE(observer.installed());
  start();
  ASSERT_TRUE(running());
  send_wheel(-120);
  ASSERT_TRUE(wait_until([&] { return observer.seen().size() == 1; }));
  EXPECT_EQ(observer.seen()[0].extra, 0u);
  EXPECT_TRUE(port.seek_log().empty());

  ASSERT_TRUE(app::request_shell_close());
  EXPECT_EQ(finish(), 0);
  EXPECT_EQ(shell().main_window.load(), 0u);
  EXPECT_EQ(shell().worker_state.load(), WORKER_NONE);
  EXPECT_EQ(shell().hook_thread_id.load(), 0u);
  const std::string trace = test::read_text(path_in_exe_dir("logs/startup.log"));
  EXPECT_EQ(trace.rfind("start | entry\r\nok | config\r\nok | main window ", 0), 0u) << trace;
  EXPECT_NE(trace.find("\r\nok | uia_worker\r\nok | hook\r\nok | hotkey_uia_dump="), std::string::npos) << trace;
  EXPECT_NE(test::read_text(path_in_exe_dir("logs/forensics.log")).find("worker-ready|tid="), std::string::npos);
  EXPECT_NE(uia_owner_thread(), 0u);
  EXPECT_NE(uia_owner_thread(), port.main_thread);  // the worker owns the client
}

TEST_F(ShellRun, SwallowsUnderAVerdictAndReinjectsTheRefusedBatch) {
  WheelObserver observer;
  ASSERT_TRUE(observer.installed());
  start();
  ASSERT_TRUE(running());
  port.verdict = true;
  ASSERT_TRUE(wait_until([] { return hook_flags().under.load(); }));
  send_wheel(-120);  // toward the user: a forward seek
  ASSERT_TRUE(wait_until([&] { return !port.seek_log().empty(); }));
  EXPECT_EQ(port.seek_log(), std::vector<std::string>{"forward:1"});
  // The refused notch comes back once, marked, in the direction the wheel turned.
  ASSERT_TRUE(wait_until([&] { return observer.seen().size() == 1; }));
  EXPECT_EQ(observer.seen()[0].delta, -120);
  EXPECT_EQ(observer.seen()[0].extra, REINJECT_MARKER);
  EXPECT_NE(test::read_text(path_in_exe_dir("logs/error.log"))
                .find("WheelPassthrough|reason=SendControl-false|dir=forward|count=1|isLocal=false|hwnd=0"),
            std::string::npos);
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(observer.seen().size(), 1u);  // the marked notch was not swallowed again
}

// The program's job: over a page whose video is under the pointer a notch is
// swallowed, detected and sent as a seek; over the page's caption it scrolls.
TEST_F(ShellRun, NotchOverAVideoSeeksAndElsewhereScrolls) {
  platform::MemoryDesktop& desktop = open_desktop(platform::MemoryDesktop::from_json(Json::parse(test::kPlayerPage)));
  port.real_seek = true;
  WheelObserver observer;
  ASSERT_TRUE(observer.installed());
  start();
  ASSERT_TRUE(running());
  {
    // Rules without patterns: the run holds without a regex engine too.
    Json rules = Json::parse(test::kProbeRules);
    rules["Process"]["BrowserList"] = Json::array({"chrome.exe"});
    rules["ControlTypeNames"] = {{"50000", "button"}, {"50015", "slider"},   {"50020", "text"},
                                 {"50026", "group"},  {"50030", "document"}, {"50032", "window"}};
    auto state = STATE.lock();
    state->config = std::move(rules);
    apply_config(*state);
  }

  desktop.set_cursor({300, 475});  // on the seek slider
  // What the pass and the watchdog last said, should no verdict come.
  ASSERT_TRUE(wait_until([] { return hook_flags().under.load(); })) << [this] {
    auto state = STATE.lock();
    return state->detect_result.source + " " + state->detect_result.result + " " + state->detect_result.reason + "\n" +
           test::read_text(path_in_exe_dir("logs/error.log")) + test::read_text(path_in_exe_dir("logs/forensics.log"));
  }();
  desktop.clear_input_log();
  send_wheel(-120);
  // The resting pointer wakes the player's controls, then the slider is
  // pressed one step ahead of its playhead in one batch that puts the
  // pointer back where the user left it.
  const std::vector<std::string> seek{"cursor 299,475",
                                      "cursor 298,475",
                                      "cursor 300,475",
                                      "cursor 644,479",
                                      "mouse left_down at=644,479 extra=0x0",
                                      "mouse left_up at=644,479 extra=0x0",
                                      "cursor 300,475"};
  ASSERT_TRUE(wait_until([&] { return desktop.input_log().size() >= seek.size(); }))
      << ::testing::PrintToString(desktop.input_log());
  EXPECT_EQ(desktop.input_log(), seek);
  EXPECT_EQ(port.seek_log(), std::vector<std::string>{"forward:1"});
  EXPECT_TRUE(observer.seen().empty());  // nothing re-injected

  desktop.set_cursor({300, 530});  // on the caption below the player
  ASSERT_TRUE(wait_until([] { return !hook_flags().under.load(); }));
  desktop.clear_input_log();
  send_wheel(-120);
  ASSERT_TRUE(wait_until([&] { return observer.seen().size() == 1; }));
  EXPECT_EQ(observer.seen()[0].extra, 0u);  // the user's own notch, not a re-injected one
  EXPECT_EQ(port.seek_log().size(), 1u);
  EXPECT_TRUE(desktop.input_log().empty());

  ASSERT_TRUE(app::request_shell_close());
  EXPECT_EQ(finish(), 0);
}

// Whoever runs the shell frees what its worker reads once it returns: a worker
// still in its pass holds the end, also past a few seconds.
TEST_F(ShellRun, EndsOnlyOnceTheWorkerLeftItsPass) {
  port.hold_pass = true;
  start();
  ASSERT_TRUE(running());
  ASSERT_TRUE(wait_until([&] { return port.in_pass.load(); }));
  const auto main_window = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(shell().main_window.load()));
  ASSERT_TRUE(app::request_shell_close());
  // From here the shell only waits for its threads: longer than a few seconds here.
  ASSERT_TRUE(wait_until([&] { return !IsWindow(main_window); }));
  std::this_thread::sleep_for(8s);
  EXPECT_FALSE(done.load());
  port.hold_pass = false;
  EXPECT_EQ(finish(), 0);
  EXPECT_EQ(test::read_text(path_in_exe_dir("logs/error.log")).find("threads-still-running"), std::string::npos);
}

TEST_F(ShellRun, SecondInstanceEndsAtOnceWithZero) {
  HANDLE mutex = CreateMutexW(nullptr, TRUE, L"Kelvorant_SingleInstance_Mutex");
  ASSERT_NE(mutex, nullptr);
  start();
  EXPECT_EQ(finish(), 0);
  EXPECT_EQ(shell().main_window.load(), 0u);
  CloseHandle(mutex);
}

// The self-restart runs on a thread that does not own the mutex: it must still
// free the name for the new copy, and hold it again when the copy cannot start.
TEST_F(ShellRun, SelfRestartHandsTheShellsMutexOver) {
  auto name_taken = [] {
    HANDLE probe = CreateMutexW(nullptr, FALSE, L"Kelvorant_SingleInstance_Mutex");
    const bool taken = GetLastError() == ERROR_ALREADY_EXISTS;
    if (probe) CloseHandle(probe);
    return taken;
  };
  start();
  ASSERT_TRUE(running());
  ASSERT_TRUE(name_taken());
  struct Processes {
    explicit Processes(platform::Processes& p) { platform::install_processes(&p); }
    ~Processes() { platform::install_processes(nullptr); }
  } processes(*desktop_);

  desktop_->set_start_fails(true);
  std::thread([] { ReloadSelf(); }).join();
  EXPECT_EQ(desktop_->exit_code(), -1);
  EXPECT_TRUE(name_taken());

  desktop_->set_start_fails(false);
  std::thread([] { ReloadSelf(); }).join();
  EXPECT_EQ(desktop_->exit_code(), 0);
  EXPECT_FALSE(name_taken());
}

TEST_F(ShellRun, FirstWorkerWithoutUiAutomationEndsWithOne) {
  port.worker_uia = [] { return std::optional<std::string>("UIA direct init failed: class not registered"); };
  start();
  EXPECT_EQ(finish(), 1);
  EXPECT_EQ(g_ended_with.load(), 1);
  EXPECT_NE(test::read_text(path_in_exe_dir("logs/error.log"))
                .find("uia init failed on uia-worker: UIA direct init failed: class not registered"),
            std::string::npos);
}

// A first worker that never reports, or whose report channel closes.
struct SilentWorker {
  const char* name;
  std::function<std::optional<std::string>()> uia_init;
  int ended_with;  // what the worker itself ends the program with; -1 when it does not
};

class WorkerFallback : public ShellRun, public ::testing::WithParamInterface<SilentWorker> {};

TEST_P(WorkerFallback, FallsBackToTheMainThread) {
  options.worker_ready_wait_ms = 100;
  port.worker_uia = GetParam().uia_init;
  port.main_uia_error = std::string("UIA direct init failed: not available");
  start();
  EXPECT_EQ(finish(), 0);  // the main thread's start failed too
  EXPECT_EQ(g_ended_with.load(), GetParam().ended_with);
  EXPECT_NE(test::read_text(path_in_exe_dir("logs/error.log"))
                .find("UiaWorker|spawn failed \u2014 inline fallback on main thread"),
            std::string::npos);
  EXPECT_NE(test::read_text(path_in_exe_dir("logs/startup.log")).find("exit | uia init failed"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(
    ShellRun, WorkerFallback,
    ::testing::Values(SilentWorker{"late",
                                   [] {
                                     Sleep(1000);
                                     return std::optional<std::string>("late");
                                   },
                                   1},  // the worker's late failure still ends the program
                      SilentWorker{"channel_closed",
                                   []() -> std::optional<std::string> { throw std::runtime_error("worker lost"); },
                                   -1}),
    [](const ::testing::TestParamInfo<SilentWorker>& info) { return std::string(info.param.name); });

TEST_F(ShellRun, CommandLineModeCreatesNoWindow) {
  start({"Kelvorant.exe", "--dump-tree", "0"});
  EXPECT_EQ(finish(), 2);
  EXPECT_EQ(shell().main_window.load(), 0u);
}

// The notice's text, empty when none is shown.
std::wstring notice_text() {
  HWND notice = app::notice_window();
  const auto* text = notice ? reinterpret_cast<const wchar_t*>(GetWindowLongPtrW(notice, GWLP_USERDATA)) : nullptr;
  return text ? std::wstring(text) : std::wstring();
}

TEST_F(ShellRun, CaptureHotKeyWritesTheTreeUnderThePointerAndSaysWhere) {
  open_desktop(platform::MemoryDesktop::from_file(std::string(KV_FIXTURES_DIR) + "/capture/browser_page.json"));
  start();
  ASSERT_TRUE(running());
  const auto main_window = reinterpret_cast<HWND>(static_cast<std::uintptr_t>(shell().main_window.load()));
  ASSERT_TRUE(PostMessageW(main_window, WM_HOTKEY, HOTKEY_UIA_DUMP, 0));
  const std::string path = fs::join(path_in_exe_dir("sites"), "Lecture _1_ _ notes \u2013 Browser.json");
  ASSERT_TRUE(wait_until([&] { return notice_text().starts_with(L"Saved: "); }));
  const std::string bytes = test::read_text(path);
  EXPECT_EQ(bytes, test::read_text(std::string(KV_FIXTURES_DIR) + "/capture/browser_page.expected.json"));
  EXPECT_EQ(notice_text(),
            L"Saved: " + win32::widen(path) + L" (" + win32::widen(format_byte_size(bytes.size())) + L")");
  EXPECT_GT(capture_cells().dump_progress.load(), 0u);
  EXPECT_EQ(capture_cells().last_capture_window.load(), 4096u);
  EXPECT_NE(capture_cells().last_capture_end_ms.load(), 0u);

  // Pressed again at once: the same window is refused without a notice of failure.
  ASSERT_TRUE(PostMessageW(main_window, WM_HOTKEY, HOTKEY_UIA_DUMP, 0));
  const std::string errors_path = path_in_exe_dir("logs/error.log");
  ASSERT_TRUE(wait_until([&] {
    return test::read_text(errors_path).find("UiaDump duplicate suppressed (same window, cooldown)") !=
           std::string::npos;
  }));
  EXPECT_NE(test::read_text(errors_path).find("UiaDump|suppressed|reason=same-window-within-"), std::string::npos);
  ASSERT_TRUE(app::request_shell_close());
  EXPECT_EQ(finish(), 0);
}

// The real program: the paths that need no UI Automation.
class ProgramRun : public ::testing::Test {
 protected:
  std::wstring exe() {
    wchar_t self[MAX_PATH];
    GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring path(self);
    path = path.substr(0, path.find_last_of(L"\\/"));
    return path.substr(0, path.find_last_of(L"\\/")) + L"\\src\\Kelvorant.exe";
  }
  DWORD run(const std::wstring& arguments) {
    std::wstring line = L"\"" + exe() + L"\" " + arguments;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return 999;
    WaitForSingleObject(pi.hProcess, 30000);
    DWORD code = 998;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code;
  }
};

TEST_F(ProgramRun, SecondInstanceAndUiAutomationFailure) {
  if (GetFileAttributesW(exe().c_str()) == INVALID_FILE_ATTRIBUTES) GTEST_SKIP() << "Kelvorant.exe not built";
  HANDLE mutex = CreateMutexW(nullptr, TRUE, L"Kelvorant_SingleInstance_Mutex");
  EXPECT_EQ(run(L""), 0u);
  CloseHandle(mutex);
  EXPECT_EQ(run(L"--embedded-version"), 0u);
  EXPECT_EQ(run(L""), 1u);  // the first worker cannot start UI Automation here
}

}  // namespace
}  // namespace kv
