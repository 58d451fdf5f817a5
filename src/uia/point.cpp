// The element under a screen point (with the hung-window guard and the Chromium
// accessibility wake-up) and the element of a window.
#include <cmath>
#include <cstdio>
#include <deque>
#include <limits>
#include <mutex>
#include <unordered_set>
#include <utility>
#include <vector>

#include "config/debug.h"
#include "platform/clock.h"
#include "platform/desktop.h"
#include "base/text.h"
#include "uia/uia.h"
#include "uia/internal.h"

namespace kv {
namespace {

constexpr std::size_t kSeenRootsCapacity = 4096;
constexpr std::uint32_t kGetObjectTimeoutMs = 2000;
constexpr std::uint32_t kWakePollSleepMs = 10;
constexpr int kRenderWidgetMaxDepth = 15;
constexpr int kMaxChildWindows = 2048;

// Top-level windows already looked at, oldest first; guarded by its own mutex.
struct SeenRoots {
  std::mutex lock;
  std::unordered_set<WindowHandle> set;
  std::deque<WindowHandle> order;
};

SeenRoots& seen_roots() {
  static SeenRoots s;
  return s;
}

// True when the root is new (and now recorded).
bool note_new_root(WindowHandle root) {
  SeenRoots& s = seen_roots();
  std::lock_guard guard(s.lock);
  if (!s.set.insert(root).second) return false;
  s.order.push_back(root);
  if (s.order.size() > kSeenRootsCapacity) {
    s.set.erase(s.order.front());
    s.order.pop_front();
  }
  return true;
}

bool class_is(WindowHandle hwnd, std::string_view wanted) {
  const auto cls = platform::desktop().class_name(hwnd);
  return cls && text::ascii_lower(*cls) == text::ascii_lower(wanted);
}

std::string format_coordinate(double v) {
  if (std::isnan(v)) return "nan";
  if (std::isinf(v)) return v > 0 ? "inf" : "-inf";
  return format_perf_ms(v);
}

std::string hex_handle(WindowHandle h) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%#llx", static_cast<unsigned long long>(h));
  return h == 0 ? "0x0" : buf;
}

// Makes Chromium build its accessibility tree before the first query of a
// top-level window, so that the element at the point is not a bare pane.
void wake_chromium(platform::Point32 p, std::uint32_t wait_ms) {
  auto& desk = platform::desktop();
  const WindowHandle at = desk.window_from_point(p);
  if (!at) return;
  const WindowHandle root = desk.ancestor(at, platform::AncestorKind::root);
  if (!root || !note_new_root(root)) return;
  if (!class_is(root, "Chrome_WidgetWin_1")) return;
  const WindowHandle child = find_render_widget_child(root);
  if (!child) return;
  desk.send_get_object(child, kGetObjectTimeoutMs);
  const UiaElement element = element_from_handle(child);
  if (!element) return;
  auto& clock = platform::clock();
  const std::uint32_t deadline = clock.tick_ms() + wait_ms;
  for (;;) {
    bool has_child = false;
    if (const auto walker = raw_view_walker()) {
      has_child = !uia_detail::raw_children(*walker, element).empty();
    }
    if (has_child) return;
    // Unsigned comparison of the wrapping tick, as the deadline was computed.
    if (clock.tick_ms() >= deadline) return;
    clock.sleep_ms(kWakePollSleepMs);
  }
}

}  // namespace

namespace uia_detail {
void forget_chromium_roots() {
  SeenRoots& s = seen_roots();
  std::lock_guard guard(s.lock);
  s.set.clear();
  s.order.clear();
}
}  // namespace uia_detail

std::int32_t round_screen_coordinate(double v) {
  if (std::isnan(v)) return 0;
  const double r = std::round(v);  // halves away from zero
  if (r <= static_cast<double>(std::numeric_limits<std::int32_t>::min()))
    return std::numeric_limits<std::int32_t>::min();
  if (r >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
    return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(r);
}

UiaElement element_from_point(double x, double y) {
  const auto request = full_cache_request();
  if (!request) return {};
  const platform::Point32 p{round_screen_coordinate(x), round_screen_coordinate(y)};
  if (const std::uint32_t wait = uia_timing().activate_chromium_ms; wait != 0) wake_chromium(p, wait);

  auto& desk = platform::desktop();
  if (const WindowHandle at = desk.window_from_point(p)) {
    const WindowHandle root = desk.ancestor(at, platform::AncestorKind::root);
    if (root && desk.is_hung(root)) {
      if (DEBUG_LOGGING)
        forensics_log("efp-skip|reason=hung-window|root_hwnd=" + hex_handle(root) + "|x=" + std::to_string(p.x) +
                      "|y=" + std::to_string(p.y));
      return {};
    }
  }

  const bool perf = perf_enabled();
  std::uint32_t start = 0;
  std::string where;
  if (perf) {
    where = "x=" + format_coordinate(x) + " y=" + format_coordinate(y);
    perf_log("uia.efp.enter", 0, where);
    start = platform::clock().tick_ms();
  }
  const auto client = uia_automation();
  UiaElement element = platform::uia_backend().element_from_point(*client, p.x, p.y, *request);
  if (perf) {
    const std::uint32_t elapsed = platform::ticks_since(platform::clock().tick_ms(), start);
    if (elapsed >= 2) perf_log("uia.element_from_point", elapsed, where);
  }
  return element;
}

UiaElement element_from_handle(WindowHandle hwnd) {
  const auto request = full_cache_request();
  if (!request) return {};
  const auto client = uia_automation();
  return platform::uia_backend().element_from_handle(*client, hwnd, *request);
}

WindowHandle find_render_widget_child(WindowHandle root) {
  auto& desk = platform::desktop();
  std::vector<std::pair<WindowHandle, int>> stack{{root, 0}};
  while (!stack.empty()) {
    const auto [hwnd, depth] = stack.back();
    stack.pop_back();
    if (depth > kRenderWidgetMaxDepth) continue;
    WindowHandle child = desk.first_child(hwnd);
    for (int n = 0; child && n < kMaxChildWindows; ++n, child = desk.next_sibling(child)) {
      if (class_is(child, "Chrome_RenderWidgetHostHWND")) return child;
      stack.emplace_back(child, depth + 1);
    }
  }
  return 0;
}

}  // namespace kv
