#include "app/gui_kit.h"

#include <shellapi.h>

#include <map>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

#include "app/gui_windows.h"
#include "shell/gui_config.h"
#include "shell/gui_layout.h"
#include "shell/startup.h"
#include "platform/win32/handles.h"

namespace kv::app {

namespace {

HWND create_child(HWND parent, const wchar_t* cls, std::string_view text, DWORD style, int x, int y, int width,
                  int height) {
  return CreateWindowExW(0, cls, win32::widen(text).c_str(), style, x, y, width, height, parent, nullptr,
                         GetModuleHandleW(nullptr), nullptr);
}

void set_id(HWND window, int id) {
  if (window) SetWindowLongPtrW(window, GWLP_ID, static_cast<LONG_PTR>(id));
}

void set_font(HWND window, HFONT font) {
  if (window) SendMessageW(window, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

int control_id(HWND window) { return window ? GetDlgCtrlID(window) : 0; }

bool is_link_id(int id) { return id >= IDC_LINK_WEBSITE && id <= IDC_LINK_SUPPORT; }

void paint_solid(HWND hwnd, COLORREF colour) {
  PAINTSTRUCT ps;
  if (HDC dc = BeginPaint(hwnd, &ps)) {
    RECT rc;
    if (GetClientRect(hwnd, &rc)) FillRect(dc, &rc, theme_brush(colour));
    EndPaint(hwnd, &ps);
  }
}

// The box's own answer cell, when the window is a message box.
std::atomic<std::int32_t>* box_answer(HWND hwnd) {
  return reinterpret_cast<std::atomic<std::int32_t>*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
}

void answer_box(HWND hwnd, std::int32_t answer) {
  message_box_result().store(answer);
  if (auto* own = box_answer(hwnd)) own->store(answer);
}

// The button Enter presses, as in a dialog: the focused push button, else the
// window's default button; 0 when it has none.
int enter_button(HWND hwnd) {
  HWND focus = GetFocus();
  if (focus && GetParent(focus) == hwnd &&
      (SendMessageW(focus, WM_GETDLGCODE, 0, 0) & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON))) {
    return control_id(focus);
  }
  for (const int id : {IDC_SAVE, IDC_CLOSE, IDC_BOX_YES, IDC_BOX_OK}) {
    if (GetDlgItem(hwnd, id)) return id;
  }
  return 0;
}

constexpr wchar_t kFocusProp[] = L"KelvorantFocus";

// A dialog gives the focus back to the control that had it when the window
// was left, or to its first tab stop.
void on_activate(HWND hwnd, WPARAM wparam) {
  if (LOWORD(wparam) == WA_INACTIVE) {
    HWND focus = GetFocus();
    if (focus && IsChild(hwnd, focus)) SetPropW(hwnd, kFocusProp, focus);
    return;
  }
  if (HIWORD(wparam)) return;  // minimised
  auto saved = static_cast<HWND>(GetPropW(hwnd, kFocusProp));
  if (!saved || !IsChild(hwnd, saved)) saved = GetNextDlgTabItem(hwnd, nullptr, FALSE);
  if (saved) SetFocus(saved);
}

LRESULT handle_gui(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_PAINT:
      paint_solid(hwnd, GUI_BG_COLOR);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_DESTROY:
      RemovePropW(hwnd, kFocusProp);
      return 0;
    case WM_ACTIVATE:
      on_activate(hwnd, wparam);
      return 0;
    case DM_GETDEFID:
      if (const int id = enter_button(hwnd)) return MAKELRESULT(id, DC_HASDEFID);
      return 0;
    case WM_SETCURSOR: {
      HWND under = reinterpret_cast<HWND>(wparam);
      if (under != hwnd && GetParent(under) == hwnd && is_link_id(control_id(under))) {
        SetCursor(LoadCursorW(nullptr, IDC_HAND));
        return TRUE;
      }
      return DefWindowProcW(hwnd, message, wparam, lparam);
    }
    case WM_COMMAND:
      switch (const int id = LOWORD(wparam)) {
        case IDC_CLOSE:
        case IDC_CANCEL:
          DestroyWindow(hwnd);
          break;
        case IDC_SAVE:
          save_config_window(hwnd);
          break;
        case IDC_BOX_YES:
        case IDC_BOX_OK:
          answer_box(hwnd, 1);
          break;
        case IDC_BOX_NO:
          answer_box(hwnd, 0);
          break;
        case IDCANCEL:  // Esc: a box answers No, any other window closes unsaved
          if (box_answer(hwnd)) {
            answer_box(hwnd, 0);
          } else {
            DestroyWindow(hwnd);
          }
          break;
        default:
          if (is_link_id(id)) shell_open(about_link_target(id));
          break;
      }
      return 0;
    case WM_CTLCOLOREDIT: {
      HDC dc = reinterpret_cast<HDC>(wparam);
      SetBkColor(dc, GUI_EDIT_BG_COLOR);
      SetTextColor(dc, GUI_TEXT_COLOR);
      return reinterpret_cast<LRESULT>(theme_brush(GUI_EDIT_BG_COLOR));
    }
    case WM_CTLCOLORBTN: {
      HDC dc = reinterpret_cast<HDC>(wparam);
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, GUI_TEXT_COLOR);
      return reinterpret_cast<LRESULT>(theme_brush(GUI_BG_COLOR));
    }
    case WM_CTLCOLORSTATIC: {
      HDC dc = reinterpret_cast<HDC>(wparam);
      const int id = control_id(reinterpret_cast<HWND>(lparam));
      COLORREF colour = GUI_TEXT_COLOR;
      if (is_link_id(id) || id == IDC_HEADER_GENERAL || id == IDC_HEADER_WHEEL) colour = GUI_ACCENT_COLOR;
      if (id == IDC_VERSION_TEXT || id == IDC_FOOTER) colour = GUI_HINT_COLOR;
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, colour);
      return reinterpret_cast<LRESULT>(theme_brush(GUI_BG_COLOR));
    }
    default:
      return DefWindowProcW(hwnd, message, wparam, lparam);
  }
}

