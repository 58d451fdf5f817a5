// The dark message box, the two notices and the system information box.
#include <windows.h>

#include <atomic>
#include <cstring>

#include "app/gui_kit.h"
#include "app/gui_windows.h"
#include "capture/cells.h"
#include "shell/gui_layout.h"
#include "shell/startup.h"
#include "platform/win32/handles.h"

namespace kv::app {

namespace {

// The notice shown now, in the cell that the capture reads to hide it.
std::atomic<std::uint64_t>& current_notice() { return capture_cells().popup_window; }
HWND to_hwnd(std::uint64_t handle) { return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(handle)); }
std::uint64_t from_hwnd(HWND hwnd) { return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(hwnd)); }

// Takes and dispatches every waiting message once; false when WM_QUIT was
// among them (it is posted again for the loop that owns it).
bool pump_waiting_messages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(msg.wParam));
      return false;
    }
    if (handle_dialog_keys(msg)) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return true;
}

// The notice's text as a zero-initialised UTF-16 block the window owns.
HLOCAL notice_text_block(const std::string& text) {
  const std::wstring wide = win32::widen(text);
  HLOCAL block = LocalAlloc(LPTR, (wide.size() + 1) * sizeof(wchar_t));
  if (block) std::memcpy(block, wide.c_str(), wide.size() * sizeof(wchar_t));
  return block;
}

void close_current_notice() {
  if (const std::uint64_t old = current_notice().exchange(0)) DestroyWindow(to_hwnd(old));
}

HWND create_notice(const std::string& text, DWORD ex_style, int x, int y, int width, int height) {
  register_gui_classes();
  close_current_notice();
  HLOCAL block = notice_text_block(text);
  if (!block) return nullptr;
  HWND notice = CreateWindowExW(ex_style, TOOLTIP_CLASS, nullptr, WS_POPUP, x, y, width, height, nullptr, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  if (!notice) {
    LocalFree(block);
    return nullptr;
  }
  SetWindowLongPtrW(notice, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(block));
  current_notice().store(from_hwnd(notice));
  ShowWindow(notice, SW_SHOWNOACTIVATE);
  return notice;
}

LRESULT handle_notice(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (!dc) return 0;
      RECT rc{};
      GetClientRect(hwnd, &rc);
      FillRect(dc, &rc, theme_brush(GUI_BG_COLOR));
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, GUI_TEXT_COLOR);
      HGDIOBJ previous = SelectObject(dc, get_ui_font(9, false, false));
      if (const auto* text = reinterpret_cast<const wchar_t*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA))) {
        DrawTextW(dc, text, -1, &rc, DT_WORDBREAK);
      }
      SelectObject(dc, previous);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_TIMER:
      DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY: {
      KillTimer(hwnd, 1);
      if (auto block = reinterpret_cast<HLOCAL>(SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0))) LocalFree(block);
      // Only this notice's own record: a newer notice may already be current.
      std::uint64_t self = from_hwnd(hwnd);
      current_notice().compare_exchange_strong(self, 0);
      return 0;
    }
    default:
      return DefWindowProcW(hwnd, message, wparam, lparam);
  }
}

}  // namespace

HWND notice_window() { return to_hwnd(current_notice().load()); }

bool show_message_box(const std::string& title, const std::string& text, bool yes_no, const std::string& yes_text,
                      const std::string& no_text) {
  message_box_result().store(-1);
  const std::int32_t rows = message_box_rows(text);
  GuiWindowKind kind;
  kind.type = GuiWindowKind::Type::message;
  kind.title = title;
  kind.text = text;
  kind.yes_no = yes_no;
  kind.rows = rows;
  HWND box = create_gui_window(std::move(kind));
  if (!box) return false;  // no window, no answer to wait for
  // Each box waits on its own answer, so two open boxes never take each other's.
  std::atomic<std::int32_t> answer{-1};
  SetWindowLongPtrW(box, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&answer));

  create_label(box, text, 10, 12, 400, 16 * rows + 8);
  const int y = message_box_button_y(rows);
  if (yes_no) {
    create_button(box, yes_text, 50, y, 80, 30, IDC_BOX_YES, BS_DEFPUSHBUTTON);
    create_button(box, no_text, 170, y, 80, 30, IDC_BOX_NO, BS_PUSHBUTTON);
  } else {
    create_button(box, "OK", 110, y, 80, 30, IDC_BOX_OK, BS_DEFPUSHBUTTON);
  }
  ShowWindow(box, SW_SHOW);
  UpdateWindow(box);
  SetForegroundWindow(box);

  // A box destroyed without a button (Alt+F4) or a quit request ends the wait
  // with the No answer.
  while (answer.load() < 0 && IsWindow(box)) {
    if (!pump_waiting_messages()) break;
    if (answer.load() >= 0 || !IsWindow(box)) break;
    Sleep(10);
  }
  const std::int32_t result = answer.load();
  if (IsWindow(box)) {
    SetWindowLongPtrW(box, GWLP_USERDATA, 0);
    DestroyWindow(box);
  }
  return result > 0;
}

void show_toast(const std::string& text) {
  const int width = toast_width(measure_text_width(text, 9, false));
  const POINT corner = work_area_bottom_right();
  HWND toast = create_notice(text, WS_EX_TOPMOST | WS_EX_TOOLWINDOW, corner.x - width - 16, corner.y - 56, width, 40);
  if (!toast) return;
  pump_waiting_messages();
  // The toast may already be gone when a message of the pass replaced it.
  if (IsWindow(toast)) SetTimer(toast, 1, 2000, nullptr);
}

void show_status_popup(const std::string& text) {
  const POINT corner = work_area_bottom_right();
  HWND popup = create_notice(text, WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_TRANSPARENT, corner.x - 496, corner.y - 336,
                             480, 320);
  if (popup) SetTimer(popup, 1, 1500, nullptr);
}

void show_info_box(const std::string& text, const std::string& caption) {
  MessageBoxW(nullptr, win32::widen(text).c_str(), win32::widen(caption).c_str(), MB_OK | MB_ICONINFORMATION);
}

LRESULT CALLBACK tooltip_wnd_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
  try {
    return handle_notice(hwnd, message, wparam, lparam);
  } catch (...) {
    write_crash_log("notice window procedure failed");
    return 0;
  }
}

}  // namespace kv::app
