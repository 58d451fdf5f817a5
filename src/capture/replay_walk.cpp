// The ancestor walk over the recorded levels and the candidate helpers that
// the FindAll stage shares with it.
#include <algorithm>
#include <deque>
#include <utility>

#include "base/text.h"
#include "config/config.h"
#include "capture/replay_decision.h"
#include "detect/webprobe_rules.h"
#include "rules/match.h"

namespace kv {

namespace {

bool any_term_in(const std::vector<std::string>& terms, std::string_view text) {
  return std::any_of(terms.begin(), terms.end(),
                     [&](const std::string& term) { return text.find(term) != std::string_view::npos; });
}

struct WalkSettings {
  std::int64_t depth_limit = 35;
  std::int64_t noscore_exit_depth = 5;
};

struct LevelRules {
  std::int64_t document_id = 50030;
  std::vector<std::int32_t> break_types;
  std::vector<std::string> web_area_root_ids;
  std::vector<std::string> video_like_region;
  std::vector<std::string> text_like;
};

LevelRules read_level_rules() {
  auto state = STATE.lock();
  LevelRules rules;
  rules.document_id = config_get_int(*state, {"ControlTypes", "Document"}, 50030);
  rules.break_types = state->web_detect_break_types;
  rules.web_area_root_ids = keyword_list_terms_locked(*state, "WebAreaRootIds");
  rules.video_like_region = keyword_list_terms_locked(*state, "VideoLikeRegion");
  rules.text_like = keyword_list_terms_locked(*state, "TextLikeNode");
  return rules;
}

// The reason a level is skipped, or empty when it is scored.
std::string skip_reason(const ReplayNode& node, std::int64_t level, const LevelRules& rules, int& chat_levels) {
  const std::string id_lower = text::unicode_lower(node.automation_id);
  const bool video_region = node.control_type_name.find("region") != std::string::npos &&
                            (any_term_in(rules.video_like_region, id_lower) ||
                             any_term_in(rules.video_like_region, text::unicode_lower(node.class_name)));
  const bool is_document = node.control_type_id == rules.document_id;
  bool web_area_root = false;
  if (level == 0 && is_document) {
    const std::string trimmed = text::unicode_lower(text::trim(node.automation_id));
    web_area_root = std::find(rules.web_area_root_ids.begin(), rules.web_area_root_ids.end(), trimmed) !=
                    rules.web_area_root_ids.end();
  }
  if (is_document) {
    if (!video_region && !web_area_root) return "text-like";
  } else if (!video_region && any_term_in(rules.text_like, node.control_type_name)) {
    return "text-like";
  }
  if (std::find(rules.break_types.begin(), rules.break_types.end(), node.control_type_id) != rules.break_types.end())
    return "break:break-control-type";
  if (!node.class_name.empty() && keyword_list_matches(text::unicode_lower(node.class_name), "WebHost"))
    return "break:webhost-reached";
  const std::string full =
      text::unicode_lower(element_full_text(node.class_name, node.automation_id, node.name, node.control_type_name));
  if (keyword_list_matches(full, "ChatLike") && ++chat_levels >= 2) return "break:chat-depth-exceeded";
  return {};
}

}  // namespace

std::vector<std::string> findall_descendant_types() {
  std::vector<std::string> types;
  {
    auto state = STATE.lock();
    types = config_get_string_list(*state, {"WebProbe", "FindAllDescendantTypes"});
  }
  std::vector<std::string> members;
  for (const std::string& entry : types)
    for (std::string& type : findall_entry_types(entry)) members.push_back(std::move(type));
  if (members.empty()) members = {"slider", "button", "group"};
  return members;
}

std::vector<std::string> collect_subtree_ids(const ReplayTree& tree, const std::string& root_id, std::size_t limit) {
  std::vector<std::string> out;
  std::deque<const std::string*> stack{&root_id};
  while (!stack.empty() && out.size() < limit) {
    const std::string& id = *stack.back();
    stack.pop_back();
    out.push_back(id);
    // Only the next `room` entries from the top can still be taken, so neither
    // the other children nor what lies deeper is kept: a node linked under
    // itself is visited again and again, and the stack would grow with it.
    const std::vector<std::string>& children = lookup_node(tree, id).children;
    const std::size_t room = limit - out.size();
    for (std::size_t i = std::min(children.size(), room); i > 0; --i) stack.push_back(&children[i - 1]);
    while (stack.size() > room) stack.pop_front();
  }
  return out;
}

void replay_apply_bonus_rules(ReplayRecord& record) {
  // The bonus rules work on a detection context: the record's scoring fields
  // are moved in and back.
  DetectContext context;
  auto exchange = [&] {
    std::swap(context.video_score, record.video_score);
    std::swap(context.score_lines, record.score_lines);
    std::swap(context.hit_categories, record.hit_categories);
    std::swap(context.score_flags, record.score_flags);
    std::swap(context.applied_bonus_rules, record.applied_bonus_rules);
    std::swap(context.score_contributions, record.element_contributions);
  };
  exchange();
  apply_bonus_rules(context);
  exchange();
}

std::pair<bool, std::optional<std::string>> first_scoring_candidate(const ReplayTree& tree, ReplayRecord& record,
                                                                    const std::vector<std::string>& ids,
                                                                    std::string_view title, std::string_view process) {
  for (const std::string& id : ids)
    if (score_token_groups(tree, record, id, -1, title, process) && replay_reaches_hit(record)) return {true, id};
  return {false, std::nullopt};
}

ReplayResult replay_ancestor_walk(const ReplayTree& tree, ReplayRecord& record, const std::string& start_id,
                                  std::string_view title, std::string_view process) {
  if (!replay_gate_positive(record)) return {record, "ancestor-walk-skipped (gate not positive)", false};

  WalkSettings settings;
  {
    auto state = STATE.lock();
    settings.depth_limit = config_get_int(*state, {"Depth", "CheckWebVideoAncestorMaxDepth"}, 35);
    settings.noscore_exit_depth = config_get_int(*state, {"Depth", "CheckWebVideoAncestorNoScoreExitDepth"}, 5);
  }

  if (replay_switch_set("KV_REPLAY_WALK_SUBTREE_PROBE")) {
    const std::string& root = record.gate_level_id ? *record.gate_level_id : start_id;
    const std::vector<std::string> ids = collect_subtree_ids(tree, root, 100);
    record.fa_visit += ids.size();
    const std::vector<std::string> kept = node_type_in_list(tree, ids, findall_descendant_types());
    record.fa_scored += kept.size();
    if (!kept.empty()) {
      first_scoring_candidate(tree, record, kept, title, process);
      replay_apply_bonus_rules(record);
    }
  }

  replay_trace("walk-from p0 class='" + lookup_node(tree, start_id).class_name +
               "' startTotal=" + format_score_number(record.video_score));

  std::int32_t level = 0;
  std::optional<std::string> current = start_id;
  int chat_levels = 0;
  std::int64_t no_score = 0;
  auto miss = [&] {
    return ReplayResult{record, "ancestor-walk: no threshold reached after " + std::to_string(level) + " levels",
                        false};
  };
  while (current && level <= settings.depth_limit) {
    const ReplayNode& node = lookup_node(tree, *current);
    ++record.aw_iter;
    const LevelRules rules = read_level_rules();
    if (const std::string reason = skip_reason(node, level, rules, chat_levels); !reason.empty()) {
      ++record.aw_skip;
      replay_trace("walk d=" + std::to_string(level) + " SKIP(" + reason + ") class='" + node.class_name + "' id='" +
                   node.automation_id + "'");
      if (reason.starts_with("break:")) {
        replay_trace("walk terminated by break rule");
        return miss();
      }
      current = node.level_parent;
      ++level;
      continue;
    }
    const double before = record.video_score;
    score_token_groups(tree, record, *current, level, title, process);
    replay_trace("walk d=" + std::to_string(level) + " class='" + node.class_name + "' id='" + node.automation_id +
                 "' +" + format_score_number(record.video_score - before) +
                 " total=" + format_score_number(record.video_score));
    if (record.video_score == before) {
      ++no_score;
      ++record.aw_noscore;
    } else {
      no_score = 0;
    }
    const double threshold = effective_hit_threshold(record);
    if (replay_reaches_hit(record))
      return {record,
              "ancestor-walk: depth=" + std::to_string(level) + " score=" + fixed_decimals(record.video_score, 2) +
                  " >= " + fixed_decimals(threshold, 2),
              true};
    if (no_score >= settings.noscore_exit_depth) {
      record.noscore_exit = true;
      return miss();
    }
    current = node.level_parent;
    ++level;
  }
  return miss();
}

}  // namespace kv
