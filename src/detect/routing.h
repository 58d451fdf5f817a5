// Window routing: the route of a top-level window by the program that owns it
// ("ignore", "browser", "localplayer" or "unknown"), the cache of what the pass
// found out about windows of unknown kind, and the two one-entry title caches.
//
// Threads: the detect thread and the seeking thread. STATE is held only for
// the cache and set reads; titles and class names are read outside it.
#pragma once

#include <string>
#include <string_view>

#include "config/state.h"

namespace kv {

// The route of root, whose process has the lower-cased executable name given.
// Takes STATE itself: the caller must not hold it.
std::string classify_window_type(WindowHandle root, std::string_view process_name);

// The route the program alone decides, for a lower-cased executable name:
// "ignore", "browser", "localplayer", or empty when it decides none. The
// caller holds STATE.
std::string_view process_route(const AppState& state, std::string_view process_name);

// Stores root's route, evicting the oldest entry when the cache is full. The
// caller holds STATE.
void cache_window_type(AppState& state, WindowHandle root, std::string_view window_type);

// Whether the window's title differs from the last one seen; a window asked
// about again within Cache.DetectReuseTtlMs counts as unchanged without a read.
bool window_title_changed(WindowHandle window);

// The lower-cased title of the current video's window (else the foreground
// window), cached for Timer.TitleHintCacheTtlMs.
std::string title_hint();

}  // namespace kv
