// Windows seam: the top-level and child windows of the desktop, as the access
// layer, detection and seeking look at them. Handles are integers; 0 is none.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/uia_backend.h"

namespace kv::platform {

struct Point32 {
  std::int32_t x = 0, y = 0;
  friend bool operator==(const Point32&, const Point32&) = default;
};

// GetAncestor kinds.
enum class AncestorKind { parent = 1, root = 2, root_owner = 3 };

class Desktop {
 public:
  virtual ~Desktop() = default;

  virtual WindowHandle window_from_point(Point32 p) = 0;
  // GetDesktopWindow: the parent of the top-level windows for first_child.
  virtual WindowHandle desktop_window() = 0;
  virtual WindowHandle ancestor(WindowHandle hwnd, AncestorKind kind) = 0;
  // GetWindow GW_CHILD and GW_HWNDNEXT: z-order walk of child windows.
  virtual WindowHandle first_child(WindowHandle hwnd) = 0;
  virtual WindowHandle next_sibling(WindowHandle hwnd) = 0;
  virtual bool is_window(WindowHandle hwnd) = 0;
  virtual bool is_hung(WindowHandle hwnd) = 0;
  virtual bool is_visible(WindowHandle hwnd) = 0;
  // ShowWindow with SW_HIDE; false when the window was not visible before.
  virtual bool hide_window(WindowHandle hwnd) = 0;
  // Class name through a 256-unit buffer; none when the call fails.
  virtual std::optional<std::string> class_name(WindowHandle hwnd) = 0;
  // Title through a 512-unit buffer (at most 511 units); empty on failure.
  virtual std::string window_text(WindowHandle hwnd) = 0;
  virtual std::optional<RectL> window_rect(WindowHandle hwnd) = 0;
  virtual std::optional<Point32> screen_to_client(WindowHandle hwnd, Point32 p) = 0;
  virtual std::optional<Point32> client_to_screen(WindowHandle hwnd, Point32 p) = 0;
  // GetWindowThreadProcessId: 0 when the window is gone.
  virtual std::uint32_t window_process_id(WindowHandle hwnd) = 0;
  virtual WindowHandle foreground_window() = 0;
  virtual bool set_foreground_window(WindowHandle hwnd) = 0;
  // WM_GETOBJECT (wParam 0, lParam 1) with SMTO_BLOCK | SMTO_ABORTIFHUNG.
  virtual void send_get_object(WindowHandle hwnd, std::uint32_t timeout_ms) = 0;
  virtual bool post_message(WindowHandle hwnd, std::uint32_t msg, std::uint64_t wparam, std::int64_t lparam) = 0;
  virtual std::uint32_t system_dpi() = 0;
};

Desktop& desktop();
void install_desktop(Desktop* desktop);
Desktop& real_desktop();

}  // namespace kv::platform
