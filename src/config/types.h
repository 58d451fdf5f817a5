// Control-type names, ignored processes, web-detect break types and the
// node-snapshot settings, compiled from the rules document.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace kv {

struct AppState;

using ControlTypeNames = std::map<std::int32_t, std::string>;

// A signed 32-bit decimal key: optional sign, digits only.
std::optional<std::int32_t> parse_control_type_id(std::string_view key);

// The caller holds STATE.
void compile_control_type_names(AppState& state);
void compile_ignore_process(AppState& state);
void compile_web_detect_break_types(AppState& state);
void load_node_snapshot_settings(AppState& state);

}  // namespace kv
