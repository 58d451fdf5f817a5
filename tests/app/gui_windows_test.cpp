// The dark windows under Wine: each is created, painted and closed on a thread
// of its own, as the tray's main thread or the update check's thread would.
// Then the tray of the running shell: the icon is added (and added again when
// the taskbar restarts), the clicks and the menu commands open their windows,
// SAVE writes the settings and Exit ends the program.
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "app/gui_kit.h"
#include "app/gui_windows.h"
#include "app/shell.h"
#include "app/tray.h"
#include "base/json.h"
#include "build_config.h"
#include "config/load.h"
#include "config/settings.h"
#include "shell/gui_tray.h"
#include "shell/cells.h"
#include "platform/win32/handles.h"
#include "support/sandbox.h"
#include "support/wait_until.h"

namespace kv {
namespace {

using namespace std::chrono_literals;

using test::wait_until;

// Runs `body` on a thread that then services its windows until told to stop.
class UiThread {
 public:
  explicit UiThread(std::function<void()> body) {
    thread_ = std::thread([this, body = std::move(body)] {
      MSG msg;
      PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
      tid_ = GetCurrentThreadId();
      started_ = true;
      body();
      body_done_ = true;
      // As the program's main loop does.
      while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
        if (app::handle_dialog_keys(msg)) continue;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
      loop_ended_ = true;
    });
    wait_until([this] { return started_.load(); });
  }
  ~UiThread() {
    PostThreadMessageW(tid_, WM_QUIT, 0, 0);
    thread_.join();
  }
  bool body_done() const { return body_done_; }
  bool loop_ended() const { return loop_ended_; }

