// The notification-area icon, its clicks and its menu. Windows only.
//
// Threads: the icon is added, the menu shown and its commands run on the main
// thread; a single click's delayed toggle and Restart as Admin run on short
// threads of their own. Icon handles are cached process-wide.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string_view>

namespace kv::app {

// The icon of a state ("enabled", "paused", "debug-log"): the built-in icon
// group, else the configured file; null when neither loads. Loaded once.
HICON load_tray_icon(std::string_view state);

// Start-up: marks the icon added and adds it (NIM_ADD), then shows the current
// state. Also after the taskbar was re-created.
void add_tray_icon();
// "TaskbarCreated": the shell restarted and lost the icon; adds it again when
// start-up had added it.
void on_taskbar_created();
// Shut-down: removes the icon (NIM_DELETE).
void remove_tray_icon();
void refresh_tray_icon();
// The icon the taskbar was last given; null when none is shown.
HICON tray_icon_shown();
void toggle_enabled();
bool is_elevated();

// The registered "TaskbarCreated" broadcast.
UINT taskbar_created_message();

// WM_TRAYICON of the main window (the mouse message in the low word of lParam).
void on_tray_callback(HWND main_window, LPARAM lparam);
void show_tray_menu(HWND main_window);
// What the menu does for a chosen id (0: nothing).
void run_tray_command(HWND main_window, std::uint32_t id);

// How the Exit command ends the process; tests replace it.
using ProcessExit = void (*)(UINT code);
void set_tray_process_exit(ProcessExit exit);

}  // namespace kv::app
