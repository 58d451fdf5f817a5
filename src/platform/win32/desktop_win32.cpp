// The Windows, Input and Processes seams over Win32.
#define PSAPI_VERSION 2  // GetProcessMemoryInfo from kernel32
#include <windows.h>

#include <psapi.h>
#include <shellapi.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/desktop.h"
#include "platform/input.h"
#include "platform/process.h"
#include "platform/win32/handles.h"

namespace kv::platform {
namespace {

using win32::narrow;
using win32::unique_handle;
using win32::widen;

HWND to_hwnd(WindowHandle h) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(h)); }
WindowHandle from_hwnd(HWND h) { return static_cast<WindowHandle>(reinterpret_cast<std::uintptr_t>(h)); }

class Win32StartedProcess final : public StartedProcess {
 public:
  explicit Win32StartedProcess(unique_handle process) : process_(std::move(process)) {}
  bool running() override { return WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT; }

 private:
  unique_handle process_;
};

class Win32Desktop final : public Desktop, public Input, public Processes {
 public:
  // ---- Desktop ----
  WindowHandle window_from_point(Point32 p) override { return from_hwnd(WindowFromPoint(POINT{p.x, p.y})); }
  WindowHandle desktop_window() override { return from_hwnd(GetDesktopWindow()); }
  WindowHandle ancestor(WindowHandle hwnd, AncestorKind kind) override {
    return from_hwnd(GetAncestor(to_hwnd(hwnd), static_cast<UINT>(kind)));
  }
  WindowHandle first_child(WindowHandle hwnd) override { return from_hwnd(GetWindow(to_hwnd(hwnd), GW_CHILD)); }
  WindowHandle next_sibling(WindowHandle hwnd) override { return from_hwnd(GetWindow(to_hwnd(hwnd), GW_HWNDNEXT)); }
  bool is_window(WindowHandle hwnd) override { return IsWindow(to_hwnd(hwnd)) != FALSE; }
  bool is_hung(WindowHandle hwnd) override { return IsHungAppWindow(to_hwnd(hwnd)) != FALSE; }
  bool is_visible(WindowHandle hwnd) override { return IsWindowVisible(to_hwnd(hwnd)) != FALSE; }
  bool hide_window(WindowHandle hwnd) override { return ShowWindow(to_hwnd(hwnd), SW_HIDE) != FALSE; }
  std::optional<std::string> class_name(WindowHandle hwnd) override {
    wchar_t buf[256];
    const int n = GetClassNameW(to_hwnd(hwnd), buf, 256);
    if (n <= 0) return std::nullopt;
    return narrow(std::wstring_view(buf, static_cast<std::size_t>(n)));
  }
  std::string window_text(WindowHandle hwnd) override {
    wchar_t buf[512];
    const int n = GetWindowTextW(to_hwnd(hwnd), buf, 512);
    if (n <= 0) return {};
    return narrow(std::wstring_view(buf, static_cast<std::size_t>(n)));
  }
  std::optional<RectL> window_rect(WindowHandle hwnd) override {
    RECT r{};
    if (!GetWindowRect(to_hwnd(hwnd), &r)) return std::nullopt;
    return RectL{r.left, r.top, r.right, r.bottom};
  }
  std::optional<Point32> screen_to_client(WindowHandle hwnd, Point32 p) override {
    POINT pt{p.x, p.y};
    if (!ScreenToClient(to_hwnd(hwnd), &pt)) return std::nullopt;
    return Point32{pt.x, pt.y};
  }
  std::optional<Point32> client_to_screen(WindowHandle hwnd, Point32 p) override {
    POINT pt{p.x, p.y};
    if (!ClientToScreen(to_hwnd(hwnd), &pt)) return std::nullopt;
    return Point32{pt.x, pt.y};
  }
  std::uint32_t window_process_id(WindowHandle hwnd) override {
    DWORD pid = 0;
    if (!GetWindowThreadProcessId(to_hwnd(hwnd), &pid)) return 0;
    return pid;
  }
  WindowHandle foreground_window() override { return from_hwnd(GetForegroundWindow()); }
  bool set_foreground_window(WindowHandle hwnd) override { return SetForegroundWindow(to_hwnd(hwnd)) != FALSE; }
  void send_get_object(WindowHandle hwnd, std::uint32_t timeout_ms) override {
    SendMessageTimeoutW(to_hwnd(hwnd), WM_GETOBJECT, 0, 1, SMTO_BLOCK | SMTO_ABORTIFHUNG, timeout_ms, nullptr);
  }
  bool post_message(WindowHandle hwnd, std::uint32_t msg, std::uint64_t wparam, std::int64_t lparam) override {
    return PostMessageW(to_hwnd(hwnd), msg, static_cast<WPARAM>(wparam), static_cast<LPARAM>(lparam)) != FALSE;
  }
  std::uint32_t system_dpi() override {
    using GetDpiForSystemFn = UINT(WINAPI*)();
    static const auto fn = reinterpret_cast<GetDpiForSystemFn>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForSystem")));
    return fn ? fn() : 96;
  }

