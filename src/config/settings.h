// User settings (in STATE, mirrored into the document's section Wheel), the
// config.ini file they are kept in, and the process-name sets.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/state.h"
#include "base/json.h"

namespace kv {

// The six user settings, in the order they are saved and overlaid.
inline constexpr std::string_view kUserSettingNames[] = {"StepsPerScroll", "AccelThreshold",    "AccelMaxStep",
                                                         "WheelDirection", "VideoRequireShift", "RunAsAdmin"};

// A copy of the setting, or null. The caller holds STATE.
Json settings_get(const AppState& state, std::string_view name);
// Sets one of the six settings and mirrors it into the document's Wheel section
// when that exists. Other names change nothing. The caller holds STATE.
void settings_set(AppState& state, std::string_view name, Json value);

// A user setting as an integer: a JSON integer within signed 64 bits; any
// other value gives the fallback.
std::int64_t user_setting_int(const Json& value, std::int64_t fallback);

// Section name to key to value; names compared exactly.
using IniDocument = std::map<std::string, std::map<std::string, std::string>>;

IniDocument parse_ini(std::string_view text);
std::string format_ini(const IniDocument& ini);

// Path of config.ini in the per-user data folder.
std::string config_ini_path();

// Reads config.ini afresh: the value, or the fallback when the file, section or
// key is absent or the file cannot be read or is not UTF-8. A leading UTF-8
// byte-order mark is skipped.
std::string ini_get(std::string_view section, std::string_view key, std::string_view fallback);
// Rewrites config.ini with one key changed, keeping a byte-order mark it began
// with. False when the file could not be written, or when it exists but could
// not be read or decoded (it is then left as it is).
bool ini_set(std::string_view section, std::string_view key, std::string_view value);

// The text form in which a setting is written to config.ini.
std::string setting_to_ini_text(const Json& value);

// Writes the six settings to config.ini, rebuilds the process-name sets and
// clears the window-type cache. Takes STATE itself. False when a write failed.
bool save_user_settings();

bool auto_check_updates_enabled();

// The settings stored in config.ini, in the order above, as settings_set
// takes them. Reads the file; takes no lock.
std::vector<std::pair<std::string_view, Json>> stored_user_settings();

// Start-up: overlays the settings stored in config.ini. Takes STATE itself.
void overlay_user_settings();

// Rebuilds browser_processes and local_player_processes from section Process.
// The caller holds STATE.
void rebuild_process_sets(AppState& state);

}  // namespace kv
