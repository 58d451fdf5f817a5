// The one-shot probe's FindFirst phase and its root-type test.
#include "detect/oneshot.h"

#include <utility>

#include "base/text.h"
#include "config/config.h"
#include "config/debug.h"
#include "config/detect_rules.h"
#include "config/state.h"
#include "detect/oneshot_internal.h"
#include "detect/player_video.h"
#include "detect/spatial.h"
#include "detect/sliders.h"
#include "detect/webprobe_rules.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "rules/match.h"
#include "rules/match_json.h"
#include "rules/score.h"
#include "uia/uia.h"

namespace kv {

namespace {

namespace prop = platform::prop;
using Kind = UiaCondition::Kind;

FindFirstSpec find_first_settings(const UiaElement& start_root, const DetectContext& context, std::string_view title,
                                  std::string_view process) {
  SharedFindFirstConditions rules;
  {
    auto state = STATE.lock();
    rules = state->find_first_conditions;
  }
  if (!rules) return {};
  ElementRuleTexts texts(start_root, context.gate_levels, title, process);
  for (const FindFirstCondition& rule : *rules)
    if (texts.holds_on_element(rule.match) || (rule.matchScope == "gateChain" && texts.holds_on_levels(rule.match)))
      return find_first_spec_of(rule);
  return {};
}

bool skip_find_first(const UiaElement& root, const DetectContext& context, std::string_view title,
                     std::string_view process, const SharedSiteRules& sites) {
  if (!sites) return false;
  ElementRuleTexts texts(root, context.gate_levels, title, process);
  for (const SiteRule& rule : *sites)
    if (rule.skipFindFirst && texts.holds(rule.match)) return true;
  return false;
}

// Adds `extra` to `condition` with an And; false when the And cannot be made.
bool and_with(oneshot_detail::ConditionMaker& make, UiaCondition& condition, UiaCondition extra) {
  UiaCondition both = UiaCondition::combine(Kind::all_of, {condition, std::move(extra)});
  if (!make.makeable(both)) return false;
  condition = std::move(both);
  return true;
}

std::optional<UiaCondition> level_condition(oneshot_detail::ConditionMaker& make, const FindFirstSpec& s) {
  UiaCondition condition = UiaCondition::property(prop::kControlType, control_type_id_from_name(s.type));
  if (!make.makeable(condition)) return std::nullopt;
  constexpr int kIgnoreCaseSubstring = platform::kConditionIgnoreCase | platform::kConditionSubstring;
  if (!s.conditions.empty()) {
    const FindFirstHints hints = find_first_hints(Json(s.conditions));
    for (const auto& [property, hint] : {std::pair{prop::kName, &hints.name}, std::pair{prop::kAutomationId, &hints.id},
                                         std::pair{prop::kClassName, &hints.class_name}}) {
      if (!*hint) continue;
      if (auto made = string_property_condition(make.client(), property, **hint, hints.class_contains))
        if (!and_with(make, condition, std::move(*made))) return std::nullopt;
    }
  } else if (!s.name.empty()) {
    // A name alone must be equal, case included; with a class both need only be contained.
    const bool with_class = !s.class_name.empty();
    UiaCondition name = UiaCondition::property(prop::kName, s.name, with_class ? kIgnoreCaseSubstring : 0);
    if (make.makeable(name)) {
      if (!and_with(make, condition, std::move(name))) return std::nullopt;
      if (with_class) {
        UiaCondition cls = UiaCondition::property(prop::kClassName, s.class_name, kIgnoreCaseSubstring);
        if (make.makeable(cls) && !and_with(make, condition, std::move(cls))) return std::nullopt;
      }
    }
  } else if (!s.class_name.empty()) {
    UiaCondition cls = UiaCondition::property(prop::kClassName, s.class_name, kIgnoreCaseSubstring);
    if (make.makeable(cls) && !and_with(make, condition, std::move(cls))) return std::nullopt;
  }
  if (s.exclude_fields.empty() || s.exclude_value.empty()) return condition;
  std::vector<UiaCondition> excluded;
  for (const std::string& field : s.exclude_fields) {
    const int property = field == "id"      ? prop::kAutomationId
                         : field == "class" ? prop::kClassName
                         : field == "value" ? prop::kValueValue
                                            : prop::kName;
    UiaCondition one = UiaCondition::property(property, s.exclude_value, kIgnoreCaseSubstring);
    if (make.makeable(one)) excluded.push_back(std::move(one));
  }
  if (excluded.empty()) return condition;
  UiaCondition any =
      excluded.size() == 1 ? std::move(excluded.front()) : UiaCondition::combine(Kind::any_of, std::move(excluded));
  // A failed Or drops the exclusion; a failed Not or And drops the level.
  if (!make.makeable(any)) return condition;
  UiaCondition negation = UiaCondition::combine(Kind::negate, {std::move(any)});
  if (!make.makeable(negation) || !and_with(make, condition, std::move(negation))) return std::nullopt;
  return condition;
}

}  // namespace

namespace oneshot_detail {

bool ConditionMaker::makeable(const UiaCondition& condition) { return can_make_condition(client_, condition); }

std::string describe(const UiaElement& element) {
  const NodeProperties p = node_properties(element);
  return "type=" + log_field(p.control_type_name) + "|class=" + log_field(p.class_name) +
         "|id=" + log_field(p.automation_id) + "|name=" + log_field(p.name);
}

std::string elapsed_text(std::uint32_t clock_start) {
  return std::to_string(platform::ticks_since(platform::clock().tick_ms(), clock_start)) + "ms";
}

void oneshot_log(const std::string& text) { debug_log("kelvorant_oneshot.log", text); }

}  // namespace oneshot_detail

using namespace oneshot_detail;

OneShotResult oneshot_probe(const UiaElement& root, DetectContext& context, std::string_view title,
                            std::string_view process, std::string_view root_level_name) {
  bool find_first_enabled = true;
  bool find_all_enabled = true;
  SharedSiteRules sites;
  {
    auto state = STATE.lock();
    find_first_enabled = config_get_bool(*state, {"WebProbe", "EnableOneShotFindFirst"}, true);
    find_all_enabled = config_get_bool(*state, {"WebProbe", "EnableOneShotFindAll"}, true);
    sites = state->site_rules;
  }
  const std::int32_t fallback_depth = has_parent_gate(context);
  const std::int32_t source_level = context.gate_level;
  const UiaElement start_root = context.gate_hit_element ? context.gate_hit_element : root;
  std::vector<OneShotLevel> levels{{std::string(root_level_name), start_root}};
  const std::uint32_t clock_start = platform::clock().tick_ms();
  if (DEBUG_LOGGING)
    oneshot_log("oneshot.enter|forced=" + log_field(root_level_name) + "|primary_root=" + describe(start_root) +
                "|src_lvl=" + std::to_string(source_level) + "|fallback_depth=" + std::to_string(fallback_depth) +
                "|t=0ms");

  const FindFirstSpec settings = find_first_settings(start_root, context, title, process);
  const bool skipped = !find_first_enabled || skip_find_first(root, context, title, process, sites);
  ConditionMaker make(skipped ? platform::Ref<platform::UiaClient>() : uia_automation());

  bool found_mark = false;
  std::optional<OneShotLevel> find_first_level;
  // The same search at every level: its condition is built once.
  std::optional<std::optional<UiaCondition>> built;
  for (std::size_t i = 0; i < levels.size(); ++i) {
    if (context.blocked) break;
    if (skipped || found_mark) continue;
    const OneShotLevel level = levels[i];
    if (!built) built = level_condition(make, settings);
    const std::optional<UiaCondition>& condition = *built;
    const UiaElement found = condition ? find_first(level.element, *condition) : UiaElement();
    if (perf_enabled())
      perf_log("oneshot.findfirst", 0,
               "root=" + log_field(level.name) + "|rootEl=" + describe(level.element) +
                   "|found=" + (found ? "true" : "false") + "|cand=" + (found ? describe(found) : "none"));
    if (!found) {
      if (DEBUG_LOGGING)
        oneshot_log("oneshot.findfirst.miss|root=" + log_field(level.name) + "|rootEl=" + describe(level.element) +
                    "|fallback_to_parent");
      if (auto next = oneshot_parent_fallback(level.name, level.element, fallback_depth, chain_in_page(context)))
        levels.push_back(std::move(*next));
      continue;
    }
    if (DEBUG_LOGGING)
      oneshot_log("oneshot.findfirst.found|root=" + log_field(level.name) + "|cand=" + describe(found) +
                  "|t=" + elapsed_text(clock_start));
    found_mark = true;
    find_first_level = level;
    const std::string kind = classify_slider(found);
    if (kind == "volume") {
      found_mark = false;
      continue;
    }
    if (slider_large_enough(found)) {
      const platform::Point32 pointer = platform::input().cursor_pos().value_or(platform::Point32{});
      std::optional<Json> verdict =
          slider_spatial_check(found, pointer.x, pointer.y, bounding_picture(context.picture));
      // Where the tree holds no box around the picture and its strip of
      // controls (Firefox leaves the player's wrapper out), a pointer on a
      // control beside the bar found no video; the bar in a strip right under
      // one tells it. Searched only for a refusal the picture may lift, and
      // taken only when the pointer is on that player.
      std::optional<PlayerVideo> bar_video;
      if (picture_may_lift(verdict) && !bounding_picture(context.picture) &&
          (bar_video = find_player_video(found, nullptr, true)))
        verdict = slider_spatial_check(found, pointer.x, pointer.y, bar_video->video);
      if (verdict) {
        (*verdict)["stage"] = "oneshot";
        const bool denied = spatial_verdict_rejects(verdict);
        context.spatial_verdict = std::move(verdict);
        if (denied) {
          context.blocked = true;
          context.block_rule = "slider-spatial-denied";
          context.block_level = static_cast<std::int32_t>(i);
          context.block_detail = "slider spatial denied";
          found_mark = false;
          continue;
        }
      }
      if (bar_video) adopt_player_video(context, *bar_video);
    }
    if (kind == "seek") record_child_probe_control(context, found);
    score_element_type_bucket(context, found, -1, title, process);
    const UiaElement scored = context.scored_element ? context.scored_element : found;
    apply_special_seek_action_score(context, scored);
    if (!video_score_hit(context)) break;
    UiaElement hit = context.scored_element ? context.scored_element : found;
    if (DEBUG_LOGGING)
      oneshot_log("oneshot.hit|findfirst|t=" + elapsed_text(clock_start) +
                  "|score=" + format_score_number(context.video_score));
    return {std::move(hit), true};
  }
  if (DEBUG_LOGGING)
    oneshot_log("oneshot.phaseB|t=" + elapsed_text(clock_start) +
                "|findfirst_succeeded=" + (found_mark ? "true" : "false"));
  if (!find_all_enabled || !title_matches_findall_keywords(title) || context.blocked) return {};
  return oneshot_findall_phase(context, start_root, root_level_name, source_level, fallback_depth,
                               found_mark ? find_first_level : std::nullopt, clock_start, title, process);
}

bool is_oneshot_root_type_exception(const UiaElement& element, const std::vector<std::string>& root_types) {
  if (root_types.empty()) return false;
  const NodeProperties p = node_properties(element);
  const std::string type = text::unicode_lower(p.control_type_name);
  for (const std::string& root_type : root_types)
    if (type == text::unicode_lower(root_type)) return true;
  const std::string trimmed_type = text::unicode_lower(text::trim(p.control_type_name));
  const std::string name = text::unicode_lower(p.name);
  if (trimmed_type.empty() || name.empty()) return false;
  Json exceptions;
  {
    auto state = STATE.lock();
    if (const Json* e = config_lookup(state->config, {"WebProbe", "OneShotRootTypeExceptions"})) exceptions = *e;
  }
  if (!exceptions.is_array()) return false;
  for (const Json& entry : exceptions) {
    const std::string* entry_type = json_text_member(entry, "type");
    const Json* terms = json_member(entry, "nameContains");
    if (!entry_type || !terms || !terms->is_array()) continue;
    if (text::unicode_lower(text::trim(*entry_type)) != trimmed_type) continue;
    for (const Json& term : *terms) {
      if (!term.is_string()) continue;
      const std::string t = text::unicode_lower(text::trim(term.get_ref<const std::string&>()));
      if (!t.empty() && name.find(t) != std::string::npos) return true;
    }
  }
  return false;
}

FindFirstSpec find_first_spec_of(const FindFirstCondition& rule) {
  FindFirstSpec s;
  if (!rule.condName.empty()) s.name = rule.condName;
  if (!rule.condClass.empty()) s.class_name = rule.condClass;
  if (!rule.conditions.empty()) s.conditions = rule.conditions;
  if (!rule.excludeFields.empty()) s.exclude_fields = rule.excludeFields;
  if (!rule.excludeValue.empty()) s.exclude_value = rule.excludeValue;
  if (!rule.condType.empty()) s.type = rule.condType;
  return s;
}

}  // namespace kv
