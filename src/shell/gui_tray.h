// Tray logic that needs no desktop: the icon state and its files, the tip, the
// single/double click timing, the enabled flip and the Check Update sequence.
// The Win32 side (src/app/tray.*) draws and shows what these decide.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "update/update.h"

namespace kv {

inline constexpr std::uint32_t TRAY_ICON_UID = 1;
inline constexpr std::uint32_t TRAY_LOCK_BUDGET_MS = 250;
// A second left click within this many ms is a double click.
inline constexpr std::uint32_t TRAY_DOUBLE_CLICK_MS = 300;
// A single click toggles this long after it, unless another click came.
inline constexpr std::uint32_t TRAY_TOGGLE_DELAY_MS = 350;
inline constexpr std::size_t TRAY_TIP_MAX_UNITS = 127;

enum TrayMenuId : std::uint32_t {
  MENU_ABOUT = 1,
  MENU_CONFIG = 3,
  MENU_CHECK_UPDATE = 4,
  MENU_TOGGLE = 5,
  MENU_RESTART_ADMIN = 6,
  MENU_EXIT = 7,
};

// "enabled", "paused" or "debug-log".
std::string_view tray_icon_state(bool enabled, bool debug_icon);
// Built-in icon group of a state: 101, 102 or 103.
int tray_icon_resource_id(std::string_view state);
// The fallback icon file of a state, from Ui.TrayIcons.* (250 ms lock budget).
std::string tray_icon_file(std::string_view state);

// A configured relative path made absolute against the program's folder;
// drive and network paths are kept as they are.
std::string resolve_app_path(std::string_view configured, std::string_view fallback);

// "Kelvorant · Left-click: ..." (250 ms lock budget; "Kelvorant" without it).
std::string tray_tooltip_text();
// The tip as it goes into the icon record: at most 127 UTF-16 units.
std::u16string tray_tip_units(std::string_view tip);

// Tick of the last left click that armed a delayed toggle; 0 = none armed.
std::atomic<std::uint32_t>& last_tray_click_tick();

enum class TrayClick { arm_toggle, open_config };
// A left click at `now`: arms the delayed toggle, or is the second click of a
// double click (which disarms it).
TrayClick tray_left_click(std::uint32_t now);
// After the delay: true when the click armed at `tick` still stands (it is
// then disarmed and the caller toggles).
bool tray_toggle_due(std::uint32_t tick);

// Flips `enabled` under STATE (250 ms budget) and copies it to the hook's gate
// flag; the new value, or none when the lock could not be had.
std::optional<bool> flip_enabled();

// The services that Check Update calls; tests pass fakes.
struct CheckUpdateServices {
  std::function<std::optional<VersionInfo>()> fetch_version_info;
  std::function<int(std::string_view, std::string_view)> compare_versions;
  std::function<void(const VersionInfo&)> install_update;
  std::function<bool(const VersionInfo&)> update_runtime_config;
  std::function<bool(const std::string& title, const std::string& text, bool yes_no, const std::string& yes_text,
                     const std::string& no_text)>
      show_message_box;
};

// The tray's synchronous Check Update.
void run_check_update(const CheckUpdateServices& services);

}  // namespace kv
