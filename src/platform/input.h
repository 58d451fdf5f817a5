// Input seam: synthesised keys, clicks and wheel notches, key state and the
// cursor. The in-memory desktop records every event it is given.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "platform/desktop.h"

namespace kv::platform {

struct KeyInput {
  std::uint16_t vk = 0;
  std::uint16_t scan = 0;
  bool extended = false;
  bool up = false;
  std::uint64_t extra_info = 0;
};

struct MouseInput {
  enum class Kind { left_down, left_up, wheel } kind = Kind::left_down;
  std::int32_t wheel_delta = 0;  // wheel only: 120 per notch, positive away from the user
  std::uint64_t extra_info = 0;  // the program marks its re-injected wheel notches here
};

class Input {
 public:
  virtual ~Input() = default;

  virtual std::optional<Point32> cursor_pos() = 0;
  virtual bool set_cursor_pos(Point32 p) = 0;
  // MapVirtualKeyW with MAPVK_VK_TO_VSC.
  virtual std::uint16_t scan_code(std::uint16_t vk) = 0;
  // One SendInput call each; the number of events the system took.
  virtual std::uint32_t send_keys(std::span<const KeyInput> keys) = 0;
  virtual std::uint32_t send_mouse(std::span<const MouseInput> events) = 0;
  // A left click at `at` as one batch of input: the pointer moves there, the
  // button goes down and up, and the pointer moves to `back`, with nothing of
  // the user's in between. True when every event was taken. A backend that
  // cannot send such a batch sends the steps one after another.
  virtual bool click_batch(Point32 at, Point32 back) {
    using Kind = MouseInput::Kind;
    const MouseInput press[] = {{Kind::left_down, 0, 0}, {Kind::left_up, 0, 0}};
    const bool moved = set_cursor_pos(at);
    const bool pressed = moved && send_mouse(press) == 2;
    return set_cursor_pos(back) && pressed;
  }
  // GetKeyState / GetAsyncKeyState: true while the key is down.
  virtual bool key_down(int vk) = 0;
  virtual bool async_key_down(int vk) = 0;
};

Input& input();
void install_input(Input* input);
Input& real_input();

}  // namespace kv::platform
