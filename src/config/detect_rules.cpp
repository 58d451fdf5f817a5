#include "config/detect_rules.h"

#include "config/config.h"
#include "config/json_util.h"
#include "config/state.h"
#include "base/text.h"

namespace kv {

namespace {

FindFirstCondition find_first_from_entry(const Json& entry) {
  FindFirstCondition record;
  record.ruleName = text::trim(json_text_or(entry, "ruleName", ""));
  record.condName = json_text_or(entry, "condName", "");
  record.condType = json_text_or(entry, "condType", "Slider");
  record.condClass = json_text_or(entry, "condClass", "");
  record.matchScope = json_text_or(entry, "matchScope", "root");
  record.excludeFields = json_text_items(entry, "excludeFields").value_or(std::vector<std::string>{});
  record.excludeValue = json_text_or(entry, "excludeValue", "");
  if (const Json* conditions = json_member(entry, "conditions"); conditions && conditions->is_array())
    record.conditions.assign(conditions->begin(), conditions->end());
  record.match = *json_member(entry, "match");
  return record;
}

// Trimmed, ASCII lower-cased, empty results dropped.
std::vector<std::string> normalised_texts(const Json& items) {
  std::vector<std::string> out;
  for (const Json& item : items) {
    if (!item.is_string()) continue;
    const std::string_view trimmed = text::trim_view(item.get_ref<const std::string&>());
    if (!trimmed.empty()) out.push_back(text::ascii_lower(trimmed));
  }
  return out;
}

}  // namespace

void compile_detect_rules(AppState& state) {
  if (const Json* items = json_array_at(state.config, {"Rule", "Detect", "FindFirstConditions"})) {
    // A reader may still hold the current list: extend a copy.
    auto list = std::make_shared<std::vector<FindFirstCondition>>(*state.find_first_conditions);
    for (const Json& item : *items) {
      if (!item.is_object() || json_is_false(item, "enabled")) continue;
      const Json* match = json_member(item, "match");
      if (!match || !match->is_object()) continue;
      list->push_back(find_first_from_entry(item));
    }
    state.find_first_conditions = std::move(list);
  }

  state.detect_block_rule.reset();
  if (const Json* match = config_lookup(state.config, {"Rule", "Detect", "DetectBlockRules", "match"}))
    state.detect_block_rule = *match;
}

void compile_gate_lists(AppState& state) {
  state.gate_allowed_types.clear();
  if (const Json* types = json_array_at(state.config, {"GateScore", "AllowedTypes"})) {
    for (std::string& type : normalised_texts(*types)) state.gate_allowed_types.insert(std::move(type));
  } else {
    state.gate_allowed_types = {"group", "slider"};
  }

  state.direct_pass_tokens.clear();
  if (const Json* tokens = json_member(state.config, "MatchTokens"); tokens && tokens->is_object()) {
    for (const auto& [name, entry] : tokens->items()) {
      if (!entry.is_object() || !json_is_true(entry, "directPass")) continue;
      if (const Json* match = json_member(entry, "match")) state.direct_pass_tokens.push_back({name, *match});
    }
  }

  const Json* keywords = json_array_at(state.config, {"GateScore", "ScoreableDocumentIdKeywords"});
  state.scoreable_document_id_keywords = keywords ? normalised_texts(*keywords) : std::vector<std::string>{};
}

}  // namespace kv
