// The Input seam: the cursor, keys and mouse input, each logged in the
// input log.
#include <cstdio>
#include <utility>

#include "platform/memory/desktop_internal.h"

namespace kv::platform {
namespace mem {

std::string hex(std::uint64_t v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(v));
  return buf;
}

std::string number_text(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}

}  // namespace mem

using namespace mem;

std::optional<Point32> MemoryDesktop::cursor_pos() {
  std::lock_guard g(impl_->lock);
  return impl_->cursor;
}

bool MemoryDesktop::set_cursor_pos(Point32 p) {
  std::lock_guard g(impl_->lock);
  impl_->log.push_back("cursor " + std::to_string(p.x) + "," + std::to_string(p.y));
  // A pointer put where it already is does not move: the page sees nothing.
  if (std::exchange(impl_->cursor, p) != std::optional(p)) impl_->pointer_moved(p);
  return true;
}

std::uint16_t MemoryDesktop::scan_code(std::uint16_t vk) {
  switch (vk) {
    case 0x25:
      return 0x4B;
    case 0x27:
      return 0x4D;
    default:
      return vk & 0xFF;
  }
}

std::uint32_t MemoryDesktop::send_keys(std::span<const KeyInput> keys) {
  std::lock_guard g(impl_->lock);
  for (const KeyInput& k : keys) {
    impl_->log.push_back(std::string("key ") + (k.up ? "up" : "down") + " vk=" + hex(k.vk) + " scan=" + hex(k.scan) +
                         (k.extended ? " ext" : "") + " extra=" + hex(k.extra_info));
  }
  impl_->media_keys(keys);
  return static_cast<std::uint32_t>(keys.size());
}

std::uint32_t MemoryDesktop::send_mouse(std::span<const MouseInput> events) {
  std::lock_guard g(impl_->lock);
  const Point32 at = impl_->cursor.value_or(Point32{});
  const std::string where = " at=" + std::to_string(at.x) + "," + std::to_string(at.y);
  for (const MouseInput& e : events) {
    switch (e.kind) {
      case MouseInput::Kind::left_down:
        impl_->log.push_back("mouse left_down" + where + " extra=" + hex(e.extra_info));
        impl_->media_press(at);
        break;
      case MouseInput::Kind::left_up:
        impl_->log.push_back("mouse left_up" + where + " extra=" + hex(e.extra_info));
        break;
      case MouseInput::Kind::wheel:
        impl_->log.push_back("mouse wheel delta=" + std::to_string(e.wheel_delta) + where +
                             " extra=" + hex(e.extra_info));
        break;
    }
  }
  return static_cast<std::uint32_t>(events.size());
}

bool MemoryDesktop::key_down(int vk) {
  std::lock_guard g(impl_->lock);
  return impl_->keys_down.count(vk) != 0;
}

bool MemoryDesktop::async_key_down(int vk) { return key_down(vk); }

}  // namespace kv::platform
