// The web probe: decides whether the element under the pointer in a browser
// belongs to a video player, through a fixed order of stages (self-probe, gate,
// one-shot probe, child probe, ancestor walk, final score), and turns the
// evidence of the stage that decided into a hit (hit finalisation).
//
// Thread: the detection thread (the UI Automation worker, else the main
// thread). Call without STATE held; every stage takes it only for short reads.
#pragma once

#include <optional>
#include <string_view>

#include "base/json.h"
#include "config/detect_context.h"

namespace kv {

struct WebCheckResult {
  bool hit = false;
};

// Runs check_web_video, drops found elements that died meanwhile and keeps a
// copy of the context as the last web probe's; a miss resets the status message.
WebCheckResult run_web_probe(const UiaElement& element, DetectContext& ctx);

WebCheckResult check_web_video(const UiaElement& element, DetectContext& ctx);

// Settles the anchor, the control profile and the seek controls of a hit,
// checks the pointer against the player and, when accepted, stores the context
// as the current video's. False when the spatial check refused the hit.
bool finalize_video_hit(DetectContext& ctx, const UiaElement& node, std::string_view kind,
                        const std::optional<Json>& profile_override, std::string_view label, bool adopt_profile_meta);

}  // namespace kv
