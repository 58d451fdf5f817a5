#include "config/webprobe.h"

#include "config/json_util.h"
#include "config/state.h"
#include "config/debug.h"
#include "base/text.h"

namespace kv {

namespace {

std::string quoted_names(const auto& table) {
  std::string out = "[";
  bool first = true;
  for (const auto& entry : table) {
    if (!first) out += ", ";
    first = false;
    // A JSON string: quotes, backslashes and control characters escaped.
    out += Json(entry.first).dump(-1, ' ', false, Json::error_handler_t::replace);
  }
  return out + "]";
}

}  // namespace

void fill_pass_meta_rules(AppState& state) {
  std::vector<PassMetaRule> site_entries = std::move(state.pass_meta_rules);
  std::vector<PassMetaRule> rules;
  if (const Json* items = json_array_at(state.config, {"WebProbe", "PassMetaRules"})) {
    for (const Json& item : *items) {
      if (!item.is_object() || json_is_false(item, "enabled")) continue;
      const Json* match = json_member(item, "match");
      const Json* pass_meta = json_member(item, "passMeta");
      if (!match || !match->is_object() || !pass_meta || !pass_meta->is_object()) continue;
      rules.push_back(
          PassMetaRule{text::trim(json_text_or(item, "name", "")), *match, *pass_meta, json_priority(item)});
    }
  }
  for (PassMetaRule& entry : site_entries) rules.push_back(std::move(entry));
  state.pass_meta_rules = std::move(rules);
}

void write_token_load_line(const AppState& state) {
  bool has_gatepass = false;
  if (const auto it = state.gate_token_buckets.find("group"); it != state.gate_token_buckets.end())
    for (const CompiledToken& token : *it->second)
      if (token.name == "GatePassOnlyToken") has_gatepass = true;
  debug_log("kelvorant_token_load.log",
            "TOKEN-LOAD|group_bucket_has_gatepass=" + std::string(has_gatepass ? "true" : "false") +
                "|lowercased_keys=" + quoted_names(state.keyword_index.keyword_lists) +
                "|kw_combo_keys=" + quoted_names(state.keyword_index.keyword_and_groups));
}

}  // namespace kv
