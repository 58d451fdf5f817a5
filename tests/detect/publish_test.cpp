// Publication of the verdict and the settings to the wheel hook's flags.
#include <gtest/gtest.h>

#include "config/settings.h"
#include "detect/detect_fixture.h"

namespace kv::test {
namespace {

class PublishTest : public DetectTest {
 protected:
  PublishTest() {
    apply_rules();
    start(Json::parse(R"({"windows": [
      {"hwnd": 10, "class": "ClipPlayerFrame", "rect": {"l": 100, "t": 0, "w": 1000, "h": 600}},
      {"hwnd": 11, "class": "Flat", "rect": {"l": 100, "t": 0, "w": 1000, "h": 0}},
      {"hwnd": 13, "class": "Thin", "rect": {"l": 100, "t": 0, "w": 0, "h": 600}}]})"));
  }
  void target(WindowHandle window, std::int32_t scan_x) {
    auto state = STATE.lock();
    state->video.active = window != 0;
    state->video.target_window = window;
    state->detect_scan.last_scan_x = scan_x;
  }
};

TEST_F(PublishTest, TheEdgeBandIsMeasuredOnTheTargetWindow) {
  struct Row {
    WindowHandle window;
    std::int32_t x;
    bool edge;
  };
  const Row rows[] = {{10, 249, true}, {10, 250, false}, {10, 950, false}, {10, 951, true}, {10, -5, true},
                      {0, 100, false}, {11, 101, false}, {12, 101, false}, {13, 101, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(std::to_string(row.window) + " x=" + std::to_string(row.x));
    detect_reset_for_tests();
    target(row.window, row.x);
    publish_hook_flags();
    EXPECT_EQ(hook_flags().edge_zone.load(), row.edge);
    EXPECT_EQ(hook_flags().under.load(), row.window != 0);
  }
}

TEST_F(PublishTest, TheWindowRectangleIsAskedForAtMostEvery150Ms) {
  target(10, 120);
  publish_hook_flags();
  ASSERT_TRUE(hook_flags().edge_zone.load());
  desktop_->close_window(10);
  later(149);
  publish_hook_flags();
  EXPECT_TRUE(hook_flags().edge_zone.load());  // the cached rectangle
  later(1);
  publish_hook_flags();
  EXPECT_FALSE(hook_flags().edge_zone.load());
}

TEST_F(PublishTest, ShiftIsRequiredOnlyByANonZeroInteger) {
  struct Row {
    Json value;
    bool shift;
  };
  const Row rows[] = {{1, true}, {-3, true}, {0, false}, {true, false}, {1.0, false}, {"1", false}, {nullptr, false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value.dump());
    settings_set(*STATE.lock(), "VideoRequireShift", row.value);
    publish_hook_flags();
    EXPECT_EQ(hook_flags().shift_req.load(), row.shift);
  }
}

TEST_F(PublishTest, TheGateFollowsTheEnabledFlag) {
  for (const bool enabled : {false, true}) {
    STATE.lock()->enabled = enabled;
    publish_hook_flags();
    EXPECT_EQ(hook_flags().gate.load(), enabled);
  }
}

}  // namespace
}  // namespace kv::test
