// The offline web decision: the stages of the live web probe in the same
// order, on a recorded tree.
#include "capture/replay_decision.h"

#include <algorithm>
#include <charconv>
#include <iterator>
#include <set>
#include <unordered_set>

#include "base/text.h"
#include "config/config.h"
#include "detect/oneshot.h"
#include "detect/player_video.h"
#include "detect/spatial.h"
#include "detect/webprobe_rules.h"
#include "platform/system.h"
#include "rules/layout.h"
#include "rules/match.h"

namespace kv {

namespace {

std::string four_part(const ReplayNode& node) {
  return element_full_text(node.class_name, node.automation_id, node.name, node.control_type_name);
}

std::string five_part(const ReplayNode& node) {
  return node.class_name + " | " + node.automation_id + " | " + node.name + " | " + node.value + " | " +
         node.control_type_name;
}

bool passes_on(const Json& group, const ReplayNode& node, std::string full, std::string_view value,
               std::string_view title, std::string_view process) {
  const NodeTexts texts{std::move(full),    node.class_name,        node.automation_id,
                        node.name,          node.control_type_name, std::string(value),
                        std::string(title), std::string(process),   node.localized_type};
  return eval_condition_group(group, texts, nullptr, "").passed;
}

// Level 0 with its own value, else a level of chain_nodes without one.
template <class Text>
bool passes_on_p0_or_chain(const Json& group, const ReplayNode& p0, const ReplayRecord& record, Text text_of,
                           std::string_view title, std::string_view process) {
  if (passes_on(group, p0, text_of(p0), p0.value, title, process)) return true;
  return std::any_of(record.chain_nodes.begin(), record.chain_nodes.end(),
                     [&](const ReplayNode& node) { return passes_on(group, node, text_of(node), "", title, process); });
}

SharedSiteRules site_rules() { return STATE.lock()->site_rules; }

ReplayResult result_of(const ReplayRecord& record, std::string reason, bool hit) {
  return ReplayResult{record, std::move(reason), hit};
}

// ---- FindFirst ---------------------------------------------------------------------

FindFirstSpec find_first_spec(const ReplayNode& start, const ReplayRecord& record, std::string_view title,
                              std::string_view process) {
  const SharedFindFirstConditions rules = STATE.lock()->find_first_conditions;
  if (!rules) return {};
  for (const FindFirstCondition& rule : *rules) {
    bool passes = passes_on(rule.match, start, five_part(start), start.value, title, process);
    if (!passes && equals_ascii_nocase(rule.matchScope, "gatechain"))
      passes = std::any_of(record.chain_nodes.begin(), record.chain_nodes.end(), [&](const ReplayNode& node) {
        return passes_on(rule.match, node, five_part(node), "", title, process);
      });
    if (passes) return find_first_spec_of(rule);
  }
  return {};
}

// Every node below the start in pre-order. A repeated id (a hostile sample can
// link a node under its own descendant) is listed once, so the walk ends.
std::vector<const ReplayNode*> descendants_of(const ReplayTree& tree, const std::string& start) {
  std::vector<const ReplayNode*> out;
  std::unordered_set<std::string_view> seen{start};
  std::vector<const std::string*> stack;
  auto push_children = [&](const ReplayNode& node) {
    for (auto it = node.children.rbegin(); it != node.children.rend(); ++it) stack.push_back(&*it);
  };
  push_children(lookup_node(tree, start));
  while (!stack.empty()) {
    const std::string& id = *stack.back();
    stack.pop_back();
    if (!seen.insert(id).second) continue;
    const ReplayNode& node = lookup_node(tree, id);
    out.push_back(&node);
    push_children(node);
  }
  return out;
}

bool hint_holds(const std::optional<std::string>& hint, const std::string& text, bool contains) {
  if (!hint) return true;
  return contains ? text.find(*hint) != std::string::npos : equals_ascii_nocase(text, *hint);
}

bool is_candidate(const ReplayNode& node, const FindFirstSpec& spec, const std::optional<FindFirstHints>& hints) {
  if (!equals_ascii_nocase(node.control_type_name, spec.type)) return false;
  if (hints) {
    if (!hint_holds(hints->name, node.name, hints->class_contains) ||
        !hint_holds(hints->id, node.automation_id, hints->class_contains) ||
        !hint_holds(hints->class_name, node.class_name, hints->class_contains))
      return false;
  } else if (!spec.name.empty() && !spec.class_name.empty()) {
    if (node.name.find(spec.name) == std::string::npos || node.class_name.find(spec.class_name) == std::string::npos)
      return false;
  } else if (!spec.name.empty()) {
    if (node.name != spec.name) return false;
  } else if (!spec.class_name.empty()) {
    if (node.class_name.find(spec.class_name) == std::string::npos) return false;
  }
  if (spec.exclude_fields.empty() || spec.exclude_value.empty()) return true;
  for (const std::string& field : spec.exclude_fields) {
    const std::string& text = field == "id"      ? node.automation_id
                              : field == "class" ? node.class_name
                              : field == "value" ? node.value
                                                 : node.name;
    if (text.find(spec.exclude_value) != std::string::npos) return false;
  }
  return true;
}

// ---- spatial check ---------------------------------------------------------------------

ScreenBox box_of(const SampleRect& r) {
  return {r.l, r.t, static_cast<std::int64_t>(r.l) + r.w - 1, static_cast<std::int64_t>(r.t) + r.h - 1};
}

// A recorded node and its recorded parents, for the live spatial checks. A
// loop of links cannot reveal a container the first pass did not: a node met
// again ends the climb.
class RecordedClimb final : public SpatialClimb {
 public:
  RecordedClimb(const ReplayTree& tree, const ReplayNode& start) : tree_(tree), at_(&start), seen_{start.id} {}
  std::optional<ScreenBox> box() override {
    if (!at_->rect) return std::nullopt;
    return box_of(*at_->rect);
  }
  bool is_group() override { return at_->control_type_name == "group"; }
  bool is_document() override { return at_->control_type_name == "document"; }
  bool up() override {
    const std::string* parent = recorded_parent(tree_, *at_);
    if (!parent || !seen_.insert(*parent).second) return false;
    at_ = &lookup_node(tree_, *parent);
    return true;
  }

