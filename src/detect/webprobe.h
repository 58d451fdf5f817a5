// The web probe: whether the element under the pointer in a browser (or in a
// window routed like one) belongs to a video player.
//
// Threads: the detect thread; takes STATE itself, so the caller must not hold it.
#pragma once

#include "config/detect_context.h"
#include "platform/uia_types.h"

namespace kv {

struct WebCheckResult {
  bool hit = false;
};

// Probes from the element with the context given; on a hit the context holds
// what the probe found.
WebCheckResult run_web_probe(const UiaElement& element, DetectContext& context);

}  // namespace kv
