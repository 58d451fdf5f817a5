#include "shell/gui_tray.h"

#include "config/config.h"
#include "config/state.h"
#include "config/debug.h"
#include "shell/cells.h"
#include "platform/clock.h"
#include "base/text.h"

namespace kv {

namespace {

bool is_ascii_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

std::string_view tray_icon_state(bool enabled, bool debug_icon) {
  if (!enabled) return "paused";
  return debug_icon ? "debug-log" : "enabled";
}

int tray_icon_resource_id(std::string_view state) {
  if (state == "paused") return 102;
  if (state == "debug-log") return 103;
  return 101;
}

std::string tray_icon_file(std::string_view state) {
  constexpr std::string_view kEnabled = "ico/kv_orig.ico";
  auto guard = lock_state_within(TRAY_LOCK_BUDGET_MS);
  if (!guard) return resolve_app_path("", kEnabled);
  std::string_view key = "Enabled";
  std::string_view fallback = kEnabled;
  if (state == "paused") {
    key = "Paused";
    fallback = "ico/kv_paused.ico";
  } else if (state == "debug-log") {
    key = "DebugLog";
    fallback = "ico/kv_logger.ico";
  }
  const std::string configured = config_get_string(**guard, {"Ui", "TrayIcons", key}, fallback);
  guard.reset();
  return resolve_app_path(configured, fallback);
}

std::string resolve_app_path(std::string_view configured, std::string_view fallback) {
  std::string path = text::trim(configured);
  if (path.empty()) path = std::string(fallback);
  const bool drive =
      path.size() >= 3 && is_ascii_letter(path[0]) && path[1] == ':' && (path[2] == '\\' || path[2] == '/');
  const bool network = path.rfind("\\\\", 0) == 0;
  if (drive || network) return path;
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  std::string dir = exe_dir();
  if (!dir.empty() && dir.back() != '\\' && dir.back() != '/') dir += '\\';
  return dir + path;
}

std::string tray_tooltip_text() {
  auto guard = lock_state_within(TRAY_LOCK_BUDGET_MS);
  if (!guard) return "Kelvorant";
  return (*guard)->enabled ? "Kelvorant \u00B7 Left-click: disable. Right-click: menu"
                           : "Kelvorant \u00B7 Left-click: Enable. Right-click: menu";
}

std::u16string tray_tip_units(std::string_view tip) {
  std::u16string units = text::utf8_to_utf16(tip);
  if (units.size() > TRAY_TIP_MAX_UNITS) units.resize(TRAY_TIP_MAX_UNITS);
  return units;
}

std::atomic<std::uint32_t>& last_tray_click_tick() {
  static std::atomic<std::uint32_t> tick{0};
  return tick;
}

TrayClick tray_left_click(std::uint32_t now) {
  auto& last = last_tray_click_tick();
  const std::uint32_t armed = last.load();
  if (armed == 0 || platform::ticks_since(now, armed) >= TRAY_DOUBLE_CLICK_MS) {
    // 0 means "none armed": a click at tick 0 is recorded as 1.
    last.store(now == 0 ? 1 : now);
    return TrayClick::arm_toggle;
  }
  last.store(0);
  return TrayClick::open_config;
}

bool tray_toggle_due(std::uint32_t tick) {
  std::uint32_t expected = tick == 0 ? 1 : tick;
  return last_tray_click_tick().compare_exchange_strong(expected, 0);
}

std::optional<bool> flip_enabled() {
  {
    auto guard = lock_state_within(TRAY_LOCK_BUDGET_MS);
    if (!guard) return std::nullopt;
    (*guard)->enabled = !(*guard)->enabled;
  }
  bool now_enabled = false;
  {
    auto state = STATE.lock();
    now_enabled = state->enabled;
  }
  hook_flags().gate.store(now_enabled);
  return now_enabled;
}

void run_check_update(const CheckUpdateServices& services) {
  const std::optional<VersionInfo> info = services.fetch_version_info();
  if (!info) {
    services.show_message_box("Check Update", "Update check failed.", false, "", "");
    return;
  }
  std::string app_version;
  {
    auto state = STATE.lock();
    app_version = state->app_version;
  }
  if (!info->version.empty() && services.compare_versions(info->version, app_version) > 0) {
    if (services.show_message_box("Update Available", "A new Kelvorant version (" + info->version + ") is available.",
                                  true, "Update", "Cancel")) {
      services.install_update(*info);
    }
    return;
  }
  if (!services.update_runtime_config(*info)) {
    services.show_message_box("Check Update", "You are using the latest version.", false, "", "");
  }
}

}  // namespace kv
