// The tray's Check Update against a local update server: what the user sees
// for a failed check, an up-to-date program and a newer version.
#include <windows.h>

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>

#include "app/gui_kit.h"
#include "app/tray.h"
#include "config/state.h"
#include "shell/gui_tray.h"
#include "support/http_server.h"
#include "support/sandbox.h"
#include "support/wait_until.h"
#include "update/update.h"

namespace kv {
namespace {

using namespace std::chrono_literals;

class TrayCheckUpdate : public test::Sandbox {
 protected:
  TrayCheckUpdate() {
    UpdateHost host;
    host.base_url = server.url();
    host.temp_dir = [] { return std::string(); };
    host.open_url = [this](const std::string& url) { opened = url; };
    install_update_host(std::move(host));
    STATE.lock()->app_version = "2.3.0";
  }

  // Runs Check Update, answers its box with `button` and gives the box's text.
  std::string check(const wchar_t* title, int button) {
    auto done = std::async(std::launch::async, [] { app::run_tray_command(nullptr, MENU_CHECK_UPDATE); });
    HWND box = nullptr;
    test::wait_until([&] { return (box = FindWindowW(app::GUI_CLASS, title)) != nullptr && IsWindowVisible(box); });
    std::string text = "(no box)";
    if (box) {
      text = app::get_window_text(FindWindowExW(box, nullptr, L"STATIC", nullptr));
      PostMessageW(box, WM_COMMAND, button, 0);
    }
    // The command returns only once its box is gone: one that came too late is
    // closed too, so that the future's end cannot hang the run.
    EXPECT_TRUE(test::wait_until([&] {
      if (HWND late = FindWindowW(app::GUI_CLASS, title); late && late != box) PostMessageW(late, WM_CLOSE, 0, 0);
      return done.wait_for(0s) == std::future_status::ready;
    }));
    return text;
  }

  test::HttpServer server;
  std::string opened;
};

TEST_F(TrayCheckUpdate, FailedUpToDateAndNewVersion) {
  server.route("/version.json", {500, ""});
  EXPECT_EQ(check(L"Kelvorant - Check Update", app::IDC_BOX_OK), "Update check failed.");

  server.route("/version.json", {200, R"({"version":"2.3.0","rversion":"2.3.0-1"})"});
  EXPECT_EQ(check(L"Kelvorant - Check Update", app::IDC_BOX_OK), "You are using the latest version.");

  server.route("/version.json", {200, R"({"version":"2.4.0"})"});
  EXPECT_EQ(check(L"Kelvorant - Update Available", app::IDC_BOX_NO), "A new Kelvorant version (2.4.0) is available.");
  EXPECT_EQ(opened, "");
  // Without an updater on offer, Update opens the download page and downloads nothing.
  EXPECT_EQ(check(L"Kelvorant - Update Available", app::IDC_BOX_YES), "A new Kelvorant version (2.4.0) is available.");
  EXPECT_EQ(opened, server.url() + "/Kelvorant-x64.zip");
  EXPECT_EQ(server.hits("/Kelvorant.exe") + server.hits("/runtime.dat") + server.hits("/Updater.exe"), 0);
}

}  // namespace
}  // namespace kv
