#include "detect/webprobe.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "base/text.h"
#include "config/config.h"
#include "config/debug.h"
#include "config/state.h"
#include "detect/oneshot.h"
#include "detect/player_video.h"
#include "detect/routing.h"
#include "detect/webprobe_rules.h"
#include "detect/webprobe_stages.h"
#include "platform/clock.h"
#include "platform/thread.h"
#include "rules/layout.h"
#include "rules/match.h"
#include "rules/score.h"
#include "uia/uia.h"

namespace kv {

using webprobe_detail::ProbeInput;
using webprobe_detail::ProbeSettings;

namespace {

const char* flag_text(bool b) { return b ? "true" : "false"; }

void perf_stage(std::string_view text) {
  if (perf_enabled()) perf_log("webprobe.ck", 0, text);
}

void ckflow(const std::string& text) { debug_log("kelvorant_ckflow.log", text); }

std::string tid_text() { return std::to_string(platform::current_thread_id()); }

ProbeSettings read_probe_settings() {
  ProbeSettings s;
  auto state = STATE.lock();
  const AppState& st = *state;
  s.oneshot_find_first = config_get_bool(st, {"WebProbe", "EnableOneShotFindFirst"}, true);
  s.find_all = config_get_bool(st, {"WebProbe", "EnableOneShotFindAll"}, true);
  // FindAll alone keeps the stage running.
  s.oneshot_find_all = s.oneshot_find_first || s.find_all;
  s.probe_child = config_get_bool(st, {"WebProbe", "EnableProbeChild"}, false);
  s.ancestor_detect = config_get_bool(st, {"WebProbe", "EnableAncestorDetect"}, true);
  s.ancestor_max_depth = config_get_int32(st, {"Depth", "CheckWebVideoAncestorMaxDepth"}, 35);
  s.ancestor_no_score_exit = config_get_int32(st, {"Depth", "CheckWebVideoAncestorNoScoreExitDepth"}, 5);
  s.child_max_depth = std::max(config_get_int32(st, {"Depth", "ChildProbeFeatureMaxDepth"}, 7),
                               config_get_int32(st, {"Depth", "ChildProbeRuleMaxDepth"}, 7));
  s.child_max_nodes = config_get_int32(st, {"Depth", "ChildProbeTreeMaxNodes"}, 50);
  return s;
}

SharedSiteRules site_rules() { return STATE.lock()->site_rules; }

// Takes over what the one-shot probe found; see the one-shot stage of check_web_video.
void merge_probe_context(DetectContext& ctx, DetectContext& probe, bool oneshot_hit) {
  ctx.video_score = probe.video_score;
  ctx.gate_score = probe.gate_score;
  ctx.gate_bucket = std::move(probe.gate_bucket);
  ctx.gate_detail = std::move(probe.gate_detail);
  ctx.gate_level = probe.gate_level;
  if (!ctx.seek_slider && probe.seek_slider) {
    ctx.seek_slider = std::move(probe.seek_slider);
    ctx.seek_slider_reason = std::move(probe.seek_slider_reason);
    ctx.seek_slider_token = std::move(probe.seek_slider_token);
  }
  if (!ctx.forward_action) ctx.forward_action = std::move(probe.forward_action);
  if (!ctx.backward_action) ctx.backward_action = std::move(probe.backward_action);
  if (!ctx.loose_slider && probe.loose_slider) {
    ctx.loose_slider = std::move(probe.loose_slider);
    ctx.loose_slider_source = std::move(probe.loose_slider_source);
    ctx.loose_slider_kind = std::move(probe.loose_slider_kind);
    ctx.loose_slider_token = std::move(probe.loose_slider_token);
  }
  if (probe.spatial_verdict) ctx.spatial_verdict = std::move(probe.spatial_verdict);
  if (probe.picture.rect) ctx.picture = std::move(probe.picture);
  if (probe.blocked) {
    ctx.blocked = true;
    ctx.block_rule = std::move(probe.block_rule);
    ctx.block_detail = std::move(probe.block_detail);
    ctx.block_level = probe.block_level;
  }
  ctx.score_lines = std::move(probe.score_lines);
  ctx.counted_elements = std::move(probe.counted_elements);
  ctx.hit_categories = std::move(probe.hit_categories);
  ctx.dedupe_categories = std::move(probe.dedupe_categories);
  ctx.score_flags = std::move(probe.score_flags);
  if (oneshot_hit) ctx.applied_bonus_rules = std::move(probe.applied_bonus_rules);
  for (auto& [key, value] : probe.score_contributions) ctx.score_contributions[key] = value;
}

std::string root_types_text(const std::vector<std::string>& types) {
  std::string out = "[";
  for (std::size_t i = 0; i < types.size(); ++i) out += (i ? ", \"" : "\"") + log_field(types[i]) + "\"";
  return out + "]";
}

// The one-shot stage: picks a root among the element and its parents, runs the
// one-shot probe on a copy of the context and merges what it found. A block
// found on the way ends the probe with a miss.
std::optional<WebCheckResult> run_oneshot_stage(DetectContext& ctx, const ProbeInput& in) {
  const bool enabled = in.settings.oneshot_find_first || in.settings.oneshot_find_all;
  const bool hpg = gate_passed(ctx);
  if (DEBUG_LOGGING)
    ckflow("ckflow|oneshot_check|enable_oneshot=" + std::string(flag_text(enabled)) + "|hpg=" + flag_text(hpg) +
           "|el=" + log_field(node_properties(in.element).class_name));
  if (!enabled || !hpg) return std::nullopt;

  const std::int32_t levels = ctx.oneshot_parent_levels = has_parent_gate(ctx);
  std::vector<std::string> root_types;
  bool gate_check_roots = false;
  {
    auto state = STATE.lock();
    root_types = config_get_string_list(*state, {"WebProbe", "OneShotRootTypes"});
    gate_check_roots = config_get_bool(*state, {"WebProbe", "OneShotGateCheck"}, false);
  }
  if (root_types.empty()) root_types = {"group", "pane", "custom"};
  if (DEBUG_LOGGING)
    ckflow("ckflow|oneshot_entered|levels=" + std::to_string(levels) + "|root_types=" + root_types_text(root_types));

  UiaElement root;
  std::int32_t root_level = 0;
  std::optional<DetectContext> probe;
  UiaElement node = in.element;
  for (std::int32_t level = 0; level <= levels && node; ++level) {
    const bool allowed = is_oneshot_root_type_exception(node, root_types);
    if (DEBUG_LOGGING) {
      const NodeProperties p = node_properties(node);
      ckflow("ckflow|oneshot_walk|lvl=" + std::to_string(level) + "|type=" + log_field(p.control_type_name) +
             "|class=" + log_field(p.class_name) + "|allowed_rt=" + flag_text(allowed));
    }
    if (allowed) {
      if (!gate_check_roots) {
        root = node;
        root_level = level;
        probe = ctx;
        break;
      }
      DetectContext copy = ctx;
      const GateResult gate = gate_check(copy, node, in.title, in.process);
      const bool copy_hpg = gate_passed(copy);
      if (DEBUG_LOGGING)
        ckflow("ckflow|oneshot_walk_gate|lvl=" + std::to_string(level) + "|allowed=" + flag_text(gate.passed) +
               "|hpg=" + flag_text(copy_hpg) + "|gscore=" + format_score_number(copy.gate_score));
      if (copy.blocked) {
        ctx.blocked = true;
        ctx.block_rule = copy.block_rule;
        ctx.block_detail = copy.block_detail;
        return WebCheckResult{};
      }
      if (gate.passed && copy_hpg) {
        root = node;
        root_level = level;
        probe = std::move(copy);
        break;
      }
    }
    if (level == levels) break;
    node = parent(node);
  }
  if (!root) return std::nullopt;
  if (DEBUG_LOGGING) ckflow("ckflow|oneshot_start_node|set=true");

  const OneShotResult found = oneshot_probe(root, *probe, in.title, in.process, level_name(root_level));
  if (!found.hit) {
    merge_probe_context(ctx, *probe, false);
    return std::nullopt;
  }
  perf_stage("stage=oneshot_ok");
  select_control_profile(ctx, root, in.title, in.process);
  perf_stage("stage=oneshot_meta_done");
  merge_probe_context(ctx, *probe, true);
  return WebCheckResult{
      finalize_video_hit(ctx, found.element ? found.element : root, "oneshot", std::nullopt, "oneshot", true)};
}

// A detect-block rule on the element or a level above it, as far as the gate
// looks: the region (an audio player, an advert) is never a video.
std::optional<RegionBlock> in_blocked_region(const UiaElement& element, const ProbeInput& in) {
  UiaElement at = element;
  const auto level = [&](std::int64_t n) -> std::optional<NodeProperties> {
    if (n > 0) at = parent(at);
    if (!at) return std::nullopt;
    return node_properties(at);
  };
  return blocked_region(level, in.title, in.process);
}

// The player whose seek bar the slider is, and its level above the slider:
// the first of its six nearest ancestors at least picture-sized, when the
// slider lies across its bottom. A range on a page or in a settings panel has
// none, whatever it is called.
std::optional<OneShotLevel> player_of_bar(const UiaElement& slider) {
  const ElementRect own = cached_element_rect(slider);
  if (!own.ok) return std::nullopt;
  std::vector<UiaElement> elements;
  std::vector<ElementRect> ancestors;
  UiaElement at = parent(slider);
  for (int level = 1; at && level <= kSeekBarPlayerClimb; ++level, at = parent(at)) {
    ancestors.push_back(cached_element_rect(at));
    elements.push_back(at);
  }
  const auto player = player_of_seek_bar(own, ancestors, read_layout_settings());
  if (!player) return std::nullopt;
  const auto level = static_cast<std::int32_t>(*player) + 1;
  return OneShotLevel{level_name(level), elements[*player]};
}

// Self-probe: a slider under the pointer whose own texts say seek, lying
// across the bottom of a player, is the seek slider when the player around
// it shows a video: the slider scores, and then what one FindAll finds in
// that player, until the threshold. Its words alone are no video (a photo
// carousel's "scrubber" across its picture, a settings range named "seek
// step"). Without a hit the probe goes on as if the slider had not been
// looked at.
std::optional<WebCheckResult> run_self_probe(DetectContext& ctx, const ProbeInput& in) {
  if (node_properties(in.element).control_type_name != "slider") return std::nullopt;
  ctx.stage = "self-probe";
  select_control_profile(ctx, in.element, in.title, in.process);
  if (in_blocked_region(in.element, in)) return std::nullopt;
  const StrictSliderMatch strict = strict_seek_slider_match(in.element);
  const SeekControlClass loose = strict.matched ? SeekControlClass{} : classify_seek_control(in.element);
  if (!strict.matched && !loose.is_seek) return std::nullopt;
  const std::optional<OneShotLevel> player = player_of_bar(in.element);
  if (!player || !in.settings.find_all || !title_matches_findall_keywords(in.title)) return std::nullopt;
  DetectContext before = ctx;
  if (strict.matched)
    record_slider_candidate(ctx, in.element, "strict", "self", strict.detail, "current");
  else
    record_slider_candidate(ctx, in.element, "loose", "self", loose.reason, "current");
  score_element_type_bucket(ctx, in.element, 0, in.title, in.process);
  const std::int32_t level = parse_level_spec(player->name);
  if (!video_score_hit(ctx) && !oneshot_findall_phase(ctx, player->element, player->name, level, level, std::nullopt,
                                                      platform::clock().tick_ms(), in.title, in.process)
                                    .hit) {
    ctx = std::move(before);
    return std::nullopt;
  }
  const char* kind = strict.matched ? "self-strict-slider" : "self-loose-slider";
  ctx.stage = "self-direct";
  ctx.hit_origin = "current";
  return WebCheckResult{finalize_video_hit(ctx, in.element, kind, std::nullopt, kind, false)};
}

// A pointer the gate refuses (a card of an end screen over the picture, a
// bar drawn on a canvas) in the box of a player whose video the search
// found: what one FindAll finds in that box scores, the video and the box
// included, until the threshold, as around a seek slider under the pointer.
WebCheckResult run_player_box_stage(DetectContext& ctx, const ProbeInput& in, const PlayerVideo& video) {
  const std::string name = level_name(video.level);
  if (!in.settings.find_all || !oneshot_findall_phase(ctx, video.holder, name, video.level, video.level, std::nullopt,
                                                      platform::clock().tick_ms(), in.title, in.process)
                                    .hit)
    return {};
  ctx.stage = "player-box";
  ctx.hit_origin = "current";
  const UiaElement& node = ctx.scored_element ? ctx.scored_element : video.holder;
  return {finalize_video_hit(ctx, node, "player-box", std::nullopt, "player-box", false)};
}

// Gate, gate bonus, site minimum scores, control profile and the video-score gate.
std::optional<WebCheckResult> run_gate_stage(DetectContext& ctx, const ProbeInput& in,
                                             const std::optional<PlayerVideo>& video) {
  perf_stage("stage=pre_gate|tid=" + tid_text());
  const GateResult gate = gate_check(ctx, in.element, in.title, in.process);
  if (DEBUG_LOGGING) {
    const NodeProperties p = node_properties(in.element);
    ckflow("ckflow|post_gate|allowed=" + std::string(flag_text(gate.passed)) + "|blocked=" + flag_text(ctx.blocked) +
           "|gscore=" + format_score_number(ctx.gate_score) + "|gmt=" + log_field(ctx.gate_matched_token) +
           "|el=" + log_field(p.class_name) + "|elid=" + log_field(p.automation_id) + "|elname=" + log_field(p.name) +
           "|elval=" + log_field(p.value) + "|brul=" + log_field(ctx.block_rule) +
           "|bdetail=" + log_field(ctx.block_detail));
  }
  // The gate stops looking for blocks at its first passing level, so a player's
  // inner bar passes before the region above it that says sound; the region
  // decides as it does for the self-probe.
  if (!ctx.blocked) {
    if (const auto region = in_blocked_region(in.element, in)) {
      ctx.blocked = true;
      ctx.block_rule = "DetectBlock";
      ctx.block_level = region->level;
      ctx.block_detail = region->detail;
    }
  }
  if (ctx.blocked) return WebCheckResult{};
  if (!gate.passed) {
    bool enabled = true;
    {
      auto state = acquire_gate_lock();
      enabled = config_get_bool(*state, {"GateScore", "Enabled"}, true);
    }
    if (enabled) {
      const std::optional<PlayerVideo> box =
          video || !hit_needs_picture() ? video : bare_player_box(in.element, ctx.picture);
      return box ? run_player_box_stage(ctx, in, *box) : WebCheckResult{};
    }
  }
  if (ctx.gate_hit) {
    const UiaElement& named = ctx.gate_hit_element ? ctx.gate_hit_element : in.element;
    const GateBonusResult bonus = gate_bonus(ctx.gate_score, ctx.min_hit_score, node_properties(named).name);
    if (bonus.bonus > 0) {
      ctx.gate_score += bonus.bonus;
      ctx.gate_bucket = format_score_number(ctx.gate_score);
      ctx.video_score += bonus.bonus;
    }
  }
  const SharedSiteRules sites = site_rules();
  ElementRuleTexts texts(in.element, ctx.gate_levels, in.title, in.process);
  // A rule that cannot raise the minimum need not be evaluated.
  if (sites)
    for (const SiteRule& rule : *sites)
      if (const double score = rule.minHitScore.value_or(0);
          score > 0 && score > ctx.min_hit_score && texts.holds(rule.match))
        ctx.min_hit_score = score;
  if (ctx.control_profile.is_null()) {
    select_control_profile(ctx, in.element, in.title, in.process);
    if (ctx.control_profile_meta) ctx.control_profile = *ctx.control_profile_meta;
  }
  if (!video_score_hit(ctx)) return std::nullopt;
  if (sites)
    for (const SiteRule& rule : *sites)
      if (rule.forceFindFirst && texts.holds(rule.match)) {
        ctx.force_find_first = true;
        return std::nullopt;
      }
  ctx.stage = "gate";
  ctx.hit_origin = "current";
  return WebCheckResult{
      finalize_video_hit(ctx, in.element, "video-score-gate", std::nullopt, "video-score-gate", false)};
}

// The picture under the pointer, from the element and its parents, nearest first.
PictureUnderPointer picture_under_pointer(const UiaElement& element, const ProbeInput& in) {
  PictureSearch search;
  UiaElement at = element;
  for (int level = 0; at && level <= kPictureClimb; ++level) {
    const ElementRect rect = cached_element_rect(at);
    if (rect.ok) search.add({node_texts_from(node_properties(at), in.title, in.process), rect});
    // A settled search ends the climb: the levels above are not read.
    if (search.settled(level + 1)) break;
    at = parent(at);
  }
  return search.result();
}

}  // namespace

WebCheckResult check_web_video(const UiaElement& element, DetectContext& ctx) {
  const std::string title = title_hint();
  const std::string process = text::unicode_lower(ctx.process_name);
  reset_probe_caches(ctx);
  ctx.oneshot_parent_levels = has_parent_gate(ctx);
  ctx.stage = "none";
  ctx.probe_element = element;
  ctx.hit_origin = "None";
  perf_stage("enter");
  const ProbeSettings settings = read_probe_settings();
  perf_stage("stage=post_cfg|tid=" + tid_text());
  const ProbeInput in{element, title, process, settings};
  ctx.picture = pass_picture(picture_under_pointer(element, in));
  std::string why;
  const std::optional<PlayerVideo> video = hit_needs_picture() ? find_player_video(element, &why) : std::nullopt;
  ctx.framed_video = std::nullopt;
  if (video) {
    adopt_player_video(ctx, *video);
  } else if (DEBUG_LOGGING) {
    ckflow("ckflow|player_video|none|why=" + why);
  }

  if (auto result = run_self_probe(ctx, in)) return *result;
  if (auto result = run_gate_stage(ctx, in, video)) return *result;
  if (auto result = run_oneshot_stage(ctx, in)) return *result;
  if (ctx.blocked) return {};
  if (settings.probe_child)
    if (auto result = webprobe_detail::run_child_probe(ctx, in)) return *result;
  if (settings.ancestor_detect)
    if (auto result = webprobe_detail::run_ancestor_walk(ctx, in)) return *result;

  if (video_score_hit(ctx) && (!ctx.force_find_first || ctx.seek_slider)) {
    ctx.stage = "ancestor";
    ctx.hit_origin = "current";
    return {finalize_video_hit(ctx, element, "video-score-final", Json::object(), "video-score-final", false)};
  }
  return {};
}

WebCheckResult run_web_probe(const UiaElement& element, DetectContext& ctx) {
  WebCheckResult result;
  {
    // The stages read the same few elements again and again.
    const ElementReadScope reads;
    result = check_web_video(element, ctx);
  }
  WindowHandle target = 0;
  {
    auto state = STATE.lock();
    target = state->video.target_window;
  }
  for (UiaElement* found : {&ctx.mouse_element, &ctx.video_node, &ctx.seek_slider})
    if (*found && !is_element_alive(*found, target)) found->reset();
  DetectContext previous;
  {
    auto state = STATE.lock();
    previous = std::exchange(state->last_web_probe_context, ctx);
    if (!result.hit) state->status_message = config_get_string(*state, {"Messages", "None"}, "");
  }
  // `previous` releases its elements here, after the lock.
  return result;
}

}  // namespace kv