// Width of a text drawn on one line (each line of a text with line breaks)
// in the font selected into `dc`.
int text_extent(HDC dc, std::wstring_view text) {
  if (text.empty()) return 0;
  RECT rc{0, 0, 0, 0};
  DrawTextW(dc, text.data(), static_cast<int>(text.size()), &rc, DT_CALCRECT);
  return rc.right - rc.left;
}

bool has_class(HWND window, const wchar_t* name) {
  wchar_t cls[32];
  return GetClassNameW(window, cls, 32) > 0 && lstrcmpiW(cls, name) == 0;
}

// What a control needs to show its text whole in the font it really has (the
// system font when none was set): the text, plus the box of a check box or the
// border of a button. 0 for controls whose width is not about their text.
int width_for_text(HWND control) {
  const bool label = has_class(control, L"STATIC");
  if (!label && !has_class(control, L"BUTTON")) return 0;
  const std::wstring text = win32::widen(get_window_text(control));
  HDC dc = GetDC(control);
  if (!dc) return 0;
  const auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
  HGDIOBJ previous = font ? SelectObject(dc, font) : nullptr;
  const int width = text_extent(dc, text);
  const int pad = text_extent(dc, L"0");
  if (previous) SelectObject(dc, previous);
  ReleaseDC(control, dc);
  if (label) return width;
  switch (GetWindowLongPtrW(control, GWL_STYLE) & BS_TYPEMASK) {
    case BS_PUSHBUTTON:
    case BS_DEFPUSHBUTTON:
      return width + 2 * pad;
    case BS_CHECKBOX:
    case BS_AUTOCHECKBOX:
      return width + GetSystemMetrics(SM_CXMENUCHECK) + pad;
    default:
      return 0;
  }
}

// Separators span the window and push buttons sit in its bottom-right row in
// every window that is fitted to its texts.
Anchor anchor_of(HWND control) {
  if (has_class(control, SEP_CLASS)) return Anchor::stretch;
  if (!has_class(control, L"BUTTON")) return Anchor::left;
  switch (GetWindowLongPtrW(control, GWL_STYLE) & BS_TYPEMASK) {
    case BS_PUSHBUTTON:
    case BS_DEFPUSHBUTTON:
      return Anchor::right;
    default:
      return Anchor::left;
  }
}

POINT centred(int width, int height) {
  return {(GetSystemMetrics(SM_CXSCREEN) - width) / 2, (GetSystemMetrics(SM_CYSCREEN) - height) / 2};
}

}  // namespace

std::atomic<std::int32_t>& message_box_result() {
  static std::atomic<std::int32_t> result{-1};
  return result;
}

HBRUSH theme_brush(COLORREF colour) {
  // Created on first use and kept: controls paint with them at any time.
  static const HBRUSH bg = CreateSolidBrush(GUI_BG_COLOR);
  static const HBRUSH edit = CreateSolidBrush(GUI_EDIT_BG_COLOR);
  static const HBRUSH accent = CreateSolidBrush(GUI_ACCENT_COLOR);
  if (colour == GUI_EDIT_BG_COLOR) return edit;
  if (colour == GUI_ACCENT_COLOR) return accent;
  return bg;
}

