#include "config/sites.h"

#include <algorithm>
#include <limits>

#include "config/json_util.h"
#include "config/state.h"

namespace kv {

namespace {

// Levels beyond the 32-bit range are clamped rather than wrapped.
std::int32_t clamp_level(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

std::optional<std::int64_t> integer_member(const Json& object, std::string_view key) {
  const Json* value = json_member(object, key);
  return value ? json_int64(*value) : std::nullopt;
}

void append_one_shot(const Json& item, const Json& match, std::vector<SiteRule>& rules) {
  const auto levels = integer_member(item, "oneShotParentLevels");
  const auto min_hit = integer_member(item, "minHitScore");
  const Json* force = json_member(item, "forceFindFirst");
  const bool force_is_bool = force && force->is_boolean();
  const bool force_true = force_is_bool && force->get<bool>();
  const auto clamped_min_hit = [&]() -> std::optional<double> {
    if (!min_hit) return std::nullopt;
    return static_cast<double>(std::max<std::int64_t>(*min_hit, 0));
  };
  SiteRule rule;
  rule.match = match;
  if (levels) {
    rule.oneShotParentLevels = clamp_level(std::max<std::int64_t>(*levels, 0));
    rule.forceFindFirst = force_true;
    rule.skipFindFirst = json_is_true(item, "skipFindFirst");
    rule.minHitScore = clamped_min_hit();
  } else if (force_true) {
    rule.forceFindFirst = true;
    rule.minHitScore = clamped_min_hit();
  } else if (!force_is_bool && min_hit && *min_hit >= 1) {
    rule.minHitScore = static_cast<double>(*min_hit);
  } else {
    return;
  }
  rules.push_back(std::move(rule));
}

void append_level_rule(const Json& item, const Json& match, std::string_view key,
                       std::optional<std::int32_t> SiteRule::*field, std::vector<SiteRule>& rules) {
  const auto level = integer_member(item, key);
  if (!level || *level < 1) return;
  SiteRule rule;
  rule.match = match;
  rule.*field = clamp_level(*level);
  rules.push_back(std::move(rule));
}

bool wants_find_first(const Json& item) {
  for (std::string_view key : {"findFirstCondName", "findFirstCondType", "findFirstCondClass", "findFirstExcludeFields",
                               "findFirstExcludeValue", "findFirst"})
    if (json_member(item, key)) return true;
  return false;
}

FindFirstCondition find_first_from_override(const Json& item, const Json& match, const std::string& rule_name) {
  static const std::vector<std::string> kDefaultExcludeFields = {"id", "name", "class"};
  FindFirstCondition record;
  const Json* nested = json_member(item, "findFirst");
  if (nested && nested->is_object()) {
    record.condName = json_text_or(*nested, "condName", "");
    record.condType = json_text_or(*nested, "condType", "Slider");
    record.condClass = json_text_or(*nested, "condClass", "");
    record.matchScope = json_text_or(*nested, "matchScope", "root");
    record.excludeFields = json_text_items(*nested, "excludeFields").value_or(kDefaultExcludeFields);
    record.excludeValue = json_text_or(*nested, "excludeValue", "volume");
    if (const Json* conditions = json_member(*nested, "conditions"); conditions && conditions->is_array()) {
      record.conditions.assign(conditions->begin(), conditions->end());
      for (const Json& condition : *conditions) {
        const std::string field = json_text_or(condition, "field", "");
        const Json* value = json_member(condition, "value");
        if (!value || !value->is_string() || value->get_ref<const std::string&>().empty()) continue;
        if (field == "type") record.condType = value->get<std::string>();
        if (field == "class") record.condClass = value->get<std::string>();
      }
    }
  } else {
    record.condName = json_text_or(item, "findFirstCondName", "");
    record.condType = json_text_or(item, "findFirstCondType", "Slider");
    record.condClass = json_text_or(item, "findFirstCondClass", "");
    record.matchScope = json_text_or(item, "findFirstMatchScope", "root");
    record.excludeFields = json_text_items(item, "findFirstExcludeFields").value_or(kDefaultExcludeFields);
    record.excludeValue = json_text_or(item, "findFirstExcludeValue", "volume");
  }
  record.ruleName = rule_name;
  record.match = match;
  return record;
}

}  // namespace

void expand_site_overrides(AppState& state) {
  std::vector<SiteRule> rules;
  std::vector<FindFirstCondition> find_first;
  std::vector<PassMetaRule> pass_meta;
  if (const Json* overrides = json_array_at(state.config, {"WebProbe", "SiteOverrides"})) {
    for (const Json& item : *overrides) {
      const Json* match = json_member(item, "match");
      if (!match) continue;
      append_one_shot(item, *match, rules);
      append_level_rule(item, *match, "gateMinLevel", &SiteRule::gateMinLevel, rules);
      append_level_rule(item, *match, "fallbackParentLevels", &SiteRule::fallbackParentLevels, rules);
      const std::string rule_name = json_text_or(item, "ruleName", "_site_override");
      if (wants_find_first(item)) find_first.push_back(find_first_from_override(item, *match, rule_name));
      if (const Json* meta = json_member(item, "passMeta"); meta && meta->is_object())
        pass_meta.push_back(PassMetaRule{rule_name, *match, *meta, json_priority(item)});
    }
  }
  // New lists in place of the old ones: a reader may still hold them.
  state.site_rules = std::make_shared<const std::vector<SiteRule>>(std::move(rules));
  state.find_first_conditions = std::make_shared<const std::vector<FindFirstCondition>>(std::move(find_first));
  state.pass_meta_rules = std::move(pass_meta);
}

}  // namespace kv
