// The first stages of the web road: the control profile's site action (which
// hands the batch to the slider seek engine), the activation of the target
// window, a diagnostic scan of the texts around the video, and the Reddit
// player, which learns once whether arrow keys move it and otherwise has its
// seek bar clicked one step from where playback stands.
#include "base/text.h"
#include "config/debug.h"
#include "platform/clock.h"
#include "rules/match.h"
#include "seek/dispatch.h"
#include "seek/engine.h"
#include "seek/seek.h"
#include "uia/uia.h"
#include "uia/winutil.h"

namespace kv {
namespace {

using platform::PatternAction;

constexpr std::string_view kProgressClickRelative = "progress-click-relative";
constexpr std::string_view kRedditKey = "reddit-click-seek";
constexpr std::uint32_t kProbeKeyWaitMs = 300;
constexpr std::uint64_t kScanDepth = 5;
constexpr std::size_t kScanTextLimit = 20;

std::string nonempty_text(const Json& object, std::string_view key) {
  const Json* v = json_member(object, key);
  return v && v->is_string() ? v->get<std::string>() : std::string();
}

std::string time_text(const std::optional<std::uint64_t>& ms) {
  return ms ? "Some(" + std::to_string(*ms) + ")" : "None";
}

RedditArrowSupport read_arrow_support() { return STATE.lock()->seek.reddit_arrow_support; }

enum class ProbeResult { supported, unsupported, interrupted };

// Learns whether the arrow keys move the player: a time text that changes
// after one key, sent into the player, means they do. The player is not
// clicked to take the keys: its middle is the picture, where a click toggles
// play and pause.
ProbeResult probe_arrow_support(const std::string& direction, WindowHandle window, const UiaElement& node,
                                const UiaElement& keys) {
  const auto t0 = scan_time_texts(node);
  if (!pattern_action(keys, PatternAction::set_focus)) return ProbeResult::interrupted;
  // Another program may have come to the front during the pause; the probe
  // is left unfinished and tried again by the next seek.
  if (send_keys_to_video(window, 1, kProbeKeyWaitMs, [&] { send_arrow_key(is_forward(direction)); }) == 0) {
    return ProbeResult::interrupted;
  }
  const auto t1 = scan_time_texts(node);
  const bool supported = t0 && t1 && *t0 != *t1;
  STATE.lock()->seek.reddit_arrow_support = supported ? RedditArrowSupport::supported : RedditArrowSupport::unsupported;
  if (DEBUG_LOGGING) {
    debug_log(SEEK_DIAG_LOG, "REDDIT-ARROW|dir=" + direction + "|mode=probe|t0=" + time_text(t0) + "|t1=" +
                                 time_text(t1) + "|result=" + (supported ? "supported" : "unsupported_fallback_click"));
  }
  return supported ? ProbeResult::supported : ProbeResult::unsupported;
}

}  // namespace

void trace_stage(std::string_view text) {
  if (perf_enabled()) perf_log("seek.sc", 0, text);
}

std::string profile_key(const SeekContext& seek) {
  std::string key = seek.context.control_rule;
  if (key.empty()) key = nonempty_text(seek.context.control_profile, "controlProfileKey");
  if (key.empty()) key = seek.stored.control_rule;
  return key;
}

ProfileAction run_profile_action(const std::string& direction, const SeekContext& seek) {
  const Json& meta = seek.context.control_profile;
  ProfileAction result;
  result.key = profile_key(seek);
  if (!meta.is_object()) return result;

  const std::string action = nonempty_text(meta, "specialSeekAction");
  result.no_key_fallback = json_is_true(meta, "noKeyFallback");
  auto engine = [&](const char* trace, const std::string& rule) {
    trace_stage(trace);
    result.engine = run_seek_engine(seek.reference, direction, rule);
    if (result.engine->delivered) result.outcome = StageOutcome::handled;
    return result.engine->delivered;
  };
  if (!result.key.empty() && action == kProgressClickRelative) {
    if (seek.reference && engine("at=native_click_seek", result.key)) return result;
    if (result.no_key_fallback) {
      result.outcome = StageOutcome::refused;
      return result;
    }
  }
  if (action.empty()) return result;
  std::string rule = result.key;
  if (rule.empty()) rule = seek.context.hit_reference;
  if (rule.empty()) rule = "detect-pass-meta";
  if (seek.reference) {
    if (action == kProgressClickRelative) {
      if (engine("at=special_web_seek", rule)) return result;
    } else {
      trace_stage("at=special_web_seek");
    }
  }
  if (result.no_key_fallback) result.outcome = StageOutcome::refused;
  return result;
}

void activate_target(const std::string& direction, WindowHandle window) {
  trace_stage("at=activate_window");
  auto& desk = platform::desktop();
  const bool was_active = desk.foreground_window() == window;
  if (!was_active) desk.set_foreground_window(window);
  if (DEBUG_LOGGING) {
    debug_log(SEEK_DIAG_LOG, "ACTIVATE|dir=" + direction + "|hwnd=" + hwnd_hex(window) +
                                 "|was_active=" + bool_text(was_active) + "|activate_called=" + bool_text(!was_active));
  }
  trace_stage("at=focus");
}

void scan_hit_texts(const std::string& direction, const SeekContext& seek) {
  // Only the diagnostic line needs the walk: no debug mode, no walk.
  const UiaElement& node = seek.context.video_hit_node;
  if (!node || !DEBUG_LOGGING) return;
  const auto found = walk_find_by_control_type(node, "Text", kScanDepth);
  std::string texts;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < found.size() && i < kScanTextLimit; ++i) {
    const std::string name = node_properties(found[i]).name;
    if (name.empty()) continue;
    texts += (kept++ ? " | " : "") + log_field(name);
  }
  debug_log(SEEK_DIAG_LOG, "TEXT-SCAN|dir=" + direction + "|found=" + std::to_string(found.size()) +
                               "|nonempty=" + std::to_string(kept) + "|texts=" + texts);
}

