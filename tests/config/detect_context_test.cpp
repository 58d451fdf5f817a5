// The detection context: defaults, deep copies with their own element
// references, and the reset that may abandon references.
#include <gtest/gtest.h>

#include "config/state.h"
#include "config/detect_context.h"
#include "support/probe_node.h"

namespace kv {
namespace {

using test::ProbeNode;

TEST(DetectContextTest, Defaults) {
  const DetectContext context;
  EXPECT_EQ(context.stage, "none");
  EXPECT_EQ(context.seek_slider_reason, "None");
  EXPECT_TRUE(context.control_profile.is_null());
  EXPECT_FALSE(context.control_profile_meta);
  EXPECT_FALSE(context.spatial_verdict);
  EXPECT_FALSE(context.mouse_element || context.seek_slider || context.gate_hit_element);
  EXPECT_EQ(context.gate_score, 0);
  EXPECT_TRUE(context.score_lines.empty() && context.counted_elements.empty() && context.used_terms.empty());
  const AppState state;
  EXPECT_EQ(state.current_video_context.stage, "none");
  EXPECT_EQ(state.last_web_probe_context.seek_slider_reason, "None");
}

TEST(DetectContextTest, CopiesHoldTheirOwnReferences) {
  bool destroyed = false;
  auto context = std::make_unique<DetectContext>();
  context->seek_slider = UiaElement(new ProbeNode(destroyed));
  context->control_profile_meta = Json{{"controlProfileKey", "k"}};
  context->used_terms.insert("a|equals|b");
  DetectContext copy = *context;
  context->control_profile_meta->at("controlProfileKey") = "changed";
  context.reset();
  EXPECT_FALSE(destroyed);
  EXPECT_TRUE(copy.seek_slider);
  EXPECT_EQ(copy.control_profile_meta->at("controlProfileKey"), "k");
  EXPECT_EQ(copy.used_terms.count("a|equals|b"), 1u);
  reset_detect_context(copy, true);
  EXPECT_TRUE(destroyed);
  EXPECT_FALSE(copy.seek_slider);
}

TEST(DetectContextTest, ResetCanAbandonReferences) {
  bool destroyed = false;
  auto* node = new ProbeNode(destroyed);
  DetectContext context;
  context.mouse_element = UiaElement(node);
  context.forward_action = context.mouse_element;
  context.stage = "gate";
  reset_detect_context(context, false);
  EXPECT_EQ(context.stage, "none");
  EXPECT_FALSE(context.mouse_element || context.forward_action);
  EXPECT_FALSE(destroyed);  // both references were left behind, not released
  node->release();
  node->release();
  EXPECT_TRUE(destroyed);
}

}  // namespace
}  // namespace kv
