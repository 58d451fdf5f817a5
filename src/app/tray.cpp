#include "app/tray.h"

#include <objbase.h>
#include <shellapi.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/gui_kit.h"
#include "app/gui_windows.h"
#include "app/shell.h"
#include "config/state.h"
#include "config/debug.h"
#include "shell/gui_tray.h"
#include "shell/cells.h"
#include "shell/port.h"
#include "shell/startup.h"
#include "platform/win32/handles.h"
#include "base/text.h"
#include "update/update.h"

namespace kv::app {

namespace {

std::atomic<ProcessExit> g_process_exit{[](UINT code) { ExitProcess(code); }};
std::atomic<HICON> g_shown_icon{nullptr};

std::string handle_text(const void* handle) {
  return std::to_string(static_cast<std::int64_t>(reinterpret_cast<std::intptr_t>(handle)));
}

// The three icons, loaded on first use and kept for the process: the record
// is refreshed often and must not leak a handle each time.
struct IconCache {
  std::mutex mutex;
  std::array<HICON, 3> icons{};
};
IconCache& icon_cache() {
  static auto* cache = new IconCache();
  return *cache;
}

HICON load_icon_uncached(std::string_view state) {
  if (HMODULE module = GetModuleHandleW(nullptr)) {
    if (HANDLE icon = LoadImageW(module, MAKEINTRESOURCEW(tray_icon_resource_id(state)), IMAGE_ICON, 0, 0, 0)) {
      return static_cast<HICON>(icon);
    }
  }
  const std::wstring path = win32::widen(tray_icon_file(state));
  return static_cast<HICON>(LoadImageW(nullptr, path.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE));
}

NOTIFYICONDATAW icon_record(HWND window) {
  NOTIFYICONDATAW nid{};
  nid.cbSize = sizeof nid;
  nid.hWnd = window;
  nid.uID = TRAY_ICON_UID;
  nid.uFlags = NIF_MESSAGE | NIF_ICON | NIF_TIP;
  nid.uCallbackMessage = WM_TRAYICON;
  return nid;
}

void fill_tip(NOTIFYICONDATAW& nid, const std::string& tip) {
  const std::u16string units = tray_tip_units(tip);
  std::memcpy(nid.szTip, units.data(), units.size() * sizeof(char16_t));
  nid.szTip[units.size()] = L'\0';
}

void check_update() {
  CheckUpdateServices services;
  services.fetch_version_info = [] { return fetch_version_info(); };
  services.compare_versions = compare_versions;
  // Without an updater on offer the consent opens the download page, as in the delayed check.
  services.install_update = accept_update_offer;
  services.update_runtime_config = update_runtime_config;
  services.show_message_box = show_message_box;
  run_check_update(services);
}

void restart_as_admin_thread() {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  if (shell_port_installed() && shell_port().restart_elevated()) g_process_exit.load()(0);
  show_info_box("Failed to restart as administrator.", "Kelvorant");
}

void start_detached(void (*body)(std::uint32_t), std::uint32_t arg) {
  try {
    std::thread([body, arg] {
      try {
        body(arg);
      } catch (...) {
        write_crash_log("tray thread failed");
      }
    }).detach();
  } catch (...) {
    app_log("Tray|thread-spawn-failed", "ERROR");
  }
}

// An elevated program must let the unelevated shell's broadcast through.
void allow_taskbar_created(HWND window) {
  using Filter = BOOL(WINAPI*)(HWND, UINT, DWORD, void*);
  static const auto fn = reinterpret_cast<Filter>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), "ChangeWindowMessageFilterEx")));
  if (fn && window) fn(window, taskbar_created_message(), 1 /* MSGFLT_ALLOW */, nullptr);
}

void tray_click_toggle_thread(std::uint32_t tick) {
  std::this_thread::sleep_for(std::chrono::milliseconds(TRAY_TOGGLE_DELAY_MS));
  if (tray_toggle_due(tick)) toggle_enabled();
}

}  // namespace

void set_tray_process_exit(ProcessExit exit) { g_process_exit.store(exit); }

HICON load_tray_icon(std::string_view state) {
  const std::size_t slot = static_cast<std::size_t>(tray_icon_resource_id(state) - 101);
  IconCache& cache = icon_cache();
  std::lock_guard lock(cache.mutex);
  if (!cache.icons[slot]) cache.icons[slot] = load_icon_uncached(state);
  return cache.icons[slot];
}

UINT taskbar_created_message() {
  static const UINT message = RegisterWindowMessageW(L"TaskbarCreated");
  return message;
}

void add_tray_icon() {
  HWND window = main_hwnd();
  allow_taskbar_created(window);
  {
    auto state = STATE.lock();
    state->tray_icon_added = true;
  }
  NOTIFYICONDATAW nid = icon_record(window);
  nid.hIcon = load_tray_icon("enabled");
  fill_tip(nid, tray_tooltip_text());
  const bool ok = Shell_NotifyIconW(NIM_ADD, &nid) != 0;
  if (ok) g_shown_icon.store(nid.hIcon);
  if (perf_enabled()) {
    perf_log("tray.add", 0,
             std::string("ok=") + bool_text(ok) + "|hwnd=" + handle_text(window) +
                 "|err=" + std::to_string(static_cast<std::int64_t>(GetLastError())));
  }
  refresh_tray_icon();
}

