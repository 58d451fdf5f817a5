#include <gtest/gtest.h>

#include <limits>

#include "config/settings.h"
#include "shell/fake_port.h"
#include "shell/wheel.h"

namespace kv {
namespace {

TEST(WheelStep, AccelerationAndLimits) {
  struct Row {
    const char* name;
    WheelStepInput in;
    std::int64_t step;
    std::int32_t total;
  };
  auto input = [](std::int32_t count, std::uint32_t now, std::uint32_t last, std::int32_t total) {
    WheelStepInput in;
    in.count = count;
    in.now = now;
    in.last_flush_tick = last;
    in.accel_total = total;
    return in;
  };
  auto with = [](WheelStepInput in, auto change) {
    change(in);
    return in;
  };
  const Row rows[] = {
      {"first flush of three notches", input(3, 5000, 0, 0), 3, 3},
      {"one notch", input(1, 5000, 0, 0), 1, 1},
      {"chained within threshold", input(1, 5050, 5000, 1), 2, 2},
      {"at the threshold", input(1, 5100, 5000, 1), 1, 1},
      {"after threshold", input(1, 5150, 5000, 1), 1, 1},
      {"chain capped at max", input(5, 5050, 5000, 9), 8, 14},
      {"steps 5, one notch", with(input(1, 9000, 0, 0), [](auto& i) { i.steps = 5; }), 5, 1},
      {"steps 5, chain of 3", with(input(1, 5050, 5000, 2), [](auto& i) { i.steps = 5; }), 8, 3},
      {"threshold 0 uses plain steps above max",
       with(input(4, 5050, 5000, 9),
            [](auto& i) {
              i.steps = 20;
              i.threshold_ms = 0;
            }),
       20, 4},
      {"min count 3, total 2", with(input(2, 9000, 0, 0), [](auto& i) { i.min_total = 3; }), 1, 2},
      {"min count 3, total 3", with(input(3, 9000, 0, 0), [](auto& i) { i.min_total = 3; }), 3, 3},
      // Ticks wrap after 49.7 days: 20 ms across the wrap is still a chain.
      {"tick wrap keeps the chain", input(1, 10, 0xFFFF'FFF6u, 1), 2, 2},
      {"max step 0 still seeks one step", with(input(3, 9000, 0, 0), [](auto& i) { i.max_step = 0; }), 1, 3},
      {"huge steps saturate",
       with(input(3, 9000, 0, 0),
            [](auto& i) {
              i.steps = std::numeric_limits<std::int64_t>::max();
              i.max_step = std::numeric_limits<std::int64_t>::max();
            }),
       std::numeric_limits<std::int64_t>::max(), 3},
      {"negative offset huge factor",
       with(input(1, 9000, 0, 0),
            [](auto& i) {
              i.offset = std::numeric_limits<std::int64_t>::min() + 5;
              i.steps = 3;
              i.max_step = std::numeric_limits<std::int64_t>::max();
            }),
       std::numeric_limits<std::int64_t>::max(), 1},
      {"total saturates", input(5, 5050, 5000, std::numeric_limits<std::int32_t>::max()), 8,
       std::numeric_limits<std::int32_t>::max()},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const WheelStep out = compute_wheel_step(row.in);
    EXPECT_EQ(out.step, row.step);
    EXPECT_EQ(out.accel_total, row.total);
  }
}

class WheelPipeline : public test::ShellSandbox {
 protected:
  void set_setting(const char* name, Json value) {
    auto state = STATE.lock();
    settings_set(*state, name, value);
  }
  void notch(const char* dir, int times = 1) {
    for (int i = 0; i < times; ++i) process_wheel(dir);
  }
};

TEST_F(WheelPipeline, NotchesOfOneTurnBecomeOneSeek) {
  notch("forward", 3);
  EXPECT_EQ(port.wheel_timer_arms, 1);  // armed once per batch
  EXPECT_TRUE(shell().wheel_pending.load());
  flush_pending_wheel();
  ASSERT_EQ(port.seeks.size(), 1u);
  EXPECT_EQ(port.seeks[0].direction, "forward");
  EXPECT_EQ(port.seeks[0].step, 3);
  flush_pending_wheel();  // the flag was taken: nothing more
  EXPECT_EQ(port.seeks.size(), 1u);
}

TEST_F(WheelPipeline, AChangeOfDirectionRestartsTheBatch) {
  notch("forward", 2);
  notch("backward");
  flush_pending_wheel();
  ASSERT_EQ(port.seeks.size(), 1u);
  EXPECT_EQ(port.seeks[0].direction, "backward");
  EXPECT_EQ(port.seeks[0].step, 1);
}

TEST_F(WheelPipeline, ChainedFlushesAccelerate) {
  notch("forward");
  flush_pending_wheel();
  clock_.advance_ms(50);
  notch("forward");
  flush_pending_wheel();
  clock_.advance_ms(150);
  notch("forward");
  flush_pending_wheel();
  ASSERT_EQ(port.seeks.size(), 3u);
  EXPECT_EQ(port.seeks[1].step, 2);
  EXPECT_EQ(port.seeks[2].step, 1);
}

TEST_F(WheelPipeline, RefusedBatchIsLoggedAndReinjectedNotchByNotch) {
  enable_logs();
  notch("backward", 4);
  flush_pending_wheel();
  EXPECT_EQ(port.sent_deltas, (std::vector<std::int32_t>{120, 120, 120, 120}));
  EXPECT_EQ(port.passthrough_during_send, (std::vector<bool>{true, true, true, true}));
  EXPECT_FALSE(hook_flags().passthrough_active.load());
  EXPECT_NE(log("error.log")
                .find("WARNING - WheelPassthrough|reason=SendControl-false|dir=backward|count=4|"
                      "isLocal=false|hwnd=0"),
            std::string::npos);
}

// A notch handed back goes to the wheel only while the pointer is still over
// the window it was turned on.
TEST_F(WheelPipeline, RefusedBatchIsDroppedOnceThePointerLeftItsWindow) {
  enable_logs();
  notch("forward", 2);  // over 0x1000
  port.pointer.root_window = 0x2000;
  flush_pending_wheel();
  EXPECT_TRUE(port.sent_deltas.empty());
  EXPECT_NE(log("error.log").find("WheelDropped|reason=pointer-left-window|dir=forward|count=2|from=1000|now=2000"),
            std::string::npos)
      << log("error.log");
  // Back over it, the next refused batch is handed back.
  port.pointer.root_window = 0x1000;
  notch("forward");
  flush_pending_wheel();
  EXPECT_EQ(port.sent_deltas, (std::vector<std::int32_t>{-120}));
}

TEST_F(WheelPipeline, HandledBatchIsNotReinjected) {
  port.seek_result = true;
  notch("forward", 2);
  flush_pending_wheel();
  EXPECT_TRUE(port.sent_deltas.empty());
}

TEST_F(WheelPipeline, WheelDirectionSwapsTheSeekButNotTheScroll) {
  set_setting("WheelDirection", 1);
  notch("forward", 2);  // wheel toward the user
  flush_pending_wheel();
  ASSERT_EQ(port.seeks.size(), 1u);
  EXPECT_EQ(port.seeks[0].direction, "backward");
  // The page scrolls the way the wheel turned: toward the user is -120.
  EXPECT_EQ(port.sent_deltas, (std::vector<std::int32_t>{-120, -120}));
}

TEST_F(WheelPipeline, BurstCountsNotchesOverOneRootWindow) {
  notch("forward");
  clock_.advance_ms(100);
  notch("forward");
  EXPECT_EQ(STATE.lock()->wheel_context.burst_count, 2);
  port.pointer.root_window = 0x2000;
  notch("forward");
  EXPECT_EQ(STATE.lock()->wheel_context.burst_count, 1);
  clock_.set_tick(0xFFFF'FFF0u);
  notch("forward");
  clock_.set_tick(0x10);  // 32 ms later, across the wrap
  notch("forward");
  EXPECT_EQ(STATE.lock()->wheel_context.burst_count, 2);
  clock_.advance_ms(200);  // the gap may be reached
  notch("forward");
  EXPECT_EQ(STATE.lock()->wheel_context.burst_count, 3);
  clock_.advance_ms(201);
  notch("forward");
  EXPECT_EQ(STATE.lock()->wheel_context.burst_count, 1);
}

TEST_F(WheelPipeline, NotchIsDroppedWhenStateStaysBusy) {
  enable_logs();
  {
    auto held = STATE.lock();
    process_wheel("forward");  // each budget runs out on the held lock
  }
  EXPECT_FALSE(shell().wheel_pending.load());
  EXPECT_EQ(STATE.lock()->pending_wheel.count, 0);
  const std::string forensics = log("forensics.log");
  EXPECT_NE(forensics.find("gui-lock-timeout|site=process_wheel.accum|state-held>250ms"), std::string::npos);
}

}  // namespace
}  // namespace kv
