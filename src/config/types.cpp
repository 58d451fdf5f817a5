#include "config/types.h"

#include <algorithm>
#include <limits>

#include "config/config.h"
#include "config/json_util.h"
#include "config/state.h"
#include "base/text.h"

namespace kv {

std::optional<std::int32_t> parse_control_type_id(std::string_view key) {
  bool negative = false;
  if (!key.empty() && (key.front() == '+' || key.front() == '-')) {
    negative = key.front() == '-';
    key.remove_prefix(1);
  }
  if (key.empty()) return std::nullopt;
  std::int64_t value = 0;
  for (char c : key) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // Leading zeros are allowed, so only the value bounds the length.
    if (value > static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1) return std::nullopt;
  }
  if (negative) value = -value;
  if (value < std::numeric_limits<std::int32_t>::min() || value > std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  return static_cast<std::int32_t>(value);
}

void compile_control_type_names(AppState& state) {
  state.control_type_names.clear();
  const Json* names = json_member(state.config, "ControlTypeNames");
  if (!names || !names->is_object()) return;
  for (const auto& [key, value] : names->items()) {
    const auto id = parse_control_type_id(key);
    if (id && value.is_string()) state.control_type_names[*id] = value.get<std::string>();
  }
}

void compile_ignore_process(AppState& state) {
  state.ignore_process.clear();
  for (const std::string& name : config_get_string_list(state, ConfigKey{"Process", "IgnoreProcess"})) {
    const std::string_view trimmed = text::trim_view(name);
    if (!trimmed.empty()) state.ignore_process.insert(text::ascii_lower(trimmed));
  }
}

void compile_web_detect_break_types(AppState& state) {
  state.web_detect_break_types.clear();
  const Json* section = json_member(state.config, "ControlTypes");
  for (const std::string& name : config_get_string_list(state, ConfigKey{"ControlTypes", "WebDetectBreakTypes"})) {
    const Json* value = section ? json_member(*section, name) : nullptr;
    if (const auto id = value ? json_int64(*value) : std::nullopt)
      state.web_detect_break_types.push_back(static_cast<std::int32_t>(static_cast<std::uint32_t>(*id)));
  }
}

void load_node_snapshot_settings(AppState& state) {
  state.node_snapshot_enabled = config_get_bool(state, ConfigKey{"Cache", "EnableNodeSnapshot"}, true);
  const std::int64_t ttl = config_get_int(state, ConfigKey{"Cache", "NodeSnapshotCacheTtlMs"}, 2000);
  state.node_snapshot_ttl_ms = static_cast<std::uint32_t>(std::max<std::int64_t>(ttl, 0));
  const std::int64_t max_entries = config_get_int(state, ConfigKey{"Cache", "NodeSnapshotCacheMaxEntries"}, 200);
  state.node_snapshot_max_entries = static_cast<std::uint64_t>(std::max<std::int64_t>(max_entries, 1));
}

}  // namespace kv
