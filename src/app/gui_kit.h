// The dark window kit: window classes and their procedures, the colour theme,
// the font cache, control factories, text measuring and window placement.
// Windows only.
//
// Threads: windows are created and serviced on the thread that calls a factory
// (the main thread for the tray's windows, the update check's thread for its
// boxes). Class registration, the font cache and the brushes are process-wide
// and safe from any thread.
#pragma once

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace kv::app {

inline constexpr COLORREF GUI_BG_COLOR = 0x140F0B;
inline constexpr COLORREF GUI_EDIT_BG_COLOR = 0x2C201A;
inline constexpr COLORREF GUI_ACCENT_COLOR = 0xFFE500;
inline constexpr COLORREF GUI_HINT_COLOR = 0xC0AEA0;
inline constexpr COLORREF GUI_TEXT_COLOR = 0xFFFFFF;

inline constexpr wchar_t GUI_CLASS[] = L"KelvorantGui";
inline constexpr wchar_t TOOLTIP_CLASS[] = L"KelvorantTooltip";
inline constexpr wchar_t SEP_CLASS[] = L"KelvorantSep";

enum GuiControlId : int {
  IDC_CLOSE = 100,
  IDC_SAVE = 110,
  IDC_CANCEL = 111,
  IDC_RUN_AT_STARTUP = 120,
  IDC_RUN_AS_ADMIN = 121,
  IDC_AUTO_CHECK_UPDATES = 122,
  IDC_SCROLL_DOWN_REWIND = 123,
  IDC_REQUIRE_SHIFT = 124,
  IDC_STEPS_PER_SCROLL = 125,
  IDC_ACCEL_THRESHOLD = 126,
  IDC_ACCEL_MAX_STEP = 127,
  IDC_BOX_YES = 140,
  IDC_BOX_NO = 141,
  IDC_BOX_OK = 142,
  IDC_LINK_WEBSITE = 150,
  IDC_LINK_EULA = 151,
  IDC_LINK_PRIVACY = 152,
  IDC_LINK_TERMS = 153,
  IDC_LINK_SUPPORT = 154,
  IDC_VERSION_TEXT = 160,
  IDC_FOOTER = 161,
  IDC_HEADER_GENERAL = 162,
  IDC_HEADER_WHEEL = 163,
  IDC_SEPARATOR = 9000000,
};

// The kind of top-level window create_gui_window makes.
struct GuiWindowKind {
  enum class Type { about, configuration, message };
  Type type = Type::about;
  // Message only.
  std::string title;
  std::string text;
  bool yes_no = false;
  std::int32_t rows = 1;
};

void register_gui_classes();

HWND create_gui_window(GuiWindowKind kind);
HWND create_label(HWND parent, std::string_view text, int x, int y, int width, int height);
HWND create_button(HWND parent, std::string_view text, int x, int y, int width, int height, int id, DWORD style);
HWND create_checkbox(HWND parent, std::string_view text, int x, int y, int width, int height, int id, bool checked);
HWND create_edit(HWND parent, std::string_view text, int x, int y, int width, int height, int id, bool number_only,
                 DWORD align);
HWND create_link_label(HWND parent, std::string_view text, int x, int y, int width, int height, int id);
HWND create_separator(HWND parent, int x, int y, int width);

// Cached font of the kit's face ("Segoe UI"); created once per (points, bold,
// underline).
HFONT get_ui_font(int points, bool bold, bool underline);
// The face of the fonts get_ui_font creates from now on: tests show with a
// wider one that no text is cut. Fonts made before stay valid.
void set_ui_font_face(std::wstring face);
int measure_text_width(std::string_view text, int points, bool bold);
void fit_and_center_window(HWND window, int client_width, int client_height);
// Widens the window's labels, check boxes and buttons to their texts in their
// own fonts, moving the controls beside them along; answers the client width
// that holds them, at least `min_client_width`. When that is wider, the
// separators widen and the push buttons move right by as much.
int fit_controls_to_texts(HWND window, int min_client_width);
std::string get_window_text(HWND window);
// Tab, Shift+Tab, Enter and Esc for the dark windows, as dialogs have them.
// Every loop that services these windows offers each message here first;
// true when it was handled (then it must not be dispatched again).
bool handle_dialog_keys(MSG& msg);
void shell_open(std::string_view target);

std::uint32_t system_dpi();
// Layout scaling of the configuration and About windows (system DPI).
int dpi_scale(int value);

// The work area's right and bottom edges (the screen's when the query fails).
POINT work_area_bottom_right();

// One solid brush per theme colour, created once and kept for the process.
HBRUSH theme_brush(COLORREF colour);

LRESULT CALLBACK gui_wnd_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
LRESULT CALLBACK sep_wnd_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) noexcept;

// Last answer of any message box: -1 waiting, 1 Yes or OK, 0 No.
std::atomic<std::int32_t>& message_box_result();

}  // namespace kv::app
