// Click delivery: real input, or mouse messages posted to the foreground
// window or to the native windows that host the slider. Input never reaches a
// window outside the video's top-level window: a click that would land
// elsewhere is not delivered.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "base/text.h"
#include "platform/clock.h"
#include "rules/score.h"
#include "platform/input.h"
#include "seek/engine.h"
#include "uia/uia.h"
#include "uia/winutil.h"

namespace kv {
namespace {

using platform::AncestorKind;
using platform::Point32;

constexpr std::uint32_t WM_MOUSEMOVE = 0x0200;
constexpr std::uint32_t WM_LBUTTONDOWN = 0x0201;
constexpr std::uint32_t WM_LBUTTONUP = 0x0202;
constexpr std::uint64_t MK_LBUTTON = 1;
constexpr std::uint32_t kPostGapMs = 30;
constexpr int kHostWindowSearchLimit = 12;

WindowHandle root_of(WindowHandle hwnd) {
  const WindowHandle root = platform::desktop().ancestor(hwnd, AncestorKind::root);
  return root ? root : hwnd;
}

std::optional<WindowHandle> native_handle(const UiaElement& e) {
  for (bool cached : {true, false}) {
    const auto v = platform::uia_backend().read_property(*e, platform::prop::kNativeWindowHandle, cached);
    if (!v) continue;
    // NativeWindowHandle is 32 bits; the system widens handles with their sign.
    if (const auto* h = std::get_if<std::int32_t>(&*v); h && *h != 0) {
      return static_cast<WindowHandle>(static_cast<std::int64_t>(*h));
    }
  }
  return std::nullopt;
}

// "targetHwnd" when it is a JSON integer in the signed 64-bit range.
std::optional<WindowHandle> option_target(const Json& options) {
  const Json* v = json_member(options, "targetHwnd");
  if (!v) return std::nullopt;
  const auto h = json_int64(*v);
  if (!h) return std::nullopt;
  return static_cast<WindowHandle>(*h);
}

bool limited_word(std::string_view word) { return word == "self-only" || word == "root-only" || word == "parent-only"; }

std::vector<WindowHandle> message_windows(const ClickRequest& r) {
  std::vector<WindowHandle> list;
  auto listed = [&](WindowHandle h) { return std::find(list.begin(), list.end(), h) != list.end(); };
  auto add = [&](std::optional<WindowHandle> h) {
    if (h && *h != 0 && !listed(*h)) list.push_back(*h);
  };
  if (r.target) {
    add(message_target_window(r.target, r.target_word));
    add(message_target_window(r.target, r.fallback_word));
  }
  for (const UiaElement& e : r.elements) {
    add(message_target_window(e, r.target_word));
    add(message_target_window(e, r.fallback_word));
  }
  if (r.click_options.is_object()) {
    if (const auto h = option_target(r.click_options); h && !listed(*h)) list.push_back(*h);
    if (json_is_true(r.click_options, "forceSingleHwnd")) {
      if (list.size() > 1) list.erase(list.begin() + 1, list.end());
      return list;
    }
  }
  auto& desk = platform::desktop();
  const Point32 cursor = platform::input().cursor_pos().value_or(Point32{});
  const WindowHandle w = desk.window_from_point(cursor);
  const WindowHandle p = desk.ancestor(w, AncestorKind::parent);
  const WindowHandle root = desk.ancestor(w, AncestorKind::root);
  const WindowHandle fg = desk.foreground_window();
  const WindowHandle fg_root = desk.ancestor(fg, AncestorKind::root);
  auto around_cursor = [&](std::string_view word) -> std::optional<WindowHandle> {
    if (word == "self" || word == "self-only") return w;
    if (word == "root" || word == "root-only") return root;
    if (word == "parent" || word == "parent-only") return p;
    return std::nullopt;
  };
  add(around_cursor(r.target_word));
  add(around_cursor(r.fallback_word));
  if (!limited_word(r.target_word))
    for (WindowHandle h : {w, p, root, fg, fg_root}) add(h);
  return list;
}

}  // namespace

bool window_in_video(WindowHandle hwnd, WindowHandle video_window) {
  return hwnd != 0 && video_window != 0 && root_of(hwnd) == root_of(video_window);
}

bool point_in_video(Point32 point, WindowHandle video_window) {
  return window_in_video(platform::desktop().window_from_point(point), video_window);
}

bool video_has_foreground(WindowHandle video_window) {
  return window_in_video(platform::desktop().foreground_window(), video_window);
}

void post_mouse_message(WindowHandle hwnd, std::uint32_t message, Point32 screen_point) {
  auto& desk = platform::desktop();
  const Point32 c = desk.screen_to_client(hwnd, screen_point).value_or(screen_point);
  const std::int64_t lparam = static_cast<std::int64_t>((static_cast<std::uint32_t>(c.y) & 0xFFFF) << 16 |
                                                        (static_cast<std::uint32_t>(c.x) & 0xFFFF));
  desk.post_message(hwnd, message, message == WM_LBUTTONDOWN ? MK_LBUTTON : 0, lparam);
}

bool press_by_messages(const PressAim& aim, WindowHandle video_window, const std::vector<WindowHandle>& windows) {
  if (windows.empty()) return false;
  auto click = [](WindowHandle hwnd, Point32 at) {
    post_mouse_message(hwnd, WM_LBUTTONDOWN, at);
    platform::clock().sleep_ms(kPostGapMs);
    post_mouse_message(hwnd, WM_LBUTTONUP, at);
  };
  // The first window's move brings the target up; the others get the click
  // as they always did, the point having been checked.
  const PressInput input{[&](Point32 at) { post_mouse_message(windows.front(), WM_MOUSEMOVE, at); },
                         [&](Point32 at) {
                           click(windows.front(), at);
                           for (std::size_t i = 1; i < windows.size(); ++i) {
                             post_mouse_message(windows[i], WM_MOUSEMOVE, at);
                             platform::clock().sleep_ms(kPostGapMs);
                             click(windows[i], at);
                           }
                         }};
  return press_where_target_is(aim, video_window, input);
}

std::optional<WindowHandle> message_target_window(const UiaElement& element, std::string_view word_in) {
  std::optional<WindowHandle> handle;
  UiaElement at = element;
  for (int looked = 1; at; ++looked) {
    if ((handle = native_handle(at))) break;
    if (looked == kHostWindowSearchLimit) break;
    at = parent(at);
  }
  if (!handle) return std::nullopt;
  const std::string word = text::ascii_lower(word_in);
  if (word.empty() || word == "self" || word == "self-only") return handle;
  auto& desk = platform::desktop();
  if (word == "root" || word == "root-only") return desk.ancestor(*handle, AncestorKind::root);
  if (word == "parent" || word == "parent-only") {
    const WindowHandle p = desk.ancestor(*handle, AncestorKind::parent);
    return p ? std::optional(p) : std::nullopt;
  }
  return std::nullopt;
}

bool post_click(const ClickRequest& r) {
  const std::string mode = text::ascii_lower(r.mode);
  const PressAim aim{r.target, r.point, r.basis};
  if (mode == "controlclick") {
    const auto chosen = r.click_options.is_object() ? option_target(r.click_options) : std::nullopt;
    const WindowHandle hwnd = chosen && *chosen != 0 ? *chosen : platform::desktop().foreground_window();
    if (!window_in_video(hwnd, r.video_window)) return false;
    return press_by_messages(aim, r.video_window, {hwnd});
  }
  if (mode == "message") {
    std::vector<WindowHandle> windows = message_windows(r);
    std::erase_if(windows, [&](WindowHandle hwnd) { return !window_in_video(hwnd, r.video_window); });
    return press_by_messages(aim, r.video_window, windows);
  }
  return press_by_pointer(aim, r.video_window);
}

// ---- numbers and texts ----

std::int32_t round_to_int32(double v) { return round_screen_coordinate(v); }

std::int32_t truncate_to_int32(double v) {
  if (std::isnan(v)) return 0;
  constexpr double lo = std::numeric_limits<std::int32_t>::min();
  constexpr double hi = std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(std::clamp(std::trunc(v), lo, hi));
}

std::string fixed_text(double v, int decimals) {
  char buffer[400];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, decimals);
  return r.ec == std::errc() ? std::string(buffer, r.ptr) : std::string("0");
}

std::string shortest_text(double v) { return format_score_number(v); }

std::string hwnd_hex(WindowHandle hwnd) {
  char buffer[24] = "0x";
  const auto r = std::to_chars(buffer + 2, buffer + sizeof buffer, hwnd, 16);
  return std::string(buffer, r.ptr);
}

}  // namespace kv
