// The detect tick and the pass up to the choice of a route: housekeeping,
// back-off, the fast paths, the early rejects, the element under the
// pointer, the context and the window type.
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/text.h"
#include "config/config.h"
#include "config/debug.h"
#include "detect/detect.h"
#include "detect/internal.h"
#include "detect/log_text.h"
#include "detect/oneshot.h"
#include "detect/player.h"
#include "detect/player_video.h"
#include "detect/routing.h"
#include "platform/clock.h"
#include "platform/desktop.h"
#include "platform/input.h"
#include "platform/process.h"
#include "rules/match.h"
#include "uia/uia.h"
#include "uia/winutil.h"

namespace kv {
namespace {

using detect_internal::PassFrame;
using detect_text::hex_window;
using detect_text::yes_no;

std::atomic<bool> DETECT_RUNNING{false};
std::atomic<std::uint32_t> LAST_HOUSEKEEPING_TICK{0};
std::atomic<std::uint32_t> LAST_SYSTEM_DPI{0};

constexpr std::uint64_t kBytesPerMiB = 1048576;
constexpr std::string_view kFrameHost = "applicationframehost.exe";

// The desktop, the task bar and standard dialogs never show a video.
bool is_shell_class(std::string_view cls) {
  static constexpr std::array<std::string_view, 5> kShell = {"#32770", "workerw", "progman", "shell_traywnd",
                                                             "shell_secondarytraywnd"};
  const std::string lower = text::ascii_lower(cls);
  return std::find(kShell.begin(), kShell.end(), lower) != kShell.end();
}

std::int64_t abs_diff(std::int32_t a, std::int32_t b) {
  return std::llabs(static_cast<std::int64_t>(a) - static_cast<std::int64_t>(b));
}

// Ends a pass that met a window of no interest: an active video is dropped
// quietly, otherwise the pass records a reset. The caller holds STATE.
void reject_window(AppState& state, std::string_view reason, WindowHandle root) {
  if (state.video.active) {
    quiet_clear_video(state);
  } else {
    finalize_detect_result(state, "window-type", "reset", reason, {}, root);
  }
}

struct HousekeepingPlan {
  bool due = false;
  std::int64_t memory_limit_mb = 0;
  std::vector<WindowHandle> cached_windows;
};

// Purges the caches and watches DPI and memory; a DPI change or too large a
// working set restarts the program. Runs without STATE: the system calls, the
// error-log line and the restart must not hold it.
void run_housekeeping(const HousekeepingPlan& plan) {
  proc_name_cache_purge();
  const std::uint32_t dpi = platform::desktop().system_dpi();
  const std::uint32_t last_dpi = LAST_SYSTEM_DPI.load();
  std::string restart;
  if (last_dpi != 0 && last_dpi != dpi) {
    // The old value stays, so that every later housekeeping tries again when
    // the restart fails.
    restart = "DpiChanged|from=" + std::to_string(last_dpi) + "|to=" + std::to_string(dpi) + "|action=reload";
  } else {
    LAST_SYSTEM_DPI.store(dpi);
    if (plan.memory_limit_mb > 0) {
      const auto mib = static_cast<std::int64_t>(platform::processes().working_set_bytes() / kBytesPerMiB);
      if (mib >= plan.memory_limit_mb) {
        restart = "MemoryWatchdog|memMB=" + std::to_string(mib) + "|limitMB=" + std::to_string(plan.memory_limit_mb) +
                  "|action=reload";
      }
    }
  }
  if (!restart.empty()) {
    app_log(restart, "ERROR");
    ReloadSelf();  // returns only when the new copy could not be started
    return;
  }
  std::vector<WindowHandle> dead;
  for (const WindowHandle w : plan.cached_windows) {
    if (!platform::desktop().is_window(w)) dead.push_back(w);
  }
  if (dead.empty()) return;
  auto state = STATE.lock();
  for (const WindowHandle w : dead) state->window_type_cache.erase(w);
}

void perf_efp(const PassFrame& f, const UiaElement& element) {
  std::string line = "mx=" + std::to_string(f.x) + " my=" + std::to_string(f.y);
  if (!element) {
    perf_log("detect.efp", 0, line + " | NONE");
    return;
  }
  const NodeProperties p = node_properties(element);
  const ElementRect r = element_rect(element);
  const std::string rect = r.ok ? std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) +
                                      "," + std::to_string(r.bottom)
                                : "None";
  perf_log("detect.efp", 0,
           line + " | ctype=" + log_field(p.control_type_name) + " | cls=" + log_field(p.class_name) +
               " | name=" + log_field(p.name) + " | rect=" + rect);
}

// Third fast path. A browser draws its page in a child window of the target,
// so the two fast paths above never apply there. The pointer still resting on
// the element the last web hit was found on, within the move threshold of
// where it was seen, is on the same video: the page could not have changed
// what that element belongs to without replacing it.
bool rests_on_last_web_hit(const PassFrame& f, const UiaElement& element, const std::string& key) {
  if (!f.active_at_start || f.root != f.target_at_start || !element || key.empty()) return false;
  UiaElement hit_element;
  {
    auto state = STATE.lock();
    const DetectContext& hit = state->current_video_context;
    const std::int64_t threshold = config_get_int(*state, {"Mouse", "MoveThresholdPx"}, 5);
    if (!hit.hit || hit.root != f.root || abs_diff(f.x, hit.x) >= threshold || abs_diff(f.y, hit.y) >= threshold)
      return false;
    hit_element = hit.mouse_element;
  }
  return hit_element && runtime_id_key(hit_element) == key;
}

// The last web hit stands as the pass's hit.
void recommit_web_hit(const PassFrame& f, const UiaElement& element) {
  set_current_video(f.root, f.x, f.y, false);
  auto state = STATE.lock();
  set_detect_result(*state, "browser:webcheck", "hit", state->status_message, element, f.root);
}

// A probe of a browser page that found no video answers the same while
// nothing it read could have changed. The passes after it answer the miss
// again while the pointer rests on the same element: the element under the
// pointer with its runtime id, texts and rectangle (one round trip), the
// title and the rules as they were. Once a second such a pass also measures
// the element's ancestors up to the page's document, one read each: a page
// that moves or replaces a box around the pointer (a player laid out under
// it, controls that push it aside) is probed again within a second, and a
// page that changes nothing costs no probe.
constexpr std::uint32_t kRestingAncestorCheckMs = 1000;
// The ancestors measured, nearest first: the measure must cost a few calls,
// and a page seldom nests the element under the pointer deeper than this
// below its document.
constexpr std::size_t kRestingAncestorLevels = 10;

// An ancestor of the probed element and its rectangle at the probe.
struct HeldAncestor {
  UiaElement element;
  ElementRect rect;
};

// What the probe of the last browser miss was made on.
struct RestingMiss {
  WindowHandle root = 0, hwnd = 0;
  std::int32_t x = 0, y = 0;
  std::uint32_t probe_tick = 0;     // the pass that probed
  std::uint32_t measured_tick = 0;  // the probe or the last measure of the ancestors
  std::uint32_t result_tick = 0;    // the detect result it left
  std::string key;
  NodeProperties seen;  // the element's texts and rectangle as that pass fetched them
  std::string title;
  SharedMatchProgram rules;
  std::vector<HeldAncestor> ancestors;
};

struct RestingMissSlot {
  std::mutex lock;
  std::optional<RestingMiss> miss;
};

RestingMissSlot& resting_miss_slot() {
  static RestingMissSlot slot;
  return slot;
}

// Replaces the kept miss; the old one is released after the lock.
void keep_resting_miss(std::optional<RestingMiss> miss) {
  RestingMissSlot& slot = resting_miss_slot();
  std::lock_guard guard(slot.lock);
  slot.miss.swap(miss);
}

// The element's ancestors from its parent up to the page's document, nearest
// first; none when the element is the document itself.
std::vector<HeldAncestor> page_ancestors(const UiaElement& element) {
  static const std::int32_t kDocument = control_type_id_from_name("document");
  std::vector<HeldAncestor> chain;
  if (node_properties(element).control_type_id == kDocument) return chain;
  for (UiaElement at = parent(element); at && chain.size() < kRestingAncestorLevels; at = parent(at)) {
    chain.push_back({at, cached_element_rect(at)});
    if (node_properties(at).control_type_id == kDocument) break;
  }
  return chain;
}

// Keeps what this pass probed when its verdict is a browser miss, else
// forgets the last one.
void note_resting_miss(const PassFrame& f, const UiaElement& element, const KeyedProperties& face) {
  std::optional<RestingMiss> miss;
  if (element && !face.key.empty()) {
    auto state = STATE.lock();
    const DetectResult& result = state->detect_result;
    // Holding this pass's element, the result is this pass's own.
    if (!state->video.active && result.result == "miss" && result.window == f.root &&
        result.element.get() == element.get())
      miss = RestingMiss{.root = f.root,
                         .hwnd = f.hwnd,
                         .x = f.x,
                         .y = f.y,
                         .probe_tick = f.now,
                         .measured_tick = f.now,
                         .result_tick = result.tick,
                         .key = face.key,
                         .seen = face.properties,
                         .title = {},  // read below, without STATE
                         .rules = state->match_program,
                         .ancestors = {}};
  }
  if (miss) {
    miss->title = title_hint();
    miss->ancestors = page_ancestors(element);
  }
  keep_resting_miss(std::move(miss));
}

// Every ancestor is still there, where it stood.
bool ancestors_unchanged(const std::vector<HeldAncestor>& ancestors) {
  return std::all_of(ancestors.begin(), ancestors.end(), [](const HeldAncestor& a) {
    // One that cannot be read is gone.
    return current_element_rect(a.element) == a.rect;
  });
}

// The pointer rests where the last browser miss was probed, on the same
// element of the same window, and nothing that could make it a hit changed:
// the element's texts and rectangle, the title, the rules, the verdict
// (nothing else wrote one since), no wheel turn on the window since the
// probe, and, measured once a second, the ancestors.
bool rests_on_last_miss(const PassFrame& f, const KeyedProperties& face) {
  if (f.active_at_start || face.key.empty()) return false;
  RestingMiss miss;
  {
    RestingMissSlot& slot = resting_miss_slot();
    std::lock_guard guard(slot.lock);
    if (!slot.miss) return false;
    const RestingMiss& kept = *slot.miss;
    if (kept.root != f.root || kept.hwnd != f.hwnd || kept.key != face.key) return false;
    miss = kept;
  }
  {
    auto state = STATE.lock();
    const std::int64_t threshold = config_get_int(*state, {"Mouse", "MoveThresholdPx"}, 5);
    if (abs_diff(f.x, miss.x) >= threshold || abs_diff(f.y, miss.y) >= threshold) return false;
    const DetectResult& result = state->detect_result;
    if (state->video.active || result.result != "miss" || result.window != f.root || result.tick != miss.result_tick ||
        state->match_program != miss.rules)
      return false;
    // A wheel turn since the probe may have scrolled the page.
    const auto& wheel = state->wheel_context;
    if (wheel.root_window == f.root &&
        platform::ticks_since(f.now, wheel.tick) <= platform::ticks_since(f.now, miss.probe_tick))
      return false;
  }
  // Without a rectangle there is too little to tell a change by.
  if (!face.properties.rect.ok || face.properties != miss.seen || title_hint() != miss.title) return false;
  if (platform::ticks_since(f.now, miss.measured_tick) < kRestingAncestorCheckMs) return true;
  if (!ancestors_unchanged(miss.ancestors)) return false;
  RestingMissSlot& slot = resting_miss_slot();
  std::lock_guard guard(slot.lock);
  if (!slot.miss) return true;
  RestingMiss& kept = *slot.miss;
  if (kept.key == miss.key && kept.result_tick == miss.result_tick) kept.measured_tick = f.now;
  return true;
}

void is_video_under_mouse() {
  auto& desk = platform::desktop();
  const bool perf = perf_enabled();

  // 1. Pointer, windows, time.
  PassFrame f;
  if (const auto p = platform::input().cursor_pos()) {
    f.x = p->x;
    f.y = p->y;
  }
  f.hwnd = desk.window_from_point({f.x, f.y});
  f.root = f.hwnd ? desk.ancestor(f.hwnd, platform::AncestorKind::root) : 0;
  f.now = platform::clock().tick_ms();

  // 2. Start values and the housekeeping decision.
  HousekeepingPlan plan;
  {
    auto state = STATE.lock();
    f.active_at_start = state->video.active;
    f.target_at_start = state->video.target_window;
    const std::int64_t interval = config_get_int(*state, {"Cache", "CleanupIntervalMs"}, 60000);
    if (interval > 0 && platform::ticks_since(f.now, LAST_HOUSEKEEPING_TICK.load()) >= interval) {
      LAST_HOUSEKEEPING_TICK.store(f.now);
      plan.due = true;
      plan.memory_limit_mb = config_get_int(*state, {"Cache", "MemoryLimitMB"}, 1024);
      for (const auto& entry : state->window_type_cache) plan.cached_windows.push_back(entry.first);
    }
  }
  if (plan.due) run_housekeeping(plan);

  // 3. Back-off; 4. first fast path: the pointer rests on the target window itself.
  bool still_on_target = false;
  bool moved = false;
  std::int64_t idle_ms = 0;
  std::int64_t cooldown_ms = 0;
  {
    auto state = STATE.lock();
    DetectScanState& scan = state->detect_scan;
    if (f.now < scan.uia_backoff_until) {
      if (state->video.active) quiet_clear_video(*state);
      return;
    }
    const std::int64_t threshold = config_get_int(*state, {"Mouse", "MoveThresholdPx"}, 5);
    idle_ms = config_get_int(*state, {"Mouse", "NonVideoIdleSkip"}, 3000);
    cooldown_ms = config_get_int(*state, {"Wheel", "VideoRescanCooldown"}, 500);
    moved = abs_diff(f.x, scan.last_scan_x) >= threshold || abs_diff(f.y, scan.last_scan_y) >= threshold;
    if (moved || scan.last_move_tick == 0) scan.last_move_tick = f.now;
    still_on_target = !moved && f.hwnd == state->video.target_window;
  }
  if (moved) keep_resting_miss(std::nullopt);
  if (still_on_target && !window_title_changed(f.hwnd)) {
    bool skip = false;
    bool cooldown = false;
    std::uint32_t dt_rescan = 0;
    std::uint32_t dt_idle = 0;
    bool active = false;
    {
      auto state = STATE.lock();
      const DetectScanState& scan = state->detect_scan;
      dt_rescan = platform::ticks_since(f.now, scan.last_scan_tick);
      dt_idle = platform::ticks_since(f.now, scan.last_move_tick);
      active = state->video.active;
      cooldown = active && dt_rescan < cooldown_ms;
      skip = dt_idle >= idle_ms || cooldown;
    }
    if (skip) {
      if (perf) {
        perf_log("detect.fast1", 0,
                 std::string("reason=") + (cooldown ? "rescan-cooldown" : "nonvideo-idle") +
                     "|is_under_mouse=" + yes_no(active) + "|dt_rescan=" + std::to_string(dt_rescan) +
                     "|dt_idle=" + std::to_string(dt_idle) + "|hwnd=" + hex_window(f.hwnd));
      }
      return;
    }
  }

  // 5. The window under the pointer is gone.
  if (!desk.is_window(f.hwnd)) {
    auto state = STATE.lock();
    if (state->video.active) quiet_clear_video(*state);
    return;
  }

  // 6. Shell windows.
  const std::string root_class = desk.class_name(f.root).value_or("");
  if (is_shell_class(root_class)) {
    auto state = STATE.lock();
    reject_window(*state, "shell-class", f.root);
    return;
  }

  // 7. Ignored processes.
  const std::string process = text::unicode_lower(process_name_for_window(f.root));
  {
    auto state = STATE.lock();
    std::string_view reason;
    if (state->ignore_process.count(process)) {
      // Packaged applications show their content in frame windows of the host.
      const bool app_frame = process == kFrameHost && text::ascii_lower(root_class) == "applicationframewindow";
      if (!app_frame) reason = "ignore-process-early";
    } else if (state->dynamic_ignore.contains(process)) {
      reason = "dynamic-ignore";
    }
    if (!reason.empty()) {
      reject_window(*state, reason, f.root);
      return;
    }
  }

  // 8. The element under the pointer, and the back-off after repeated failures.
  UiaElement element = element_from_point(f.x, f.y);
  const KeyedProperties face = cached_keyed_properties(element);
  const std::string& key = face.key;
  if (perf) perf_efp(f, element);
  bool same_element = false;
  {
    auto state = STATE.lock();
    DetectScanState& scan = state->detect_scan;
    if (element) {
      scan.uia_failure_count = 0;
    } else if (++scan.uia_failure_count >= config_get_int(*state, {"Cache", "UiaFailureMaxCount"}, 5)) {
      const auto backoff = static_cast<std::uint32_t>(config_get_int(*state, {"Cache", "UiaBackoffMs"}, 2000));
      scan.uia_backoff_until = platform::clock().tick_ms() + backoff;
      scan.uia_failure_count = 0;
      state->current_video_context = DetectContext{};
      if (state->video.active) quiet_clear_video(*state);
    }
    // 9. Second fast path: still the same element of the target window.
    same_element = f.hwnd == state->video.target_window && !key.empty() && key == scan.last_runtime_id;
  }
  if (same_element) {
    if (perf) perf_log("detect.fast2", 0, "hwnd=" + hex_window(f.hwnd) + "|rid=" + key);
    return;
  }

  // 10. The full scan record; 11. blacklisted window classes.
  std::string title = f.root ? desk.window_text(f.root) : std::string();
  const std::string window_class = desk.class_name(f.hwnd).value_or("");
  std::optional<Regex> blacklist;
  {
    auto state = STATE.lock();
    DetectScanState& scan = state->detect_scan;
    scan.last_runtime_id = key;
    scan.last_scan_x = f.x;
    scan.last_scan_y = f.y;
    scan.last_scan_tick = f.now;
    state->detect_title_cache = TitleCacheEntry{std::move(title), f.root, f.now};
    blacklist = state->blacklist_classes_regex;
  }
  if (blacklist && blacklist->is_match(window_class)) {
    auto state = STATE.lock();
    finalize_detect_result(*state, "blacklist", "reset", "class-blacklist", {}, f.root);
    return;
  }
  if (blacklist && blacklist->is_match(root_class)) {
    auto state = STATE.lock();
    quiet_clear_video(*state);
    return;
  }

  // 12. The context of the pass.
  DetectContext context = build_detect_context(f.x, f.y, f.hwnd, f.root, std::move(element));
  if (context.process_name.empty()) {
    auto state = STATE.lock();
    finalize_detect_result(*state, "build-context", "reset", "empty-process", context.mouse_element, f.root);
    return;
  }

  // 13. Window type; 14. its route.
  const std::string window_type = classify_window_type(f.root, context.process_name);
  if (perf) {
    perf_log("detect.win_type", 0,
             "type=" + window_type + "|hwnd=" + hex_window(f.hwnd) + "|pname=" + log_field(context.process_name));
  }
  if (DEBUG_LOGGING) {
    const std::string brief =
        context.mouse_element ? node_brief(context.mouse_element) : std::string(no_mouse_element_label());
    debug_log("kelvorant_live_route.log", "LIVE-ROUTE|winType=" + window_type + "|pname=" +
                                              log_field(context.process_name) + "|mouseEl=" + log_field(brief));
  }
  if (window_type == "browser" && rests_on_last_web_hit(f, context.mouse_element, key)) {
    if (perf) perf_log("detect.fast3", 0, "hwnd=" + hex_window(f.hwnd) + "|rid=" + key);
    recommit_web_hit(f, context.mouse_element);
    return;
  }
  if (window_type == "browser" && rests_on_last_miss(f, face)) {
    if (perf) perf_log("detect.fast4", 0, "reason=resting-miss|hwnd=" + hex_window(f.hwnd) + "|rid=" + key);
    return;
  }
  if (window_type == "ignore") {
    detect_internal::route_ignore(f, context);
  } else if (window_type == "browser") {
    // The probe and the record of its miss read the same few elements.
    const ElementReadScope reads;
    detect_internal::route_browser(f, context);
    note_resting_miss(f, context.mouse_element, face);
  } else if (window_type == "localplayer") {
    detect_internal::route_localplayer(f, context);
  } else {
    detect_internal::route_unknown(f, context);
  }
}

// The verdict as the tick's diagnostics print it.
std::string outcome_text() {
  bool active = false;
  std::string result, reason;
  WindowHandle target = 0;
  {
    auto state = STATE.lock();
    active = state->video.active;
    result = state->detect_result.result;
    reason = state->detect_result.reason;
    target = state->video.target_window;
  }
  return std::string("under=") + yes_no(active) + "|result=" + result + "|reason=" + reason +
         "|target=" + hex_window(target);
}

}  // namespace