void on_taskbar_created() {
  bool added = false;
  {
    auto state = STATE.lock();
    added = state->tray_icon_added;
  }
  if (added) add_tray_icon();
}

void remove_tray_icon() {
  NOTIFYICONDATAW nid{};
  nid.cbSize = sizeof nid;
  nid.hWnd = main_hwnd();
  nid.uID = TRAY_ICON_UID;
  Shell_NotifyIconW(NIM_DELETE, &nid);
  g_shown_icon.store(nullptr);
  // The icon is gone from the taskbar: its images can go too.
  IconCache& cache = icon_cache();
  std::lock_guard lock(cache.mutex);
  for (HICON& icon : cache.icons) {
    if (icon) DestroyIcon(icon);
    icon = nullptr;
  }
}

void refresh_tray_icon() {
  bool added = false;
  bool enabled = false;
  bool debug_icon = false;
  {
    auto guard = lock_state_within(TRAY_LOCK_BUDGET_MS);
    if (!guard) return;
    added = (*guard)->tray_icon_added;
    enabled = (*guard)->enabled;
    debug_icon = (*guard)->debug_icon;
  }
  HWND window = main_hwnd();
  if (!added || !window) return;
  NOTIFYICONDATAW nid = icon_record(window);
  nid.hIcon = load_tray_icon(tray_icon_state(enabled, debug_icon));
  fill_tip(nid, tray_tooltip_text());
  if (Shell_NotifyIconW(NIM_MODIFY, &nid)) g_shown_icon.store(nid.hIcon);
}

HICON tray_icon_shown() { return g_shown_icon.load(); }

void toggle_enabled() {
  const std::optional<bool> now_enabled = flip_enabled();
  if (!now_enabled) return;
  refresh_tray_icon();
  if (HWND window = main_hwnd()) PostMessageW(window, WM_APP_ENABLED_CHANGED, *now_enabled ? 1 : 0, 0);
}

bool is_elevated() {
  HANDLE raw = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return false;
  win32::unique_handle token(raw);
  TOKEN_ELEVATION elevation{};
  DWORD size = 0;
  if (!GetTokenInformation(token.get(), TokenElevation, &elevation, sizeof elevation, &size)) return false;
  return elevation.TokenIsElevated != 0;
}

void on_tray_callback(HWND main_window, LPARAM lparam) {
  switch (LOWORD(lparam)) {
    case WM_LBUTTONUP: {
      const std::uint32_t now = GetTickCount();
      if (tray_left_click(now) == TrayClick::arm_toggle) {
        start_detached(tray_click_toggle_thread, now);
      } else {
        open_config_window();
      }
      break;
    }
    case WM_RBUTTONUP:
      show_tray_menu(main_window);
      break;
    default:
      break;
  }
}

void show_tray_menu(HWND main_window) {
  HMENU menu = CreatePopupMenu();
  const bool perf = perf_enabled();
  if (perf) perf_log("tray.menu", 0, "menu=" + handle_text(menu) + "|hwnd=" + handle_text(main_window));
  AppendMenuW(menu, MF_STRING, MENU_ABOUT, L"About");
  AppendMenuW(menu, MF_STRING, MENU_CONFIG, L"Config");
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, MENU_CHECK_UPDATE, L"Check Update");
  AppendMenuW(menu, MF_STRING, MENU_TOGGLE, L"Enable/Disable");
  // Asked through the shell's port, as start-up asks.
  const bool elevated = shell_port_installed() ? shell_port().is_elevated() : is_elevated();
  if (!elevated) AppendMenuW(menu, MF_STRING, MENU_RESTART_ADMIN, L"Restart as Admin");
  AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
  AppendMenuW(menu, MF_STRING, MENU_EXIT, L"Exit");

  const bool foreground = SetForegroundWindow(main_window) != 0;
  if (perf) perf_log("tray.fg", 0, std::string("SetForegroundWindow=") + bool_text(foreground));
  if (!foreground) PostMessageW(main_window, WM_NULL, 0, 0);

  POINT at{0, 0};
  GetCursorPos(&at);
  const auto opened = std::chrono::steady_clock::now();
  const auto chosen = static_cast<std::uint32_t>(TrackPopupMenu(
      menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_RIGHTALIGN | TPM_BOTTOMALIGN, at.x, at.y, 0, main_window, nullptr));
  if (perf) {
    const auto held = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - opened);
    perf_log("tray.menu", 0,
             "return=" + std::to_string(chosen) + "|held_ms=" + std::to_string(held.count()) +
                 "|fg=" + bool_text(foreground));
  }
  if (menu) DestroyMenu(menu);
  run_tray_command(main_window, chosen);
}

void run_tray_command(HWND, std::uint32_t id) {
  switch (id) {
    case MENU_ABOUT:
      open_about_window();
      break;
    case MENU_CONFIG:
      open_config_window();
      break;
    case MENU_CHECK_UPDATE:
      check_update();
      break;
    case MENU_TOGGLE:
      toggle_enabled();
      break;
    case MENU_RESTART_ADMIN:
      show_toast("Restarting as administrator\u2026");
      start_detached([](std::uint32_t) { restart_as_admin_thread(); }, 0);
      break;
    case MENU_EXIT:
      app_log("ExitApp|TrayExit", "INFO");
      g_process_exit.load()(0);
      break;
    default:
      break;
  }
}

}  // namespace kv::app
