// Seeking: one flushed wheel batch becomes a seek on the video's window.
#pragma once

#include <cstdint>
#include <string>

#include "config/state.h"

namespace kv {

// "forward" seeks forward; any other text backward. False when it did not
// seek: the caller then hands the notches back as wheel input.
bool send_control(const std::string& direction, bool is_local, std::uint64_t target_window, std::int64_t step);

// Replaces the seek cache with an empty one, abandoning the old entries.
// The caller holds STATE.
void reset_seek_cache(AppState& state);

}  // namespace kv
