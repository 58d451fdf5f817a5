#include "config/settings.h"

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <optional>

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

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// config.ini as read. A file that exists but cannot be read or is not UTF-8 may
// hold the user's settings: it reads as absent and is never overwritten.
struct IniFile {
  enum class Status { read, missing, unusable } status = Status::missing;
  std::string text;  // without the byte-order mark
  bool bom = false;  // the file began with a UTF-8 byte-order mark (Notepad writes one)
};

IniFile read_ini_file() {
  IniFile file;
  const std::string path = config_ini_path();
  auto bytes = platform::read_file(path);
  if (!bytes) {
    // Only a file that is surely not there may be started afresh.
    std::error_code ec;
    const bool there = std::filesystem::exists(fs::path_from_utf8(path), ec);
    file.status = there || ec ? IniFile::Status::unusable : IniFile::Status::missing;
    return file;
  }
  file.text = std::move(bytes).value();
  if (std::string_view(file.text).starts_with(kUtf8Bom)) {
    file.bom = true;
    file.text.erase(0, kUtf8Bom.size());
  }
  file.status = text::is_valid_utf8(file.text) ? IniFile::Status::read : IniFile::Status::unusable;
  return file;
}

// Calls visit(section, key, value) for each key line in file order; parse_ini
// and the readers share it, so that a read copies only the values it keeps.
template <class Visit>
void scan_ini(std::string_view input, Visit&& visit) {
  std::string_view section;
  std::size_t start = 0;
  while (start <= input.size()) {
    const std::size_t end = input.find('\n', start);
    const std::string_view line =
        text::trim_view(input.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    start = end == std::string_view::npos ? input.size() + 1 : end + 1;
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    if (line.front() == '[' && line.back() == ']' && line.size() >= 2) {
      section = line.substr(1, line.size() - 2);
      continue;
    }
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) continue;
    visit(section, text::trim_view(line.substr(0, eq)), text::trim_view(line.substr(eq + 1)));
  }
}

// Texts stored in config.ini are single lines; a break would start a new key.
std::string single_line(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (char c : s)
    if (c != '\r' && c != '\n') out.push_back(c);
  return out;
}

bool ascii_iequals(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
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

void settings_set(AppState& state, std::string_view name, Json value) {
  if (!is_user_setting(name)) return;
  if (state.config.is_object()) {
    const auto wheel = state.config.find("Wheel");
    if (wheel != state.config.end() && wheel->is_object()) (*wheel)[std::string(wheel_key_for(name))] = value;
  }
  state.user_settings[std::string(name)] = std::move(value);
}

IniDocument parse_ini(std::string_view input) {
  IniDocument ini;
  scan_ini(input, [&](std::string_view section, std::string_view key, std::string_view value) {
    ini[std::string(section)][std::string(key)] = value;
  });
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
  const IniFile file = read_ini_file();
  if (file.status != IniFile::Status::read) return std::string(fallback);
  std::optional<std::string_view> found;
  scan_ini(file.text, [&](std::string_view s, std::string_view k, std::string_view v) {
    if (s == section && k == key) found = v;
  });
  return std::string(found.value_or(fallback));
}

bool ini_set(std::string_view section, std::string_view key, std::string_view value) {
  const IniFile file = read_ini_file();
  if (file.status == IniFile::Status::unusable) return false;
  IniDocument ini = parse_ini(file.text);
  ini[single_line(section)][single_line(key)] = single_line(value);
  std::string out = file.bom ? std::string(kUtf8Bom) : std::string();
  out += format_ini(ini);
  return platform::replace_file(config_ini_path(), out);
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
  // One read for all six: the file may be large, and a start-up read is linear in it.
  const IniFile file = read_ini_file();
  if (file.status != IniFile::Status::read) return stored;
  std::string_view texts[std::size(kUserSettingNames)];
  scan_ini(file.text, [&](std::string_view section, std::string_view key, std::string_view value) {
    if (section != "Config") return;
    for (std::size_t i = 0; i < std::size(kUserSettingNames); ++i)
      if (key == kUserSettingNames[i]) texts[i] = value;
  });
  for (std::size_t i = 0; i < std::size(kUserSettingNames); ++i) {
    const std::string_view name = kUserSettingNames[i];
    const std::string_view t = texts[i];
    if (t.empty()) continue;
    Json value;
    if (name == "WheelDirection") {
      value = (t == "0" || ascii_iequals(t, "normal")) ? 0 : 1;
    } else if (const auto n = parse_i64(t)) {
      value = *n;
    } else if (t == "true") {
      value = 1;
    } else if (t == "false") {
      value = 0;
    } else {
      value = std::string(t);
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
