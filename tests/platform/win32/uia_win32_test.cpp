// The real Windows backends, under Wine: UI Automation is missing there, so
// the access layer must fail cleanly; the Win32 seams work.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/desktop.h"
#include "platform/input.h"
#include "platform/process.h"
#include "platform/win32/handles.h"
#include "uia/uia.h"
#include "uia/winutil.h"

namespace kv::test {
namespace {

TEST(UiaWin32Test, InitWithoutUiAutomationFailsWithItsText) {
  uia_reset_for_tests();
  const auto error = uia_init();
  if (!error) GTEST_SKIP() << "this system has UI Automation";
  EXPECT_EQ(error->rfind("UIA direct init failed: ", 0), 0u) << *error;
  EXPECT_GT(error->size(), std::string("UIA direct init failed: ").size());
  EXPECT_THROW(uia_automation(), UiaNotInitialized);
  EXPECT_THROW(element_from_point(10, 10), UiaNotInitialized);
  EXPECT_EQ(open_dump_session(), std::nullopt);
  uia_reset_for_tests();
}

TEST(UiaWin32Test, WindowsAndProcessesThroughWin32) {
  HWND hwnd = CreateWindowExW(0, L"STATIC", L"Kelvorant test window", WS_OVERLAPPED, 10, 20, 300, 200, nullptr, nullptr,
                              GetModuleHandleW(nullptr), nullptr);
  ASSERT_TRUE(hwnd);
  const auto h = static_cast<platform::WindowHandle>(reinterpret_cast<std::uintptr_t>(hwnd));
  auto& desk = platform::desktop();
  EXPECT_TRUE(desk.is_window(h));
  EXPECT_EQ(desk.class_name(h).value_or(""), "Static");
  EXPECT_EQ(window_title(h), "Kelvorant test window");
  const WindowRect r = window_rect(h);
  EXPECT_TRUE(r.ok);
  EXPECT_EQ(r.w, 300);
  EXPECT_EQ(r.h, 200);
  EXPECT_EQ(desk.window_process_id(h), GetCurrentProcessId());
  winutil_reset_for_tests();
  EXPECT_EQ(process_name_for_window(h), "kelvorant_tests.exe");
  DestroyWindow(hwnd);
  EXPECT_FALSE(desk.is_window(h));
  EXPECT_EQ(find_render_widget_child(h), 0u);

  auto& procs = platform::processes();
  EXPECT_EQ(procs.liveness(GetCurrentProcessId()), platform::ProcessLiveness::running);
  EXPECT_EQ(procs.image_name_snapshot(GetCurrentProcessId()).value_or(""), "kelvorant_tests.exe");
  EXPECT_GT(procs.working_set_bytes(), 0u);
  EXPECT_FALSE(procs.start_program({"C:\\no such folder\\missing program.exe", "", ""}));
  winutil_reset_for_tests();
}

TEST(UiaWin32Test, StartsAProgramWhosePathHasBlanks) {
  wchar_t temp[MAX_PATH];
  ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
  wchar_t system_dir[MAX_PATH];
  ASSERT_GT(GetSystemDirectoryW(system_dir, MAX_PATH), 0u);
  const std::wstring dir = std::wstring(temp) + L"kv start " + std::to_wstring(GetCurrentProcessId());
  const std::wstring copy = dir + L"\\my tool.exe";
  CreateDirectoryW(dir.c_str(), nullptr);
  ASSERT_TRUE(CopyFileW((std::wstring(system_dir) + L"\\cmd.exe").c_str(), copy.c_str(), FALSE));
  EXPECT_TRUE(platform::processes().start_program({win32::narrow(copy), "/c exit 0", ""}));
  Sleep(200);
  DeleteFileW(copy.c_str());
  RemoveDirectoryW(dir.c_str());
}

}  // namespace
}  // namespace kv::test
