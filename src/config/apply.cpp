// Compiles the rules document in a fixed order of steps. Some steps feed later
// ones (the site overrides seed the find-first and pass-meta tables, the derived
// keyword lists are written into the document before the index is built), so
// the order below is part of the contract.
#include "config/apply.h"

#include "config/config.h"
#include "config/json_util.h"
#include "config/match_rules.h"
#include "config/settings.h"
#include "config/debug.h"
#include "base/text.h"

namespace kv {

namespace {

void apply_log_settings(AppState& state) {
  state.log_level = text::ascii_lower(text::trim(config_get_string(state, ConfigKey{"Debug", "LogLevel"}, "none")));
  state.log_enabled = state.log_level != "none" || debug_switch_present();
  state.debug_icon = state.log_enabled;
  DEBUG_LOGGING = state.log_enabled;
}

void apply_user_settings(AppState& state) {
  struct Entry {
    std::string_view name;
    std::string_view document_key;
    int fallback;
  };
  static constexpr Entry kEntries[] = {
      {"StepsPerScroll", "StepsPerScroll", 1},       {"AccelThreshold", "AccelThreshold", 100},
      {"AccelMaxStep", "AccelMaxStep", 8},           {"WheelDirection", "Direction", 0},
      {"VideoRequireShift", "VideoRequireShift", 0}, {"RunAsAdmin", "RunAsAdmin", 0}};
  UserSettings settings;
  for (const Entry& entry : kEntries) {
    const Json* value = config_lookup(state.config, {"Wheel", entry.document_key});
    settings[std::string(entry.name)] = value ? *value : Json(static_cast<std::uint64_t>(entry.fallback));
  }
  state.user_settings = std::move(settings);
}

std::optional<Regex> compile_pattern_at(const AppState& state, std::string_view key) {
  return compile_document_regex(config_get_string(state, ConfigKey{"Regex", key}, ""));
}

void apply_fixed_patterns(AppState& state) {
  state.blacklist_classes_regex = compile_pattern_at(state, "BlacklistClasses");
  state.player_window_class_regex = compile_pattern_at(state, "PlayerWindowClass");
  state.play_pause_word_boundary_regex = compile_pattern_at(state, "PlayPauseWordBoundary");
  const std::string time_pair_key = config_get_string(state, ConfigKey{"GateBonus", "TimePairRegexKey"}, "TimePair");
  state.time_pair_regex = compile_pattern_at(state, time_pair_key);
}

void apply_window_type_ttl(AppState& state) {
  state.window_type_ttl.clear();
  const Json* ttl = json_member(state.config, "WindowTypeTTL");
  if (!ttl || !ttl->is_object()) return;
  for (const auto& [key, value] : ttl->items()) {
    // Only non-negative integers; a larger value keeps its low 32 bits.
    if (value.is_number_unsigned())
      state.window_type_ttl[key] = static_cast<std::uint32_t>(value.get<std::uint64_t>());
    else if (value.is_number_integer() && value.get<std::int64_t>() >= 0)
      state.window_type_ttl[key] = static_cast<std::uint32_t>(value.get<std::int64_t>());
  }
}

}  // namespace

void apply_config(AppState& state) {
  apply_log_settings(state);
  apply_user_settings(state);
  state.app_version = config_meta_string(state.config, "AppVersion");
  state.config_version = config_meta_string(state.config, "ConfigVersion");
  apply_fixed_patterns(state);
  apply_window_type_ttl(state);
  build_video_control_lists(state);
  rebuild_process_sets(state);
  expand_site_overrides(state);
  compile_match_tokens(state);
  const Json* tokens = json_member(state.config, "MatchTokens");
  if (tokens && tokens->is_object() && DEBUG_LOGGING) write_token_load_line(state);
  fill_pass_meta_rules(state);
  compile_detect_rules(state);
  compile_gate_lists(state);
  build_keyword_index(state);
  build_english_keyword_patterns(state);
  compile_control_type_names(state);
  compile_ignore_process(state);
  compile_web_detect_break_types(state);
  load_node_snapshot_settings(state);
  // Last: it compiles the rules of the tables built above.
  compile_match_program(state);
  // Profiles merged from the previous document would otherwise outlive it.
  state.seek_profile_cache.clear();
}

void adopt_compiled_document(AppState& live, AppState&& compiled) {
  live.config = std::move(compiled.config);
  live.app_version = std::move(compiled.app_version);
  live.config_version = std::move(compiled.config_version);
  live.log_level = std::move(compiled.log_level);
  live.log_enabled = compiled.log_enabled;
  live.debug_icon = compiled.debug_icon;
  live.user_settings = std::move(compiled.user_settings);
  live.browser_processes = std::move(compiled.browser_processes);
  live.local_player_processes = std::move(compiled.local_player_processes);
  live.node_snapshot_enabled = compiled.node_snapshot_enabled;
  live.node_snapshot_ttl_ms = compiled.node_snapshot_ttl_ms;
  live.node_snapshot_max_entries = compiled.node_snapshot_max_entries;
  live.blacklist_classes_regex = std::move(compiled.blacklist_classes_regex);
  live.player_window_class_regex = std::move(compiled.player_window_class_regex);
  live.play_pause_word_boundary_regex = std::move(compiled.play_pause_word_boundary_regex);
  live.time_pair_regex = std::move(compiled.time_pair_regex);
  live.window_type_ttl = std::move(compiled.window_type_ttl);
  live.keyword_index = std::move(compiled.keyword_index);
  live.gate_token_buckets = std::move(compiled.gate_token_buckets);
  live.pass_meta_rules = std::move(compiled.pass_meta_rules);
  live.site_rules = std::move(compiled.site_rules);
  live.find_first_conditions = std::move(compiled.find_first_conditions);
  live.detect_block_rule = std::move(compiled.detect_block_rule);
  live.gate_allowed_types = std::move(compiled.gate_allowed_types);
  live.direct_pass_tokens = std::move(compiled.direct_pass_tokens);
  live.scoreable_document_id_keywords = std::move(compiled.scoreable_document_id_keywords);
  live.control_type_names = std::move(compiled.control_type_names);
  live.ignore_process = std::move(compiled.ignore_process);
  live.web_detect_break_types = std::move(compiled.web_detect_break_types);
  live.seek_profile_cache = std::move(compiled.seek_profile_cache);
  live.match_program = std::move(compiled.match_program);
}

}  // namespace kv
