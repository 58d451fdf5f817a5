// The tray of the running shell under Wine: the icon is added (and added again
// when the taskbar restarts), the clicks and the menu commands open their
// windows, SAVE writes the settings and Exit ends the program.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "app/gui_kit.h"
#include "app/gui_windows.h"
#include "app/shell.h"
#include "app/tray.h"
#include "config_settings.h"
#include "gui_tray.h"
#include "main_cells.h"
#include "support/sandbox.h"

namespace kv {
namespace {

using namespace std::chrono_literals;

template <class Pred>
bool wait_until(Pred pred, std::chrono::milliseconds limit = 5000ms) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!pred()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(10ms);
  }
  return true;
}

// Wine has no UI Automation: the worker starts without it and sees no video.
class QuietPort : public app::Win32ShellPort {
 public:
  std::optional<std::string> uia_init() override { return std::nullopt; }
  void load_uia_timing() override {}
  bool ask_yes_no(const std::string&, std::uint32_t) override { return false; }
  void detect_tick() override {}
  bool send_control(const std::string&, bool, std::uint64_t, std::int64_t) override { return false; }
};

std::atomic<int> g_exit_calls{0};

class TrayShell : public test::Sandbox {
 protected:
  TrayShell() {
    system_.set_env("KELVORANT_DEBUG_457085", "1");
    options.port = &port;
    options.in_process = true;
    options.install_failure_hook = false;
    g_exit_calls = 0;
    app::set_tray_process_exit([](UINT code) {
      if (code == 0) ++g_exit_calls;
      app::request_shell_close();
    });
    thread = std::thread([this] { code = app::run_shell({"Kelvorant.exe"}, options); });
  }
  ~TrayShell() override {
    if (thread.joinable()) {
      app::request_shell_close();
      thread.join();
    }
    app::set_tray_process_exit([](UINT code) { ExitProcess(code); });
  }
  HWND main() const { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(shell().main_window.load())); }
  bool running() {
    return wait_until([] { return shell().main_window.load() != 0 && shell().worker_state.load() == WORKER_READY; });
  }
  bool icon_present() {
    NOTIFYICONDATAW nid{};
    nid.cbSize = sizeof nid;
    nid.hWnd = main();
    nid.uID = TRAY_ICON_UID;
    nid.uFlags = NIF_TIP;
    return Shell_NotifyIconW(NIM_MODIFY, &nid) != 0;
  }
  void click(UINT mouse_message) { PostMessageW(main(), WM_TRAYICON, TRAY_ICON_UID, mouse_message); }
  // Opens the menu and picks the entry `downs` steps from the top (0: dismiss).
  bool choose(int downs) {
    click(WM_RBUTTONUP);
    HWND menu = nullptr;
    if (!wait_until([&] { return (menu = FindWindowW(L"#32768", nullptr)) != nullptr && IsWindowVisible(menu); })) {
      return false;
    }
    for (int i = 0; i < downs; ++i) PostMessageW(menu, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageW(menu, WM_KEYDOWN, downs ? VK_RETURN : VK_ESCAPE, 0);
    return wait_until([] { return !IsWindowVisible(FindWindowW(L"#32768", nullptr)); });
  }
  HWND window(const wchar_t* title) {
    HWND found = nullptr;
    wait_until([&] { return (found = FindWindowW(app::GUI_CLASS, title)) != nullptr && IsWindowVisible(found); });
    return found;
  }
  bool closed(HWND w) {
    PostMessageW(w, WM_CLOSE, 0, 0);
    return wait_until([&] { return !IsWindow(w); });
  }

  QuietPort port;
  app::ShellOptions options;
  std::thread thread;
  std::atomic<int> code{-1};
};

TEST_F(TrayShell, IconMenuWindowsAndExit) {
  ASSERT_TRUE(running());
  ASSERT_TRUE(wait_until([&] { return icon_present(); }));
  EXPECT_TRUE(STATE.lock()->tray_icon_added);

  // The taskbar restarted: the icon comes back.
  NOTIFYICONDATAW gone{};
  gone.cbSize = sizeof gone;
  gone.hWnd = main();
  gone.uID = TRAY_ICON_UID;
  ASSERT_TRUE(Shell_NotifyIconW(NIM_DELETE, &gone));
  EXPECT_FALSE(icon_present());
  PostMessageW(HWND_BROADCAST, app::taskbar_created_message(), 0, 0);
  EXPECT_TRUE(wait_until([&] { return icon_present(); }));

  // About, then Config with SAVE.
  ASSERT_TRUE(choose(1));
  HWND about = window(L"About Kelvorant");
  ASSERT_NE(about, nullptr);
  EXPECT_TRUE(closed(about));

  ASSERT_TRUE(choose(2));
  HWND config = window(L"KELVORANT - Configuration");
  ASSERT_NE(config, nullptr);
  SetWindowTextW(GetDlgItem(config, app::IDC_ACCEL_MAX_STEP), L"101");
  PostMessageW(config, WM_COMMAND, app::IDC_SAVE, 0);
  ASSERT_TRUE(wait_until([&] { return !IsWindow(config); }));
  EXPECT_EQ(parse_ini(test::read_text(path_in_app_data("config.ini"))).at("Config").at("AccelMaxStep"), "100");

  // Check Update: no server answers here.
  ASSERT_TRUE(choose(3));
  HWND box = window(L"Kelvorant - Check Update");
  ASSERT_NE(box, nullptr);
  PostMessageW(box, WM_COMMAND, app::IDC_BOX_OK, 0);
  ASSERT_TRUE(wait_until([&] { return !IsWindow(box); }));

  // Enable/Disable: paused, with its notice.
  ASSERT_TRUE(choose(4));
  ASSERT_TRUE(wait_until([] { return !STATE.lock()->enabled; }));
  EXPECT_FALSE(shell().hook.gate.load());
  EXPECT_TRUE(wait_until([] { return app::notice_window() != nullptr; }));

  // Dismissed: nothing runs.
  ASSERT_TRUE(choose(0));

  // A double click opens the configuration window and toggles nothing.
  click(WM_LBUTTONUP);
  click(WM_LBUTTONUP);
  HWND by_click = window(L"KELVORANT - Configuration");
  ASSERT_NE(by_click, nullptr);
  EXPECT_TRUE(closed(by_click));
  std::this_thread::sleep_for(450ms);
  EXPECT_FALSE(STATE.lock()->enabled);

  // A single click enables again once its delay has passed.
  click(WM_LBUTTONUP);
  EXPECT_TRUE(wait_until([] { return STATE.lock()->enabled; }));

  // Exit: the last entry.
  click(WM_RBUTTONUP);
  HWND menu = nullptr;
  ASSERT_TRUE(wait_until([&] { return (menu = FindWindowW(L"#32768", nullptr)) != nullptr && IsWindowVisible(menu); }));
  PostMessageW(menu, WM_KEYDOWN, VK_END, 0);
  PostMessageW(menu, WM_KEYDOWN, VK_RETURN, 0);
  thread.join();
  EXPECT_EQ(code.load(), 0);
  EXPECT_EQ(g_exit_calls.load(), 1);
}

}  // namespace
}  // namespace kv
