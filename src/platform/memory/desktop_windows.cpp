// The Windows seam: the window tree, its hit test, titles, rectangles,
// foreground and posted messages.
#include <algorithm>
#include <utility>

#include "base/text.h"
#include "platform/memory/desktop_internal.h"

namespace kv::platform {
namespace {

constexpr std::uint32_t kWmMouseMove = 0x0200;
constexpr std::uint32_t kWmLButtonDown = 0x0201;

}  // namespace

using namespace mem;

// The topmost window of `order` whose rectangle holds the point. The
// rectangles are copied once into a flat list: desktops of thousands of
// windows are hit-tested thousands of times in tests.
std::optional<std::uint64_t> MemoryDesktop::Impl::window_at(const std::vector<std::uint64_t>& order, Point32 p) {
  auto& flat = hit_lists[&order];
  if (flat.size() != order.size()) {
    flat.clear();
    for (std::uint64_t h : order) {
      const MemWindow& w = windows.at(h);
      flat.push_back({w.visible ? w.rect.value_or(RectL{0, 0, 0, 0}) : RectL{0, 0, 0, 0}, h});
    }
  }
  const std::size_t n = flat.size();
  const HitEntry* e = flat.data();
  for (std::size_t i = 0; i < n; ++i) {
    const RectL& r = e[i].rect;
    if (p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom) return e[i].hwnd;
  }
  return std::nullopt;
}

void MemoryDesktop::Impl::remove_window(std::uint64_t h) {
  auto it = windows.find(h);
  if (it == windows.end()) return;
  for (const std::uint64_t child : std::vector<std::uint64_t>(it->second.children)) remove_window(child);
  auto& siblings = it->second.parent ? windows[it->second.parent].children : top_windows;
  std::erase(siblings, h);
  windows.erase(h);
  window_lives.erase(h);
  hit_lists.clear();
}

void MemoryDesktop::Impl::touch_window(std::uint64_t h) {
  auto it = window_lives.find(h);
  if (it != window_lives.end() && it->second-- == 0) remove_window(h);
}

WindowHandle MemoryDesktop::window_from_point(Point32 p) {
  std::lock_guard g(impl_->lock);
  Impl& m = *impl_;
  auto top = m.window_at(m.top_windows, p);
  if (!top) return 0;
  std::uint64_t at = *top;
  while (auto child = m.window_at(m.windows[at].children, p)) at = *child;
  return at;
}

WindowHandle MemoryDesktop::desktop_window() { return MEMORY_DESKTOP_WINDOW; }

WindowHandle MemoryDesktop::ancestor(WindowHandle hwnd, AncestorKind kind) {
  std::lock_guard g(impl_->lock);
  impl_->touch_window(hwnd);
  Impl& m = *impl_;
  if (!m.windows.count(hwnd)) return 0;
  if (kind == AncestorKind::parent) return m.windows[hwnd].parent;
  while (m.windows[hwnd].parent) hwnd = m.windows[hwnd].parent;
  return hwnd;
}

WindowHandle MemoryDesktop::first_child(WindowHandle hwnd) {
  std::lock_guard g(impl_->lock);
  impl_->touch_window(hwnd);
  if (hwnd == MEMORY_DESKTOP_WINDOW) return impl_->top_windows.empty() ? 0 : impl_->top_windows.front();
  auto it = impl_->windows.find(hwnd);
  return it == impl_->windows.end() || it->second.children.empty() ? 0 : it->second.children.front();
}

WindowHandle MemoryDesktop::next_sibling(WindowHandle hwnd) {
  std::lock_guard g(impl_->lock);
  impl_->touch_window(hwnd);
  Impl& m = *impl_;
  auto it = m.windows.find(hwnd);
  if (it == m.windows.end()) return 0;
  const auto& sibs = it->second.parent ? m.windows[it->second.parent].children : m.top_windows;
  auto pos = std::find(sibs.begin(), sibs.end(), hwnd);
  return pos == sibs.end() || pos + 1 == sibs.end() ? 0 : *(pos + 1);
}

bool MemoryDesktop::is_window(WindowHandle hwnd) {
  std::lock_guard g(impl_->lock);
  impl_->touch_window(hwnd);
  return impl_->windows.count(hwnd) != 0;
}

bool MemoryDesktop::is_hung(WindowHandle hwnd) {
  std::lock_guard g(impl_->lock);
  impl_->touch_window(hwnd);
  auto it = impl_->windows.find(hwnd);
  return it != impl_->windows.end() && it->second.hung;
}

bool MemoryDesktop::is_visible(WindowHandle hwnd) {
  std::lock_guard g(impl_->lock);
  auto it = impl_->windows.find(hwnd);
  return it != impl_->windows.end() && it->second.visible;
}

bool MemoryDesktop::hide_window(WindowHandle hwnd) {
  std::lock_guard g(impl_->lock);
  impl_->log.push_back("hide hwnd=" + hex(hwnd));
  auto it = impl_->windows.find(hwnd);
  if (it == impl_->windows.end()) return false;
  const bool was_visible = std::exchange(it->second.visible, false);
  impl_->hit_lists.clear();  // the hit-test lists hold the visibility
  return was_visible;
}

std::optional<std::string> MemoryDesktop::class_name(WindowHandle hwnd) {
  std::lock_guard g(impl_->lock);
  impl_->touch_window(hwnd);
  auto it = impl_->windows.find(hwnd);
  if (it == impl_->windows.end()) return std::nullopt;
  return it->second.cls;
}

std::string MemoryDesktop::window_text(WindowHandle hwnd) {
  std::lock_guard g(impl_->lock);
  impl_->touch_window(hwnd);
  auto it = impl_->windows.find(hwnd);
  if (it == impl_->windows.end()) return {};
  // The system copies at most 511 UTF-16 units into the 512-unit buffer.
  std::u16string units = text::utf8_to_utf16(it->second.title);
  if (units.size() > 511) units.resize(511);
  return text::utf16_to_utf8(units);
}

std::optional<RectL> MemoryDesktop::window_rect(WindowHandle hwnd) {
  std::lock_guard g(impl_->lock);
  impl_->touch_window(hwnd);
  auto it = impl_->windows.find(hwnd);
  if (it == impl_->windows.end()) return std::nullopt;
  return it->second.rect;
}

std::optional<Point32> MemoryDesktop::screen_to_client(WindowHandle hwnd, Point32 p) {
  std::lock_guard g(impl_->lock);
  impl_->touch_window(hwnd);
  auto it = impl_->windows.find(hwnd);
  if (it == impl_->windows.end() || !it->second.rect) return std::nullopt;
  return Point32{p.x - it->second.rect->left, p.y - it->second.rect->top};
}

std::optional<Point32> MemoryDesktop::client_to_screen(WindowHandle hwnd, Point32 p) {
  std::lock_guard g(impl_->lock);
  impl_->touch_window(hwnd);
  auto it = impl_->windows.find(hwnd);
  if (it == impl_->windows.end() || !it->second.rect) return std::nullopt;
  return Point32{p.x + it->second.rect->left, p.y + it->second.rect->top};
}

std::uint32_t MemoryDesktop::window_process_id(WindowHandle hwnd) {
  std::lock_guard g(impl_->lock);
  impl_->touch_window(hwnd);
  auto it = impl_->windows.find(hwnd);
  return it == impl_->windows.end() ? 0 : it->second.pid;
}

WindowHandle MemoryDesktop::foreground_window() {
  std::lock_guard g(impl_->lock);
  return impl_->foreground;
}

bool MemoryDesktop::set_foreground_window(WindowHandle hwnd) {
  std::lock_guard g(impl_->lock);
  if (impl_->foreground_locked) {
    impl_->log.push_back("foreground hwnd=" + hex(hwnd) + " failed");
    return false;
  }
  impl_->log.push_back("foreground hwnd=" + hex(hwnd));
  if (!impl_->windows.count(hwnd)) return false;
  impl_->foreground = hwnd;
  return true;
}

void MemoryDesktop::send_get_object(WindowHandle hwnd, std::uint32_t timeout_ms) {
  std::lock_guard g(impl_->lock);
  impl_->log.push_back("getobject hwnd=" + hex(hwnd) + " timeout=" + std::to_string(timeout_ms));
}

bool MemoryDesktop::post_message(WindowHandle hwnd, std::uint32_t msg, std::uint64_t wparam, std::int64_t lparam) {
  std::lock_guard g(impl_->lock);
  impl_->log.push_back("post hwnd=" + hex(hwnd) + " msg=" + hex(msg) + " wparam=" + std::to_string(wparam) +
                       " lparam=" + std::to_string(lparam));
  const auto it = impl_->windows.find(hwnd);
  if (it == impl_->windows.end()) return false;
  if (it->second.rect && (msg == kWmMouseMove || msg == kWmLButtonDown)) {
    const Point32 at{it->second.rect->left + static_cast<std::int16_t>(lparam & 0xFFFF),
                     it->second.rect->top + static_cast<std::int16_t>((lparam >> 16) & 0xFFFF)};
    if (msg == kWmMouseMove) impl_->pointer_moved(at);
    if (msg == kWmLButtonDown) impl_->media_press(at);
  }
  return true;
}

std::uint32_t MemoryDesktop::system_dpi() {
  std::lock_guard g(impl_->lock);
  return impl_->dpi;
}

}  // namespace kv::platform
