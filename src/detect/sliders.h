// Seek controls below a candidate player: volume or seek slider, seek-slider
// candidates and the forward and backward action slots of a context.
// Thread: the detection thread; call without STATE held.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "config/detect_context.h"

namespace kv {

// "volume", "seek" or "unknown" by the keyword lists of the rules document;
// volume wins over seek.
std::string classify_slider(const UiaElement& element);

// Records a slider as a strict or loose seek-slider candidate, or a button or
// image as a forward or backward action.
void record_child_probe_control(DetectContext& context, const UiaElement& element);

// Breadth-first over the descendants of root (root itself excluded), at most
// max_depth levels deep and max_nodes elements; ends once both action slots are
// filled or a strict seek slider is recorded.
void collect_seek_buttons(DetectContext& context, const UiaElement& root, std::int32_t max_depth,
                          std::int32_t max_nodes, std::string_view source_label);

// The parent of a slider, image or button (whose siblings are the other
// controls); any other element itself.
UiaElement actionable_node(const UiaElement& element);

}  // namespace kv
