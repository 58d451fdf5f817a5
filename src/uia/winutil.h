// Window and process utilities shared by detection, seeking and the capture:
// self-restart, window rectangle and title, cursor, synthesised arrow keys and
// clicks, and the cached executable name of a window's process. No UI
// Automation here. Thread: any; send_arrow_key and click_at are meant for the
// one thread that runs the seek.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/desktop.h"

namespace kv {

struct WindowRect {
  bool ok = false;
  std::int32_t x = 0, y = 0, w = 0, h = 0;
};

// The shell's single-instance mutex, as ReloadSelf needs it: released before
// the new copy starts (so the copy is not turned away by it) and taken again
// when the start fails. Either may be empty.
struct SingleInstanceHooks {
  std::function<void()> release;
  std::function<void()> retake;
};
void set_single_instance_hooks(SingleInstanceHooks hooks);

// Starts a new copy of the program and ends this process with exit code 0;
// returns only when the copy could not be started. Call without STATE held.
void ReloadSelf();

WindowRect window_rect(platform::WindowHandle hwnd);
std::string window_title(platform::WindowHandle hwnd);
std::int32_t cursor_x();
void send_arrow_key(bool forward);
// A left click at a screen point by real input, as one batch: the pointer
// moves there, presses and goes back where it rested, with no pause between.
// Nothing is sent when the pointer cannot be read (it could not be put
// back). True when the click was sent.
bool click_at(std::int32_t x, std::int32_t y);

std::string process_name_for_window(platform::WindowHandle hwnd);
void proc_name_cache_purge();
std::string process_image_name(std::uint32_t pid);

// Tests only: empties the process-name cache and the ReloadSelf failure time.
void winutil_reset_for_tests();

}  // namespace kv
