// The last stages of the web road: the keyboard focus near the pointer, the
// check that the target is still the video under the pointer, and the
// delivery by the player's buttons, the WhatsApp slider click or arrow keys.
#include <algorithm>
#include <limits>

#include "base/text.h"
#include "config/config.h"
#include "config/debug.h"
#include "detect/spatial.h"
#include "platform/clock.h"
#include "platform/desktop.h"
#include "platform/input.h"
#include "rules/match.h"
#include "rules/score.h"
#include "seek/dispatch.h"
#include "seek/engine.h"
#include "seek/target_check.h"
#include "uia/uia.h"
#include "uia/winutil.h"

namespace kv {
namespace {

using platform::PatternAction;
using platform::PatternRead;

constexpr double kWhatsAppStepRatio = 0.03;

bool matches_list(const UiaElement& e, std::string_view list) {
  return keyword_list_matches(text::unicode_lower(node_match_text(e)), list);
}

bool is_group(const UiaElement& e) { return node_properties(e).control_type_name == "group"; }

// Arrow keys seek where they land on a slider, or on the video or the
// player's container (a group, pane or custom control) holding the keyboard
// focus. Buttons, texts and links ignore them, the document scrolls, and an
// element that cannot take the focus leaves the keys to the page body.
bool takes_seek_keys(const UiaElement& e) {
  static constexpr std::string_view kTypes[] = {"group", "pane", "custom"};
  const std::string type = node_properties(e).control_type_name;
  return std::find(std::begin(kTypes), std::end(kTypes), type) != std::end(kTypes) && is_keyboard_focusable(e);
}

// Firefox's video element without its own controls: known by the
// picture-in-picture toggle Firefox draws in it, holding none of the
// player's controls. Firefox lets it take the focus, but nothing in it
// answers the keys, as in Chromium, where it cannot take the focus.
bool is_bare_firefox_video(const UiaElement& e) { return holds_video_toggle(e) && !player_control_in(e); }

// Firefox steps a range input whose step is "any" by 1 on an arrow key
// (Chromium by a hundredth of its range), and UI Automation does not tell
// the step: on a range of a share from 0 to 1, one key leaps to an end.
bool keys_may_leap(const UiaElement& slider, WindowHandle window) {
  if (platform::desktop().class_name(window).value_or("") != "MozillaWindowClass") return false;
  const auto lo = pattern_number(slider, PatternRead::range_minimum);
  const auto hi = pattern_number(slider, PatternRead::range_maximum);
  return lo && hi && *hi - *lo <= 1;
}

// Cut by the edge of the player's box: controls slid partly out of sight
// while they are faded. The player clips them, and the focus would scroll it
// to bring the element into view.
bool cut_by(const ElementRect& r, const ElementRect& box) {
  if (!r.ok || !box.ok) return false;
  return rects_meet(r, box) && !encloses(box, r);
}

bool same_element(const UiaElement& a, const UiaElement& b) {
  if (!a || !b) return false;
  const std::string key = runtime_id_key(a);
  return !key.empty() && key == runtime_id_key(b);
}

// Timing.WebKeyDelayMs; a negative delay is no delay.
std::uint32_t web_key_delay_ms() {
  auto state = STATE.lock();
  return static_cast<std::uint32_t>(std::clamp<std::int64_t>(config_get_int(*state, {"Timing", "WebKeyDelayMs"}, 30), 0,
                                                             std::numeric_limits<std::uint32_t>::max()));
}

bool is_reject(const std::optional<SpatialVerdict>& verdict, std::string& reason) {
  if (!verdict) return false;
  const Json* result = json_member(*verdict, "result");
  if (!result || !result->is_string() || !result->get_ref<const std::string&>().starts_with("reject:")) return false;
  reason = result->get<std::string>();
  return true;
}

// A pattern action that counts only when the state it reads changed (or can
// no longer be read).
bool changes_state(const UiaElement& button, PatternRead read, PatternAction action_for_collapsed,
                   PatternAction action_otherwise) {
  const auto before = read_pattern(button, read);
  if (!before) return false;
  const bool collapsed = std::holds_alternative<std::int32_t>(*before) && std::get<std::int32_t>(*before) == 0;
  if (!pattern_action(button, collapsed ? action_for_collapsed : action_otherwise)) return false;
  batch_input_sent();
  const auto after = read_pattern(button, read);
  return !after || *after != *before;
}

// One press of a forward or backward button, by the first way that works.
// A click is made only where the button stands (press_by_pointer): a bar that
// changed size would otherwise have the click land on a neighbour.
bool press_button(const UiaElement& button, bool image, WindowHandle window) {
  auto click = [&](std::optional<platform::Point32> p) {
    if (!p) return false;
    const auto r = current_bounding_rectangle(button);
    const ElementRect basis = r ? ElementRect{true, r->left, r->top, r->right, r->bottom} : ElementRect{};
    return press_by_pointer({button, *p, basis}, window);
  };
  auto rounded = [](const std::optional<platform::PointD>& p) -> std::optional<platform::Point32> {
    if (!p) return std::nullopt;
    return platform::Point32{round_to_int32(p->x), round_to_int32(p->y)};
  };
  if (image && click(rounded(clickable_point(button)))) return true;
  std::optional<platform::Point32> point = rounded(clickable_point(button));
  if (!point) {
    if (const auto r = current_bounding_rectangle(button)) {
      point = platform::Point32{static_cast<std::int32_t>((static_cast<std::int64_t>(r->left) + r->right) / 2),
                                static_cast<std::int32_t>((static_cast<std::int64_t>(r->top) + r->bottom) / 2)};
    }
  }
  if (click(point)) return true;
  if (changes_state(button, PatternRead::toggle_state, PatternAction::toggle, PatternAction::toggle)) return true;
  if (changes_state(button, PatternRead::expand_collapse_state, PatternAction::expand, PatternAction::collapse))
    return true;
  if (changes_state(button, PatternRead::is_selected, PatternAction::select, PatternAction::select)) return true;
  // Focusing a button does not press it: no focus is given as a last way.
  if (!pattern_action(button, PatternAction::legacy_default_action)) return false;
  batch_input_sent();
  return true;
}

}  // namespace

std::optional<platform::Point32> whatsapp_point(const std::string& direction, std::int64_t steps,
                                                const DetectContext& c) {
  if (!c.seek_slider || text::ascii_lower(c.process_name).find("whatsapp") == std::string::npos) return std::nullopt;
  const ElementRect r = element_rect(c.seek_slider);
  if (!r.ok) return std::nullopt;
  const double w = static_cast<double>(r.right) - r.left + 1;
  const double h = static_cast<double>(r.bottom) - r.top + 1;
  const auto position = slider_position("", c.seek_slider, c.seek_slider);
  const double ratio = position ? position->ratio : 0.5;
  const double moved = static_cast<double>(steps) * kWhatsAppStepRatio;
  const double target = std::clamp(is_forward(direction) ? ratio + moved : ratio - moved, 0.0, 1.0);
  const std::int32_t x = round_to_int32(target * w + r.left);
  const std::int32_t y = round_to_int32(h * 0.5 + r.top);
  if (DEBUG_LOGGING) {
    debug_log("kelvorant_whatsapp_click.log", "WA-CLICK|dir=" + direction + "|ratio=" + fixed_text(ratio, 4) +
                                                  "|target=" + fixed_text(target, 4) + "|tx=" + std::to_string(x) +
                                                  "|ty=" + std::to_string(y) + "|lw=" + fixed_text(w, 1));
  }
  return platform::Point32{x, y};
}

KeyTargets choose_key_targets(const SeekContext& seek) {
  const DetectContext& c = seek.context;
  KeyTargets targets;
  const UiaElement& from = c.mouse_element ? c.mouse_element : c.video_hit_node;
  const std::optional<SeekVideo> seen = seek_video_of(from);
  if (!seen) return targets;
  const std::optional<ElementRect> video = seen->picture;
  const UiaElement& player = seen->player;
  if (c.seek_slider && !is_group(c.seek_slider) && is_keyboard_focusable(c.seek_slider) &&
      !is_volume_slider(c.seek_slider, video) &&
      !(player && cut_by(element_rect(c.seek_slider), element_rect(player))) &&
      target_accepted(check_seek_slider(c.seek_slider, *seen), "keys-slider", c.seek_slider) &&
      target_accepted(check_focus_in_view(c.seek_slider), "keys-slider", c.seek_slider)) {
    if (keys_may_leap(c.seek_slider, c.root ? c.root : c.hwnd))
      held_back("SeekKeysHeld", "reason=range-step-unknown");
    else
      targets.slider = c.seek_slider;
  }
  auto excluded = [](const UiaElement& e) {
    return is_play_pause_control(e) || matches_list(e, "VideoControlVolume") || matches_list(e, "NoFocusControl");
  };
  auto accepted_for_keys = [&](const UiaElement& e) {
    return target_accepted(check_key_target(e, *seen), "keys-container", e) &&
           target_accepted(check_focus_in_view(e), "keys-container", e);
  };
  // The player's own container: one that frames the video, not a page region
  // (a main column, a dialog, a carousel) that would scroll or change slide.
  auto player_takes_keys = [&](const UiaElement& e) {
    return takes_seek_keys(e) &&
           (same_element(e, c.video_hit_node) || (video && frames_video(element_rect(e), *video))) &&
           !is_bare_firefox_video(e);
  };
  // A player that says it is one by its class or id takes them first.
  if (c.video_hit_node && matches_list(c.video_hit_node, "VideoHostStrong") && player_takes_keys(c.video_hit_node)) {
    if (accepted_for_keys(c.video_hit_node)) targets.container = c.video_hit_node;
    return targets;
  }
  std::uint64_t levels = 0;
  {
    auto state = STATE.lock();
    // Counted unsigned: a negative setting climbs to the top.
    levels = static_cast<std::uint64_t>(config_get_int(*state, {"Depth", "FocusMaxParentLevels"}, 3));
  }
  std::vector<UiaElement> strong, other;
  UiaElement at = c.mouse_element;
  // The climb stays inside the page: above its document lie the browser's
  // own panes, which take the keys for themselves.
  for (std::uint64_t i = 0; i < levels && at && node_properties(at).control_type_name != "document";
       ++i, at = parent(at)) {
    (matches_list(at, "VideoHostStrong") ? strong : other).push_back(at);
  }
  strong.insert(strong.end(), other.begin(), other.end());
  // Last, the player the detection found, for a climb that stopped below it.
  if (c.video_hit_node) strong.push_back(c.video_hit_node);
  const auto found = std::find_if(strong.begin(), strong.end(),
                                  [&](const UiaElement& e) { return !excluded(e) && player_takes_keys(e); });
  if (found != strong.end() && accepted_for_keys(*found)) targets.container = *found;
  return targets;
}

bool focus_video_element(const std::string& direction, const SeekContext& seek, const UiaElement& target) {
  const bool focused = target && pattern_action(target, PatternAction::set_focus);
  if (DEBUG_LOGGING) {
    const NodeProperties p = focused ? node_properties(target) : NodeProperties{};
    debug_log(SEEK_DIAG_LOG, "FOCUS|dir=" + direction + "|mouse_el=" + bool_text(bool(seek.context.mouse_element)) +
                                 "|focus_ok=" + bool_text(focused) + "|class=" + log_field(p.class_name) +
                                 "|id=" + log_field(p.automation_id));
  }
  trace_stage("at=cansafe");
  return focused;
}

SafeSend can_safely_direct_web_send(WindowHandle window) {
  bool active = false;
  WindowHandle target = 0;
  {
    auto state = STATE.lock();
    active = state->video.active;
    target = state->video.target_window;
  }
  if (window == 0 || !active) return {false, "video-mode-off"};
  auto& desk = platform::desktop();
  if (!desk.is_window(window)) return {false, "window-gone"};
  const platform::Point32 p = platform::input().cursor_pos().value_or(platform::Point32{});
  if (target != window || desk.ancestor(desk.window_from_point(p), platform::AncestorKind::root) != window) {
    return {false, "target-changed"};
  }
  UiaElement slider;
  UiaElement hit_node;
  std::optional<ElementRect> picture;
  bool container_check = true;
  {
    auto state = STATE.lock();
    slider = state->last_web_probe_context.seek_slider;
    hit_node = state->last_web_probe_context.video_hit_node;
    picture = bounding_picture(state->last_web_probe_context.picture);
    container_check = config_get_bool(*state, {"Rect", "VideoContainerSpatialCheck"}, true);
  }
  std::string reason;
  if (slider && is_element_alive(slider, window) && slider_large_enough(slider)) {
    // The slider decides alone: the container check does not run.
    if (is_reject(slider_spatial_check_if_rect(slider, p.x, p.y, picture), reason)) return {false, reason};
    return {true, "ok:direct"};
  }
  if (container_check && hit_node && is_element_alive(hit_node, window) &&
      is_reject(container_spatial_check(hit_node, p.x, p.y, picture), reason)) {
    return {false, reason};
  }
  return {true, "ok:direct"};
}

WebRoad plan_web_seek(const std::string& direction, std::int64_t step, const SeekContext& seek,
                      const std::string& profile_key) {
  const DetectContext& c = seek.context;
  WebRoad road;
  const UiaElement& from = c.mouse_element ? c.mouse_element : c.video_hit_node;
  const std::optional<SeekVideo> video = seek_video_of(from);
  const UiaElement& button = is_forward(direction) ? c.forward_action : c.backward_action;
  road.button = button && video && target_accepted(check_seek_button(button, *video), "buttons", button);
  if (!road.button) road.whatsapp_click = whatsapp_point(direction, std::max<std::int64_t>(step, 0), c);
  road.keys = choose_key_targets(seek);
  road.reddit = reddit_action_applies(profile_key, seek);
  return road;
}

std::int64_t press_seek_buttons(const std::string& direction, std::int64_t step, const SeekContext& seek,
                                WindowHandle window) {
  const DetectContext& c = seek.context;
  const UiaElement& button = is_forward(direction) ? c.forward_action : c.backward_action;
  if (!button) return 0;
  const bool image = node_properties(button).control_type_name == "image";
  std::int64_t done = 0;
  for (; done < step && press_button(button, image, window); ++done) platform::clock().sleep_ms(web_key_delay_ms());
  if (done == step && done > 0) {
    STATE.lock()->status_message = "triggered forward-back button | dir=" + direction;
    if (perf_enabled()) perf_log("seek.send_control.triggered", 0, "button");
  }
  return done;
}

bool click_whatsapp(platform::Point32 point, const SeekContext& seek, WindowHandle window) {
  const UiaElement& slider = seek.context.seek_slider;
  return press_by_pointer({slider, point, element_rect(slider)}, window);
}

std::int64_t send_seek_keys(const std::string& direction, std::int64_t step, const SeekContext& seek,
                            WindowHandle window, const UiaElement& target) {
  const DetectContext& c = seek.context;
  // Keys go only to the video's window, and only into the player: sent
  // anyway they would reach the page and scroll it or toggle something.
  if (!video_has_foreground(window)) return 0;
  if (!focus_video_element(direction, seek, target)) {
    held_back("SeekKeysNoTarget", "dir=" + direction + "|step=" + std::to_string(step) + "|hwnd=" + hwnd_hex(window) +
                                      "|reason=" + (target ? "focus-refused" : "no-element"));
    return 0;
  }
  // A group slider follows the pointer rather than the keyboard focus: the
  // pointer stands on it while the keys go, and goes back where it rested.
  std::optional<platform::Point32> rest;
  auto& input = platform::input();
  if (c.seek_slider && is_group(c.seek_slider)) {
    const ElementRect r = element_rect(c.seek_slider);
    rest = input.cursor_pos();
    if (!r.ok || !rest || !pointer_where_left()) {
      held_back("SeekKeysNoTarget", "dir=" + direction + "|hwnd=" + hwnd_hex(window) + "|reason=pointer-not-free");
      return 0;
    }
    const platform::Point32 centre{
        static_cast<std::int32_t>(r.left + (static_cast<std::int64_t>(r.right) - r.left + 1) / 2),
        static_cast<std::int32_t>(r.top + (static_cast<std::int64_t>(r.bottom) - r.top + 1) / 2)};
    pointer_moves_answered();
    input.set_cursor_pos(centre);
    pointer_left_at(centre);
  }
  const std::uint32_t delay = web_key_delay_ms();
  if (DEBUG_LOGGING) {
    debug_log(SEEK_DIAG_LOG,
              "ARROW|dir=" + direction + "|step=" + std::to_string(step) + "|delay=" + std::to_string(delay));
  }
  const bool forward = is_forward(direction);
  const std::int64_t sent = send_keys_to_video(window, step, delay, [&] { send_arrow_key(forward); });
  // Put back unless the user took it meanwhile: then it is theirs.
  if (rest && pointer_where_left()) {
    input.set_cursor_pos(*rest);
    pointer_left_at(*rest);
  }
  if (sent > 0 && perf_enabled()) perf_log("seek.send_control.triggered", 0, "arrow");
  return sent;
}

}  // namespace kv
