#include <gtest/gtest.h>

#include "shell/fake_port.h"
#include "shell/watchdog.h"
#include "shell/worker.h"

namespace kv {
namespace {

class WatchdogTest : public test::ShellSandbox {
 protected:
  WatchdogTest() {
    enable_logs();
    shell().main_heartbeat = 1;
    EXPECT_FALSE(worker_start(9, true));
    shell().main_window = 0x77;
  }
  ~WatchdogTest() override { clear_dump_done(0x77); }
  // One pass every 500 ms; the main thread keeps beating unless told otherwise.
  void run_for(std::uint32_t ms, bool main_beats = true) {
    for (std::uint32_t t = 0; t < ms; t += WATCHDOG_PERIOD_MS) {
      if (main_beats) shell().main_heartbeat.fetch_add(1);
      watchdog.pass();
      clock_.advance_ms(WATCHDOG_PERIOD_MS);
    }
  }
  std::size_t count(const std::string& text) {
    const std::string all = log("forensics.log");
    std::size_t n = 0;
    for (auto pos = all.find(text); pos != std::string::npos; pos = all.find(text, pos + 1)) ++n;
    return n;
  }
  Watchdog watchdog;
};

TEST_F(WatchdogTest, StalledWorkerIsRetiredAndReplaced) {
  shell().worker_stage = STAGE_DETECT;
  hook_flags().under = true;
  run_for(6000);
  EXPECT_FALSE(hook_flags().under.load());
  EXPECT_EQ(count("watchdog|thread=uia-worker|stall=5s|worker_stage=detect|main_handler=idle|"
                  "action=wheel-passthrough-fallback|wbusy=false|wbeat=1|mbeat="),
            1u);
  EXPECT_EQ(port.quits, std::vector<std::uint32_t>{9});
  EXPECT_EQ(shell().worker_thread_id.load(), 0u);
  EXPECT_EQ(port.abandons, 1);
  EXPECT_EQ(port.spawns, 1);
  EXPECT_EQ(count("restart|respawn-requested|attempt=1"), 1u);
  EXPECT_EQ(shell().restart_phase.load(), RESTART_RESPAWN_REQUESTED);
  // The replacement reports ready: the count starts again and the stall ends once.
  ASSERT_FALSE(worker_start(10, false));
  EXPECT_EQ(shell().restart_attempts.load(), 0u);
  shell().worker_stage = STAGE_IDLE;
  for (int i = 0; i < 3; ++i) {
    capture_cells().worker_heartbeat.fetch_add(1);
    run_for(500);
  }
  EXPECT_EQ(count("watchdog|recovered=true"), 1u);
  hook_flags().under = true;
  capture_cells().worker_heartbeat.fetch_add(1);
  run_for(500);
  EXPECT_TRUE(hook_flags().under.load());  // no stall, the flag is left alone
}

TEST_F(WatchdogTest, CaptureIsJudgedAgainstTheLongerLimit) {
  shell().worker_stage = STAGE_DUMP;
  run_for(44000);
  EXPECT_EQ(port.spawns, 0);
  EXPECT_EQ(count("watchdog|"), 0u);
  run_for(2000);
  EXPECT_EQ(port.spawns, 1);
}

TEST_F(WatchdogTest, MainThreadStallOnlyLetsTheWheelPass) {
  hook_flags().under = true;
  for (int i = 0; i < 12; ++i) {
    capture_cells().worker_heartbeat.fetch_add(1);
    run_for(500, false);
  }
  EXPECT_FALSE(hook_flags().under.load());
  EXPECT_EQ(count("watchdog|thread=main|stall=5s"), 1u);
  EXPECT_TRUE(port.quits.empty());
  EXPECT_EQ(port.spawns, 0);
  // Every pass of the stall clears the flag again, not only the reported one.
  hook_flags().under = true;
  capture_cells().worker_heartbeat.fetch_add(1);
  run_for(500, false);
  EXPECT_FALSE(hook_flags().under.load());
  EXPECT_EQ(count("watchdog|thread="), 1u);
}

TEST_F(WatchdogTest, EqualStallsNameTheMainThread) {
  shell().worker_stage = STAGE_DETECT;
  run_for(6000, false);
  EXPECT_EQ(count("watchdog|thread=main|stall=5s|worker_stage=detect"), 1u);
}

TEST_F(WatchdogTest, HeartbeatsOfZeroAreNeverJudged) {
  capture_cells().worker_heartbeat = 0;
  shell().main_heartbeat = 0;
  run_for(20000, false);
  EXPECT_EQ(count("watchdog|"), 0u);
}

TEST_F(WatchdogTest, ResetWaitsForTheLockAndRetriesLater) {
  {
    auto held = STATE.lock();
    run_for(6000);
  }
  EXPECT_EQ(count("restart|phase=retiring"), 1u);
  EXPECT_EQ(count("restart|retire-blocked|reason=state-held>500ms-by-wedge"), 1u);
  EXPECT_EQ(port.spawns, 0);
  run_for(2000);
  EXPECT_EQ(count("restart|phase=retiring"), 1u);  // retired once, reset on the next step
  EXPECT_EQ(port.spawns, 1);
}

TEST_F(WatchdogTest, GivesUpAfterThirtyFailedStarts) {
  port.spawn_error = std::string("out of threads");
  run_for(6000 + 31 * 2000);
  EXPECT_EQ(port.spawns, 30);
  EXPECT_EQ(shell().worker_state.load(), WORKER_GIVEN_UP);
  EXPECT_EQ(count("restart|giving-up-after-30-attempts"), 1u);
  EXPECT_EQ(port.gave_up_posts, std::vector<std::uint64_t>{0x77});
  EXPECT_NE(log("error.log").find("UiaWorker|respawn spawn failed: out of threads"), std::string::npos);
  run_for(10000);
  EXPECT_EQ(port.spawns, 30);
  EXPECT_EQ(port.gave_up_posts.size(), 1u);
}

TEST_F(WatchdogTest, ReplacementThatNeverBecomesReadyCountsAsFailed) {
  run_for(6000);
  ASSERT_EQ(port.spawns, 1);  // its UI Automation start fails: it never reports
  run_for(RESPAWN_READY_TIMEOUT_MS + 2000);
  EXPECT_EQ(count("restart|respawn-timeout|attempt=1"), 1u);
  EXPECT_EQ(port.spawns, 2);
  EXPECT_EQ(count("restart|respawn-requested|attempt=2"), 1u);
}

TEST_F(WatchdogTest, DroppedCaptureStillAnswers) {
  shell().dump_target_window = 0x77;
  shell().dump_pending = true;
  shell().capture_in_progress = true;
  const auto epoch = capture_cells().capture_epoch.load();
  run_for(6000);
  EXPECT_EQ(count("restart|dump-request-dropped|reason=retired-mid-capture"), 1u);
  EXPECT_EQ(capture_cells().capture_epoch.load(), epoch + 1);
  EXPECT_EQ(port.dump_done_posts, std::vector<std::uint64_t>{0x77});
  EXPECT_TRUE(on_dump_done(0x77));
  EXPECT_FALSE(shell().capture_in_progress.load());
  EXPECT_EQ(port.statuses.back(), "Save failed");
}

}  // namespace
}  // namespace kv