void register_gui_classes() {
  // Once per process, whichever thread opens the first window.
  static std::once_flag once;
  std::call_once(once, [] {
    HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSW wc{};
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.hInstance = instance;
    wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    wc.hbrBackground = theme_brush(GUI_BG_COLOR);
    wc.hIcon = LoadIconW(nullptr, IDI_APPLICATION);
    wc.lpfnWndProc = gui_wnd_proc;
    wc.lpszClassName = GUI_CLASS;
    RegisterClassW(&wc);
    wc.lpfnWndProc = tooltip_wnd_proc;
    wc.lpszClassName = TOOLTIP_CLASS;
    RegisterClassW(&wc);
    wc.hIcon = nullptr;
    wc.lpfnWndProc = sep_wnd_proc;
    wc.lpszClassName = SEP_CLASS;
    RegisterClassW(&wc);
  });
}

HWND create_gui_window(GuiWindowKind kind) {
  register_gui_classes();
  HINSTANCE instance = GetModuleHandleW(nullptr);
  switch (kind.type) {
    case GuiWindowKind::Type::about:
    case GuiWindowKind::Type::configuration: {
      const bool about = kind.type == GuiWindowKind::Type::about;
      const int w = about ? 400 : 440;
      const int h = about ? 460 : 560;
      const POINT at = centred(w, h);
      return CreateWindowExW(0, GUI_CLASS, about ? L"About Kelvorant" : L"KELVORANT - Configuration", 0x02CA0000, at.x,
                             at.y, w, h, nullptr, nullptr, instance, nullptr);
    }
    case GuiWindowKind::Type::message: {
      const int h = message_box_height(kind.rows, GetSystemMetrics(SM_CYCAPTION));
      const POINT corner = work_area_bottom_right();
      const std::wstring title = win32::widen("Kelvorant - " + kind.title);
      return CreateWindowExW(WS_EX_TOPMOST, GUI_CLASS, title.c_str(), 0x82000000, corner.x - 420 - 16,
                             corner.y - h - 16, 420, h, nullptr, nullptr, instance, nullptr);
    }
  }
  return nullptr;
}

HWND create_label(HWND parent, std::string_view text, int x, int y, int width, int height) {
  return create_child(parent, L"STATIC", label_text(text), 0x50000000, x, y, width, height);
}

HWND create_button(HWND parent, std::string_view text, int x, int y, int width, int height, int id, DWORD style) {
  HWND button = create_child(parent, L"BUTTON", text, 0x50000000 | WS_TABSTOP | (style & 0xFF), x, y, width, height);
  set_id(button, id);
  return button;
}

