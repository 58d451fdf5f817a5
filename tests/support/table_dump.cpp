#include "support/table_dump.h"

#include <algorithm>
#include <vector>

#include "config/config.h"
#include "config/apply.h"

namespace kv::test {

namespace {

Json pattern_or_null(const std::optional<Regex>& regex) { return regex ? Json(regex->pattern()) : Json(nullptr); }

template <typename Set>
Json sorted(const Set& set) {
  std::vector<std::string> items(set.begin(), set.end());
  std::sort(items.begin(), items.end());
  return items;
}

Json dump_keywords(const KeywordIndex& index) {
  Json lists = Json::object();
  for (const auto& [name, list] : index.keyword_lists) {
    Json entry = Json::object();
    entry["items"] = list;
    entry["terms"] = *index.keyword_terms.at(name);
    const auto alternation = index.keyword_alternations.find(name);
    entry["alternation"] = alternation == index.keyword_alternations.end() ? Json(nullptr) : Json(alternation->second);
    const auto regex = index.keyword_regexes.find(name);
    entry["regex"] = regex == index.keyword_regexes.end() ? Json(nullptr) : Json(regex->second.pattern());
    const auto groups = index.keyword_and_groups.find(name);
    entry["and_groups"] = groups == index.keyword_and_groups.end() ? Json::array() : Json(*groups->second);
    if (const auto words = index.keyword_word_patterns.find(name); words != index.keyword_word_patterns.end()) {
      entry["word_patterns"] = *words->second;
      Json compiled = Json::array();
      for (const auto& regex_entry : *index.keyword_word_regexes.at(name)) compiled.push_back(regex_entry.has_value());
      entry["word_regex_compiled"] = compiled;
    }
    lists[name] = entry;
  }
  return {{"english_keyword_regex", pattern_or_null(index.english_keyword_regex)}, {"lists", lists}};
}

Json dump_buckets(const GateTokenBuckets& buckets) {
  Json out = Json::object();
  for (const auto& [type, bucket] : buckets) {
    Json tokens = Json::array();
    for (const CompiledToken& token : *bucket)
      tokens.push_back({{"name", token.name}, {"score", token.score}, {"control_types", token.control_types}});
    out[type] = tokens;
  }
  return out;
}

Json dump_find_first(const std::vector<FindFirstCondition>& list) {
  Json out = Json::array();
  for (const FindFirstCondition& c : list)
    out.push_back({{"ruleName", c.ruleName},
                   {"condName", c.condName},
                   {"condType", c.condType},
                   {"condClass", c.condClass},
                   {"matchScope", c.matchScope},
                   {"excludeFields", c.excludeFields},
                   {"excludeValue", c.excludeValue},
                   {"conditions", c.conditions},
                   {"match", c.match}});
  return out;
}

Json optional_number(const auto& value) { return value ? Json(*value) : Json(nullptr); }

Json dump_site_rules(const std::vector<SiteRule>& list) {
  Json out = Json::array();
  for (const SiteRule& r : list)
    out.push_back({{"minHitScore", optional_number(r.minHitScore)},
                   {"match", r.match},
                   {"oneShotParentLevels", optional_number(r.oneShotParentLevels)},
                   {"gateMinLevel", optional_number(r.gateMinLevel)},
                   {"fallbackParentLevels", optional_number(r.fallbackParentLevels)},
                   {"forceFindFirst", r.forceFindFirst},
                   {"skipFindFirst", r.skipFindFirst}});
  return out;
}

}  // namespace

Json dump_compiled_tables(const AppState& s) {
  Json out = Json::object();
  out["log_level"] = s.log_level;
  out["log_enabled"] = s.log_enabled;
  out["debug_icon"] = s.debug_icon;
  Json settings = Json::object();
  for (const char* name :
       {"StepsPerScroll", "AccelThreshold", "AccelMaxStep", "WheelDirection", "VideoRequireShift", "RunAsAdmin"}) {
    const auto it = s.user_settings.find(name);
    settings[name] = it == s.user_settings.end() ? Json(nullptr) : it->second;
  }
  out["user_settings"] = settings;
  out["app_version"] = s.app_version;
  out["config_version"] = s.config_version;
  out["patterns"] = {{"blacklist_classes_regex", pattern_or_null(s.blacklist_classes_regex)},
                     {"player_window_class_regex", pattern_or_null(s.player_window_class_regex)},
                     {"play_pause_word_boundary_regex", pattern_or_null(s.play_pause_word_boundary_regex)},
                     {"time_pair_regex", pattern_or_null(s.time_pair_regex)}};
  out["window_type_ttl"] = Json(s.window_type_ttl);
  Json derived = Json::object();
  for (const char* name : {"VideoControlNonSeek", "VideoControl"}) {
    const Json* list = config_lookup(s.config, {"Keywords", name});
    derived[name] = list ? *list : Json(nullptr);
  }
  out["derived_keywords"] = derived;
  out["browser_processes"] = sorted(s.browser_processes);
  out["local_player_processes"] = sorted(s.local_player_processes);
  out["site_rules"] = dump_site_rules(*s.site_rules);
  out["gate_token_buckets"] = dump_buckets(s.gate_token_buckets);
  Json pass_meta = Json::array();
  for (const PassMetaRule& r : s.pass_meta_rules)
    pass_meta.push_back({{"name", r.name}, {"match", r.match}, {"passMeta", r.passMeta}, {"priority", r.priority}});
  out["pass_meta_rules"] = pass_meta;
  out["find_first_conditions"] = dump_find_first(*s.find_first_conditions);
  out["detect_block_rule"] =
      s.detect_block_rule ? Json{{"present", true}, {"value", *s.detect_block_rule}} : Json{{"present", false}};
  out["gate_allowed_types"] = sorted(s.gate_allowed_types);
  Json direct = Json::array();
  for (const DirectPassToken& t : s.direct_pass_tokens) direct.push_back({{"name", t.name}, {"match", t.match}});
  out["direct_pass_tokens"] = direct;
  out["scoreable_document_id_keywords"] = s.scoreable_document_id_keywords;
  out["keyword_index"] = dump_keywords(s.keyword_index);
  Json names = Json::object();
  for (const auto& [id, name] : s.control_type_names) names[std::to_string(id)] = name;
  out["control_type_names"] = names;
  out["ignore_process"] = sorted(s.ignore_process);
  out["web_detect_break_types"] = s.web_detect_break_types;
  out["node_snapshot"] = {{"enabled", s.node_snapshot_enabled},
                          {"ttl_ms", s.node_snapshot_ttl_ms},
                          {"max_entries", s.node_snapshot_max_entries}};
  return out;
}

void AppliedDocument::apply(const std::string& document_text) {
  state.config = Json::parse(document_text);
  apply_config(state);
}

Json compile_and_dump(const Json& document) {
  AppState state;
  state.config = document;
  apply_config(state);
  return dump_compiled_tables(state);
}

}  // namespace kv::test
