// The routes of the pass by window type, and the commit of their hits, holds
// and misses to the shared state.
#include <chrono>
#include <string>
#include <vector>

#include "base/text.h"
#include "config/config.h"
#include "config/debug.h"
#include "detect/detect.h"
#include "detect/holds.h"
#include "detect/internal.h"
#include "detect/log_text.h"
#include "detect/player.h"
#include "detect/routing.h"
#include "detect/webprobe.h"
#include "rules/score.h"
#include "uia/uia.h"

namespace kv::detect_internal {
namespace {

using detect_text::hex_window;
using detect_text::yes_no;
using steady = std::chrono::steady_clock;

double ms_since(steady::time_point start) {
  return std::chrono::duration<double, std::milli>(steady::now() - start).count();
}
long long whole_ms_since(steady::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(steady::now() - start).count();
}

std::string message(const AppState& state, std::string_view name) {
  return config_get_string(state, {"Messages", name}, "");
}

// Depth of the time-code scan; a scan shorter than the element and its parent
// could not see a player's time display.
std::int64_t timestamp_scan_depth(const AppState& state) {
  const std::int64_t depth = config_get_int(state, {"Depth", "TimestampHoldScanDepth"}, 12);
  return depth < 3 ? 2 : depth;
}

bool timestamp_hold_enabled(const AppState& state) {
  return config_get_int(state, {"Cache", "EnableTimestampHold"}, 1) == 1;
}

// Commit of a hit: the route's context becomes the current video context, the
// root the current video, and the status text the reason of the result.
void commit_hit(const PassFrame& f, const DetectContext& context, std::string_view source,
                std::string_view status_message_name, bool local) {
  {
    auto state = STATE.lock();
    if (!status_message_name.empty()) state->status_message = message(*state, status_message_name);
    state->current_video_context = context;
  }
  set_current_video(f.root, f.x, f.y, local);
  auto state = STATE.lock();
  set_detect_result(*state, source, "hit", state->status_message, context.mouse_element, f.root);
}

// The burst retry or the weak-miss hold of a route's miss. False only when a
// burst retry found the video again.
bool hold_or_record_miss(const PassFrame& f, const DetectContext& context, std::string_view source,
                         std::string_view reason, std::string_view route, bool local, bool same_session) {
  std::int32_t noted_bursts = 0;
  {
    auto state = STATE.lock();
    // The time of the last hit is the video's own: the pass's context of a
    // miss carries none, and without one the retry could never run.
    const bool burst = f.active_at_start && f.root == f.target_at_start &&
                       burst_miss_hold_allowed(*state, f.root, f.x, f.y, state->video.video_tick);
    if (!burst) {
      handle_video_miss(*state, f.root, f.x, f.y, source, reason, context.mouse_element, same_session);
      return true;
    }
    noted_bursts = state->video.burst_miss_count;
  }
  CategoryRetryResult retry = retry_detect_cached_category(f.x, f.y, f.hwnd, f.root, route);
  const bool same = !retry.hit && is_same_session_as_current_video(f.root);
  {
    auto state = STATE.lock();
    state->video.burst_miss_count = noted_bursts + 1;
    if (!retry.hit) {
      handle_video_miss(*state, f.root, f.x, f.y, source, reason, context.mouse_element, same);
      return true;
    }
    state->status_message = retry.message;
    state->current_video_context = retry.context;
  }
  set_current_video(f.root, f.x, f.y, local);
  auto state = STATE.lock();
  set_detect_result(*state, retry.reason, "hit", retry.message, retry.context.mouse_element, f.root);
  return false;
}

// Runs the web probe on a copy of the context: what the probe writes counts
// only when the caller takes the copy over.
bool probe_web(const DetectContext& context, DetectContext& probe, std::string_view perf_text) {
  probe = context;
  const auto start = steady::now();
  const bool hit = run_web_probe(context.mouse_element, probe).hit;
  if (perf_enabled()) perf_log("detect.webprobe", ms_since(start), perf_text);
  return hit;
}

struct ParentTexts {
  NodeProperties p1, p2;
};
ParentTexts parent_texts(const UiaElement& element) {
  ParentTexts out;
  const UiaElement p1 = parent(element);
  const UiaElement p2 = p1 ? parent(p1) : UiaElement();
  if (p1) out.p1 = node_properties(p1);
  if (p2) out.p2 = node_properties(p2);
  return out;
}

std::string two_decimals(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", v);
  return buf;
}

void log_probe_return(const DetectContext& probe, bool hit, const ParentTexts& parents, long long web_ms) {
  const UiaElement& probed = probe.probe_element ? probe.probe_element : probe.mouse_element;
  debug_log("kelvorant_probe_return.log",
            "PROBE-RETURN|pname=" + log_field(probe.process_name) + "|hit=" + yes_no(hit) +
                "|score=" + two_decimals(probe.video_score) + "|gate=" + two_decimals(probe.gate_score) +
                "|hpg=" + yes_no(gate_passed(probe)) + "|gmt=" + probe.gate_matched_token +
                "|elclass=" + log_field(element_class_name(probed)) + "|p1class=" + log_field(parents.p1.class_name) +
                "|p1id=" + log_field(parents.p1.automation_id) + "|p2class=" + log_field(parents.p2.class_name) +
                "|p2id=" + log_field(parents.p2.automation_id) + "|web_ms=" + std::to_string(web_ms) +
                "|slider=" + yes_no(static_cast<bool>(probe.seek_slider)) + "|rule=" + probe.hit_reference +
                "|blocked=" + yes_no(probe.blocked) + "|blocked_rule=" + probe.block_rule);
}

std::string miss_detail(const DetectContext& probe, const UiaElement& element, const ParentTexts& parents) {
  const NodeProperties el = node_properties(element);
  // Details quote what the rules matched in the page's texts.
  return "mode=" + probe.stage + "|blocked=" + yes_no(probe.blocked) + "|brules=" + probe.block_rule +
         "|bdetail=" + log_field(probe.block_detail) + "|score=" + two_decimals(probe.video_score) +
         "|gate=" + two_decimals(probe.gate_score) + "|gdetail=" + log_field(probe.gate_detail) +
         "|gbucket=" + probe.gate_bucket + "|hitref=" + probe.hit_reference +
         "|cat=" + std::to_string(probe.hit_categories.size()) + "|eltype=" + log_field(el.control_type_name) +
         "|elclass=" + log_field(el.class_name) + "|elid=" + log_field(el.automation_id) +
         "|elname=" + log_field(el.name) + "|title=" + log_field(title_hint()) +
         "|p1class=" + log_field(parents.p1.class_name) + "|p1id=" + log_field(parents.p1.automation_id) +
         "|p1name=" + log_field(parents.p1.name) + "|p1type=" + log_field(parents.p1.control_type_name);
}

void commit_browser_hit(const PassFrame& f, const DetectContext& context, steady::time_point start,
                        long long same_session_ms) {
  const UiaElement& element = context.mouse_element;
  bool scan_anchor = false;
  std::int64_t depth = 0;
  {
    auto state = STATE.lock();
    state->current_video_context = context;
    scan_anchor = timestamp_hold_enabled(*state);
    depth = timestamp_scan_depth(*state);
  }
  const TimestampScan scan = scan_anchor ? scan_timestamp_anchor(element, depth) : TimestampScan{};
  set_current_video(f.root, f.x, f.y, false);
  const long long refresh_ms = whole_ms_since(start);
  {
    auto state = STATE.lock();
    if (scan.anchor) state->video.timestamp_anchor = *scan.anchor;
    set_detect_result(*state, "browser:webcheck", "hit", state->status_message, element, f.root);
  }
  if (DEBUG_LOGGING) {
    debug_log("kelvorant_hit_timing.log", "HIT-TIMING|pname=" + log_field(context.process_name) +
                                              "|same_session_ms=" + std::to_string(same_session_ms) +
                                              "|refresh_ms=" + std::to_string(refresh_ms) +
                                              "|total_ms=" + std::to_string(whole_ms_since(start)));
  }
}

// The page still shows the player's time code under the same anchor while the
// wheel turns: the miss is a re-render, not the pointer leaving the video.
bool timestamp_hold(const PassFrame& f, const UiaElement& element) {
  if (!element || !f.active_at_start || f.root != f.target_at_start) return false;
  std::string stored;
  bool stable = false;
  std::int64_t depth = 0;
  {
    auto state = STATE.lock();
    if (!timestamp_hold_enabled(*state)) return false;
    stored = state->video.timestamp_anchor;
    stable = in_stable_wheel_burst(*state, f.root, f.x, f.y);
    depth = timestamp_scan_depth(*state);
  }
  // Without a stored anchor or a burst the scan could not change the outcome.
  if (stored.empty() || !stable) return false;
  const TimestampScan scan = scan_timestamp_anchor(element, depth);
  if (!scan.found || scan.anchor != stored) return false;
  auto state = STATE.lock();
  VideoState& video = state->video;
  video.weak_miss_count = 0;
  video.active = true;
  video.target_window = video.last_video_root;
  set_detect_result(*state, "browser", "hold", "timestamp-anchor", element, f.root);
  return true;
}

}  // namespace

void route_ignore(const PassFrame& f, const DetectContext& context) {
  auto state = STATE.lock();
  finalize_detect_result(*state, "window-type", "reset", "ignore", context.mouse_element, f.root);
}

void route_browser(const PassFrame& f, DetectContext& context) {
  const UiaElement element = context.mouse_element;
  bool hit = false;
  std::string detail;
  if (element) {
    const bool perf = perf_enabled();
    const bool debug = DEBUG_LOGGING;
    DetectContext probe;
    const auto start = steady::now();
    hit = probe_web(context, probe, "browser");
    if (debug || perf) {
      const long long web_ms = whole_ms_since(start);
      const ParentTexts parents = parent_texts(element);
      if (debug) log_probe_return(probe, hit, parents, web_ms);
      if (perf && !hit) detail = miss_detail(probe, element, parents);
    }
    if (hit) context = std::move(probe);
  }
  const auto start = steady::now();
  const bool same_session = is_same_session_as_current_video(f.root);
  const long long same_session_ms = whole_ms_since(start);
  if (hit) {
    commit_browser_hit(f, context, start, same_session_ms);
    return;
  }
  if (timestamp_hold(f, element)) return;
  if (!hold_or_record_miss(f, context, "browser", "webcheck-miss", "browser", false, same_session)) return;
  if (detail.empty()) return;
  if (perf_enabled()) perf_log("detect.webprobe_missd", 0, detail);
  if (DEBUG_LOGGING) {
    debug_log("kelvorant_miss_diag.log",
              "MISS-DIAG|pname=" + log_field(context.process_name) + "|hwnd=" + hex_window(f.root) + "|" + detail);
  }
}

void route_localplayer(const PassFrame& f, DetectContext& context) {
  const bool hit = local_video_surface_check(context, f.root);
  const bool same_session = is_same_session_as_current_video(f.root);
  if (hit) {
    commit_hit(f, context, "localplayer", "LocalCachedHit", true);
    return;
  }
  std::string reason;
  {
    auto state = STATE.lock();
    reason = message(*state, "LocalGateReject");
    state->status_message = reason;
  }
  hold_or_record_miss(f, context, "localplayer", reason, "localplayer", true, same_session);
}

void route_unknown(const PassFrame& f, DetectContext& context) {
  const bool perf = perf_enabled();
  const UiaElement element = context.mouse_element;
  auto timed = [perf](const char* category, auto&& test) {
    const auto start = steady::now();
    const bool answer = test();
    if (perf) perf_log(category, ms_since(start), "");
    return answer;
  };
  const bool browser_like = element && timed("detect.quick_browser_test", [&] { return quick_browser_test(element); });
  bool by_class = false;
  bool by_controls = false;
  bool hit = false;
  bool nothing_found = false;
  DetectContext probe;
  if (browser_like) {
    hit = probe_web(context, probe, "unknown:qb");
  } else {
    by_class = timed("detect.is_player_by_class", [&] { return is_player_by_class(f.root); });
    by_controls = timed("detect.quick_player_test", [&] { return quick_player_test(f.root); });
    if (perf) {
      perf_log("detect.unknown.checkpoint", 0,
               std::string("stage=pre_local_surface|by_class=") + yes_no(by_class) + "|qp_hit=" + yes_no(by_controls));
    }
    if (by_class || by_controls) hit = local_video_surface_check(context, f.root);
    if (perf)
      perf_log("detect.unknown.checkpoint", 0, std::string("stage=post_local_surface|player_surface=") + yes_no(hit));
    if (!by_class && !by_controls) {
      if (perf) perf_log("detect.unknown.checkpoint", 0, "stage=pre_fb_webprobe");
      nothing_found = true;
      if (element) {
        hit = probe_web(context, probe, "unknown:fb");
        nothing_found = probe.video_score == 0;
      }
    }
  }
  const bool player_like = by_class || by_controls;
  if (hit && !player_like) context = std::move(probe);
  const bool same_session = is_same_session_as_current_video(f.root);

  std::vector<std::string> forensics;
  {
    auto state = STATE.lock();
    // A page found by the fallback probe is probed again on the next passes; an
    // "ignore" entry would drop the video it just found.
    const char* window_type = player_like ? "localplayer" : browser_like || hit ? "browser" : "ignore";
    cache_window_type(*state, f.root, window_type);
    if (!hit) {
      std::string source = "unknown";
      std::string reason = "ignore-fallback";
      if (browser_like) {
        source = "unknown:quick-browser";
        reason = "webcheck-miss";
      } else if (player_like) {
        source = "unknown:quick-player";
        reason = message(*state, "UnknownPlayerReject");
      } else if (nothing_found && !context.process_name.empty()) {
        // Nothing of interest at all: leave this program alone from now on.
        DynamicIgnoreList& ignored = state->dynamic_ignore;
        const std::string name = text::ascii_lower(context.process_name);
        const DynamicIgnoreList::Added added = ignored.add(name);
        if (added.added) {
          const std::size_t size_after_add = ignored.size() + (added.evicted ? 1 : 0);
          forensics.push_back("dynamic-ignore|add=" + name + "|size=" + std::to_string(size_after_add));
          if (added.evicted) {
            forensics.push_back("dynamic-ignore|evict=" + *added.evicted + "|size=" + std::to_string(ignored.size()));
          }
        }
      }
      handle_video_miss(*state, f.root, f.x, f.y, source, reason, element, same_session);
    }
  }
  for (const std::string& line : forensics) forensics_log(line);
  if (!hit) return;
  if (browser_like) {
    commit_hit(f, context, "unknown:quick-browser", "", false);
  } else if (player_like) {
    commit_hit(f, context, "unknown:quick-player", "UnknownPlayerHit", true);
  } else {
    commit_hit(f, context, "unknown:webcheck-fallback", "", false);
  }
}

}  // namespace kv::detect_internal