bool reddit_action_applies(const std::string& key, const SeekContext& seek) {
  const DetectContext& c = seek.context;
  return key == kRedditKey && !c.seek_slider && c.video_hit_node &&
         keyword_list_matches(text::unicode_lower(node_match_text(c.video_hit_node)), "VideoHostStrong");
}

StageOutcome run_reddit_action(const std::string& direction, WindowHandle window, const std::string& key,
                               const SeekContext& seek, const UiaElement& keys) {
  if (!reddit_action_applies(key, seek)) return StageOutcome::next;
  const UiaElement& node = seek.context.video_hit_node;
  const RedditArrowSupport support = read_arrow_support();
  // Keys go only into the player, and only while its window is in front.
  if (keys && support != RedditArrowSupport::unsupported) {
    if (!video_has_foreground(window)) return StageOutcome::refused;
    if (support == RedditArrowSupport::supported) {
      if (pattern_action(keys, PatternAction::set_focus)) {
        send_arrow_key(is_forward(direction));
        batch_input_sent();
        if (DEBUG_LOGGING) debug_log(SEEK_DIAG_LOG, "REDDIT-ARROW|dir=" + direction + "|mode=cached");
        return StageOutcome::handled;
      }
    } else if (probe_arrow_support(direction, window, node, keys) == ProbeResult::supported) {
      return StageOutcome::handled;
    }
  }
  // The progress row is clicked one step from where playback stands, only
  // where the seek bar is: the engine's click on the player's bar.
  trace_stage("at=reddit_bar_click");
  return run_seek_engine(node, direction, std::string(kRedditKey)).delivered ? StageOutcome::handled
                                                                             : StageOutcome::next;
}

std::optional<std::uint64_t> scan_time_texts(const UiaElement& element) {
  UiaElement root = parent(element);
  for (const UiaElement& e : walk_find_by_control_type(root ? root : element, "Text", kScanDepth)) {
    const NodeProperties p = node_properties(e);
    if (auto ms = parse_time_text(p.value)) return ms;
    if (auto ms = parse_time_text(p.name)) return ms;
  }
  return std::nullopt;
}

std::optional<std::uint64_t> parse_time_text(std::string_view text) {
  std::size_t pos = 0;
  return next_clock_time(text, pos);
}

}  // namespace kv
