// The first stages of the web road: the control profile's site action (which
// hands the batch to the slider seek engine), the activation of the target
// window, a diagnostic scan of the texts around the video, and the Reddit
// player, which learns once whether arrow keys move it and otherwise has its
// progress row clicked with posted messages.
#include <algorithm>
#include <limits>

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

constexpr std::string_view kProgressClickRelative = "progress-click-relative";
constexpr std::string_view kRedditKey = "reddit-click-seek";
constexpr std::uint32_t kProbeClickSettleMs = 150;
constexpr std::uint32_t kProbeKeyWaitMs = 300;
constexpr std::uint32_t kClickReuseMs = 2001;
constexpr std::int64_t kRowReachPx = 20;
constexpr std::int64_t kNodeMarginPx = 8;
constexpr std::uint64_t kScanDepth = 5;
constexpr std::size_t kScanTextLimit = 20;

std::string nonempty_text(const Json& object, std::string_view key) {
  const Json* v = json_member(object, key);
  return v && v->is_string() ? v->get<std::string>() : std::string();
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string time_text(const std::optional<std::uint64_t>& ms) {
  return ms ? "Some(" + std::to_string(*ms) + ")" : "None";
}

std::uint64_t saturating_mul_add(std::uint64_t a, std::uint64_t mul, std::uint64_t add) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  if (a != 0 && mul > kMax / a) return kMax;
  const std::uint64_t product = a * mul;
  return product > kMax - add ? kMax : product + add;
}

// A run of ASCII digits from pos; its value saturates instead of wrapping.
std::uint64_t read_digits(std::string_view text, std::size_t& pos) {
  std::uint64_t value = 0;
  for (; pos < text.size() && is_digit(text[pos]); ++pos)
    value = saturating_mul_add(value, 10, static_cast<std::uint64_t>(text[pos] - '0'));
  return value;
}

struct ClickRow {
  std::int64_t bottom_plus_one = 0;
  std::int32_t y = 0;
};

// The lowest Button or Text from the node's middle to 20 px below its bottom.
std::optional<ClickRow> find_click_row(const UiaElement& start, const ElementRect& node) {
  const std::int64_t h = static_cast<std::int64_t>(node.bottom) - node.top + 1;
  std::optional<ClickRow> best;
  for (std::string_view type : {"Button", "Text"}) {
    for (const UiaElement& e : walk_find_by_control_type(start, type, kScanDepth)) {
      const ElementRect r = element_rect(e);
      if (!r.ok) continue;
      const std::int64_t b1 = static_cast<std::int64_t>(r.bottom) + 1;
      if (b1 > node.top + h / 2 && b1 <= node.bottom + kRowReachPx + 1 && (!best || b1 > best->bottom_plus_one)) {
        best = ClickRow{b1, static_cast<std::int32_t>(r.top + (static_cast<std::int64_t>(r.bottom) - r.top + 1) / 2)};
      }
    }
  }
  return best;
}

RedditArrowSupport read_arrow_support() { return STATE.lock()->seek.reddit_arrow_support; }

enum class ProbeResult { supported, unsupported, interrupted };

// Learns whether the arrow keys move the player: a time text that changes
// after one key means they do.
ProbeResult probe_arrow_support(const std::string& direction, WindowHandle window, const UiaElement& node) {
  const ElementRect r = element_rect(node);
  const platform::Point32 centre =
      r.ok
          ? platform::Point32{static_cast<std::int32_t>(r.left + (static_cast<std::int64_t>(r.right) - r.left + 1) / 2),
                              static_cast<std::int32_t>(r.top + (static_cast<std::int64_t>(r.bottom) - r.top + 1) / 2)}
          : platform::Point32{};
  const auto t0 = scan_time_texts(node);
  if (centre.x > 0 && centre.y > 0 && point_in_video(centre, window)) {
    click_at(centre.x, centre.y);
    platform::clock().sleep_ms(kProbeClickSettleMs);
  }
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

StageOutcome reddit_click(const std::string& direction, WindowHandle window, std::int64_t step,
                          const UiaElement& node) {
  const ElementRect r = element_rect(node);
  if (!r.ok) return StageOutcome::next;
  const std::int64_t w = static_cast<std::int64_t>(r.right) - r.left + 1;
  const std::int64_t h = static_cast<std::int64_t>(r.bottom) - r.top + 1;
  UiaElement start = parent(node);
  const auto row = find_click_row(start ? start : node, r);
  if (!row) return StageOutcome::next;

  const double step_px = std::max(static_cast<double>(w) * 0.012, 4.0);
  const double multiplier = step < 2 ? 1 : 2;
  const std::int32_t cursor = cursor_x();
  const std::uint32_t now = platform::clock().tick_ms();
  std::int32_t last_x = 0;
  std::uint32_t last_tick = 0;
  {
    auto state = STATE.lock();
    last_x = state->seek.reddit_click_x;
    last_tick = state->seek.reddit_click_tick;
  }
  const double lo = static_cast<double>(r.left) + kNodeMarginPx;
  const double hi = static_cast<double>(r.left) + static_cast<double>(w) - kNodeMarginPx;
  const bool reused = platform::ticks_since(now, last_tick) < kClickReuseMs && lo < last_x && last_x < hi;
  const double base = reused ? last_x : cursor;
  double target = is_forward(direction) ? base + multiplier * step_px : base - multiplier * step_px;
  // A node narrower than its two margins has no room to step: its middle.
  target = lo <= hi ? std::clamp(target, lo, hi) : static_cast<double>(r.left) + static_cast<double>(w) / 2;
  const std::int32_t tx = round_to_int32(target);
  const std::int32_t ty = row->y;

  const WindowRect wr = window_rect(window);
  const bool in_window = wr.ok && tx >= wr.x &&
                         static_cast<std::int64_t>(tx) < static_cast<std::int64_t>(wr.x) + wr.w && ty >= wr.y &&
                         static_cast<std::int64_t>(ty) < static_cast<std::int64_t>(wr.y) + wr.h;
  if (in_window) {
    const WindowHandle render = find_render_widget_child(window);
    post_click_messages(render ? render : window, {tx, ty});
    auto state = STATE.lock();
    state->seek.reddit_click_x = tx;
    state->seek.reddit_click_tick = now;
  }
  if (DEBUG_LOGGING) {
    debug_log(SEEK_DIAG_LOG, "REDDIT-CLICK|dir=" + direction + "|tx=" + std::to_string(tx) +
                                 "|ty=" + std::to_string(ty) + "|cby=" + std::to_string(ty) +
                                 "|base_x=" + fixed_text(base, 0) + "|step_px=" + fixed_text(step_px, 0) +
                                 "|reused=" + bool_text(reused) + "|rw=" + fixed_text(static_cast<double>(w), 0) +
                                 "|rh=" + fixed_text(static_cast<double>(h), 0) + "|in_win=" + bool_text(in_window));
  }
  // A click that would land outside the video's window is not sent, yet the
  // batch counts as handled: handing it back would scroll a page that may
  // already have had the probe's key.
  return StageOutcome::handled;
}

}  // namespace

