// Video detection: the detect pass and the publication of its verdict.
#pragma once

#include <string_view>

#include "config/state.h"

namespace kv {

// One detection pass on the calling thread; a pass that finds another running
// returns at once.
void detect_tick();

// Copies the verdict and the settings into the wheel hook's flags.
void publish_hook_flags();

// Ends a pass that found no video; the caller holds STATE.
void finalize_detect_result(AppState& state, std::string_view source, std::string_view result, std::string_view reason);

// Drops both detection contexts and the detect result's element. With
// `release` false the old contents are abandoned, not released (their owner
// thread may be hung inside them). The caller holds STATE.
void reset_detection_state(AppState& state, bool release);

}  // namespace kv
