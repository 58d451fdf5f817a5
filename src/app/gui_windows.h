// The program's dark windows: the modal message box, the two notices, the
// system information box, the configuration window and the About window.
// Windows only; each window belongs to the thread that opened it.
#pragma once

#include <windows.h>

#include <string>
#include <string_view>

namespace kv::app {

// Dark modal box; true for Yes or OK. Runs its own message loop on the calling
// thread until answered; a box closed any other way answers false.
bool show_message_box(const std::string& title, const std::string& text, bool yes_no, const std::string& yes_text,
                      const std::string& no_text);
// 2-second corner notice; replaces the notice shown.
void show_toast(const std::string& text);
// 1.5-second 480 x 320 notice; replaces the notice shown.
void show_status_popup(const std::string& text);
// The system information box.
void show_info_box(const std::string& text, const std::string& caption);
// The notice shown, or null.
HWND notice_window();

LRESULT CALLBACK tooltip_wnd_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) noexcept;

// Modeless; return at once.
void open_config_window();
void save_config_window(HWND window);
void open_about_window();

}  // namespace kv::app