 private:
  std::thread thread_;
  std::atomic<DWORD> tid_{0};
  std::atomic<bool> started_{false};
  std::atomic<bool> body_done_{false};
  std::atomic<bool> loop_ended_{false};
};

HWND find_window(const wchar_t* cls, const std::wstring& title) {
  HWND found = nullptr;
  // Builders show a window only once its controls are in place.
  wait_until([&] { return (found = FindWindowW(cls, title.c_str())) != nullptr && IsWindowVisible(found); });
  return found;
}

// A dark window of this process (other programs on the desktop may have theirs).
bool own_gui_window_open() {
  for (HWND w = FindWindowExW(nullptr, nullptr, app::GUI_CLASS, nullptr); w;
       w = FindWindowExW(nullptr, w, app::GUI_CLASS, nullptr)) {
    DWORD pid = 0;
    GetWindowThreadProcessId(w, &pid);
    if (pid == GetCurrentProcessId()) return true;
  }
  return false;
}

SIZE window_size(HWND w) {
  RECT rc{};
  GetWindowRect(w, &rc);
  return {rc.right - rc.left, rc.bottom - rc.top};
}

SIZE client_size(HWND w) {
  RECT rc{};
  GetClientRect(w, &rc);
  return {rc.right, rc.bottom};
}

// The control that has the keyboard focus on the window's thread.
HWND focus_of(HWND w) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  return GetGUIThreadInfo(GetWindowThreadProcessId(w, nullptr), &info) ? info.hwndFocus : nullptr;
}

int focused_id(HWND w) { return GetDlgCtrlID(focus_of(w)); }

// A key typed into the window: it goes to the focused control. Tab returns
// once the focus has moved.
void press(HWND w, WPARAM key) {
  HWND target = focus_of(w);
  if (!target) target = w;
  PostMessageW(target, WM_KEYDOWN, key, 0);
  PostMessageW(target, WM_KEYUP, key, 0xC0000000);
  if (key == VK_TAB) wait_until([&] { return focus_of(w) != target; });
}

// Shift+Tab needs the real keyboard state: typed through the input queue.
void press_shift_tab(HWND w) {
  HWND before = focus_of(w);
  SetForegroundWindow(w);
  INPUT keys[4]{};
  const WORD codes[4] = {VK_SHIFT, VK_TAB, VK_TAB, VK_SHIFT};
  for (int i = 0; i < 4; ++i) {
    keys[i].type = INPUT_KEYBOARD;
    keys[i].ki.wVk = codes[i];
    keys[i].ki.dwFlags = i < 2 ? 0 : KEYEVENTF_KEYUP;
  }
  SendInput(4, keys, sizeof(INPUT));
  wait_until([&] { return focus_of(w) != before; });
}

// Paints the window on its own thread and checks that its background is dark.
void expect_painted_dark(HWND w) {
  RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  // The bottom-right corner: no text or control reaches it.
  const auto corner = [w]() -> COLORREF {
    HDC dc = GetDC(w);
    if (!dc) return CLR_INVALID;
    RECT rc{};
    GetClientRect(w, &rc);
    const COLORREF pixel = GetPixel(dc, rc.right - 2, rc.bottom - 2);
    ReleaseDC(w, dc);
    return pixel;
  };
  // The window's thread paints when it gets to it.
  COLORREF pixel = CLR_INVALID;
  wait_until([&] { return (pixel = corner()) == CLR_INVALID || pixel == app::GUI_BG_COLOR; });
  if (pixel != CLR_INVALID) {
    EXPECT_EQ(pixel, app::GUI_BG_COLOR);
  }
}

class GuiKit : public test::Sandbox {};

TEST_F(GuiKit, ClassesRegisterOnceFromAnyThreadAndFontsAreCached) {
  std::vector<std::thread> threads;
  for (int i = 0; i < 4; ++i) threads.emplace_back([] { app::register_gui_classes(); });
  for (auto& t : threads) t.join();
  WNDCLASSW wc{};
  for (const wchar_t* cls : {app::GUI_CLASS, app::TOOLTIP_CLASS, app::SEP_CLASS}) {
    EXPECT_TRUE(GetClassInfoW(GetModuleHandleW(nullptr), cls, &wc)) << win32::narrow(cls);
  }
  EXPECT_EQ(app::get_ui_font(10, true, false), app::get_ui_font(10, true, false));
  EXPECT_NE(app::get_ui_font(10, true, false), app::get_ui_font(10, true, true));
  EXPECT_EQ(app::measure_text_width("", 9, false), 0);
  EXPECT_GT(app::measure_text_width("Config saved", 9, false), 0);
  EXPECT_EQ(app::dpi_scale(13), static_cast<int>(13 * app::system_dpi() / 96.0 + 0.5));
}

TEST_F(GuiKit, TrayIconsComeFromTheProgramAndAreLoadedOnce) {
  const HICON enabled = app::load_tray_icon("enabled");
  const HICON paused = app::load_tray_icon("paused");
  const HICON debug = app::load_tray_icon("debug-log");
  ASSERT_TRUE(enabled && paused && debug);
  EXPECT_NE(enabled, paused);
  EXPECT_NE(paused, debug);
  EXPECT_EQ(app::load_tray_icon("enabled"), enabled);
  ICONINFO info{};
  ASSERT_TRUE(GetIconInfo(debug, &info));
  if (info.hbmColor) DeleteObject(info.hbmColor);
  if (info.hbmMask) DeleteObject(info.hbmMask);
}

// The record Explorer and the start-up apps list read: the test binary takes
// the program's resource script, so its own file carries the same record.
TEST_F(GuiKit, VersionRecordCarriesTheProgramsVersion) {
  wchar_t path[MAX_PATH];
  ASSERT_GT(GetModuleFileNameW(nullptr, path, MAX_PATH), 0u);
  const DWORD size = GetFileVersionInfoSizeW(path, nullptr);
  ASSERT_GT(size, 0u) << "no version record";
  std::vector<std::byte> record(size);
  ASSERT_TRUE(GetFileVersionInfoW(path, 0, size, record.data()));

  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(record.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  ASSERT_GE(length, sizeof *fixed);
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  const std::string numbers = std::to_string(HIWORD(fixed->dwFileVersionMS)) + "." +
                              std::to_string(LOWORD(fixed->dwFileVersionMS)) + "." +
                              std::to_string(HIWORD(fixed->dwFileVersionLS));
  EXPECT_EQ(numbers, build::kVersion);
  EXPECT_EQ(fixed->dwProductVersionMS, fixed->dwFileVersionMS);
  EXPECT_EQ(fixed->dwProductVersionLS, fixed->dwFileVersionLS);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));