void trace_stage(std::string_view text) {
  if (perf_enabled()) perf_log("seek.sc", 0, text);
}

ProfileAction run_profile_action(const std::string& direction, const SeekContext& seek) {
  const Json& meta = seek.context.control_profile;
  ProfileAction result;
  result.key = seek.context.control_rule;
  if (result.key.empty()) result.key = nonempty_text(meta, "controlProfileKey");
  if (result.key.empty()) result.key = seek.stored.control_rule;
  if (!meta.is_object()) return result;

  const std::string action = nonempty_text(meta, "specialSeekAction");
  const bool no_key_fallback = json_is_true(meta, "noKeyFallback");
  if (!result.key.empty() && action == kProgressClickRelative) {
    if (seek.reference) {
      trace_stage("at=native_click_seek");
      if (native_click_seek(seek.reference, direction, result.key)) {
        result.outcome = StageOutcome::handled;
        return result;
      }
    }
    if (no_key_fallback) {
      result.outcome = StageOutcome::refused;
      return result;
    }
  }
  if (action.empty()) return result;
  std::string rule = result.key;
  if (rule.empty()) rule = seek.context.hit_reference;
  if (rule.empty()) rule = "detect-pass-meta";
  if (seek.reference) {
    trace_stage("at=special_web_seek");
    if (action == kProgressClickRelative && native_click_seek(seek.reference, direction, rule)) {
      result.outcome = StageOutcome::handled;
      return result;
    }
  }
  if (no_key_fallback) result.outcome = StageOutcome::refused;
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

StageOutcome run_reddit_action(const std::string& direction, WindowHandle window, std::int64_t step,
                               const std::string& key, const SeekContext& seek) {
  const DetectContext& c = seek.context;
  if (key != kRedditKey || c.seek_slider || !c.video_hit_node) return StageOutcome::next;
  if (!keyword_list_matches(text::unicode_lower(node_match_text(c.video_hit_node)), "VideoHostStrong")) {
    return StageOutcome::next;
  }
  const RedditArrowSupport support = read_arrow_support();
  if (support != RedditArrowSupport::unsupported) {
    // Keys go only to the video's window.
    if (!video_has_foreground(window)) return StageOutcome::refused;
    if (support == RedditArrowSupport::supported) {
      send_arrow_key(is_forward(direction));
      if (DEBUG_LOGGING) debug_log(SEEK_DIAG_LOG, "REDDIT-ARROW|dir=" + direction + "|mode=cached");
      return StageOutcome::handled;
    }
    // The probe's click has reached the page when it was interrupted.
    if (probe_arrow_support(direction, window, c.video_hit_node) != ProbeResult::unsupported) {
      return StageOutcome::handled;
    }
  }
  return reddit_click(direction, window, step, c.video_hit_node);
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
  while (pos < text.size()) {
    if (!is_digit(text[pos])) {
      ++pos;
      continue;
    }
    const std::uint64_t a = read_digits(text, pos);
    if (pos == text.size()) return std::nullopt;
    if (text[pos] != ':') continue;
    const std::size_t colon = pos++;
    const std::size_t b_start = pos;
    const std::uint64_t b = read_digits(text, pos);
    if (pos - b_start < 2 || b > 59) {
      // The digits after the colon may start the next time.
      pos = colon + 1;
      continue;
    }
    if (pos < text.size() && text[pos] == ':') {
      std::size_t c_pos = pos + 1;
      const std::uint64_t c = read_digits(text, c_pos);
      if (c_pos - pos - 1 >= 2 && c <= 59) {
        return saturating_mul_add(saturating_mul_add(a, 3600, b * 60 + c), 1000, 0);
      }
    }
    return saturating_mul_add(saturating_mul_add(a, 60, b), 1000, 0);
  }
  return std::nullopt;
}

}  // namespace kv
