#include "config/detect_context.h"

#include <utility>

namespace kv {

void reset_detect_context(DetectContext& context, bool release) {
  if (!release) {
    for (UiaElement* element :
         {&context.mouse_element, &context.probe_element, &context.video_node, &context.video_hit_node,
          &context.gate_hit_element, &context.scored_element, &context.seek_slider, &context.loose_slider,
          &context.forward_action, &context.backward_action}) {
      (void)element->detach();
    }
    // The level records hold no elements; nothing else needs abandoning.
  }
  context = DetectContext{};
}

}  // namespace kv
