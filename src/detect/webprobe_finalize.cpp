// Hit finalisation of the web probe: anchor, control profile, seek controls,
// spatial check and the store of an accepted hit.
#include <algorithm>
#include <limits>
#include <utility>

#include "config/config.h"
#include "config/debug.h"
#include "config/state.h"
#include "detect/player_video.h"
#include "detect/spatial.h"
#include "detect/sliders.h"
#include "detect/webprobe.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "rules/layout.h"
#include "rules/score.h"
#include "uia/uia.h"

namespace kv {

namespace {

constexpr int kAnchorClimbNodes = 12;

void perf_fz(std::string_view text) {
  if (perf_enabled()) perf_log("webprobe.fz", 0, text);
}

// The first of the node and its ancestors that has a name, class or id, or a
// control type other than group; anonymous groups are passed over.
UiaElement anchor_of(const UiaElement& node) {
  UiaElement at = node;
  for (int i = 0; i < kAnchorClimbNodes && at; ++i) {
    const NodeProperties p = node_properties(at);
    if (!p.name.empty() || !p.class_name.empty() || !p.automation_id.empty()) return at;
    if (p.control_type_name != "group" && !p.control_type_name.empty()) return at;
    at = parent(at);
  }
  return node;
}

bool same_key(const UiaElement& a, const UiaElement& b) {
  const std::string ka = element_score_key(a);
  return !ka.empty() && ka == element_score_key(b);
}

// Runs at most once per context (and per stored hit it came from): looks below
// the video node, then below the element under the pointer, for the seek
// controls the stages did not find.
void reprobe_video_hit_node(DetectContext& ctx) {
  const bool wanted = !ctx.seek_slider || (!ctx.forward_action && !ctx.backward_action);
  if (!wanted || ctx.reprobe_done) return;
  std::int32_t depth = 0;
  std::int32_t nodes = 0;
  UiaElement stored_node;
  {
    auto state = STATE.lock();
    if (!config_get_bool(*state, {"WebProbe", "VideoHitNodeReprobeEnabled"}, false)) return;
    depth = config_get_int32(*state, {"Depth", "VideoHitNodeReprobeMaxChildDepth"}, 0);
    nodes = config_get_int32(*state, {"Depth", "VideoHitNodeReprobeMaxNodes"}, 0);
    const DetectContext& current = state->current_video_context;
    if (current.hit && current.root == ctx.root && current.hit_tick == ctx.hit_tick) stored_node = current.video_node;
  }
  ctx.reprobe_done = true;
  if (stored_node && ctx.video_node && same_key(stored_node, ctx.video_node)) {
    auto state = STATE.lock();
    state->current_video_context.reprobe_done = true;
  }
  stored_node.reset();
  if (!ctx.video_node || depth <= 0 || nodes <= 0) return;
  const UiaElement target = actionable_node(ctx.video_node);
  const UiaElement fallback = ctx.probe_element ? actionable_node(ctx.probe_element) : UiaElement();
  record_child_probe_control(ctx, ctx.video_node);
  if (ctx.forward_action && ctx.backward_action) return;
  collect_seek_buttons(ctx, target, depth, nodes, "video-hit-desc");
  const bool missing = !ctx.forward_action || !ctx.backward_action || !ctx.seek_slider;
  if (!missing || !fallback) return;
  const std::string target_key = element_score_key(target);
  if (!target_key.empty() && target_key == element_score_key(fallback)) return;
  record_child_probe_control(ctx, ctx.probe_element);
  if (!ctx.forward_action || !ctx.backward_action || !ctx.seek_slider)
    collect_seek_buttons(ctx, fallback, depth, nodes, "video-hit-fallback-desc");
}

void promote_loose_slider(DetectContext& ctx) {
  if (ctx.seek_slider) return;
  if (ctx.loose_slider) {
    ctx.seek_slider = ctx.loose_slider;
    ctx.seek_slider_reason =
        ctx.loose_slider_kind.empty() ? "loose-promoted" : "loose-promoted|from=" + ctx.loose_slider_kind;
  } else if (ctx.video_node && classify_seek_control(ctx.video_node).is_seek) {
    ctx.seek_slider = ctx.video_node;
    ctx.seek_slider_reason = "loose-promoted|from=videoHitNode";
  } else {
    return;
  }
  if (!ctx.loose_slider_token.empty()) ctx.seek_slider_token = ctx.loose_slider_token;
}

// The pointer's levels that the checks of a hit's picture read, nearest
// first: up to kLinkAbovePicture above the picture's own level (a link around
// it is a card's preview) and up to the first level holding the picture (the
// player's box, or a column around the player). Read only on a hit whose
// picture is known, so the pass costs nothing more elsewhere.
std::vector<ChainBox> picture_chain(const DetectContext& ctx, platform::Point32 pointer) {
  std::vector<ChainBox> chain;
  const ElementRect& picture = *ctx.picture.rect;
  std::optional<std::size_t> own;
  bool held = holds_point(picture, pointer.x, pointer.y);
  UiaElement at = ctx.mouse_element;
  for (int level = 0; at && level <= kPictureClimb + kLinkAbovePicture; ++level, at = parent(at)) {
    const ElementRect r = cached_element_rect(at);
    chain.push_back({node_properties(at).control_type_name == "hyperlink", r.ok ? std::optional(r) : std::nullopt});
    if (!own && r.ok && fills(picture, r)) own = chain.size() - 1;
    held = held || (r.ok && !outside_of(picture, r));
    if (held && own && chain.size() - 1 - *own == static_cast<std::size_t>(kLinkAbovePicture)) break;
  }
  return chain;
}

// What the checks of a hit's picture say: refused (a card's preview playing
// inside its link, or a pointer beside the player, on its headline or text
// in a column that holds both), or passed, with whether the player's box
// around an admitted picture (not a frame taken for one) decided that the
// pointer is on the player.
enum class PictureCheck { refused, passed, on_player };
PictureCheck check_picture(DetectContext& ctx) {
  if (hit_needs_picture()) {
    const PictureContents contents = !ctx.picture.player_video && ctx.picture.rect
                                         ? inspect_pass_picture(ctx.mouse_element, *ctx.picture.rect)
                                         : PictureContents{};
    const auto refuse = [&](const char* rule, const char* detail) {
      ctx.blocked = true;
      ctx.block_rule = rule;
      ctx.block_level = 0;
      ctx.block_detail = detail;
      if (DEBUG_LOGGING) debug_log("kelvorant_ckflow.log", std::string("ckflow|hit_refused|") + rule + "|" + detail);
      return PictureCheck::refused;
    };
    if (const char* missing = picture_missing(ctx.picture, contents, ctx.score_flags))
      return refuse(kNoPictureRule, missing);
    if (ctx.picture.rect && ctx.mouse_element &&
        foreign_control_on_picture(node_properties(ctx.mouse_element).control_type_name,
                                   element_score_excluded(ctx, ctx.mouse_element),
                                   cached_element_rect(ctx.mouse_element), *ctx.picture.rect, read_layout_settings()))
      return refuse(kForeignControlRule, kForeignControlDetail);
  }
  if (!ctx.picture.rect) return PictureCheck::passed;
  const platform::Point32 pointer = platform::input().cursor_pos().value_or(platform::Point32{});
  const std::optional<ElementRect> bar =
      ctx.seek_slider ? std::optional(cached_element_rect(ctx.seek_slider)) : std::nullopt;
  const PictureVerdict verdict =
      judge_picture(picture_chain(ctx, pointer), *ctx.picture.rect, pointer.x, pointer.y, read_layout_settings(), bar);
  if (!verdict.rule)
    return verdict.on_player == true && !ctx.picture.frame ? PictureCheck::on_player : PictureCheck::passed;
  ctx.blocked = true;
  ctx.block_rule = verdict.rule;
  ctx.block_level = 0;
  ctx.block_detail = verdict.detail;
  return PictureCheck::refused;
}

// False when the verdict puts the pointer off the player. `on_player`: the
// player's box around the picture already holds the pointer, which the box
// around the hit's anchor (the picture's own, without the strip of controls
// beside it) need not.
bool spatial_check_passes(DetectContext& ctx, bool on_player) {
  {
    auto state = STATE.lock();
    if (!config_get_bool(*state, {"Rect", "VideoContainerSpatialCheck"}, true)) return true;
  }
  if (!ctx.video_node) return true;
  perf_fz("stage=spatial_pre");
  const bool large = ctx.seek_slider && slider_large_enough(ctx.seek_slider);
  const std::string stage = ctx.stage.empty() ? "detect" : ctx.stage;
  const platform::Point32 pointer = platform::input().cursor_pos().value_or(platform::Point32{});
  std::optional<Json> verdict;
  const char* denial = "container-spatial-denied";
  if (large) {
    denial = "slider-spatial-denied";
    // A slider that vanished since its size was read gives no verdict.
    verdict = slider_spatial_check(ctx.seek_slider, pointer.x, pointer.y, bounding_picture(ctx.picture));
  } else if (!on_player) {
    verdict = container_spatial_check(ctx.video_node, pointer.x, pointer.y, bounding_picture(ctx.picture));
  }
  if (!verdict) return true;
  const Json* result_value = json_member(*verdict, "result");
  const std::string result = result_value && result_value->is_string() ? result_value->get<std::string>() : "";
  (*verdict)["stage"] = stage;
  ctx.spatial_verdict = std::move(verdict);
  if (!result.starts_with("reject:")) return true;
  ctx.blocked = true;
  ctx.block_rule = denial;
  ctx.block_level = 0;
  ctx.block_detail = "detect spatial reject: " + result;
  return false;
}

}  // namespace

bool finalize_video_hit(DetectContext& ctx, const UiaElement& node, std::string_view kind,
                        const std::optional<Json>& profile_override, std::string_view label, bool adopt_profile_meta) {
  perf_fz("stage=enter|kind=" + std::string(kind));
  if (adopt_profile_meta && ctx.control_profile_meta) {
    ctx.control_profile = *ctx.control_profile_meta;
    if (!ctx.selected_control_key.empty()) ctx.control_rule = ctx.selected_control_key;
  }
  if (profile_override) ctx.control_profile = *profile_override;
  ctx.hit_reference = std::string(label);
  if (node) {
    UiaElement anchor = anchor_of(node);
    ctx.video_node = anchor;
    ctx.video_hit_node = std::move(anchor);
  }
  ctx.probe_element = ctx.mouse_element;
  perf_fz("stage=anchor_done");
  reprobe_video_hit_node(ctx);
  perf_fz("stage=populate_done");
  promote_loose_slider(ctx);
  perf_fz("stage=ctrl_done");
  const PictureCheck picture = check_picture(ctx);
  if (picture == PictureCheck::refused) return false;
  if (!spatial_check_passes(ctx, picture == PictureCheck::on_player)) return false;

  ctx.hit = true;
  ctx.hit_tick = platform::clock().tick_ms();
  ctx.hit_kind = std::string(kind);
  DetectContext previous;
  {
    auto state = STATE.lock();
    previous = std::exchange(state->current_video_context, ctx);
  }
  perf_fz("stage=spatial_post|hit=true");
  return true;
}

}  // namespace kv
