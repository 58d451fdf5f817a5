#include "config/settings.h"

#include <charconv>
#include <filesystem>

#include "config/config.h"
#include "config/load.h"
#include "base/fsutil.h"
#include "platform/files.h"
#include "base/text.h"

namespace kv {
namespace {

bool is_user_setting(std::string_view name) {
  for (std::string_view n : kUserSettingNames)
    if (n == name) return true;
  return false;
}

std::string_view wheel_key_for(std::string_view name) { return name == "WheelDirection" ? "Direction" : name; }

// Reads config.ini as text: none when missing or unreadable; `undecodable` is set
// when it exists but is not UTF-8.
std::optional<std::string> read_ini_text(bool* undecodable = nullptr) {
  auto bytes = platform::read_file(config_ini_path());
  if (!bytes) return std::nullopt;
  if (!text::is_valid_utf8(*bytes)) {
    if (undecodable) *undecodable = true;
    return std::nullopt;
  }
  return std::move(bytes).value();
}

// Texts stored in config.ini are single lines; a break would start a new key.
std::string single_line(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s)
    if (c != '\r' && c != '\n') out.push_back(c);
  return out;
}

std::optional<std::int64_t> parse_i64(std::string_view t) {
  if (t.starts_with('+')) {
    t.remove_prefix(1);
    if (t.starts_with('-')) return std::nullopt;
  }
  if (t.empty()) return std::nullopt;
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), value);
  if (ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
  return value;
}

}  // namespace

Json settings_get(const AppState& state, std::string_view name) {
  const auto it = state.user_settings.find(std::string(name));
  return it == state.user_settings.end() ? Json() : it->second;
}

void settings_set(AppState& state, std::string_view name, const Json& value) {
  if (!is_user_setting(name)) return;
  if (state.config.is_object()) {
    const auto wheel = state.config.find("Wheel");
    if (wheel != state.config.end() && wheel->is_object()) (*wheel)[std::string(wheel_key_for(name))] = value;
  }
  state.user_settings[std::string(name)] = value;
}

IniDocument parse_ini(std::string_view input) {
  IniDocument ini;
  std::string section;
  std::size_t start = 0;
  while (start <= input.size()) {
    const std::size_t end = input.find('\n', start);
    const std::string_view line =
        text::trim_view(input.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    start = end == std::string_view::npos ? input.size() + 1 : end + 1;
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
      section = std::string(line.substr(1, line.size() - 2));
      continue;
    }
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    ini[section][text::trim(line.substr(0, eq))] = text::trim(line.substr(eq + 1));
  }
  return ini;
}

std::string format_ini(const IniDocument& ini) {
  std::string out;
  for (const auto& [section, keys] : ini) {
    out += "[" + section + "]\n";
    for (const auto& [key, value] : keys) out += key + "=" + value + "\n";
    out += "\n";
  }
  return out;
}

std::string config_ini_path() { return fs::join(app_data_dir(), "config.ini"); }

std::string ini_get(std::string_view section, std::string_view key, std::string_view fallback) {
  const auto content = read_ini_text();
  if (!content) return std::string(fallback);
  const IniDocument ini = parse_ini(*content);
  const auto s = ini.find(std::string(section));
  if (s == ini.end()) return std::string(fallback);
  const auto k = s->second.find(std::string(key));
  return k == s->second.end() ? std::string(fallback) : k->second;
}

bool ini_set(std::string_view section, std::string_view key, std::string_view value) {
  bool undecodable = false;
  const auto content = read_ini_text(&undecodable);
  // A file we cannot decode may hold the user's settings in another encoding:
  // never overwrite it.
  if (undecodable) return false;
  IniDocument ini = parse_ini(content.value_or(""));
  ini[single_line(section)][single_line(key)] = single_line(value);
  return platform::replace_file(config_ini_path(), format_ini(ini));
}

std::string setting_to_ini_text(const Json& value) {
  if (value.is_boolean()) return value.get<bool>() ? "1" : "0";
  if (value.is_string()) return value.get<std::string>();
  return value.dump();
}

bool save_user_settings() {
  std::string texts[std::size(kUserSettingNames)];
  {
    auto state = STATE.lock();
    for (std::size_t i = 0; i < std::size(kUserSettingNames); ++i)
      texts[i] = setting_to_ini_text(settings_get(*state, kUserSettingNames[i]));
  }
  bool written = true;
  for (std::size_t i = 0; i < std::size(kUserSettingNames); ++i)
    written = ini_set("Config", kUserSettingNames[i], texts[i]) && written;
  auto state = STATE.lock();
  rebuild_process_sets(*state);
  state->window_type_cache.clear();
  return written;
}

bool auto_check_updates_enabled() {
  const std::string value = text::trim(ini_get("Config", "AutoCheckUpdates", "1"));
  return !(value == "0" || value.empty());
}

std::vector<std::pair<std::string_view, Json>> stored_user_settings() {
  std::vector<std::pair<std::string_view, Json>> stored;
  for (std::string_view name : kUserSettingNames) {
    const std::string t = ini_get("Config", name, "");
    if (t.empty()) continue;
    Json value;
    if (name == "WheelDirection") {
      const std::string lowered = text::ascii_lower(t);
      value = (lowered == "0" || lowered == "normal") ? 0 : 1;
    } else if (const auto n = parse_i64(t)) {
      value = *n;
    } else if (t == "true") {
      value = 1;
    } else if (t == "false") {
      value = 0;
    } else {
      value = t;
    }
    stored.emplace_back(name, std::move(value));
  }
  return stored;
}

void overlay_user_settings() {
  const auto stored = stored_user_settings();
  auto state = STATE.lock();
  for (const auto& [name, value] : stored) settings_set(*state, name, value);
}

void rebuild_process_sets(AppState& state) {
  state.browser_processes.clear();
  state.local_player_processes.clear();
  const auto add_list = [&](std::string_view key, auto& set, bool full_unicode) {
    for (const std::string& item : config_get_string_list(state, {"Process", key})) {
      const std::string_view trimmed = text::trim_view(item);
      if (trimmed.empty()) continue;
      set.insert(full_unicode ? text::unicode_lower(trimmed) : text::ascii_lower(trimmed));
    }
  };
  add_list("BrowserList", state.browser_processes, false);
  add_list("LocalPlayerList", state.local_player_processes, false);

  std::string media = config_get_string(state, ConfigKey{"Process", "MediaAppList"}, "");
  for (char& c : media)
    if (c == '\r')
      c = '\n';
    else if (c == ';' || c == '|')
      c = ',';
  std::size_t start = 0;
  while (start <= media.size()) {
    std::size_t end = media.find_first_of(",\n", start);
    if (end == std::string::npos) end = media.size();
    const std::string_view item = text::trim_view(std::string_view(media).substr(start, end - start));
    start = end + 1;
    if (item.empty()) continue;
    std::string name = text::ascii_lower(item);
    if (name.find(".exe") == std::string::npos) name += ".exe";
    state.local_player_processes.insert(std::move(name));
  }

  add_list("SystemPlayerList", state.local_player_processes, true);
}

std::int64_t user_setting_int(const Json& value, std::int64_t fallback) { return json_int64(value).value_or(fallback); }

}  // namespace kv
