// Publication of the verdict to the wheel hook's lock-free flags.
#include <mutex>

#include "config/config.h"
#include "config/debug.h"
#include "config/settings.h"
#include "detect/detect.h"
#include "detect/hook_flags.h"
#include "detect/internal.h"
#include "detect/log_text.h"
#include "platform/clock.h"
#include "platform/desktop.h"

namespace kv {
namespace {

constexpr std::uint32_t kRectReuseMs = 149;

// The target window's rectangle, asked of the system at most once per 150 ms
// (the detect tick runs every 100 ms).
struct WindowRectCache {
  std::mutex lock;
  bool valid = false;
  std::int32_t left = 0, top = 0, width = 0, height = 0;
  WindowHandle window = 0;
  std::uint32_t tick = 0;
};

WindowRectCache& rect_cache() {
  static WindowRectCache cache;
  return cache;
}

struct Band {
  std::int32_t left = 0, width = 0, height = 0;
};

Band target_band(WindowHandle target) {
  WindowRectCache& cache = rect_cache();
  const std::uint32_t now = platform::clock().tick_ms();
  {
    std::lock_guard guard(cache.lock);
    if (cache.valid && cache.window == target && platform::ticks_since(now, cache.tick) <= kRectReuseMs) {
      return {cache.left, cache.width, cache.height};
    }
  }
  // The system call runs with no lock held.
  const auto rect = platform::desktop().window_rect(target);
  if (!rect) return {};
  const auto diff = [](std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
  };
  const Band band{rect->left, diff(rect->right, rect->left), diff(rect->bottom, rect->top)};
  std::lock_guard guard(cache.lock);
  cache.valid = true;
  cache.left = band.left;
  cache.top = rect->top;
  cache.width = band.width;
  cache.height = band.height;
  cache.window = target;
  cache.tick = now;
  return band;
}

}  // namespace

void publish_hook_flags() {
  WindowHandle target = 0;
  std::int32_t x = 0;
  double ratio = 0.15;
  bool shift = false;
  bool gate = false;
  bool under = false;
  {
    auto state = STATE.lock();
    target = state->video.target_window;
    x = state->detect_scan.last_scan_x;
    ratio = config_get_number(*state, {"Mouse", "EdgePassthroughRatio"}, 0.15);
    const Json setting = settings_get(*state, "VideoRequireShift");
    shift = (setting.is_number_integer() || setting.is_number_unsigned()) && setting != 0;
    gate = state->enabled;
    under = state->video.active;
  }
  bool edge = false;
  if (target != 0) {
    const Band band = target_band(target);
    const double left = band.left, width = band.width;
    edge = band.width >= 1 && band.height >= 1 && (x < left + ratio * width || x > left + (1 - ratio) * width);
  }
  HookFlags& flags = hook_flags();
  flags.under.store(under, std::memory_order_release);
  flags.shift_req.store(shift, std::memory_order_relaxed);
  flags.edge_zone.store(edge, std::memory_order_relaxed);
  flags.gate.store(gate, std::memory_order_relaxed);
  if (perf_enabled()) {
    using detect_text::yes_no;
    perf_log("wheel.cache", 0,
             std::string("under=") + yes_no(under) + "|shift=" + yes_no(shift) + "|passthrough=" + yes_no(edge) +
                 "|gate=" + yes_no(gate) + "|short=false");
  }
}

namespace detect_internal {
void reset_window_rect_cache() {
  WindowRectCache& cache = rect_cache();
  std::lock_guard guard(cache.lock);
  cache.valid = false;
}
}  // namespace detect_internal

}  // namespace kv