void detect_tick() {
  const bool perf = perf_enabled();
  if (DETECT_RUNNING.exchange(true)) {
    if (perf) perf_log("detect.enter", 0, "skip=reentrancy");
    return;
  }
  // Cleared also when a failure unwinds out of the pass.
  struct Running {
    ~Running() { DETECT_RUNNING.store(false); }
  } running;
  using steady = std::chrono::steady_clock;
  const auto start = steady::now();
  if (perf) perf_log("detect.enter", 0, "");
  {
    MatchBudget rules;
    is_video_under_mouse();
    if (rules.spent()) end_detection_past_match_budget(rules);
  }
  publish_hook_flags();
  const auto elapsed = steady::now() - start;
  if (DEBUG_LOGGING) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count();
    debug_log("kelvorant_detect_ms.log", "DETECT-MS|t=" + std::to_string(ms) + "ms|" + outcome_text());
  }
  if (perf) {
    const double ms = std::chrono::duration<double, std::milli>(elapsed).count();
    if (ms > 1.0) perf_log("detect.is_video_under_mouse", ms, "");
    perf_log("detect.outcome", 0, outcome_text());
  }
}

namespace detect_internal {
void forget_resting_miss(bool release) {
  std::optional<RestingMiss> miss;
  {
    RestingMissSlot& slot = resting_miss_slot();
    std::lock_guard guard(slot.lock);
    miss.swap(slot.miss);
  }
  if (!miss || release) return;
  for (HeldAncestor& a : miss->ancestors) (void)a.element.detach();
}
}  // namespace detect_internal

void detect_reset_for_tests() {
  DETECT_RUNNING.store(false);
  LAST_HOUSEKEEPING_TICK.store(0);
  LAST_SYSTEM_DPI.store(0);
  reset_quick_player_cache();
  forget_page_sections();
  forget_player_videos();
  detect_internal::reset_window_rect_cache();
  keep_resting_miss(std::nullopt);
}

}  // namespace kv
