#include "detect/webprobe_rules.h"

#include <algorithm>
#include <limits>

#include "base/text.h"
#include "config/config.h"
#include "config/state.h"
#include "detect/routing.h"
#include "uia/uia.h"

namespace kv {

namespace {

bool group_passes(const Json& match, const NodeTexts& texts) {
  return eval_condition_group(match, texts, nullptr, "").passed;
}

// The detect-block rule, compiled with the applied document and shared with
// it (the probe asks on every pass), and how many levels above the element the
// gate looks.
struct SelfProbeBlock {
  MatchRuleRef rule;  // none when the document has none
  std::int64_t levels = 1;
};

SelfProbeBlock self_probe_block() {
  auto state = acquire_gate_lock();
  const double levels = config_get_number(*state, {"GateScore", "FallbackParentLevels"}, 1);
  SelfProbeBlock block;
  block.levels = levels >= 1 ? static_cast<std::int64_t>(std::min(levels, 64.0)) : 0;
  const SharedMatchProgram& program = state->match_program;
  if (program->detect_block_rule) block.rule = {program, &program->detect_block_rule->rule};
  return block;
}

}  // namespace

bool ElementRuleTexts::holds_on_element(const Json& match) {
  if (!element_texts_) element_texts_ = element_texts(element_, title_, process_);
  return group_passes(match, *element_texts_);
}

bool ElementRuleTexts::holds_on_levels(const Json& match) {
  if (!level_texts_) {
    level_texts_.emplace();
    level_texts_->reserve(levels_.size());
    for (const NodeProperties& p : levels_)
      level_texts_->push_back(make_node_texts(p.class_name, p.automation_id, p.name, p.control_type_name, "", title_,
                                              process_, p.localized_type));
  }
  return std::any_of(level_texts_->begin(), level_texts_->end(),
                     [&](const NodeTexts& t) { return group_passes(match, t); });
}

void reset_probe_caches(DetectContext& ctx) {
  ctx.video_score = 0;
  ctx.gate_score = 0;
  ctx.score_lines.clear();
  ctx.special_seek_action.clear();
  ctx.scored_token.clear();
  ctx.hit_categories.clear();
  ctx.dedupe_categories.clear();
  ctx.score_flags.clear();
  ctx.applied_bonus_rules.clear();
  ctx.used_terms.clear();
  ctx.score_contributions.clear();
  ctx.gate_bucket.clear();
  ctx.gate_detail.clear();
  ctx.block_rule.clear();
  ctx.block_detail.clear();
  ctx.loose_slider_source.clear();
  ctx.loose_slider_kind.clear();
  ctx.loose_slider_token.clear();
  ctx.gate_level = 0;
  ctx.gate_hit = false;
  ctx.force_find_first = false;
  ctx.blocked = false;
  ctx.gate_hit_element.reset();
  ctx.scored_element.reset();
  ctx.seek_slider.reset();
  ctx.loose_slider.reset();
  ctx.forward_action.reset();
  ctx.backward_action.reset();
  ctx.picture = {};
  ctx.seek_slider_reason = "None";
  ctx.seek_slider_token = "None";
  ctx.control_profile_meta.reset();
}

std::int32_t has_parent_gate(const DetectContext& ctx) {
  std::int32_t setting = 1;
  SharedSiteRules sites;
  {
    auto state = STATE.lock();
    setting = config_get_int32(*state, {"WebProbe", "OneShotParentLevels"}, 1);
    sites = state->site_rules;
  }
  if (!ctx.mouse_element || !sites) return setting;
  ElementRuleTexts texts(ctx.mouse_element, ctx.gate_levels, title_hint(), ctx.process_name);
  for (const SiteRule& rule : *sites)
    if (rule.oneShotParentLevels && texts.holds(rule.match)) return *rule.oneShotParentLevels;
  return setting;
}

std::vector<std::string> rule_set_by_name(const AppState& state, std::string_view name) {
  std::vector<std::string> out;
  const auto it = state.keyword_index.keyword_lists.find(name);
  if (it == state.keyword_index.keyword_lists.end() || !it->second.is_array()) return out;
  out.reserve(it->second.size());
  for (const Json& item : it->second) out.push_back(item.is_string() ? item.get<std::string>() : std::string());
  return out;
}

std::vector<Json> token_list_by_name(const AppState& state, std::string_view name) {
  const auto it = state.keyword_index.keyword_lists.find(name);
  if (it == state.keyword_index.keyword_lists.end() || !it->second.is_array()) return {};
  return it->second.get<std::vector<Json>>();
}

bool title_matches_findall_keywords(std::string_view title) {
  std::vector<std::string> keywords;
  {
    auto state = STATE.lock();
    keywords = config_get_string_list(*state, {"WebProbe", "FindAllTitleKeywords"});
  }
  if (keywords.empty()) return true;
  if (std::find(keywords.begin(), keywords.end(), "*") != keywords.end()) return true;
  const std::string lowered = text::unicode_lower(title);
  return std::any_of(keywords.begin(), keywords.end(), [&](const std::string& k) {
    return !k.empty() && lowered.find(text::unicode_lower(k)) != std::string::npos;
  });
}

std::vector<std::string> findall_type_order() {
  std::vector<std::string> listed;
  {
    auto state = STATE.lock();
    listed = config_get_string_list(*state, {"WebProbe", "FindAllDescendantTypes"});
  }
  std::vector<std::string> types;
  for (const std::string& entry : listed) {
    std::string type;
    for (const std::string& member : findall_entry_types(text::unicode_lower(entry)))
      type += (type.empty() ? "" : "|") + member;
    if (type.empty() || (!types.empty() && types.back() == type)) continue;
    types.push_back(std::move(type));
  }
  if (types.empty()) types = {"slider", "button", "group"};
  return types;
}

std::vector<std::string> findall_entry_types(std::string_view entry) {
  std::vector<std::string> members;
  for (std::string_view rest = entry; !rest.empty();) {
    const std::size_t bar = rest.find('|');
    const std::string_view member = text::trim_view(rest.substr(0, bar));
    if (!member.empty()) members.emplace_back(member);
    rest = bar == std::string_view::npos ? std::string_view() : rest.substr(bar + 1);
  }
  return members;
}

std::optional<RegionBlock> blocked_region(const std::function<std::optional<NodeProperties>(std::int64_t)>& level,
                                          std::string_view title, std::string_view process) {
  const SelfProbeBlock block = self_probe_block();
  if (!block.rule) return std::nullopt;
  for (std::int64_t n = 0; n <= block.levels; ++n) {
    const std::optional<NodeProperties> p = level(n);
    if (!p) break;
    const NodeTexts texts = make_node_texts(p->class_name, p->automation_id, p->name, p->control_type_name, "", title,
                                            process, p->localized_type);
    MatchInput input(texts);
    if (auto detail = match_rule_hit(block.rule, input, nullptr, ""))
      return RegionBlock{static_cast<std::int32_t>(n), std::move(*detail)};
  }
  return std::nullopt;
}

}  // namespace kv
