// Seeking: one flushed wheel batch becomes a seek on the video's window.
//
// Threads: the thread that runs the wheel flush and owns UI Automation (the
// worker, or the main thread while there is none). Every operation takes STATE
// itself for short steps: never call one while holding it.
#pragma once

#include <cstdint>
#include <string>

#include "config/state.h"

namespace kv {

// "forward" seeks forward; any other text backward. False when it did not
// seek: the caller then hands the notches back as wheel input.
bool send_control(const std::string& direction, bool is_local, std::uint64_t target_window, std::int64_t step);

// The slider seek engine: moves the video whose element is given one step
// through its seek slider, under the seek profile of `rule`. False when no
// attempt delivered a seek.
bool native_click_seek(const UiaElement& element, const std::string& direction, const std::string& rule);

// Replaces the seek cache with an empty one, abandoning the old entries.
// The caller holds STATE.
void reset_seek_cache(AppState& state);

}  // namespace kv
