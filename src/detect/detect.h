// Video detection: the detect pass, its records in STATE and the publication
// of its verdict to the wheel hook.
//
// Threads: the pass runs on the thread that owns UI Automation (the
// "uia-worker", else the main thread), one pass at a time. Operations that say
// "the caller holds STATE" take an AppState& and must be called with the lock
// held; every other operation takes the lock itself for short steps and must
// be called without it. No operation holds STATE across a UI Automation or
// window call.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "config/detect_context.h"
#include "config/state.h"

namespace kv {

class MatchBudget;

// One detection pass on the calling thread, then the publication of its
// verdict. A call that finds another pass running returns at once.
void detect_tick();

// Copies the verdict and the settings into the wheel hook's flags. The caller
// must not hold STATE.
void publish_hook_flags();

// A fresh context for the pass: pointer, windows, the process name of root,
// the video's is_local and the element under the pointer (looked for again when
// none is given).
DetectContext build_detect_context(std::int32_t x, std::int32_t y, WindowHandle hwnd, WindowHandle root,
                                   UiaElement element);

// Replaces the stored detect result as a whole. The caller holds STATE.
void set_detect_result(AppState& state, std::string_view source, std::string_view result, std::string_view reason,
                       const UiaElement& element, WindowHandle window);

// Ends a pass that found no video: drops the video (its "VideoLost" error line
// is written once STATE is released), the current video context and the status
// text; records the decision unless the result is "reset". "reject" and
// "no-rule" are recorded as "miss". The caller holds STATE.
void finalize_detect_result(AppState& state, std::string_view source, std::string_view result, std::string_view reason,
                            const UiaElement& element = {}, WindowHandle window = 0);

// Makes root (or the first window of the same player session) the current
// video. Takes STATE itself.
void set_current_video(WindowHandle root, std::int32_t x, std::int32_t y, bool is_local);

// The video is active, its root differs from root and the player-session
// rules join the two windows. Takes STATE itself.
bool is_same_session_as_current_video(WindowHandle root);

// Ends a detection whose rules ran out of their budget (a MatchBudget made for
// it): one error line, and a miss whatever it found (the video, the current
// video context and the browser miss it holds dropped), since the rules it did
// not evaluate might have refused it. Takes STATE itself.
void end_detection_past_match_budget(const MatchBudget& budget);

// Deactivates the video without a log line; keeps the current video context,
// the status text and the detect result. The caller holds STATE.
void quiet_clear_video(AppState& state);

// Drops both detection contexts and the detect result's element. With
// `release` false the old contents are abandoned, not released (their owner
// thread may be hung inside them). The caller holds STATE.
void reset_detection_state(AppState& state, bool release);

// Written in logs in place of an element description when the pass has none.
std::string_view no_mouse_element_label();

// The element's class name from node_properties; empty when it has none.
std::string element_class_name(const UiaElement& element);

// Tests only: forgets the pass's process-wide values (re-entry guard,
// housekeeping tick and DPI, the quick-player and window-rectangle caches, the
// resting miss).
void detect_reset_for_tests();

}  // namespace kv