  auto text = [&](const wchar_t* name) {
    wchar_t* value = nullptr;
    UINT chars = 0;
    const std::wstring key = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
    if (!VerQueryValueW(record.data(), key.c_str(), reinterpret_cast<void**>(&value), &chars) || !value)
      return std::string();
    return win32::narrow(std::wstring_view(value, wcsnlen(value, chars)));
  };
  EXPECT_EQ(text(L"FileVersion"), build::kVersion);
  EXPECT_EQ(text(L"ProductVersion"), build::kVersion);
  EXPECT_EQ(text(L"ProductName"), "Kelvorant");
  EXPECT_EQ(text(L"FileDescription"), "Kelvorant");
  EXPECT_EQ(text(L"OriginalFilename"), "Kelvorant.exe");
  // The version the program prints and the About window shows.
  EXPECT_EQ(document_app_version(builtin_document_bytes()), std::optional<std::string>(build::kVersion));
}

class GuiMessageBox : public test::Sandbox {
 protected:
  // Opens a box on a thread of its own; the answer arrives in the future.
  std::future<bool> open(std::string title, std::string text, bool yes_no) {
    auto answer = std::make_shared<std::promise<bool>>();
    auto result = answer->get_future();
    threads_.emplace_back(std::make_unique<UiThread>(
        [=] { answer->set_value(app::show_message_box(title, text, yes_no, "Update", "Cancel")); }));
    return result;
  }
  std::vector<std::unique_ptr<UiThread>> threads_;
};

