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
#include "platform/input.h"
#include "rules/match.h"
#include "rules/score.h"
#include "seek/dispatch.h"
#include "seek/engine.h"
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
  static constexpr std::string_view kTypes[] = {"slider", "group", "pane", "custom"};
  const std::string type = node_properties(e).control_type_name;
  return std::find(std::begin(kTypes), std::end(kTypes), type) != std::end(kTypes) && is_keyboard_focusable(e);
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
  const auto after = read_pattern(button, read);
  return !after || *after != *before;
}

// One press of a forward or backward button, by the first way that works.
bool press_button(const UiaElement& button, bool image, WindowHandle window) {
  auto click_in_video = [&](std::optional<platform::Point32> p) {
    if (!p || !point_in_video(*p, window)) return false;
    click_at(p->x, p->y);
    return true;
  };
  auto rounded = [](const std::optional<platform::PointD>& p) -> std::optional<platform::Point32> {
    if (!p) return std::nullopt;
    return platform::Point32{round_to_int32(p->x), round_to_int32(p->y)};
  };
  if (image && click_in_video(rounded(clickable_point(button)))) return true;
  std::optional<platform::Point32> point = rounded(clickable_point(button));
  if (!point) {
    if (const auto r = current_bounding_rectangle(button)) {
      point = platform::Point32{static_cast<std::int32_t>((static_cast<std::int64_t>(r->left) + r->right) / 2),
                                static_cast<std::int32_t>((static_cast<std::int64_t>(r->top) + r->bottom) / 2)};
    }
  }
  if (click_in_video(point)) return true;
  if (changes_state(button, PatternRead::toggle_state, PatternAction::toggle, PatternAction::toggle)) return true;
  if (changes_state(button, PatternRead::expand_collapse_state, PatternAction::expand, PatternAction::collapse))
    return true;
  if (changes_state(button, PatternRead::is_selected, PatternAction::select, PatternAction::select)) return true;
  if (pattern_action(button, PatternAction::legacy_default_action)) return true;
  return !image && pattern_action(button, PatternAction::set_focus);
}

// The WhatsApp click `steps` steps beside the slider's position; none where
// that way does not apply (another program, no slider or no rectangle).
std::optional<platform::Point32> whatsapp_click(const std::string& direction, std::int64_t steps,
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

}  // namespace

UiaElement focus_video_element(const std::string& direction, const SeekContext& seek) {
  const DetectContext& c = seek.context;
  UiaElement focus;
  if (c.seek_slider && !is_group(c.seek_slider) && is_keyboard_focusable(c.seek_slider)) {
    // Focused by the delivery right before the keys, so that a button pressed
    // first cannot keep the focus.
    focus = c.seek_slider;
  } else if (c.video_hit_node && matches_list(c.video_hit_node, "VideoHostStrong")) {
    focus = c.video_hit_node;
  } else if (c.mouse_element || c.video_hit_node) {
    std::uint64_t levels = 0;
    {
      auto state = STATE.lock();
      // Counted unsigned: a negative setting climbs to the top.
      levels = static_cast<std::uint64_t>(config_get_int(*state, {"Depth", "FocusMaxParentLevels"}, 3));
    }
    auto excluded = [](const UiaElement& e) {
      return is_play_pause_control(e) || matches_list(e, "VideoControlVolume") || matches_list(e, "NoFocusControl");
    };
    std::vector<UiaElement> candidates, other;
    UiaElement at = c.mouse_element;
    // The climb stays inside the page: above its document lie the browser's
    // own panes, which take the keys for themselves.
    for (std::uint64_t i = 0; i < levels && at && node_properties(at).control_type_name != "document";
         ++i, at = parent(at)) {
      if (!excluded(at)) (matches_list(at, "VideoHostStrong") ? candidates : other).push_back(at);
    }
    candidates.insert(candidates.end(), other.begin(), other.end());
    // Last, the player the detection found, for a climb that stopped below it.
    if (c.video_hit_node && !excluded(c.video_hit_node)) candidates.push_back(c.video_hit_node);
    // Chosen by what the element is, not by whether SetFocus answers success:
    // a browser accepts the call on an element that ignores arrow keys.
    const auto target = std::find_if(candidates.begin(), candidates.end(), takes_seek_keys);
    if (target != candidates.end()) {
      focus = *target;
      pattern_action(focus, PatternAction::set_focus);
    }
  }
  if (DEBUG_LOGGING) {
    const NodeProperties p = focus ? node_properties(focus) : NodeProperties{};
    debug_log(SEEK_DIAG_LOG, "FOCUS|dir=" + direction + "|mouse_el=" + bool_text(bool(c.mouse_element)) +
                                 "|focus_ok=" + bool_text(bool(focus)) + "|class=" + log_field(p.class_name) +
                                 "|id=" + log_field(p.automation_id));
  }
  trace_stage("at=cansafe");
  return focus;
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
  bool container_check = true;
  {
    auto state = STATE.lock();
    slider = state->last_web_probe_context.seek_slider;
    hit_node = state->last_web_probe_context.video_hit_node;
    container_check = config_get_bool(*state, {"Rect", "VideoContainerSpatialCheck"}, true);
  }
  std::string reason;
  if (slider && is_element_alive(slider, window) && slider_large_enough(slider)) {
    // The slider decides alone: the container check does not run.
    if (is_reject(slider_spatial_check_if_rect(slider, p.x, p.y), reason)) return {false, reason};
    return {true, "ok:direct"};
  }
  if (container_check && hit_node && is_element_alive(hit_node, window) &&
      is_reject(container_spatial_check(hit_node, p.x, p.y), reason)) {
    return {false, reason};
  }
  return {true, "ok:direct"};
}

