// What the files of the detect pass share among themselves.
#pragma once

#include <cstdint>

#include "config/detect_context.h"
#include "platform/uia_types.h"

namespace kv::detect_internal {

// The pass's view of one tick: the pointer, the windows under it and the video
// as it stood when the pass began (the miss holds compare against it).
struct PassFrame {
  std::int32_t x = 0;
  std::int32_t y = 0;
  WindowHandle hwnd = 0;
  WindowHandle root = 0;
  std::uint32_t now = 0;
  bool active_at_start = false;
  WindowHandle target_at_start = 0;
};

// The routes by window type; each commits its hit, hold or miss.
void route_ignore(const PassFrame& frame, const DetectContext& context);
void route_browser(const PassFrame& frame, DetectContext& context);
void route_localplayer(const PassFrame& frame, DetectContext& context);
void route_unknown(const PassFrame& frame, DetectContext& context);

void reset_window_rect_cache();

// Forgets the last browser miss. With `release` false the elements it holds
// are abandoned, not released (their owner thread may be hung inside them).
void forget_resting_miss(bool release);

}  // namespace kv::detect_internal
