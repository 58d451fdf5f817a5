// Window routing and the title caches.
#include "detect/routing.h"

#include <algorithm>

#include "base/text.h"
#include "config/config.h"
#include "platform/clock.h"
#include "platform/desktop.h"

namespace kv {
namespace {

constexpr std::string_view kFrameHost = "applicationframehost.exe";
constexpr std::uint32_t kIgnoreLifetimeMs = 3000;
constexpr std::uint32_t kDefaultLifetimeMs = 5000;

std::uint32_t lifetime_ms(const AppState& state, const std::string& window_type) {
  // Windows found to be of no interest are looked at again soon, whatever the
  // document says: a program may start a video later.
  if (window_type == "ignore") return kIgnoreLifetimeMs;
  const auto it = state.window_type_ttl.find(window_type);
  return it == state.window_type_ttl.end() ? kDefaultLifetimeMs : it->second;
}

}  // namespace

std::string classify_window_type(WindowHandle root, std::string_view process_name) {
  const std::string name(process_name);
  // Packaged applications live in frame windows of the host process, which the
  // document ignores otherwise; the class is read before the lock is taken.
  const bool app_frame =
      name == kFrameHost && platform::desktop().class_name(root).value_or("") == "ApplicationFrameWindow";
  const std::uint32_t now = platform::clock().tick_ms();
  auto state = STATE.lock();
  if (const std::string_view route = process_route(*state, name); !route.empty())
    return route == "ignore" && app_frame ? "unknown" : std::string(route);
  auto& cache = state->window_type_cache;
  if (const auto it = cache.find(root); it != cache.end()) {
    if (platform::ticks_since(now, it->second.tick) <= lifetime_ms(*state, it->second.window_type)) {
      return it->second.window_type;
    }
    cache.erase(it);
  }
  cache_window_type(*state, root, "unknown");
  return "unknown";
}

std::string_view process_route(const AppState& state, std::string_view process_name) {
  const std::string name(process_name);
  if (state.ignore_process.count(name)) return "ignore";
  if (state.browser_processes.count(name)) return "browser";
  if (state.local_player_processes.count(name)) return "localplayer";
  return {};
}

void cache_window_type(AppState& state, WindowHandle root, std::string_view window_type) {
  const std::int64_t limit = std::max<std::int64_t>(config_get_int(state, {"Cache", "WindowTypeMaxEntries"}, 200), 1);
  auto& cache = state.window_type_cache;
  if (!cache.count(root) && static_cast<std::int64_t>(cache.size()) >= limit) {
    const auto oldest = std::min_element(cache.begin(), cache.end(),
                                         [](const auto& a, const auto& b) { return a.second.tick < b.second.tick; });
    cache.erase(oldest);
  }
  cache.insert_or_assign(root, WindowTypeEntry{std::string(window_type), platform::clock().tick_ms()});
}

bool window_title_changed(WindowHandle window) {
  std::int64_t reuse_ms = 0;
  TitleCacheEntry cached;
  {
    auto state = STATE.lock();
    reuse_ms = std::max<std::int64_t>(config_get_int(*state, {"Cache", "DetectReuseTtlMs"}, 800), 50);
    cached = state->detect_title_cache;
  }
  if (window == cached.window && platform::ticks_since(platform::clock().tick_ms(), cached.tick) < reuse_ms) {
    return false;
  }
  std::string title = window ? platform::desktop().window_text(window) : std::string();
  const bool changed = title != cached.title;
  const std::uint32_t now = platform::clock().tick_ms();
  STATE.lock()->detect_title_cache = TitleCacheEntry{std::move(title), window, now};
  return changed;
}

std::string title_hint() {
  const std::uint32_t now = platform::clock().tick_ms();
  std::int64_t ttl = 0;
  WindowHandle window = 0;
  TitleCacheEntry cached;
  {
    auto state = STATE.lock();
    ttl = config_get_int(*state, {"Timer", "TitleHintCacheTtlMs"}, 500);
    window = state->current_video_context.root;
    cached = state->title_hint_cache;
  }
  if (!window) window = platform::desktop().foreground_window();
  if (!window) return {};
  if (window == cached.window && platform::ticks_since(now, cached.tick) < ttl) return cached.title;
  std::string title = text::unicode_lower(platform::desktop().window_text(window));
  STATE.lock()->title_hint_cache = TitleCacheEntry{title, window, now};
  return title;
}

}  // namespace kv