  // ---- Input ----
  std::optional<Point32> cursor_pos() override {
    POINT p{};
    if (!GetCursorPos(&p)) return std::nullopt;
    return Point32{p.x, p.y};
  }
  bool set_cursor_pos(Point32 p) override { return SetCursorPos(p.x, p.y) != FALSE; }
  std::uint16_t scan_code(std::uint16_t vk) override {
    return static_cast<std::uint16_t>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
  }
  std::uint32_t send_keys(std::span<const KeyInput> keys) override {
    std::vector<INPUT> in(keys.size());
    for (std::size_t i = 0; i < keys.size(); ++i) {
      in[i].type = INPUT_KEYBOARD;
      in[i].ki.wVk = keys[i].vk;
      in[i].ki.wScan = keys[i].scan;
      in[i].ki.dwFlags = (keys[i].extended ? KEYEVENTF_EXTENDEDKEY : 0) | (keys[i].up ? KEYEVENTF_KEYUP : 0);
      in[i].ki.time = 0;
      in[i].ki.dwExtraInfo = static_cast<ULONG_PTR>(keys[i].extra_info);
    }
    return SendInput(static_cast<UINT>(in.size()), in.data(), sizeof(INPUT));
  }
  std::uint32_t send_mouse(std::span<const MouseInput> events) override {
    std::vector<INPUT> in(events.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
      in[i].type = INPUT_MOUSE;
      MOUSEINPUT& m = in[i].mi;
      switch (events[i].kind) {
        case MouseInput::Kind::left_down:
          m.dwFlags = MOUSEEVENTF_LEFTDOWN;
          break;
        case MouseInput::Kind::left_up:
          m.dwFlags = MOUSEEVENTF_LEFTUP;
          break;
        case MouseInput::Kind::wheel:
          m.dwFlags = MOUSEEVENTF_WHEEL;
          m.mouseData = static_cast<DWORD>(events[i].wheel_delta);
          break;
      }
      m.dwExtraInfo = static_cast<ULONG_PTR>(events[i].extra_info);
    }
    return SendInput(static_cast<UINT>(in.size()), in.data(), sizeof(INPUT));
  }
  // One SendInput call: the system keeps its events together, so the user's
  // own moves cannot fall between the move, the press and the move back.
  bool click_batch(Point32 at, Point32 back) override {
    const std::int64_t left = GetSystemMetrics(SM_XVIRTUALSCREEN), top = GetSystemMetrics(SM_YVIRTUALSCREEN);
    const std::int64_t width = GetSystemMetrics(SM_CXVIRTUALSCREEN), height = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    if (width <= 0 || height <= 0) return false;
    // Absolute coordinates run 0..65535 over the virtual screen; rounded up,
    // so that the system's mapping back lands on the pixel itself.
    auto normal = [](std::int64_t offset, std::int64_t size) {
      return static_cast<LONG>(std::clamp<std::int64_t>((offset * 65536 + size - 1) / size, 0, 65535));
    };
    auto move = [&](Point32 p) {
      INPUT in{};
      in.type = INPUT_MOUSE;
      in.mi.dx = normal(p.x - left, width);
      in.mi.dy = normal(p.y - top, height);
      in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK;
      return in;
    };
    auto button = [](DWORD flag) {
      INPUT in{};
      in.type = INPUT_MOUSE;
      in.mi.dwFlags = flag;
      return in;
    };
    INPUT batch[] = {move(at), button(MOUSEEVENTF_LEFTDOWN), button(MOUSEEVENTF_LEFTUP), move(back)};
    return SendInput(4, batch, sizeof(INPUT)) == 4;
  }
  bool key_down(int vk) override { return (GetKeyState(vk) & 0x8000) != 0; }
  bool async_key_down(int vk) override { return (GetAsyncKeyState(vk) & 0x8000) != 0; }

