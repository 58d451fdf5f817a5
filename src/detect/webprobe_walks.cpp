// The last evidence stages of the web probe: the child probe (the element's
// descendants, level by level, within a node budget) and the ancestor walk
// (the element and its ancestors, up to a page boundary).
#include <algorithm>
#include <cstdio>
#include <deque>
#include <vector>

#include "base/text.h"
#include "config/config.h"
#include "config/debug.h"
#include "config/state.h"
#include "detect/sliders.h"
#include "detect/webprobe_rules.h"
#include "detect/webprobe_stages.h"
#include "rules/match.h"
#include "rules/score.h"
#include "uia/uia.h"

namespace kv::webprobe_detail {

namespace {

struct ChildEntry {
  UiaElement node;
  std::int32_t depth = 0;
};
using ChildBatch = std::vector<ChildEntry>;

ChildBatch batch_of(std::vector<UiaElement> nodes, std::int32_t depth, std::size_t limit) {
  ChildBatch batch;
  const std::size_t n = std::min(nodes.size(), limit);
  batch.reserve(n);
  for (std::size_t i = 0; i < n; ++i) batch.push_back({std::move(nodes[i]), depth});
  return batch;
}

std::string one_decimal(double v) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.1f", v);
  return buffer;
}

bool contains_any(const std::string& text, const std::vector<std::string>& items) {
  return std::any_of(items.begin(), items.end(),
                     [&](const std::string& item) { return text.find(item) != std::string::npos; });
}

bool equals_any(const std::string& text, const std::vector<std::string>& items) {
  return std::find(items.begin(), items.end(), text) != items.end();
}

// What the ancestor walk reads of the document once per walk.
struct WalkTables {
  std::int64_t document_id = 50030;
  std::vector<std::int32_t> break_types;
  std::vector<std::string> web_area_root_ids;
  std::vector<std::string> video_like_region;
  std::vector<std::string> text_like_node;
};

WalkTables read_walk_tables() {
  WalkTables t;
  auto state = STATE.lock();
  t.document_id = config_get_int(*state, {"ControlTypes", "Document"}, 50030);
  t.break_types = state->web_detect_break_types;
  t.web_area_root_ids = rule_set_by_name(*state, "WebAreaRootIds");
  t.video_like_region = rule_set_by_name(*state, "VideoLikeRegion");
  t.text_like_node = rule_set_by_name(*state, "TextLikeNode");
  return t;
}

// Empty when the level is scored; else why it is skipped ("break:" ends the walk).
std::string skip_reason(const NodeProperties& p, std::int32_t level, const WalkTables& t, std::int32_t& chat_count) {
  const bool region = p.control_type_name.find("region") != std::string::npos &&
                      (contains_any(p.automation_id, t.video_like_region) ||
                       contains_any(p.class_name, t.video_like_region));
  bool passes = region;
  if (!passes) {
    if (p.control_type_id == t.document_id)
      passes = level == 0 && equals_any(text::unicode_lower(text::trim(p.automation_id)), t.web_area_root_ids);
    else
      passes = !contains_any(p.control_type_name, t.text_like_node);
  }
  if (!passes) return "text-like";
  if (std::find(t.break_types.begin(), t.break_types.end(), p.control_type_id) != t.break_types.end())
    return "break:break-control-type";
  if (!p.class_name.empty() && keyword_list_matches(p.class_name, "WebHost")) return "break:webhost-reached";
  const std::string full =
      text::unicode_lower(element_full_text(p.class_name, p.automation_id, p.name, p.control_type_name));
  if (keyword_list_matches(full, "ChatLike") && ++chat_count >= 2) return "break:chat-depth-exceeded";
  return {};
}

std::string level_text(std::int32_t level, const NodeProperties& p) {
  return "d=" + std::to_string(level) + "|t=" + log_field(p.control_type_name) + "|c=" + log_field(p.class_name) +
         "|i=" + log_field(p.automation_id) + "|n=" + log_field(p.name);
}

}  // namespace