TEST_F(GuiMessageBox, ButtonsAnswerAndTheBoxIsGone) {
  struct Row {
    const char* name;
    bool yes_no;
    int button;
    bool expected;
  } rows[] = {{"yes", true, app::IDC_BOX_YES, true},
              {"no", true, app::IDC_BOX_NO, false},
              {"ok", false, app::IDC_BOX_OK, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    auto answer = open("Check Update", "Update check failed.", r.yes_no);
    HWND box = find_window(app::GUI_CLASS, L"Kelvorant - Check Update");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(window_size(box).cy, 99);
    HWND button = GetDlgItem(box, r.button);
    ASSERT_NE(button, nullptr);
    if (!r.yes_no) {
      EXPECT_EQ(app::get_window_text(button), "OK");
    }
    expect_painted_dark(box);
    PostMessageW(box, WM_COMMAND, r.button, 0);
    ASSERT_EQ(answer.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(answer.get(), r.expected);
    EXPECT_FALSE(IsWindow(box));
  }
}

TEST_F(GuiMessageBox, KeyboardAnswers) {
  struct Row {
    const char* name;
    bool yes_no;
    std::vector<WPARAM> keys;
    bool expected;
  } rows[] = {
      {"enter presses Update", true, {VK_RETURN}, true},
      {"escape answers no", true, {VK_ESCAPE}, false},
      {"tab to Cancel, then enter", true, {VK_TAB, VK_RETURN}, false},
      {"enter presses OK", false, {VK_RETURN}, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    auto answer = open("Update Available", "A new Kelvorant version (9.0) is available.", r.yes_no);
    HWND box = find_window(app::GUI_CLASS, L"Kelvorant - Update Available");
    ASSERT_NE(box, nullptr);
    // The default button has the focus, as in the system's boxes.
    ASSERT_TRUE(wait_until([&] { return focused_id(box) == (r.yes_no ? app::IDC_BOX_YES : app::IDC_BOX_OK); }));
    for (WPARAM key : r.keys) press(box, key);
    ASSERT_EQ(answer.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(answer.get(), r.expected);
  }
}

TEST_F(GuiMessageBox, ClosedWithoutAButtonAnswersNo) {
  auto answer = open("Update Available", "A new Kelvorant version (9.0) is available.", true);
  HWND box = find_window(app::GUI_CLASS, L"Kelvorant - Update Available");
  ASSERT_NE(box, nullptr);
  PostMessageW(box, WM_CLOSE, 0, 0);  // what Alt+F4 sends
  ASSERT_EQ(answer.wait_for(5s), std::future_status::ready);
  EXPECT_FALSE(answer.get());

  // A quit request ends the wait too, and still reaches the thread's own loop.
  auto quit = open("Check Update", "Update check failed.", false);
  HWND second = find_window(app::GUI_CLASS, L"Kelvorant - Check Update");
  ASSERT_NE(second, nullptr);
  PostThreadMessageW(GetWindowThreadProcessId(second, nullptr), WM_QUIT, 0, 0);
  ASSERT_EQ(quit.wait_for(5s), std::future_status::ready);
  EXPECT_FALSE(quit.get());
  EXPECT_TRUE(wait_until([&] { return threads_.back()->loop_ended(); }));
}

TEST_F(GuiMessageBox, TwoOpenBoxesKeepTheirOwnAnswers) {
  auto first = open("First", "one", true);
  HWND a = find_window(app::GUI_CLASS, L"Kelvorant - First");
  auto second = open("Second", "two\nlines\nhere\nnow", true);
  HWND b = find_window(app::GUI_CLASS, L"Kelvorant - Second");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(window_size(b).cy, std::max(16 * 4 + 95 - GetSystemMetrics(SM_CYCAPTION), 99));
  PostMessageW(b, WM_COMMAND, app::IDC_BOX_YES, 0);
  ASSERT_EQ(second.wait_for(5s), std::future_status::ready);
  EXPECT_TRUE(second.get());
  EXPECT_TRUE(IsWindow(a));  // the other box still waits for its own answer
  PostMessageW(a, WM_COMMAND, app::IDC_BOX_NO, 0);
  ASSERT_EQ(first.wait_for(5s), std::future_status::ready);
  EXPECT_FALSE(first.get());
}

class GuiNotice : public test::Sandbox {};

TEST_F(GuiNotice, ToastsReplaceEachOtherAndCloseOnTheirTimer) {
  HWND first = nullptr;
  HWND second = nullptr;
  UiThread ui([&] {
    app::show_toast("first");
    first = app::notice_window();
    app::show_toast("Config saved");
    second = app::notice_window();
  });
  ASSERT_TRUE(wait_until([&] { return ui.body_done(); }));
  ASSERT_NE(second, nullptr);
  EXPECT_FALSE(IsWindow(first));
  EXPECT_EQ(window_size(second).cx, 200);
  EXPECT_EQ(window_size(second).cy, 40);
  EXPECT_EQ(GetWindowLongPtrW(second, GWL_EXSTYLE) & (WS_EX_TOPMOST | WS_EX_TOOLWINDOW),
            WS_EX_TOPMOST | WS_EX_TOOLWINDOW);
  EXPECT_NE(GetForegroundWindow(), second);
  expect_painted_dark(second);
  ASSERT_TRUE(wait_until([&] { return !IsWindow(second); }, 4s));
  EXPECT_EQ(app::notice_window(), nullptr);
}

TEST_F(GuiNotice, AnOldNoticeClosingLaterLeavesTheNewRecord) {
  // A status popup of another thread cannot be destroyed from here; when its
  // own timer closes it, the toast shown since stays the current notice.
  HWND popup = nullptr;
  UiThread other([&] {
    app::show_status_popup("\u23F3 Capturing page data\u2026");
    popup = app::notice_window();
  });
  ASSERT_TRUE(wait_until([&] { return other.body_done(); }));
  ASSERT_NE(popup, nullptr);
  EXPECT_EQ(window_size(popup).cx, 480);
  EXPECT_EQ(window_size(popup).cy, 320);

  HWND toast = nullptr;
  UiThread mine([&] {
    app::show_toast("Kelvorant disabled");
    toast = app::notice_window();
  });
  ASSERT_TRUE(wait_until([&] { return mine.body_done(); }));
  ASSERT_NE(toast, nullptr);
  EXPECT_TRUE(IsWindow(popup));
  ASSERT_TRUE(wait_until([&] { return !IsWindow(popup); }, 3s));
  EXPECT_EQ(app::notice_window(), toast);
  ASSERT_TRUE(wait_until([&] { return !IsWindow(toast); }, 3s));
  EXPECT_EQ(app::notice_window(), nullptr);
}

// The per-user Run value of the test prefix, put back after the test.
class RunValueGuard {
 public:
  RunValueGuard() { had_ = read(saved_); }
  ~RunValueGuard() {
    HKEY key = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, kRun, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr)) return;
    if (had_) {
      RegSetValueExW(key, L"Kelvorant", 0, REG_SZ, reinterpret_cast<const BYTE*>(saved_.c_str()),
                     static_cast<DWORD>((saved_.size() + 1) * sizeof(wchar_t)));
    } else {
      RegDeleteValueW(key, L"Kelvorant");
    }
    RegCloseKey(key);
  }
  static bool read(std::wstring& value) {
    wchar_t buffer[1024];
    DWORD size = sizeof buffer;
    if (RegGetValueW(HKEY_CURRENT_USER, kRun, L"Kelvorant", RRF_RT_REG_SZ, nullptr, buffer, &size)) return false;
    value = buffer;
    return true;
  }
  static void ensure_key() {
    HKEY key = nullptr;
    if (!RegCreateKeyExW(HKEY_CURRENT_USER, kRun, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr)) {
      RegCloseKey(key);
    }
  }

 private:
  static constexpr wchar_t kRun[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";
  bool had_ = false;
  std::wstring saved_;
};

class GuiDialogs : public test::Sandbox {};

TEST_F(GuiDialogs, ConfigurationWindowShowsTheSettingsAndSaveWritesThem) {
  RunValueGuard run_guard;
  RunValueGuard::ensure_key();
  {
    auto state = STATE.lock();
    settings_set(*state, "StepsPerScroll", Json(3));
    settings_set(*state, "VideoRequireShift", Json(1));
  }
  UiThread ui([] { app::open_config_window(); });
  HWND w = find_window(app::GUI_CLASS, L"KELVORANT - Configuration");
  ASSERT_NE(w, nullptr);
  EXPECT_GE(client_size(w).cx, app::dpi_scale(536));  // wider when a text needs it
  EXPECT_EQ(client_size(w).cy, app::dpi_scale(433));
  for (int id : {120, 121, 122, 123, 124, 125, 126, 127, 110, 111, 162, 163}) {
    EXPECT_NE(GetDlgItem(w, id), nullptr) << id;
  }
  EXPECT_EQ(app::get_window_text(GetDlgItem(w, app::IDC_STEPS_PER_SCROLL)), "3");
  EXPECT_EQ(app::get_window_text(GetDlgItem(w, app::IDC_ACCEL_THRESHOLD)), "60");
  EXPECT_EQ(SendMessageW(GetDlgItem(w, app::IDC_REQUIRE_SHIFT), BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(SendMessageW(GetDlgItem(w, app::IDC_AUTO_CHECK_UPDATES), BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(GetWindowLongPtrW(GetDlgItem(w, app::IDC_ACCEL_MAX_STEP), GWL_STYLE) & (ES_NUMBER | ES_CENTER),
            ES_NUMBER | ES_CENTER);
  expect_painted_dark(w);

  SetWindowTextW(GetDlgItem(w, app::IDC_STEPS_PER_SCROLL), L"25");
  SendMessageW(GetDlgItem(w, app::IDC_RUN_AT_STARTUP), BM_SETCHECK, BST_CHECKED, 0);
  SendMessageW(GetDlgItem(w, app::IDC_AUTO_CHECK_UPDATES), BM_SETCHECK, BST_UNCHECKED, 0);
  PostMessageW(w, WM_COMMAND, app::IDC_SAVE, 0);
  ASSERT_TRUE(wait_until([&] { return !IsWindow(w); }));

  const IniDocument ini = parse_ini(test::read_text(path_in_app_data("config.ini")));
  EXPECT_EQ(ini.at("Config").at("StepsPerScroll"), "20");
  EXPECT_EQ(ini.at("Config").at("AutoCheckUpdates"), "0");
  EXPECT_EQ(ini.at("Config").at("VideoRequireShift"), "1");
  std::wstring run;
  ASSERT_TRUE(RunValueGuard::read(run));
  EXPECT_EQ(win32::narrow(run), "\"" + path_in_exe_dir("Kelvorant.exe") + "\"");

  // Reopened, the box shows the value; CANCEL then changes nothing.
  UiThread again([] { app::open_config_window(); });
  HWND w2 = find_window(app::GUI_CLASS, L"KELVORANT - Configuration");
  ASSERT_NE(w2, nullptr);
  EXPECT_EQ(SendMessageW(GetDlgItem(w2, app::IDC_RUN_AT_STARTUP), BM_GETCHECK, 0, 0), BST_CHECKED);
  SendMessageW(GetDlgItem(w2, app::IDC_RUN_AT_STARTUP), BM_SETCHECK, BST_UNCHECKED, 0);
  PostMessageW(w2, WM_COMMAND, app::IDC_CANCEL, 0);
  ASSERT_TRUE(wait_until([&] { return !IsWindow(w2); }));
  EXPECT_TRUE(RunValueGuard::read(run));
}

// The face a font of the kit really got.
std::wstring realised_face(HFONT font) {
  HDC dc = GetDC(nullptr);
  HGDIOBJ previous = SelectObject(dc, font);
  wchar_t face[LF_FACESIZE] = {};
  GetTextFaceW(dc, LF_FACESIZE, face);
  SelectObject(dc, previous);
  ReleaseDC(nullptr, dc);
  return face;
}

// Every text shows whole in the font its control really has, no control
// overlaps another, and what frames the texts follows the window when they
// widen it: the separators and the button row keep the distance to the right
// edge that the layout gave them. A wide face stands for a larger text scale.
TEST_F(GuiDialogs, TextsShowWholeAndTheFrameFollowsTheWindow) {
  const std::string long_link = "https://kelvorant.example/" + std::string(60, 'w');
  struct Row {
    const char* name;
    const wchar_t* title;
    void (*open)();
    const wchar_t* face;
    std::string website;
    // As laid out: the client width, and where the separators and the button
    // row end.
    int client_width, separators_end, buttons_end;
  } rows[] = {
      {"configuration, wide face", L"KELVORANT - Configuration", app::open_config_window, L"DejaVu Sans", "", 536,
       13 + 420, 343 + 80},
      {"about, wider face", L"About Kelvorant", app::open_about_window, L"DejaVu Sans Mono", "", 406, 13 + 380,
       313 + 80},
      {"about with a long link", L"About Kelvorant", app::open_about_window, L"Segoe UI", long_link, 406, 13 + 380,
       313 + 80},
  };
  struct FaceGuard {
    ~FaceGuard() { app::set_ui_font_face(L"Segoe UI"); }
  } face_guard;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    app::set_ui_font_face(r.face);
    if (r.face != std::wstring_view(L"Segoe UI")) {
      ASSERT_EQ(realised_face(app::get_ui_font(10, false, false)), r.face) << "the wide face is not installed";
    }
    Json config = Json::object();
    if (!r.website.empty()) config["Ui"]["Links"]["Website"] = r.website;
    STATE.lock()->config = std::move(config);
    UiThread ui(r.open);
    HWND w = find_window(app::GUI_CLASS, r.title);
    ASSERT_NE(w, nullptr);
    const SIZE client = client_size(w);
    EXPECT_GT(client.cx, app::dpi_scale(r.client_width));  // each row's texts widen the window
    const int separators_band = app::dpi_scale(r.client_width) - app::dpi_scale(r.separators_end);
    const int buttons_band = app::dpi_scale(r.client_width) - app::dpi_scale(r.buttons_end);
    int buttons_right = 0;
    std::vector<RECT> placed;
    for (HWND c = GetWindow(w, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
      const std::string text = app::get_window_text(c);
      SCOPED_TRACE(text);
      RECT rc{};
      GetWindowRect(c, &rc);
      MapWindowPoints(nullptr, w, reinterpret_cast<POINT*>(&rc), 2);
      EXPECT_LE(rc.right, client.cx);
      for (const RECT& other : placed) {
        RECT overlap{};
        EXPECT_FALSE(IntersectRect(&overlap, &rc, &other));
      }
      placed.push_back(rc);
      wchar_t cls[16];
      GetClassNameW(c, cls, 16);
      if (lstrcmpiW(cls, app::SEP_CLASS) == 0) {
        EXPECT_EQ(client.cx - rc.right, separators_band) << "separator at y " << rc.top;
        continue;
      }
      const bool button = lstrcmpiW(cls, L"Button") == 0;
      if (text.empty() || (!button && lstrcmpiW(cls, L"Static") != 0)) continue;
      const auto type = GetWindowLongPtrW(c, GWL_STYLE) & BS_TYPEMASK;
      const bool check_box = button && type == BS_AUTOCHECKBOX;
      if (button && !check_box) buttons_right = std::max<int>(buttons_right, rc.right);
      HDC dc = GetDC(c);
      HGDIOBJ previous = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(c, WM_GETFONT, 0, 0)));
      RECT need{0, 0, 0, 0};
      const std::wstring wide = win32::widen(text);
      DrawTextW(dc, wide.c_str(), static_cast<int>(wide.size()), &need, DT_CALCRECT);
      SelectObject(dc, previous);
      ReleaseDC(c, dc);
      EXPECT_GE(rc.right - rc.left, need.right + (check_box ? GetSystemMetrics(SM_CXMENUCHECK) : 0));
    }
    EXPECT_EQ(client.cx - buttons_right, buttons_band);
    PostMessageW(w, WM_CLOSE, 0, 0);
    EXPECT_TRUE(wait_until([&] { return !IsWindow(w); }));
  }
}

TEST_F(GuiDialogs, ConfigurationWindowKeyboard) {
  RunValueGuard run_guard;
  {
    UiThread ui([] { app::open_config_window(); });
    HWND w = find_window(app::GUI_CLASS, L"KELVORANT - Configuration");
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(wait_until([&] { return focused_id(w) == app::IDC_RUN_AT_STARTUP; }));
    std::vector<int> order;
    for (int i = 0; i < 10; ++i) {
      press(w, VK_TAB);
      order.push_back(focused_id(w));
    }
    EXPECT_EQ(order, (std::vector<int>{121, 122, 123, 124, 125, 126, 127, 110, 111, 120}));
    press_shift_tab(w);
    EXPECT_EQ(focused_id(w), app::IDC_CANCEL);
    press(w, VK_RETURN);  // the focused button, not the default one
    ASSERT_TRUE(wait_until([&] { return !IsWindow(w); }));
    EXPECT_FALSE(std::filesystem::exists(path_in_app_data("config.ini")));
  }

  struct Row {
    const char* name;
    int tabs;
    WPARAM key;
    bool saved;
  } rows[] = {
      {"escape cancels", 0, VK_ESCAPE, false},
      {"enter in a field saves", 5, VK_RETURN, true},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    std::filesystem::remove(path_in_app_data("config.ini"));
    UiThread ui([] { app::open_config_window(); });
    HWND w = find_window(app::GUI_CLASS, L"KELVORANT - Configuration");
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(wait_until([&] { return focused_id(w) == app::IDC_RUN_AT_STARTUP; }));
    for (int i = 0; i < r.tabs; ++i) press(w, VK_TAB);
    press(w, r.key);
    ASSERT_TRUE(wait_until([&] { return !IsWindow(w); }));
    EXPECT_EQ(std::filesystem::exists(path_in_app_data("config.ini")), r.saved);
  }
}

TEST_F(GuiDialogs, AboutWindowShowsVersionsAndLinks) {
  {
    auto state = STATE.lock();
    state->app_version = "5.31.0";
    state->config_version = "5.31.0-2";
  }
  UiThread ui([] {
    app::open_about_window();
    app::open_about_window();
  });
  HWND w = nullptr;
  HWND other = nullptr;
  ASSERT_TRUE(wait_until([&] {
    w = FindWindowW(app::GUI_CLASS, L"About Kelvorant");
    other = w ? FindWindowExW(nullptr, w, app::GUI_CLASS, L"About Kelvorant") : nullptr;
    return other && IsWindowVisible(w) && IsWindowVisible(other);
  }));
  EXPECT_GE(client_size(w).cx, app::dpi_scale(406));  // wider when a text needs it
  EXPECT_EQ(app::get_window_text(GetDlgItem(w, app::IDC_VERSION_TEXT)), "5.31.0 (5.31.0-2)");
  EXPECT_EQ(app::get_window_text(GetDlgItem(w, app::IDC_LINK_SUPPORT)), "support@kelvorant.example");
  EXPECT_EQ(GetWindowLongPtrW(GetDlgItem(w, app::IDC_LINK_EULA), GWL_STYLE) & SS_NOTIFY, SS_NOTIFY);
  expect_painted_dark(w);
  // Two commands, two windows; each closes on its own.
  PostMessageW(w, WM_COMMAND, app::IDC_CLOSE, 0);
  PostMessageW(other, WM_CLOSE, 0, 0);
  EXPECT_TRUE(wait_until([&] { return !IsWindow(w) && !IsWindow(other); }));
}

// ---- The tray of the running shell ----------------------------------------

// Wine has no UI Automation: the worker starts without it and sees no video.
class QuietPort : public app::Win32ShellPort {
 public:
  std::optional<std::string> uia_init() override { return std::nullopt; }
  void load_uia_timing() override {}
  bool ask_yes_no(const std::string&, std::uint32_t) override { return false; }
  bool is_elevated() override { return elevated; }
  void detect_tick() override {}
  bool send_control(const std::string&, bool, std::uint64_t, std::int64_t) override { return false; }

  std::atomic<bool> elevated{true};
};

std::atomic<int> g_exit_calls{0};

class TrayShell : public test::Sandbox {
 protected:
  TrayShell() {
    system_.set_env("KELVORANT_DEBUG_457085", "1");
    // No update check at start: it would ask the real server.
    test::write_text(path_in_app_data("config.ini"), "[Config]\r\nAutoCheckUpdates=0\r\n");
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
      // Bounded: a shell that does not end stops the run instead of hanging it.
      wait_until([&] { return code.load() != -1 || shell().main_window.load() != 0; });
      app::request_shell_close();
      if (!wait_until([&] { return code.load() != -1; }, 60s)) {
        std::fprintf(stderr, "TrayShell: the shell did not end within 60 s\n");
        std::fflush(stderr);
        std::abort();
      }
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
  // Opens the menu, lists its ids in `items` (0 for a separator) and presses
  // `keys` in it; each sequence selects from a fixed end (Home or End), so that
  // a sequence the menu missed can be sent again.
  bool in_menu(const std::vector<WPARAM>& keys, std::vector<UINT>* items = nullptr) {
    click(WM_RBUTTONUP);
    HWND menu = nullptr;
    if (!wait_until([&] { return (menu = FindWindowW(L"#32768", nullptr)) != nullptr && IsWindowVisible(menu); })) {
      return false;
    }
    if (items) {
      const auto shown = reinterpret_cast<HMENU>(SendMessageW(menu, MN_GETHMENU, 0, 0));
      for (int i = 0; i < GetMenuItemCount(shown); ++i) items->push_back(GetMenuItemID(shown, i));
    }
    for (int attempt = 0; attempt < 3; ++attempt) {
      std::this_thread::sleep_for(200ms);  // keys sent before the menu's loop runs are lost
      for (WPARAM key : keys) PostMessageW(menu, WM_KEYDOWN, key, 0);
      if (wait_until([&] { return !IsWindowVisible(menu); }, 5s)) return true;
    }
    return false;
  }
  // Picks the entry `entry` places from the top, separators skipped (0: dismiss).
  bool choose(int entry) {
    if (entry == 0) return in_menu({VK_ESCAPE});
    std::vector<WPARAM> keys{VK_HOME};
    keys.insert(keys.end(), entry - 1, VK_DOWN);
    keys.push_back(VK_RETURN);
    return in_menu(keys);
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

  // Enter reaches the window through the main loop.
  ASSERT_TRUE(choose(2));
  HWND config = window(L"KELVORANT - Configuration");
  ASSERT_NE(config, nullptr);
  SetWindowTextW(GetDlgItem(config, app::IDC_ACCEL_MAX_STEP), L"101");
  ASSERT_TRUE(wait_until([&] { return focus_of(config) != nullptr; }));
  press(config, VK_RETURN);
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
  EXPECT_FALSE(hook_flags().gate.load());
  EXPECT_TRUE(wait_until([] { return app::notice_window() != nullptr; }));
  EXPECT_TRUE(wait_until([] { return app::tray_icon_shown() == app::load_tray_icon("paused"); }));

  // Restart as Admin only for a program without elevation; dismissed, the
  // menu runs nothing.
  for (const bool elevated : {true, false}) {
    SCOPED_TRACE(elevated ? "elevated" : "not elevated");
    port.elevated = elevated;
    std::vector<UINT> items;
    ASSERT_TRUE(in_menu({VK_ESCAPE}, &items));
    std::vector<UINT> expected{MENU_ABOUT, MENU_CONFIG, 0, MENU_CHECK_UPDATE, MENU_TOGGLE};
    if (!elevated) expected.push_back(MENU_RESTART_ADMIN);
    expected.insert(expected.end(), {0, MENU_EXIT});
    EXPECT_EQ(items, expected);
  }
  EXPECT_FALSE(STATE.lock()->enabled);
  EXPECT_FALSE(own_gui_window_open());
  EXPECT_EQ(g_exit_calls.load(), 0);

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
  const bool debug_icon = STATE.lock()->debug_icon;
  EXPECT_TRUE(
      wait_until([&] { return app::tray_icon_shown() == app::load_tray_icon(debug_icon ? "debug-log" : "enabled"); }));

  // Exit: the last entry.
  ASSERT_TRUE(in_menu({VK_END, VK_RETURN}));
  ASSERT_TRUE(wait_until([&] { return code.load() != -1; }));
  thread.join();
  EXPECT_EQ(code.load(), 0);
  EXPECT_EQ(g_exit_calls.load(), 1);
}

}  // namespace
}  // namespace kv
