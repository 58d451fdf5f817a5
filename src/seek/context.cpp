// The detection context of one seek: the last detection when it is recent, for
// this window, under an unchanged title and with the pointer still near the
// hit; otherwise a fresh detection on the window's known route, published as
// the current video. Then the elements are checked for liveness and the
// element for the seek engine is chosen.
#include <cstdlib>

#include "base/text.h"
#include "config/config.h"
#include "config/debug.h"
#include "config/profiles.h"
#include "detect/detect.h"
#include "detect/holds.h"
#include "detect/routing.h"
#include "detect/session.h"
#include "detect/spatial.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "rules/match.h"
#include "seek/dispatch.h"
#include "seek/engine.h"
#include "seek/target_check.h"
#include "uia/uia.h"
#include "uia/winutil.h"

namespace kv {
namespace {

constexpr int kAnchorSearchLimit = 12;
constexpr std::int64_t kDefaultProbeDepth = 15;

void trace_reuse(std::string_view text) {
  if (perf_enabled()) perf_log("seek.vdc", 0, text);
}

platform::Point32 pointer() { return platform::input().cursor_pos().value_or(platform::Point32{}); }

// Whether the pointer is still on the video a kept context was found for
// (its picture, or the player around it with its controls). Near is not
// enough: a pointer just below a player rests on the page's text. Where no
// video can be told, the other checks decide.
bool pointer_on_video(const DetectContext& ctx, platform::Point32 p) {
  const UiaElement& from = ctx.mouse_element ? ctx.mouse_element : ctx.video_hit_node;
  const std::optional<SeekVideo> video = from ? seek_video_of(from) : std::nullopt;
  if (!video) return true;
  const ElementRect player = video->player ? element_rect(video->player) : ElementRect{};
  return rect_holds(video->picture, p) || rect_holds(player, p);
}

// The control profile's DetectionCachePolicy lets a hit of another top-level
// window be reused (a player whose video lives in a second window).
bool root_mismatch_accepted(const std::string& key, const Json& profiles, WindowHandle window) {
  if (key.empty()) return false;
  const SeekProfile merged = merge_seek_profile(profiles, key);
  const Json* found = json_member(merged, "DetectionCachePolicy");
  const Json policy = found ? *found : Json::object();
  if (!policy.is_object() || !json_is_true(policy, "AllowRootMismatchReuse")) return false;
  const Json* processes = json_member(policy, "Processes");
  if (!process_in_list(process_name_for_window(window), processes ? *processes : Json::array())) return false;
  const Json* classes = json_member(policy, "ProbeClasses");
  const Json* depth_value = json_member(policy, "ProbeDepth");
  const std::int64_t depth = depth_value ? json_int64(*depth_value).value_or(kDefaultProbeDepth) : kDefaultProbeDepth;
  return probe_ancestor_classes(classes ? *classes : Json::array(), depth);
}

std::optional<DetectContext> reuse_last_detection(WindowHandle window) {
  bool enabled = true;
  bool hit = false;
  WindowHandle root = 0;
  std::uint32_t hit_tick = 0;
  platform::Point32 hit_point;
  std::string key;
  Json profiles;
  std::int64_t ttl = 0, max_drift = 0;
  {
    auto state = STATE.lock();
    const DetectContext& current = state->current_video_context;
    enabled = config_get_bool(*state, {"Cache", "EnableDetectReuse"}, true);
    hit = current.hit;
    root = current.root;
    hit_tick = current.hit_tick;
    hit_point = {current.x, current.y};
    key = current.control_rule;
    if (root != window) profiles = native_seek_profiles(*state);
    ttl = config_get_int(*state, {"Cache", "DetectReuseTtlMs"}, 800);
    max_drift = config_get_int(*state, {"Cache", "MaxMouseDriftPx"}, 48);
  }
  auto reject = [](const std::string& why) -> std::optional<DetectContext> {
    trace_reuse("reject=" + why);
    return std::nullopt;
  };
  if (!enabled) return reject("disabled");
  if (!hit) return reject("no-video");
  if (root != window && !root_mismatch_accepted(key, profiles, window)) {
    return reject("root-mismatch|cached=" + hwnd_hex(root) + "|asked=" + hwnd_hex(window));
  }
  if (window_title_changed(window)) return reject("title-changed");
  // A hit without a tick is as good as none.
  const std::int64_t age =
      hit_tick == 0 ? -1 : static_cast<std::int64_t>(platform::ticks_since(platform::clock().tick_ms(), hit_tick));
  if (age < 0 || age > ttl) return reject("ttl-stale|age=" + std::to_string(age) + "|ttl=" + std::to_string(ttl));
  const platform::Point32 p = pointer();
  const std::int64_t dx = std::llabs(static_cast<std::int64_t>(p.x) - hit_point.x);
  const std::int64_t dy = std::llabs(static_cast<std::int64_t>(p.y) - hit_point.y);
  if (dx > max_drift || dy > max_drift) {
    return reject("mouse-drift|dx=" + std::to_string(dx) + "|dy=" + std::to_string(dy) +
                  "|max=" + std::to_string(max_drift));
  }
  DetectContext copy = STATE.lock()->current_video_context;
  if (copy.video_hit_node && !is_element_alive(copy.video_hit_node, window)) return reject("hit-node-dead");
  // Where the pass found the video the pointer still is on it; only a pointer
  // that has moved since needs the video's boxes read again.
  if ((dx != 0 || dy != 0) && !pointer_on_video(copy, p)) return reject("pointer-off-video");
  trace_reuse("pass|age=" + std::to_string(age) + "|dx=" + std::to_string(dx) + "|dy=" + std::to_string(dy));
  return copy;
}

// The first element from the pointer up (12 at most) that has a name, class
// or id, or a type other than group.
UiaElement find_anchor(const UiaElement& start) {
  UiaElement at = start;
  for (int looked = 1; at; ++looked) {
    const NodeProperties p = node_properties(at);
    const std::string type = text::trim(p.control_type_name);
    if (!text::trim(p.name).empty() || !text::trim(p.class_name).empty() || !text::trim(p.automation_id).empty() ||
        (!type.empty() && type != "group")) {
      return at;
    }
    if (looked == kAnchorSearchLimit) break;
    at = parent(at);
  }
  return {};
}

// A context whose seek slider is big enough has been checked against the
// slider; only others are checked against the video container again.
bool rejected_by_container(DetectContext& ctx, bool is_local) {
  bool check = true;
  {
    auto state = STATE.lock();
    check = config_get_bool(*state, {"Rect", "VideoContainerSpatialCheck"}, true);
  }
  if (!check || is_local || (ctx.seek_slider && slider_large_enough(ctx.seek_slider)) || !ctx.video_hit_node) {
    return false;
  }
  const platform::Point32 p = pointer();
  auto verdict = container_spatial_check(ctx.video_hit_node, p.x, p.y, bounding_picture(ctx.picture));
  if (!verdict) return false;
  (*verdict)["stage"] = "retry";
  ctx.spatial_verdict = verdict;
  const Json* result = json_member(*verdict, "result");
  return result && result->is_string() && result->get_ref<const std::string&>().find("reject:") != std::string::npos;
}

DetectContext fresh_detection(WindowHandle window) {
  auto& desk = platform::desktop();
  const platform::Point32 p = pointer();
  const WindowHandle under = desk.window_from_point(p);
  const WindowHandle top = desk.ancestor(under, platform::AncestorKind::root);
  const WindowHandle root = window ? window : (top ? top : under);
  const std::string route = classify_window_type(root, process_name_for_window(root));
  // The retry's web probe replaces the last probe's context even when it
  // misses; a miss must not take away the slider and container that the
  // safe-send check holds the pointer against.
  std::optional<DetectContext> last_probe;
  if (route == "browser") last_probe = STATE.lock()->last_web_probe_context;
  CategoryRetryResult retry;
  {
    MatchBudget rules;
    retry = retry_detect_cached_category(p.x, p.y, under, root, route);
    if (rules.spent()) {
      end_detection_past_match_budget(rules);
      retry.hit = false;
    }
  }
  if (!retry.hit) {
    DetectContext kept;
    {
      auto state = STATE.lock();
      if (last_probe) state->last_web_probe_context = std::move(*last_probe);
      if (window == state->current_video_context.root) kept = state->current_video_context;
    }
    // The last hit stands for a pass that missed only while the pointer is still on its video.
    if (kept.hit && !pointer_on_video(kept, p)) {
      trace_reuse("reject=pointer-off-video");
      return DetectContext{};
    }
    return kept;
  }
  const bool is_local = route == "localplayer";
  STATE.lock()->status_message = retry.message;
  DetectContext ctx = std::move(retry.context);
  if (!ctx.hit) {
    const UiaElement anchor = find_anchor(ctx.mouse_element);
    ctx.video_hit_node = anchor;
    ctx.video_node = anchor;
    ctx.hit = true;
    ctx.hit_tick = platform::clock().tick_ms();
    ctx.stage = "detect-hit";
  }
  if (!rejected_by_container(ctx, is_local)) {
    STATE.lock()->current_video_context = ctx;
    set_current_video(root, p.x, p.y, is_local);
    auto state = STATE.lock();
    set_detect_result(*state, retry.reason, "hit", retry.message, ctx.mouse_element, root);
  }
  return ctx;
}

// Drops the elements that are gone. Fields that hold the same element (the
// anchor is usually the hit node) are asked about once, and `known_alive` not
// at all.
void drop_dead_elements(DetectContext& ctx, WindowHandle window, const UiaElement& known_alive) {
  struct Field {
    const char* trace;
    UiaElement DetectContext::*element;
  };
  static constexpr Field kFields[] = {
      {"at=alive.mouse", &DetectContext::mouse_element},    {"at=alive.anchor", &DetectContext::video_node},
      {"at=alive.hitnode", &DetectContext::video_hit_node}, {"at=alive.slider", &DetectContext::seek_slider},
      {"at=alive.fwdbtn", &DetectContext::forward_action},  {"at=alive.bwdbtn", &DetectContext::backward_action}};
  std::vector<std::pair<const platform::UiaNode*, bool>> asked;
  if (known_alive) asked.emplace_back(known_alive.get(), true);
  for (const Field& f : kFields) {
    trace_stage(f.trace);
    UiaElement& e = ctx.*f.element;
    if (!e) continue;
    auto known = std::find_if(asked.begin(), asked.end(), [&](const auto& a) { return a.first == e.get(); });
    const bool alive = known != asked.end() ? known->second : is_element_alive(e, window);
    if (known == asked.end()) asked.emplace_back(e.get(), alive);
    if (!alive) e.reset();
  }
}

}  // namespace

SeekContext resolve_seek_context(WindowHandle window) {
  SeekContext seek;
  auto reused = reuse_last_detection(window);
  seek.context = reused ? std::move(*reused) : fresh_detection(window);
  DetectContext& ctx = seek.context;
  // A reused detection's hit node was just found alive.
  drop_dead_elements(ctx, window, reused ? ctx.video_hit_node : UiaElement());
  trace_stage("at=efp.recache");
  if (!ctx.mouse_element) {
    const platform::Point32 p = pointer();
    ctx.mouse_element = element_from_point(p.x, p.y);
  }
  seek.stored = STATE.lock()->current_video_context;
  trace_stage("at=title_hint");
  title_hint();
  seek.reference = ctx.video_hit_node ? ctx.video_hit_node : ctx.mouse_element;
  if (!seek.reference) {
    trace_stage("at=alive.ref.hitnode");
    for (const UiaElement* e : {&seek.stored.video_hit_node, &seek.stored.mouse_element}) {
      if (is_element_alive(*e, window)) {
        seek.reference = *e;
        break;
      }
    }
    trace_stage("at=alive.ref.done");
  }
  return seek;
}

}  // namespace kv
