// Forgets everything earlier passes learnt, so that the next pass is the
// first on the page: the video, the caches, the resting miss and the quick
// tests; the UI Automation session stays. The detection benchmarks and the
// cost tests share it.
#pragma once

#include "config/state.h"
#include "detect/detect.h"
#include "uia/winutil.h"

namespace kv::test {

inline void forget_detection() {
  {
    auto state = STATE.lock();
    reset_detection_state(*state, true);
    quiet_clear_video(*state);
    state->detect_scan = DetectScanState{};
    state->window_type_cache.clear();
    state->node_snapshot_cache.clear();
    state->dynamic_ignore = DynamicIgnoreList{};
  }
  winutil_reset_for_tests();
  detect_reset_for_tests();
}

}  // namespace kv::test