HWND create_checkbox(HWND parent, std::string_view text, int x, int y, int width, int height, int id, bool checked) {
  HWND box = create_child(parent, L"BUTTON", text, 0x50000003 | WS_TABSTOP, x, y, width, height);
  set_id(box, id);
  if (box) SendMessageW(box, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
  set_font(box, get_ui_font(10, false, false));
  return box;
}

HWND create_edit(HWND parent, std::string_view text, int x, int y, int width, int height, int id, bool number_only,
                 DWORD align) {
  const DWORD style = 0x50800000 | WS_TABSTOP | (number_only ? ES_NUMBER : 0) | (align & 0xFF);
  HWND edit = create_child(parent, L"EDIT", text, style, x, y, width, height);
  set_id(edit, id);
  set_font(edit, get_ui_font(10, false, false));
  return edit;
}

HWND create_link_label(HWND parent, std::string_view text, int x, int y, int width, int height, int id) {
  HWND link = create_child(parent, L"STATIC", text, 0x50000100, x, y, width, height);
  set_id(link, id);
  set_font(link, get_ui_font(9, true, true));
  return link;
}

HWND create_separator(HWND parent, int x, int y, int width) {
  register_gui_classes();
  HWND sep = create_child(parent, SEP_CLASS, "", 0x50000000, x, y, width, 1);
  set_id(sep, IDC_SEPARATOR);
  return sep;
}

namespace {

struct FontCache {
  std::mutex mutex;
  std::wstring face = L"Segoe UI";
  std::map<std::tuple<std::wstring, int, bool, bool>, HFONT> fonts;
};

FontCache& font_cache() {
  // Fonts live as long as the process: windows on any thread may still use them.
  static auto* cache = new FontCache();
  return *cache;
}

}  // namespace

HFONT get_ui_font(int points, bool bold, bool underline) {
  FontCache& cache = font_cache();
  std::lock_guard lock(cache.mutex);
  const auto key = std::make_tuple(cache.face, points, bold, underline);
  if (auto it = cache.fonts.find(key); it != cache.fonts.end()) return it->second;
  HFONT font = CreateFontW(font_height(points, system_dpi()), 0, 0, 0, bold ? FW_BOLD : FW_NORMAL, FALSE,
                           underline ? TRUE : FALSE, FALSE, DEFAULT_CHARSET, 0, 0, 0, 0, cache.face.c_str());
  cache.fonts.emplace(key, font);
  return font;
}

void set_ui_font_face(std::wstring face) {
  FontCache& cache = font_cache();
  std::lock_guard lock(cache.mutex);
  cache.face = std::move(face);
}

int measure_text_width(std::string_view text, int points, bool bold) {
  if (text.empty()) return 0;
  HDC dc = GetDC(nullptr);
  if (!dc) return 0;
  HGDIOBJ previous = SelectObject(dc, get_ui_font(points, bold, false));
  const int width = text_extent(dc, win32::widen(text));
  SelectObject(dc, previous);
  ReleaseDC(nullptr, dc);
  return width;
}

void fit_and_center_window(HWND window, int client_width, int client_height) {
  RECT rc{0, 0, client_width, client_height};
  AdjustWindowRectEx(&rc, static_cast<DWORD>(GetWindowLongPtrW(window, GWL_STYLE)), FALSE,
                     static_cast<DWORD>(GetWindowLongPtrW(window, GWL_EXSTYLE)));
  const int w = rc.right - rc.left;
  const int h = rc.bottom - rc.top;
  const POINT at = centred(w, h);
  SetWindowPos(window, nullptr, at.x, at.y, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
}

int fit_controls_to_texts(HWND window, int min_client_width) {
  std::vector<HWND> controls;
  std::vector<ControlBox> boxes;
  for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    RECT rc{};
    if (!GetWindowRect(c, &rc)) continue;
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&rc), 2);
    controls.push_back(c);
    boxes.push_back({rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, width_for_text(c), anchor_of(c)});
  }
  const int client_width = kv::fit_controls_to_texts(boxes, dpi_scale(8), dpi_scale(13), min_client_width);
  for (std::size_t i = 0; i < controls.size(); ++i) {
    SetWindowPos(controls[i], nullptr, boxes[i].x, boxes[i].y, boxes[i].width, boxes[i].height,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  return client_width;
}

bool handle_dialog_keys(MSG& msg) {
  if (msg.message < WM_KEYFIRST || msg.message > WM_KEYLAST || !msg.hwnd) return false;
  HWND root = GetAncestor(msg.hwnd, GA_ROOT);
  return root && has_class(root, GUI_CLASS) && IsDialogMessageW(root, &msg);
}

std::string get_window_text(HWND window) {
  const int length = GetWindowTextLengthW(window);
  if (length <= 0) return {};
  std::wstring buffer(static_cast<std::size_t>(length) + 1, L'\0');
  const int n = GetWindowTextW(window, buffer.data(), length + 1);
  buffer.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
  return win32::narrow(buffer);
}

void shell_open(std::string_view target) {
  ShellExecuteW(nullptr, L"open", win32::widen(target).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

std::uint32_t system_dpi() {
  using GetDpi = UINT(WINAPI*)();
  static const auto fn = reinterpret_cast<GetDpi>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForSystem")));
  if (fn) return fn();
  HDC dc = GetDC(nullptr);
  const int dpi = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
  if (dc) ReleaseDC(nullptr, dc);
  return dpi > 0 ? static_cast<std::uint32_t>(dpi) : 96;
}

int dpi_scale(int value) { return dpi_scale_at(value, system_dpi()); }

POINT work_area_bottom_right() {
  RECT work{};
  if (SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0)) return {work.right, work.bottom};
  return {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
}

LRESULT CALLBACK gui_wnd_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
  try {
    return handle_gui(hwnd, message, wparam, lparam);
  } catch (...) {
    write_crash_log("dark window procedure failed, message " + std::to_string(message));
    return 0;
  }
}

LRESULT CALLBACK sep_wnd_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) noexcept {
  if (message == WM_PAINT) {
    paint_solid(hwnd, GUI_ACCENT_COLOR);
    return 0;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

}  // namespace kv::app