std::optional<WebCheckResult> run_child_probe(DetectContext& ctx, const ProbeInput& in) {
  if (ctx.blocked || node_properties(in.element).control_type_name == "slider" || !gate_passed(ctx))
    return std::nullopt;
  const std::int32_t max_depth = in.settings.child_max_depth;
  const std::int32_t budget = in.settings.child_max_nodes;
  std::deque<ChildBatch> queue;
  queue.push_back(batch_of(child_elements(in.element), 1, SIZE_MAX));
  std::int32_t visits = 0;
  bool hit = false;
  while (!queue.empty() && !hit) {
    ChildBatch batch = std::move(queue.front());
    queue.pop_front();
    if (batch.empty() || batch.front().depth > max_depth) continue;
    for (const ChildEntry& entry : batch) {
      if (++visits > budget) break;
      score_element_type_bucket(ctx, entry.node, entry.depth, in.title, in.process);
      if (video_score_hit(ctx)) {
        ctx.child_hit_depth = entry.depth;
        ctx.child_visit_count = visits;
        if (!ctx.video_node) ctx.video_node = entry.node;
        hit = true;
        break;
      }
      apply_special_seek_action_score(ctx, ctx.scored_element);
      if (video_score_hit(ctx)) {
        hit = true;
        break;
      }
      record_child_probe_control(ctx, entry.node);
    }
    if (hit) break;
    const std::size_t room = visits < budget ? static_cast<std::size_t>(budget - visits) : 0;
    std::size_t added = 0;
    for (const ChildEntry& entry : batch) {
      if (added >= room) break;
      ChildBatch next = batch_of(child_elements(entry.node), entry.depth + 1, room - added);
      added += next.size();
      if (!next.empty()) queue.push_back(std::move(next));
    }
  }
  if (!hit) return std::nullopt;
  ctx.stage = "child-probe";
  return WebCheckResult{
      finalize_video_hit(ctx, ctx.video_node, "detect-hit", std::nullopt, "video-score-child-tokens", true)};
}

std::optional<WebCheckResult> run_ancestor_walk(DetectContext& ctx, const ProbeInput& in) {
  if (ctx.blocked || !gate_passed(ctx)) return std::nullopt;
  const WalkTables tables = read_walk_tables();
  const bool perf = perf_enabled();
  const std::int32_t no_score_exit = in.settings.ancestor_no_score_exit;
  std::string title = in.title;
  bool title_replaced = false;
  std::int32_t no_score = 0;
  std::int32_t chat_count = 0;
  UiaElement node = in.element;
  // The parent is read only when the level limit leaves room for it.
  auto next_level = [&](std::int32_t& level) {
    if (++level >= in.settings.ancestor_max_depth) return false;
    node = parent(node);
    return static_cast<bool>(node);
  };
  for (std::int32_t level = 0; level < in.settings.ancestor_max_depth && node;) {
    const NodeProperties p = node_properties(node);
    if (const std::string why = skip_reason(p, level, tables, chat_count); !why.empty()) {
      if (perf && level < 8) perf_log("probe.anc.skip", 0, level_text(level, p) + "|why=" + why);
      if (why.starts_with("break:") || !next_level(level)) break;
      continue;
    }
    if (!title_replaced && !p.name.empty() && equals_any(p.automation_id, tables.web_area_root_ids)) {
      title = p.name;
      title_replaced = true;
    }
    const double before = ctx.video_score;
    score_element_type_bucket(ctx, node, level, title, in.process);
    if (perf && level < 8)
      perf_log("probe.anc.apply", 0,
               level_text(level, p) + "|pre=" + one_decimal(before) + "|post=" + one_decimal(ctx.video_score));
    no_score = ctx.video_score == before ? no_score + 1 : 0;
    bool hit = video_score_hit(ctx);
    if (!hit) {
      apply_special_seek_action_score(ctx, node);
      hit = video_score_hit(ctx);
    }
    if (hit) {
      ctx.stage = "ancestor";
      ctx.hit_origin = "level-" + std::to_string(level) + "-parent";
      ctx.ancestor_hit_level = level;
      return WebCheckResult{
          finalize_video_hit(ctx, node, "video-score-context", Json::object(), "video-score-context", false)};
    }
    if ((no_score_exit > 0 && no_score >= no_score_exit) || !next_level(level)) break;
  }
  return std::nullopt;
}

}  // namespace kv::webprobe_detail