 private:
  const ReplayTree& tree_;
  const ReplayNode* at_;
  std::unordered_set<std::string_view> seen_;
};

bool slider_large_enough(const ReplayNode& slider) {
  return slider.rect && slider_box_large_enough(box_of(*slider.rect));
}

// The verdict on the recorded pointer against a large slider and its player.
std::optional<SpatialVerdict> slider_verdict(const ReplayTree& tree, const ReplayNode& slider,
                                             const std::optional<ElementRect>& picture) {
  if (!slider_large_enough(slider)) return std::nullopt;
  RecordedClimb climb(tree, slider);
  return slider_spatial_verdict(climb, tree.cursor_x, tree.cursor_y, picture);
}

// False when the recorded pointer lies outside a large slider or its player.
bool slider_spatial_passes(const ReplayTree& tree, const ReplayNode& slider, const PassPicture& picture) {
  return !spatial_verdict_rejects(slider_verdict(tree, slider, bounding_picture(picture)));
}

// ---- self-probe ----------------------------------------------------------------------------

NodeProperties properties_of(const ReplayNode& node) {
  NodeProperties p;
  p.name = node.name;
  p.class_name = node.class_name;
  p.automation_id = node.automation_id;
  p.control_type_name = node.control_type_name;
  p.localized_type = node.localized_type;
  p.value = node.value;
  p.control_type_id = node.control_type_id;
  p.ok = true;
  return p;
}

// The live self-probe's test of a slider's own texts: the strict seek-slider
// tokens, else a seek word and no volume word.
bool self_probe_says_seek(const ReplayNode& node) {
  const NodeProperties p = properties_of(node);
  return strict_seek_slider_match(p).matched || classify_seek_control(p).is_seek;
}

// The live region block over the recorded levels from level 0 up.
std::optional<RegionBlock> replay_blocked_region(const ReplayTree& tree, std::string_view title,
                                                 std::string_view process) {
  std::unordered_set<std::string_view> seen;
  std::optional<std::string_view> id = tree.chain[0];
  const auto level = [&](std::int64_t n) -> std::optional<NodeProperties> {
    if (n > 0 && id) {
      const ReplayNode& below = lookup_node(tree, *id);
      id = below.level_parent ? std::optional<std::string_view>(*below.level_parent) : std::nullopt;
    }
    // A loop of level links gives the same answer again: it ends here.
    if (!id || !seen.insert(*id).second) return std::nullopt;
    return properties_of(lookup_node(tree, *id));
  };
  return blocked_region(level, title, process);
}

// The live self-probe's player: the chain level whose seek bar the slider at
// level 0 is.
std::optional<std::string> self_probe_player(const ReplayTree& tree) {
  const std::optional<ElementRect> own = live_rect_of(lookup_node(tree, tree.chain[0]));
  if (!own) return std::nullopt;
  std::vector<ElementRect> ancestors;
  for (std::size_t level = 1; level < tree.chain.size() && level <= kSeekBarPlayerClimb; ++level)
    ancestors.push_back(live_rect_of(lookup_node(tree, tree.chain[level])).value_or(ElementRect{}));
  const std::optional<std::size_t> player = player_of_seek_bar(*own, ancestors, read_layout_settings());
  if (!player) return std::nullopt;
  return tree.chain[*player + 1];
}

// ---- FindAll ------------------------------------------------------------------------------

struct FindAllEntry {
  std::string root;
  bool slider_path = false;
  std::string under_threshold;  // slider path only
  // How many parents the search may widen to while nothing reaches the
  // threshold, as the live FindAll does from the level its FindFirst found
  // the slider at; never above the page's document.
  std::int64_t widen = 0;
};

// A recorded subtree is small next to a live page; this bounds a hostile file.
constexpr std::size_t kFindAllWalkLimit = 10000;

// Each node once: links that loop list a node again.
std::vector<std::string> unique_ids(std::vector<std::string> ids) {
  std::unordered_set<std::string> seen;
  std::erase_if(ids, [&](const std::string& id) { return !seen.insert(id).second; });
  return ids;
}

// The nodes of the FindAll types in the order the live FindAll scores them:
// entry by entry (the types of one entry together), each in document order,
// at most kFindAllScoreBudget.
std::vector<std::string> findall_scoring_order(const ReplayTree& tree, const std::vector<std::string>& ids) {
  std::vector<std::string> ordered;
  const std::vector<std::string> types = findall_type_order();
  for (auto entry = types.begin(); entry != types.end(); ++entry) {
    if (std::find(types.begin(), entry, *entry) != entry) continue;  // listed again: nothing new
    const std::vector<std::string> members = findall_entry_types(*entry);
    for (const std::string& id : ids) {
      if (ordered.size() == kFindAllScoreBudget) return ordered;
      const std::string& type = lookup_node(tree, id).control_type_name;
      if (std::any_of(members.begin(), members.end(),
                      [&](const std::string& m) { return equals_ascii_nocase(type, m); }))
        ordered.push_back(id);
    }
  }
  return ordered;
}

// The live hit's anchor: the first of the node and its ancestors with a name,
// class or id or a type other than group.
const ReplayNode& replay_anchor(const ReplayTree& tree, const ReplayNode& node) {
  constexpr int kAnchorClimbNodes = 12;
  std::unordered_set<std::string_view> seen;
  const ReplayNode* at = &node;
  for (int i = 0; i < kAnchorClimbNodes && seen.insert(at->id).second; ++i) {
    if (!at->name.empty() || !at->class_name.empty() || !at->automation_id.empty()) return *at;
    if (at->control_type_name != "group" && !at->control_type_name.empty()) return *at;
    const std::string* up = recorded_parent(tree, *at);
    if (!up) break;
    at = &lookup_node(tree, *up);
  }
  return node;
}

// The pointer's levels as the live checks of a hit's picture read them.
std::vector<ChainBox> pointer_chain(const ReplayTree& tree) {
  std::vector<ChainBox> chain;
  for (std::size_t level = 0; level < tree.chain.size() && level <= kPictureClimb + kLinkAbovePicture; ++level) {
    const ReplayNode& node = lookup_node(tree, tree.chain[level]);
    chain.push_back({equals_ascii_nocase(node.control_type_name, "hyperlink"), live_rect_of(node)});
  }
  return chain;
}

// Whether the player's box around the hit's picture decides where the pointer is.
std::optional<bool> replay_pointer_on_player(const ReplayTree& tree, const PassPicture& picture) {
  if (!picture.rect) return std::nullopt;
  return pointer_on_player(pointer_chain(tree), *picture.rect, tree.cursor_x, tree.cursor_y, read_layout_settings());
}

// The live hit finalisation checks the pointer against the seek slider the
// scoring found (a loose one when no strict one was, as the live pass
// promotes it), or without a large one against the player around the hit's
// anchor: a pointer off the player turns the hit into a miss, named by the
// check that refused it.
std::optional<std::string> spatial_refusal(const ReplayTree& tree, const ReplayRecord& record,
                                           const std::optional<std::string>& hit) {
  if (const auto& chosen =
          record.matched_seek_slider ? record.matched_seek_slider : record.detected_loose_seek_slider) {
    const ReplayNode& slider = lookup_node(tree, *chosen);
    if (slider_large_enough(slider)) {
      if (slider_spatial_passes(tree, slider, record.picture)) return std::nullopt;
      return "slider-spatial-denied";
    }
  }
  // The player's box around an admitted picture (not a frame taken for one) decides.
  if (!hit || (!record.picture.frame && replay_pointer_on_player(tree, record.picture) == true)) return std::nullopt;
  RecordedClimb climb(tree, replay_anchor(tree, lookup_node(tree, *hit)));
  if (!spatial_verdict_rejects(
          container_spatial_verdict(climb, tree.cursor_x, tree.cursor_y, bounding_picture(record.picture))))
    return std::nullopt;
  return "container-spatial-denied";
}

ReplayResult spatial_denial(ReplayRecord record, std::string rule = "slider-spatial-denied") {
  record.blocked = true;
  record.block_rule = rule;
  return result_of(record, "one-shot detect-block:" + rule, false);
}

// The live FindAll below the root: its nodes scored in the live order until
// the threshold. Whether it was reached, the node that reached it, and how
// many nodes were scored.
struct FindAllScore {
  bool found = false;
  std::optional<std::string> hit;
  std::size_t scored = 0;
};
FindAllScore scored_findall(const ReplayTree& tree, ReplayRecord& record, const std::string& root, bool collect,
                            std::string_view title, std::string_view process) {
  std::vector<std::string> ids;
  if (collect && title_matches_findall_keywords(title))
    ids = unique_ids(collect_subtree_ids(tree, root, kFindAllWalkLimit));
  record.fa_visit += ids.size();
  // The live FindAll searches below the root, not the root itself.
  std::erase(ids, root);
  const std::vector<std::string> kept = findall_scoring_order(tree, ids);
  record.fa_scored += kept.size();
  replay_apply_bonus_rules(record);
  if (kept.empty()) return {false, std::nullopt, 0};
  score_framed_video(record, live_rect_of(lookup_node(tree, root)).value_or(ElementRect{}));
  const auto [found, hit] = first_scoring_candidate(tree, record, kept, title, process);
  replay_apply_bonus_rules(record);
  return {found, hit, kept.size()};
}

// The browser's frame: a window whose parent is the desktop's root (see is_top_window).
bool replay_top_window(const ReplayTree& tree, const ReplayNode& node) {
  if (!equals_ascii_nocase(node.control_type_name, "window") || !node.level_parent) return false;
  return !lookup_node(tree, *node.level_parent).level_parent;
}

ReplayResult findall_stage(const ReplayTree& tree, ReplayRecord& record, const FindAllEntry& entry,
                           std::string_view title, std::string_view process) {
  const auto min_subtree = findall_min_subtree();
  const bool collect = !replay_switch_set("KV_REPLAY_SKIP_FINDALL") &&
                       !(replay_switch_set("KV_REPLAY_FINDALL_ONLY_P0_ROOT") && entry.root != tree.chain[0]) &&
                       !(min_subtree && record.ff_scan < *min_subtree);
  std::string root = entry.root;
  FindAllScore scored = scored_findall(tree, record, root, collect, title, process);
  std::unordered_set<std::string> seen{root};
  const bool in_page = std::any_of(tree.chain.begin(), tree.chain.end(), [&](const std::string& id) {
    return equals_ascii_nocase(lookup_node(tree, id).control_type_name, "document");
  });
  for (std::int64_t left = entry.widen; !scored.found && left > 0; --left) {
    const ReplayNode& node = lookup_node(tree, root);
    if (equals_ascii_nocase(node.control_type_name, "document") || !node.level_parent ||
        (in_page && replay_top_window(tree, lookup_node(tree, *node.level_parent))) ||
        !seen.insert(*node.level_parent).second)
      break;
    root = *node.level_parent;
    scored = scored_findall(tree, record, root, collect, title, process);
  }
  if (scored.found) {
    if (auto refused = spatial_refusal(tree, record, scored.hit)) return spatial_denial(record, std::move(*refused));
    std::string reason = "oneshot-findall: " + std::to_string(scored.scored) + " nodes scored " +
                         format_score_number(record.video_score) +
                         " >= " + format_score_number(effective_hit_threshold(record));
    if (!entry.slider_path) reason += " (root=P" + std::to_string(record.gate_level) + ")";
    return result_of(record, std::move(reason), true);
  }
  ReplayResult walk = replay_ancestor_walk(tree, record, tree.chain[0], title, process);
  if (walk.hit) {
    if (auto refused = spatial_refusal(tree, walk.record, std::nullopt))
      return spatial_denial(walk.record, std::move(*refused));
    return walk;
  }
  if (entry.slider_path)
    return result_of(record,
                     entry.under_threshold + "; findall also under threshold; " + walk.reason +
                         " | total=" + format_score_number(record.video_score),
                     false);
  return result_of(record,
                   "no seek slider by FindFirst; FindAll scored " + fixed_decimals(record.video_score, 1) + " < " +
                       fixed_decimals(effective_hit_threshold(record), 1) + "; " + walk.reason,
                   false);
}

// ---- one-shot root and FindFirst -----------------------------------------------------------

std::int64_t one_shot_parent_levels(const ReplayRecord& record) {
  std::int64_t levels = 1;
  {
    auto state = STATE.lock();
    levels = config_get_int32(*state, {"WebProbe", "OneShotParentLevels"}, 1);
  }
  if (levels > 0) return levels;
  if (record.chain_nodes.empty() || record.chain_nodes.back().id.empty()) return levels;
  const ReplayNode& last = record.chain_nodes.back();
  for (const SiteRule& rule : *site_rules())
    if (rule.oneShotParentLevels && passes_on(rule.match, last, five_part(last), last.value, "", ""))
      levels = std::max<std::int64_t>(levels, *rule.oneShotParentLevels);
  return levels;
}

std::optional<PlayerVideo> replay_player_video(const ReplayTree& tree, const std::vector<std::string>& levels,
                                               std::string* why, bool seek_bar = false);

// The node and its recorded parents, as far as the live video search climbs.
std::vector<std::string> levels_from(const ReplayTree& tree, const ReplayNode& node) {
  std::vector<std::string> levels{node.id};
  for (const std::string* up = recorded_parent(tree, node);
       up && levels.size() <= static_cast<std::size_t>(kPictureClimb) &&
       std::find(levels.begin(), levels.end(), *up) == levels.end();
       up = recorded_parent(tree, lookup_node(tree, *up)))
    levels.push_back(*up);
  return levels;
}

// The live adopt_player_video on the record.
void adopt_replay_video(ReplayRecord& record, const PlayerVideo& video) {
  if (!record.picture.rect || record.picture.frame) record.picture = {video.video, false, video.key};
  record.picture.player_video = true;
  if (video.framed) record.framed_video = video.video;
  record.score_flags.insert("video");
}

ReplayResult one_shot_stages(const ReplayTree& tree, ReplayRecord& record, std::string_view title,
                             std::string_view process) {
  const std::int64_t levels = one_shot_parent_levels(record);
  std::vector<std::string> root_types;
  {
    auto state = STATE.lock();
    root_types = config_get_string_list(*state, {"WebProbe", "OneShotRootTypes"});
  }
  for (std::string& type : root_types) type = text::unicode_lower(type);

  std::optional<std::string> root;
  std::int64_t root_level = 0;
  std::string id = tree.chain[0];
  // A level seen again gives the same gate answer: a loop of level links ends here.
  std::unordered_set<std::string> seen;
  for (std::int64_t j = 0; j <= levels && seen.insert(id).second; ++j) {
    const ReplayNode& node = lookup_node(tree, id);
    if (!root_types.empty() && std::find(root_types.begin(), root_types.end(),
                                         text::unicode_lower(node.control_type_name)) != root_types.end()) {
      // The picture under the pointer is the sample's, not the record's: the
      // root's own gate measures its bars against it as the live pass does.
      ReplayRecord sub;
      sub.picture = record.picture;
      const bool passed = replay_gate_chain(tree, sub, title, process, id);
      if (sub.blocked) {
        record.blocked = true;
        record.block_rule = sub.block_rule;
        record.block_detail = sub.block_detail;
        return result_of(record, "one-shot detect-block:" + record.block_rule + " | " + record.block_detail, false);
      }
      if (passed && replay_gate_positive(sub)) {
        root = id;
        root_level = j;
        replay_trace("oneshot-root class='" + node.class_name + "' id='" + node.automation_id +
                     "' level=" + std::to_string(j) + " mainTotal=" + format_score_number(record.video_score));
        break;
      }
    }
    if (!node.level_parent) break;
    id = *node.level_parent;
  }
  if (!root) return result_of(record, "no-one-shot-root (gate chain didn't reach an allowed root type)", false);

  const std::string start = record.gate_level_id ? *record.gate_level_id : *root;
  const FindFirstSpec spec = find_first_spec(lookup_node(tree, start), record, title, process);
  const std::vector<const ReplayNode*> listed = descendants_of(tree, start);
  record.ff_scan = listed.size();
  std::optional<FindFirstHints> hints;
  if (!spec.conditions.empty()) hints = find_first_hints(Json(spec.conditions));
  std::vector<const ReplayNode*> candidates;
  std::copy_if(listed.begin(), listed.end(), std::back_inserter(candidates),
               [&](const ReplayNode* node) { return is_candidate(*node, spec, hints); });
  record.ff_matched = candidates.size();

  const ReplayNode* slider = nullptr;
  for (const ReplayNode* candidate : candidates) {
    if (replay_classify_slider(*candidate) != "volume") {
      slider = candidate;
      break;
    }
    ++record.ff_vol_rej;
  }
  std::optional<SpatialVerdict> verdict =
      slider ? slider_verdict(tree, *slider, bounding_picture(record.picture)) : std::nullopt;
  // As the live FindFirst: a large seek bar in a strip right under a video
  // tells the picture the pointer's element could not.
  std::optional<PlayerVideo> bar_video;
  std::string why;
  if (picture_may_lift(verdict) && !bounding_picture(record.picture) &&
      (bar_video = replay_player_video(tree, levels_from(tree, *slider), &why, true)))
    verdict = slider_verdict(tree, *slider, bar_video->video);
  const bool denied = spatial_verdict_rejects(verdict);
  replay_trace("findfirst cand=" + (slider ? slider->id : std::string("none")) + " primary_root=" + start +
               " volume_rejected=" + (record.ff_vol_rej > 0 ? "true" : "false"));
  record.ff_survivor = slider != nullptr;
  if (denied) return spatial_denial(record);
  if (bar_video) adopt_replay_video(record, *bar_video);

  if (slider) {
    const std::string classification = replay_classify_slider(*slider);
    if (classification == "seek") record.matched_seek_slider = slider->id;
    score_token_groups(tree, record, slider->id, -1, title, process);
    replay_apply_bonus_rules(record);
    if (replay_reaches_hit(record)) {
      // The live finalisation checks this hit as any other: a slider too small
      // to decide leaves it to the player around the slider.
      if (auto refused = spatial_refusal(tree, record, slider->id)) return spatial_denial(record, std::move(*refused));
      return result_of(record,
                       "oneshot-direct: found " + classification + " slider " + slider->name +
                           " | class=" + slider->class_name + " | score=" + format_score_number(record.video_score),
                       true);
    }
    // The live FindAll starts at the FindFirst's level, named by the root's.
    return findall_stage(tree, record,
                         {start, true,
                          "oneshot-direct slider-score-under " + fixed_decimals(record.video_score, 1) + "<" +
                              fixed_decimals(effective_hit_threshold(record), 1),
                          levels - root_level},
                         title, process);
  }

  std::string findall_root = start;
  for (std::int64_t climb = levels - record.gate_level; climb > 0; --climb) {
    const ReplayNode& node = lookup_node(tree, findall_root);
    if (!node.level_parent) break;
    findall_root = *node.level_parent;
  }
  return findall_stage(tree, record, {findall_root, false, {}}, title, process);
}

}  // namespace

double effective_hit_threshold(const ReplayRecord& record) {
  double threshold = 10;
  {
    auto state = STATE.lock();
    threshold = config_get_number(*state, {"VideoScore", "HitThreshold"}, 10);
  }
  return std::max(record.min_hit_score, threshold);
}

bool replay_reaches_hit(const ReplayRecord& record) {
  return record.video_score >= effective_hit_threshold(record) && hit_flags_present(record.score_flags);
}

bool replay_gate_positive(const ReplayRecord& record) {
  return replay_gate_passed(record) ||
         (!record.gate_matched_token.empty() && token_is_pass_only(record.gate_matched_token));
}

std::optional<std::uint64_t> findall_min_subtree() {
  const auto value = platform::system().env("KV_REPLAY_FINDALL_MIN_SUBTREE");
  if (!value) return std::nullopt;
  std::string_view digits = *value;
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty() || !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return std::nullopt;
  std::uint64_t n = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return n;
}

std::vector<std::string> node_type_in_list(const ReplayTree& tree, const std::vector<std::string>& ids,
                                           const std::vector<std::string>& types) {
  std::vector<std::string> kept;
  for (const std::string& id : ids) {
    const std::string& type = lookup_node(tree, id).control_type_name;
    if (std::any_of(types.begin(), types.end(), [&](const std::string& t) { return equals_ascii_nocase(type, t); }))
      kept.push_back(id);
  }
  return kept;
}

bool replay_gate_chain(const ReplayTree& tree, ReplayRecord& record, std::string_view title, std::string_view process,
                       const std::string& start_id) {
  std::vector<LevelSnapshot> levels;
  // The visited set ends a loop of level links that duplicate runtime ids can make.
  std::unordered_set<std::string_view> seen;
  for (std::optional<std::string_view> id = start_id; id && seen.insert(*id).second;) {
    const ReplayNode& node = lookup_node(tree, *id);
    levels.push_back({std::string(*id), node.class_name, node.automation_id, node.name, node.control_type_name,
                      node.value, node.localized_type, live_rect_of(node)});
    id = node.level_parent ? std::optional<std::string_view>(*node.level_parent) : std::nullopt;
  }
  record.gate_chain = levels.size();
  const GateResult gate = gate_check_levels(record, levels, title, process);
  const bool level_valid = gate.level >= 0 && static_cast<std::size_t>(gate.level) < levels.size();
  if (gate.passed && level_valid) {
    record.gate_level_id = levels[static_cast<std::size_t>(gate.level)].runtime_key;
    // The live gate scores its level as any pass does: a slider it scored is a candidate.
    note_scored_control(record, *record.gate_level_id, lookup_node(tree, *record.gate_level_id),
                        record.gate_matched_token, "");
  }
  record.chain_nodes.clear();
  for (std::size_t i = 0; i < levels.size(); ++i) {
    record.chain_nodes.push_back(lookup_node(tree, levels[i].runtime_key));
    if (gate.passed && static_cast<std::int64_t>(i) >= gate.level) break;
  }
  return gate.passed;
}

namespace {

// ---- the player's video and a still on the picture ------------------------------------------

// The holder of a player-sized unnamed image that is Firefox's video element's frame.
const std::string* framed_video_holder(const ReplayTree& tree, const ReplayNode& image,
                                       const LayoutSettings& settings) {
  const std::optional<ElementRect> own = live_rect_of(image);
  if (!own || !picture_sized(*own, settings)) return nullptr;
  const std::string* holder = recorded_parent(tree, image);
  if (!holder) return nullptr;
  const ReplayNode& h = lookup_node(tree, *holder);
  const bool frames =
      frames_video_element({h.control_type_name, h.name, h.focusable, live_rect_of(h).value_or(ElementRect{})},
                           {image.control_type_name, image.name, false, *own});
  return frames ? holder : nullptr;
}

// The live find_player_video on the recorded tree: the pointer's levels, each
// with what the sample holds below it (a level's own node first, in the order
// a FindAll lists them).
std::optional<PlayerVideo> replay_player_video(const ReplayTree& tree, const std::vector<std::string>& levels,
                                               std::string* why, bool seek_bar) {
  const auto miss = [&](const char* reason) -> std::optional<PlayerVideo> {
    *why = reason;
    return std::nullopt;
  };
  const std::optional<ElementRect> own = live_rect_of(lookup_node(tree, levels[0]));
  if (!own) return miss("the element has no box");
  const LayoutSettings settings = read_layout_settings();
  int searches = 0;
  for (std::size_t level = 0; level < levels.size() && level <= static_cast<std::size_t>(kPictureClimb); ++level) {
    const ReplayNode& node = lookup_node(tree, levels[level]);
    const std::optional<ElementRect> box = live_rect_of(node);
    if (box && picture_sized(*box, settings) && !outside_of(*own, *box)) {
      if (searches == kPlayerVideoSearches) return miss("the search spent its calls");
      ++searches;
      std::optional<PlayerVideo> best;
      bool held_elsewhere = false;
      std::size_t looked = 0;
      std::set<std::string> framed, toggled;
      for (const std::string& id : unique_ids(collect_subtree_ids(tree, node.id, kFindAllWalkLimit))) {
        if (looked == kPlayerVideoCandidates) break;
        const ReplayNode& found = lookup_node(tree, id);
        const VideoMark mark =
            video_mark(found.control_type_name, found.localized_type, found.automation_id, found.name);
        // The live FindAll lists the unnamed images too; it looks at those of a picture's size.
        const std::optional<ElementRect> own_rect = live_rect_of(found);
        const bool framing =
            found.control_type_name == "image" && found.name.empty() && own_rect && picture_sized(*own_rect, settings);
        if (mark == VideoMark::none && !framing) continue;
        ++looked;
        const std::string* holder = mark == VideoMark::none     ? framed_video_holder(tree, found, settings)
                                    : mark == VideoMark::toggle ? recorded_parent(tree, found)
                                                                : &found.id;
        const std::optional<ElementRect> r = holder ? live_rect_of(lookup_node(tree, *holder)) : std::nullopt;
        if (!r || !picture_sized(*r, settings) || outside_of(*r, *box)) continue;
        // A video met by its toggle and by its frame is known by its toggle.
        (mark == VideoMark::none ? framed : toggled).insert(*holder);
        if (!box_holds_picture(*box, *r, settings) && !beside_picture(*own, *r, settings) &&
            !(seek_bar && bar_in_strip_under(*own, *r, settings))) {
          held_elsewhere = true;
          continue;
        }
        const auto area = [](const ElementRect& x) {
          return (static_cast<std::int64_t>(x.right) - x.left) * (static_cast<std::int64_t>(x.bottom) - x.top);
        };
        const bool under = !outside_of(*own, *r);
        if (!best || (under && outside_of(*own, best->video)) ||
            (under == !outside_of(*own, best->video) && area(*r) > area(best->video)))
          best = PlayerVideo{*r, *box, *holder, {}, node.id, static_cast<std::int32_t>(level)};
      }
      if (best) {
        best->framed = framed.count(best->key) && !toggled.count(best->key);
        return best;
      }
      if (held_elsewhere) return miss("the nearest box that holds a video holds more than its player");
    }
    if (equals_ascii_nocase(node.control_type_name, "document")) break;
  }
  return miss("no player-sized video in a box around the element");
}

// The live inspect_pass_picture on the recorded tree.
PictureContents replay_picture_contents(const ReplayTree& tree, const ElementRect& picture) {
  const LayoutSettings settings = read_layout_settings();
  const auto look_below = [&](const ReplayNode& node) {
    PictureContents out;
    std::size_t looked = 0;
    for (const std::string& id : unique_ids(collect_subtree_ids(tree, node.id, kFindAllWalkLimit))) {
      const ReplayNode& found = lookup_node(tree, id);
      const bool typed = id == node.id || std::any_of(std::begin(kPictureContentTypes), std::end(kPictureContentTypes),
                                                      [&](const char* t) { return found.control_type_name == t; });
      if (!typed) continue;
      if (id != node.id && ++looked > kPictureContentsLimit) break;
      const PictureContents one = picture_contents_of(found.control_type_name, found.name,
                                                      live_rect_of(found).value_or(ElementRect{}), picture, settings);
      out.still = out.still || one.still;
      out.bar = out.bar || one.bar;
      out.covered = out.covered || one.covered;
      if (out.still) break;
    }
    return out;
  };
  const ReplayNode *first = nullptr, *player = nullptr;
  for (std::size_t level = 0; level < tree.chain.size() && level <= static_cast<std::size_t>(kPictureClimb); ++level) {
    const ReplayNode& node = lookup_node(tree, tree.chain[level]);
    const std::optional<ElementRect> box = live_rect_of(node);
    const bool holds = box && !outside_of(picture, *box);
    if (first && (!holds || !box_holds_picture(*box, picture, settings))) break;
    if (holds) (first ? player : first) = &node;
  }
  if (!first) return {};
  PictureContents out = look_below(*first);
  if (player && !out.still && !out.bar) out.bar = look_below(*player).bar;
  return out;
}

// The live bare_player_box on the recorded tree.
std::optional<PlayerVideo> replay_bare_player_box(const ReplayTree& tree, const PassPicture& picture) {
  if (!picture.frame || !picture.rect) return std::nullopt;
  const PictureContents contents = replay_picture_contents(tree, *picture.rect);
  if (contents.covered || !contents.bar) return std::nullopt;
  for (std::size_t level = 0; level < tree.chain.size() && level <= static_cast<std::size_t>(kPictureClimb); ++level) {
    const ReplayNode& node = lookup_node(tree, tree.chain[level]);
    const std::optional<ElementRect> box = live_rect_of(node);
    if (box && !outside_of(*picture.rect, *box))
      return PlayerVideo{*picture.rect, *box, {}, {}, node.id, static_cast<std::int32_t>(level)};
  }
  return std::nullopt;
}

ReplayResult decide_sample(const ReplayTree& tree, std::string_view title, std::string_view process) {
  ReplayRecord record;
  if (tree.chain.empty() || tree.chain[0].empty()) return result_of(record, "no-p0", false);
  const ReplayNode& p0 = lookup_node(tree, tree.chain[0]);
  {
    std::vector<ChainLevel> chain;
    for (std::size_t level = 0; level < tree.chain.size() && level <= kPictureClimb; ++level) {
      const ReplayNode& node = lookup_node(tree, tree.chain[level]);
      chain.push_back({make_node_texts(node.class_name, node.automation_id, node.name, node.control_type_name,
                                       node.value, title, process, node.localized_type),
                       live_rect_of(node)});
    }
    record.picture = pass_picture(picture_among(chain));
  }
  std::string why;
  const std::optional<PlayerVideo> video =
      hit_needs_picture() ? replay_player_video(tree, tree.chain, &why) : std::nullopt;
  if (video) adopt_replay_video(record, *video);

  // A slider under the pointer whose own texts say seek, across the bottom of
  // a player, decides at once when it and what the FindAll finds in that
  // player reach the threshold, as in the live probe; the spatial check still applies.
  if (equals_ascii_nocase(p0.control_type_name, "slider") && self_probe_says_seek(p0) &&
      !replay_blocked_region(tree, title, process)) {
    if (const std::optional<std::string> player = self_probe_player(tree)) {
      ReplayRecord probe = record;
      probe.matched_seek_slider = p0.id;
      score_token_groups(tree, probe, p0.id, 0, title, process);
      if (replay_reaches_hit(probe) ||
          scored_findall(tree, probe, *player, !replay_switch_set("KV_REPLAY_SKIP_FINDALL"), title, process).found) {
        if (auto refused = spatial_refusal(tree, probe, p0.id)) {
          probe.blocked = true;
          probe.block_rule = *refused;
          return result_of(probe, "detect-block:" + *refused + " | self-probe", false);
        }
        return result_of(probe, "self-probe seek slider", true);
      }
    }
  }

  const bool passed = replay_gate_chain(tree, record, title, process, tree.chain[0]);
  replay_trace("after-gate total=" + format_score_number(record.video_score) +
               " src_level=" + std::to_string(record.gate_level) + " allowed=" + (passed ? "true" : "false"));
  if (!record.blocked) {
    if (const auto region = replay_blocked_region(tree, title, process)) {
      record.blocked = true;
      record.block_rule = "DetectBlock";
      record.block_level = region->level;
      record.block_detail = region->detail;
    }
  }
  if (record.blocked)
    return result_of(record, "detect-block:" + record.block_rule + " | " + record.block_detail, false);
  if (!passed) {
    bool enabled = true;
    {
      auto state = acquire_gate_lock();
      enabled = config_get_bool(*state, {"GateScore", "Enabled"}, true);
    }
    const std::optional<PlayerVideo> box =
        !enabled || video || !hit_needs_picture() ? video : replay_bare_player_box(tree, record.picture);
    if (enabled && box) {
      // The live player-box stage: one FindAll in the player's box.
      ReplayRecord probe = record;
      const FindAllScore scored =
          scored_findall(tree, probe, box->holder_id, !replay_switch_set("KV_REPLAY_SKIP_FINDALL"), title, process);
      if (scored.found) {
        if (auto refused = spatial_refusal(tree, probe, scored.hit)) return spatial_denial(probe, std::move(*refused));
        return result_of(probe, "player-box: the gate refused the pointer in a player's box", true);
      }
    }
    if (enabled)
      return result_of(record,
                       record.gate_matched_token.empty() ? "gate-rejected (no positive gate token in chain P0..Pn)"
                                                         : "gate-rejected",
                       false);
  }

  if (record.gate_hit) {
    const ReplayNode& node = lookup_node(tree, record.gate_level_id ? *record.gate_level_id : tree.chain[0]);
    const GateBonusResult bonus = gate_bonus(record.gate_score, record.min_hit_score, node.name);
    if (bonus.bonus > 0) {
      record.gate_score += bonus.bonus;
      record.video_score += bonus.bonus;
    }
  }

  const SharedSiteRules sites = site_rules();
  for (const SiteRule& rule : *sites) {
    if (!rule.minHitScore || *rule.minHitScore <= 0) continue;
    if (passes_on_p0_or_chain(rule.match, p0, record, four_part, title, process) &&
        *rule.minHitScore > record.min_hit_score)
      record.min_hit_score = *rule.minHitScore;
  }

  if (replay_gate_positive(record) && replay_reaches_hit(record)) {
    const bool forced = std::any_of(sites->begin(), sites->end(), [&](const SiteRule& rule) {
      return rule.forceFindFirst && passes_on_p0_or_chain(rule.match, p0, record, five_part, title, process);
    });
    if (!forced)
      return result_of(
          record,
          "video-score-gate: gate chain alone reached threshold | score=" + fixed_decimals(record.video_score, 2),
          true);
  }

  return one_shot_stages(tree, record, title, process);
}

}  // namespace

// Every hit as the live finalisation refuses one whose picture plays inside a
// link or whose pointer is beside the player.
ReplayResult evaluate_sample(const ReplayTree& tree, std::string_view title, std::string_view process) {
  ReplayResult result = decide_sample(tree, title, process);
  const PassPicture& picture = result.record.picture;
  if (!result.hit) return result;
  if (hit_needs_picture()) {
    const PictureContents contents =
        !picture.player_video && picture.rect ? replay_picture_contents(tree, *picture.rect) : PictureContents{};
    if (const char* missing = picture_missing(picture, contents, result.record.score_flags)) {
      result.record.block_rule = kNoPictureRule;
      result.record.block_detail = missing;
      result.record.blocked = true;
      return result_of(result.record, "detect-block:" + result.record.block_rule + " | " + missing, false);
    }
    const ReplayNode& pointer = lookup_node(tree, tree.chain.empty() ? std::string() : tree.chain[0]);
    const std::optional<ElementRect> own = live_rect_of(pointer);
    const std::string key = recorded_score_key({pointer.id, pointer.class_name, pointer.automation_id, pointer.name,
                                                pointer.control_type_name, pointer.value, pointer.localized_type, own});
    const auto counted = result.record.counted_elements.find(key);
    if (picture.rect && own &&
        foreign_control_on_picture(pointer.control_type_name,
                                   counted != result.record.counted_elements.end() && counted->second, *own,
                                   *picture.rect, read_layout_settings())) {
      result.record.block_rule = kForeignControlRule;
      result.record.block_detail = kForeignControlDetail;
      result.record.blocked = true;
      return result_of(result.record, "detect-block:" + result.record.block_rule + " | " + kForeignControlDetail,
                       false);
    }
  }
  if (!picture.rect) return result;
  const auto& chosen =
      result.record.matched_seek_slider ? result.record.matched_seek_slider : result.record.detected_loose_seek_slider;
  const std::optional<ElementRect> bar = chosen ? live_rect_of(lookup_node(tree, *chosen)) : std::nullopt;
  const PictureVerdict verdict =
      judge_picture(pointer_chain(tree), *picture.rect, tree.cursor_x, tree.cursor_y, read_layout_settings(), bar);
  if (!verdict.rule) return result;
  result.record.block_rule = verdict.rule;
  result.record.block_detail = verdict.detail;
  result.record.blocked = true;
  return result_of(result.record, "detect-block:" + result.record.block_rule + " | " + result.record.block_detail,
                   false);
}

}  // namespace kv
