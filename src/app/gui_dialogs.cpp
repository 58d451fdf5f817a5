// The configuration window and the About window.
#include <windows.h>

#include <string>

#include "app/gui_kit.h"
#include "app/gui_windows.h"
#include "shell/gui_config.h"
#include "platform/win32/handles.h"

namespace kv::app {

namespace {

constexpr wchar_t kRunKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

std::wstring run_value_name() { return win32::widen(RUN_VALUE_NAME); }

bool run_value_present() {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  BYTE buffer[1024];
  DWORD size = sizeof buffer;
  const bool present =
      RegQueryValueExW(key, run_value_name().c_str(), nullptr, nullptr, buffer, &size) == ERROR_SUCCESS;
  RegCloseKey(key);
  return present;
}

class RegistryConfigSink : public ConfigSaveSink {
 public:
  RunKey set_run_value(const std::string& command) override {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_READ | KEY_WRITE, &key) != ERROR_SUCCESS) {
      return RunKey::key_unavailable;
    }
    const std::wstring value = win32::widen(command);
    const LSTATUS status =
        RegSetValueExW(key, run_value_name().c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                       static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
    return status == ERROR_SUCCESS ? RunKey::done : RunKey::failed;
  }
  RunKey delete_run_value() override {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kRunKey, 0, KEY_READ | KEY_WRITE, &key) != ERROR_SUCCESS) {
      return RunKey::key_unavailable;
    }
    const LSTATUS status = RegDeleteValueW(key, run_value_name().c_str());
    RegCloseKey(key);
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND ? RunKey::done : RunKey::failed;
  }
  void show_toast(const std::string& text) override { app::show_toast(text); }
};

bool checked(HWND window, int id) { return SendDlgItemMessageW(window, id, BM_GETCHECK, 0, 0) == BST_CHECKED; }

std::string field_text(HWND window, int id) {
  HWND field = GetDlgItem(window, id);
  return field ? get_window_text(field) : std::string();
}