  // ---- Processes ----
  std::optional<std::string> image_path_limited(std::uint32_t pid) override {
    unique_handle h(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!h) return std::nullopt;
    std::wstring buf(1024, L'\0');
    DWORD size = 1024;
    if (!QueryFullProcessImageNameW(h.get(), 0, buf.data(), &size)) return std::nullopt;
    buf.resize(std::min<DWORD>(size, 1024));
    return narrow(buf);
  }
  std::optional<std::string> image_name_snapshot(std::uint32_t pid) override {
    unique_handle snap(CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0));
    if (!snap || snap.get() == INVALID_HANDLE_VALUE) {
      snap.release();
      return std::nullopt;
    }
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof entry;
    for (BOOL ok = Process32FirstW(snap.get(), &entry); ok; ok = Process32NextW(snap.get(), &entry)) {
      if (entry.th32ProcessID == pid) return narrow(entry.szExeFile);
    }
    return std::nullopt;
  }
  ProcessLiveness liveness(std::uint32_t pid) override {
    unique_handle h(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    if (!h) return ProcessLiveness::unknown;
    DWORD code = 0;
    if (!GetExitCodeProcess(h.get(), &code)) return ProcessLiveness::unknown;
    return code == STILL_ACTIVE ? ProcessLiveness::running : ProcessLiveness::exited;
  }
  bool is_elevated() override {
    HANDLE raw = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return false;
    unique_handle token(raw);
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    return GetTokenInformation(token.get(), TokenElevation, &elevation, sizeof elevation, &size) &&
           elevation.TokenIsElevated != 0;
  }
  std::uint32_t current_process_id() override { return GetCurrentProcessId(); }
  std::uint64_t working_set_bytes() override {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters)) return 0;
    return counters.WorkingSetSize;
  }
  bool start_program(const StartRequest& r) override { return start(r, nullptr); }
  std::unique_ptr<StartedProcess> start_tracked(const StartRequest& r) override {
    unique_handle process;
    if (!start(r, &process) || !process) return nullptr;
    return std::make_unique<Win32StartedProcess>(std::move(process));
  }
  void exit_now(int code) override { ExitProcess(static_cast<UINT>(code)); }

 private:
  // Starts the program; with `process` set, keeps the new process's handle there.
  static bool start(const StartRequest& r, unique_handle* process) {
    const std::wstring path = widen(r.path);
    const std::wstring params = widen(r.parameters);
    if (!r.verb.empty()) {
      const std::wstring verb = widen(r.verb);
      SHELLEXECUTEINFOW info{};
      info.cbSize = sizeof info;
      info.fMask = SEE_MASK_NOASYNC | (process ? SEE_MASK_NOCLOSEPROCESS : 0);
      info.lpVerb = verb.c_str();
      info.lpFile = path.c_str();
      info.lpParameters = params.empty() ? nullptr : params.c_str();
      info.nShow = SW_SHOWNORMAL;
      if (!ShellExecuteExW(&info)) return false;
      if (process) process->reset(info.hProcess);
      return true;
    }
    // The program is named by its full path, quoted, and as the application
    // name: blanks in the path cannot split it or pick another program.
    std::wstring command = L"\"" + path + L"\"";
    if (!params.empty()) command += L" " + params;
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(path.c_str(), command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
      return false;
    }
    CloseHandle(pi.hThread);
    if (process)
      process->reset(pi.hProcess);
    else
      CloseHandle(pi.hProcess);
    return true;
  }
};

Win32Desktop& instance() {
  static Win32Desktop d;
  return d;
}

}  // namespace

Desktop& real_desktop() { return instance(); }
Input& real_input() { return instance(); }
Processes& real_processes() { return instance(); }

}  // namespace kv::platform