WebRoad plan_web_seek(const std::string& direction, std::int64_t step, const SeekContext& seek) {
  const DetectContext& c = seek.context;
  WebRoad road;
  road.button = bool(is_forward(direction) ? c.forward_action : c.backward_action);
  if (!road.button) road.whatsapp_click = whatsapp_click(direction, std::max<std::int64_t>(step, 0), c);
  return road;
}

bool deliver_web_seek(const std::string& direction, std::int64_t step, const SeekContext& seek, WindowHandle window,
                      const WebRoad& road, const UiaElement& focus) {
  const DetectContext& c = seek.context;
  const bool forward = is_forward(direction);
  std::int64_t remaining = std::max<std::int64_t>(step, 0);
  std::optional<platform::Point32> whatsapp = road.whatsapp_click;
  std::int64_t done = 0;

  if (road.button) {
    const UiaElement& button = forward ? c.forward_action : c.backward_action;
    const bool image = node_properties(button).control_type_name == "image";
    for (; done < remaining && press_button(button, image, window); ++done)
      platform::clock().sleep_ms(web_key_delay_ms());
    if (done == remaining) {
      STATE.lock()->status_message = "triggered forward-back button | dir=" + direction;
      if (perf_enabled()) perf_log("seek.send_control.triggered", 0, "button");
      return true;
    }
    // The steps already taken are not taken again by the next way.
    remaining -= done;
    whatsapp = whatsapp_click(direction, remaining, c);
  }

  if (whatsapp) {
    if (!point_in_video(*whatsapp, window)) return done > 0;
    click_at(whatsapp->x, whatsapp->y);
    return true;
  }

  // Keys go only to the video's window.
  if (!video_has_foreground(window)) return done > 0;
  // A group slider follows the pointer rather than the keyboard focus. A
  // slider that cannot take the focus is left alone: the browser would take
  // the focus off the element that got it for the keys.
  const ElementRect r = c.seek_slider && is_group(c.seek_slider) ? element_rect(c.seek_slider) : ElementRect{};
  if (!focus && !r.ok) {
    // Nothing near the video seeks with arrow keys: sent anyway they would
    // reach the page and scroll it or toggle something, so the wheel gets
    // the notches back.
    app_log("SeekKeysNoTarget|dir=" + direction + "|step=" + std::to_string(remaining) + "|hwnd=" + hwnd_hex(window),
            "WARNING");
    return done > 0;
  }
  if (c.seek_slider) {
    if (r.ok) {
      platform::input().set_cursor_pos(
          {static_cast<std::int32_t>(r.left + (static_cast<std::int64_t>(r.right) - r.left + 1) / 2),
           static_cast<std::int32_t>(r.top + (static_cast<std::int64_t>(r.bottom) - r.top + 1) / 2)});
    } else if (focus == c.seek_slider) {
      pattern_action(c.seek_slider, PatternAction::set_focus);
    }
  }
  const std::uint32_t delay = web_key_delay_ms();
  if (DEBUG_LOGGING) {
    debug_log(SEEK_DIAG_LOG,
              "ARROW|dir=" + direction + "|step=" + std::to_string(remaining) + "|delay=" + std::to_string(delay));
  }
  const std::int64_t sent = send_keys_to_video(window, remaining, delay, [&] { send_arrow_key(forward); });
  if (sent == 0 && remaining > 0) return done > 0;
  if (perf_enabled()) perf_log("seek.send_control.triggered", 0, "arrow");
  return true;
}

}  // namespace kv
