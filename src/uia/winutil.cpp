// Window and process utilities: self-restart, window rectangle and title,
// cursor, synthesised arrow keys and clicks, and the cached process name of a
// window.
#include "uia/winutil.h"

#include <atomic>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "config/debug.h"
#include "platform/clock.h"
#include "platform/input.h"
#include "platform/process.h"
#include "platform/system.h"
#include "base/text.h"

namespace kv {
namespace {

constexpr std::uint32_t kProcNameMaxAgeMs = 1999;
constexpr int kFrameChildLimit = 256;
constexpr std::uint64_t kReloadLogIntervalMs = 60000;
constexpr std::uint16_t kVkLeft = 0x25;
constexpr std::uint16_t kVkRight = 0x27;
constexpr std::string_view kFrameHost = "applicationframehost.exe";

struct ProcNameEntry {
  std::string name;
  std::uint32_t stamp = 0;
};

struct ProcNameCache {
  std::mutex lock;
  std::unordered_map<platform::WindowHandle, ProcNameEntry> entries;
};

ProcNameCache& proc_name_cache() {
  static ProcNameCache c;
  return c;
}

std::mutex g_hooks_lock;
SingleInstanceHooks& hooks() {
  static SingleInstanceHooks h;
  return h;
}

std::atomic<std::uint64_t> g_reload_last_failure_ms{0};

void reload_failed() {
  const std::uint64_t now = platform::unix_time_ms();
  const std::uint64_t last = g_reload_last_failure_ms.load();
  const std::uint64_t since = now >= last ? now - last : 0;  // a clock that went back counts as 0
  if (last != 0 && since < kReloadLogIntervalMs) return;
  g_reload_last_failure_ms.store(now);
  app_log("ReloadSelf|spawn-failed|action=continue-running", "ERROR");
}

}  // namespace

void set_single_instance_hooks(SingleInstanceHooks h) {
  std::lock_guard guard(g_hooks_lock);
  hooks() = std::move(h);
}

void ReloadSelf() {
  const std::string path = platform::system().exe_path();
  if (path.empty()) return reload_failed();
  SingleInstanceHooks h;
  {
    std::lock_guard guard(g_hooks_lock);
    h = hooks();
  }
  // The new copy must find the single-instance mutex free, or it would exit
  // silently and leave no program running.
  if (h.release) h.release();
  if (!platform::processes().start_program({path, "", ""})) {
    if (h.retake) h.retake();
    return reload_failed();
  }
  platform::processes().exit_now(0);
}

WindowRect window_rect(platform::WindowHandle hwnd) {
  const auto r = platform::desktop().window_rect(hwnd);
  if (!r) return {};
  auto diff = [](std::int32_t a, std::int32_t b) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
  };
  return {true, r->left, r->top, diff(r->right, r->left), diff(r->bottom, r->top)};
}

std::string window_title(platform::WindowHandle hwnd) { return platform::desktop().window_text(hwnd); }

std::int32_t cursor_x() {
  const auto p = platform::input().cursor_pos();
  return p ? p->x : 0;
}

void send_arrow_key(bool forward) {
  auto& in = platform::input();
  const std::uint16_t vk = forward ? kVkRight : kVkLeft;
  const std::uint16_t scan = in.scan_code(vk);
  const platform::KeyInput keys[] = {{vk, scan, true, false, 0}, {vk, scan, true, true, 0}};
  in.send_keys(keys);
}

bool click_at(std::int32_t x, std::int32_t y) {
  auto& in = platform::input();
  // Where the pointer rests is where it goes back to; a pointer that cannot
  // be read could not be put back, so it is not taken.
  const auto rest = in.cursor_pos();
  return rest && in.click_batch({x, y}, *rest);
}

std::string process_image_name(std::uint32_t pid) {
  if (pid == 0) return {};
  auto& procs = platform::processes();
  if (auto path = procs.image_path_limited(pid)) {
    while (!path->empty() && path->back() == '\0') path->pop_back();
    if (!path->empty()) {
      const auto slash = path->rfind('\\');
      return slash == std::string::npos ? *path : path->substr(slash + 1);
    }
  }
  return procs.image_name_snapshot(pid).value_or(std::string());
}

std::string process_name_for_window(platform::WindowHandle hwnd) {
  const std::uint32_t now = platform::clock().tick_ms();
  ProcNameCache& cache = proc_name_cache();
  {
    std::lock_guard guard(cache.lock);
    if (auto it = cache.entries.find(hwnd);
        it != cache.entries.end() && platform::ticks_since(now, it->second.stamp) <= kProcNameMaxAgeMs) {
      return it->second.name;
    }
  }
  auto& desk = platform::desktop();
  std::string name = text::unicode_lower(process_image_name(desk.window_process_id(hwnd)));
  if (name == kFrameHost) {
    // Packaged applications: the frame belongs to the host; the content window
    // belongs to the program that matters.
    platform::WindowHandle child = desk.first_child(hwnd);
    for (int n = 0; child && n < kFrameChildLimit; ++n, child = desk.next_sibling(child)) {
      const std::string inner = process_image_name(desk.window_process_id(child));
      if (!inner.empty() && text::ascii_lower(inner) != kFrameHost) {
        name = text::unicode_lower(inner);
        break;
      }
    }
  }
  std::lock_guard guard(cache.lock);
  cache.entries.insert_or_assign(hwnd, ProcNameEntry{name, now});
  return name;
}

void proc_name_cache_purge() {
  ProcNameCache& cache = proc_name_cache();
  std::lock_guard guard(cache.lock);
  const std::uint32_t now = platform::clock().tick_ms();
  const std::size_t removed = std::erase_if(
      cache.entries, [now](const auto& kv) { return platform::ticks_since(now, kv.second.stamp) > kProcNameMaxAgeMs; });
  if (removed > 0 && perf_enabled()) {
    perf_log("proc_name_cache.purge", static_cast<double>(removed), "kept=" + std::to_string(cache.entries.size()));
  }
}

void winutil_reset_for_tests() {
  {
    std::lock_guard guard(proc_name_cache().lock);
    proc_name_cache().entries.clear();
  }
  g_reload_last_failure_ms.store(0);
  set_single_instance_hooks({});
}

}  // namespace kv