// A label whose coordinates are scaled, with its font.
void scaled_label(HWND parent, std::string_view text, int x, int y, int w, int h, int id, HFONT font) {
  HWND label = create_label(parent, text, dpi_scale(x), dpi_scale(y), dpi_scale(w), dpi_scale(h));
  if (!label) return;
  if (id) SetWindowLongPtrW(label, GWLP_ID, id);
  SendMessageW(label, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

void show_built(HWND window, int client_width, int client_height) {
  fit_and_center_window(window, client_width, client_height);
  ShowWindow(window, SW_SHOW);
  UpdateWindow(window);
  SetForegroundWindow(window);
}

}  // namespace

void open_config_window() {
  GuiWindowKind kind;
  kind.type = GuiWindowKind::Type::configuration;
  HWND w = create_gui_window(std::move(kind));
  if (!w) return;
  ConfigWindowValues v = read_config_window_values();
  v.run_at_startup = run_value_present();

  const HFONT bold10 = get_ui_font(10, true, false);
  const HFONT regular10 = get_ui_font(10, false, false);
  auto box = [&](std::string_view text, int y, int width, int id, bool on) {
    create_checkbox(w, text, dpi_scale(13), dpi_scale(y), dpi_scale(width), dpi_scale(18), id, on);
  };
  auto field = [&](std::int64_t value, int y, int width, int id) {
    create_edit(w, std::to_string(value), dpi_scale(170), dpi_scale(y), dpi_scale(width), dpi_scale(26), id, true,
                ES_CENTER);
  };
  scaled_label(w, "GENERAL SETTINGS", 13, 10, 127, 18, IDC_HEADER_GENERAL, bold10);
  box("Run at Windows startup", 44, 170, IDC_RUN_AT_STARTUP, v.run_at_startup);
  box("Run as administrator", 78, 150, IDC_RUN_AS_ADMIN, v.run_as_admin);
  box("Auto check for updates", 111, 166, IDC_AUTO_CHECK_UPDATES, v.auto_check_updates);
  create_separator(w, dpi_scale(13), dpi_scale(154), dpi_scale(420));
  scaled_label(w, "Wheel TUNING", 13, 170, 96, 18, IDC_HEADER_WHEEL, bold10);
  box("Scroll down to rewind", 204, 156, IDC_SCROLL_DOWN_REWIND, v.wheel_direction);
  box("Require Shift for video wheel control", 238, 246, IDC_REQUIRE_SHIFT, v.require_shift);
  scaled_label(w, "Steps Per Scroll:", 13, 266, 95, 18, 0, regular10);
  field(v.steps_per_scroll, 263, 60, IDC_STEPS_PER_SCROLL);
  scaled_label(w, "Acceleration Threshold:", 13, 302, 142, 18, 0, regular10);
  field(v.accel_threshold, 298, 80, IDC_ACCEL_THRESHOLD);
  scaled_label(w, "(Speed up sooner on repeated wheel input)", 258, 301, 265, 18, 0, regular10);
  scaled_label(w, "Max Accel Step:", 13, 331, 95, 18, 0, regular10);
  field(v.accel_max_step, 328, 80, IDC_ACCEL_MAX_STEP);
  scaled_label(w, "(Max step while accelerating)", 258, 330, 176, 18, 0, regular10);
  create_separator(w, dpi_scale(13), dpi_scale(379), dpi_scale(420));
  const HFONT bold9 = get_ui_font(9, true, false);
  auto button = [&](std::string_view text, int x, int id, DWORD style) {
    HWND b = create_button(w, text, dpi_scale(x), dpi_scale(395), dpi_scale(80), dpi_scale(30), id, style);
    if (b) SendMessageW(b, WM_SETFONT, reinterpret_cast<WPARAM>(bold9), TRUE);
  };
  button("SAVE", 253, IDC_SAVE, BS_DEFPUSHBUTTON);
  button("CANCEL", 343, IDC_CANCEL, BS_PUSHBUTTON);
  // Fonts differ from the ones the widths were chosen for: no text may be cut.
  show_built(w, fit_controls_to_texts(w, dpi_scale(536)), dpi_scale(433));
}

void save_config_window(HWND window) {
  ConfigWindowInput input;
  input.run_at_startup = checked(window, IDC_RUN_AT_STARTUP);
  input.run_as_admin = checked(window, IDC_RUN_AS_ADMIN);
  input.auto_check_updates = checked(window, IDC_AUTO_CHECK_UPDATES);
  input.wheel_direction = checked(window, IDC_SCROLL_DOWN_REWIND);
  input.require_shift = checked(window, IDC_REQUIRE_SHIFT);
  input.steps_per_scroll = field_text(window, IDC_STEPS_PER_SCROLL);
  input.accel_threshold = field_text(window, IDC_ACCEL_THRESHOLD);
  input.accel_max_step = field_text(window, IDC_ACCEL_MAX_STEP);
  RegistryConfigSink sink;
  save_config_values(input, sink);
  DestroyWindow(window);
}

void open_about_window() {
  GuiWindowKind kind;
  kind.type = GuiWindowKind::Type::about;
  HWND w = create_gui_window(std::move(kind));
  if (!w) return;
  const AboutTexts texts = read_about_texts();
  const HFONT bold10 = get_ui_font(10, true, false);
  const HFONT regular9 = get_ui_font(9, false, false);
  auto link = [&](std::size_t index, int y) {
    create_link_label(w, texts.links[index], dpi_scale(13), dpi_scale(y), dpi_scale(380), dpi_scale(16),
                      ABOUT_LINKS[index].id);
  };
  scaled_label(w, "Version:", 13, 8, 380, 18, 0, bold10);
  scaled_label(w, texts.version_line, 13, 30, 380, 16, IDC_VERSION_TEXT, regular9);
  scaled_label(w, "Website:", 13, 57, 380, 18, 0, bold10);
  link(0, 82);
  create_separator(w, dpi_scale(13), dpi_scale(112), dpi_scale(380));
  scaled_label(w, "Legal:", 13, 127, 57, 18, 0, bold10);
  scaled_label(w, "End-User License Agreement (EULA)", 13, 152, 380, 16, 0, regular9);
  link(1, 172);
  scaled_label(w, "Privacy Policy", 13, 198, 380, 16, 0, regular9);
  link(2, 218);
  scaled_label(w, "Terms of Service", 13, 245, 380, 16, 0, regular9);
  link(3, 265);
  create_separator(w, dpi_scale(13), dpi_scale(295), dpi_scale(380));
  scaled_label(w, "Support:", 13, 310, 57, 18, 0, bold10);
  link(4, 335);
  create_separator(w, dpi_scale(13), dpi_scale(367), dpi_scale(380));
  scaled_label(w, "Kelvorant turns the mouse wheel into a seek control for videos.", 13, 380, 380, 14, IDC_FOOTER,
               get_ui_font(8, false, false));
  HWND close = create_button(w, "CLOSE", dpi_scale(313), dpi_scale(410), dpi_scale(80), dpi_scale(30), IDC_CLOSE,
                             BS_DEFPUSHBUTTON);
  if (close) SendMessageW(close, WM_SETFONT, reinterpret_cast<WPARAM>(get_ui_font(8, false, false)), TRUE);
  // As in the configuration window: the widths above suit one font only.
  show_built(w, fit_controls_to_texts(w, dpi_scale(406)), dpi_scale(448));
}

}  // namespace kv::app
