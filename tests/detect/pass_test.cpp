// The detect tick: re-entry, the two fast paths and the housekeeping.
#include <gtest/gtest.h>

#include <thread>

#include "detect/detect_fixture.h"
#include "support/wait_until.h"

namespace kv::test {
namespace {

class PassTest : public DetectTest {
 protected:
  PassTest() { open("player.json"); }
};

TEST_F(PassTest, ASecondTickDuringAPassReturnsAtOnce) {
  enable_perf();
  // Joined on every way out, also when an assertion below returns early: the
  // first pass must end before the fixture takes its desktop away.
  std::jthread first;
  {
    auto state = STATE.lock();  // the first pass waits for it
    first = std::jthread([] { detect_tick(); });
    ASSERT_TRUE(wait_until([&] { return perf_lines().find("[detect.enter] 0ms |\n") != std::string::npos; }));
    // The perf log drops a line that meets another thread's line still being
    // written (it never blocks a tick), and the first pass's line may be in
    // the file before its writer lets go: the second tick is made until its
    // line is in.
    ASSERT_TRUE(wait_until([&] {
      detect_tick();
      return perf_lines().find("skip=reentrancy") != std::string::npos;
    }));
  }
  first.join();
  const std::string perf = perf_lines();
  EXPECT_EQ(count_of(perf, "[detect.enter] 0ms |skip=reentrancy"), 1u);
  EXPECT_EQ(count_of(perf, "[detect.outcome]"), 1u);
  tick_at(500, 400);  // the guard was released
  EXPECT_TRUE(active());
}

TEST_F(PassTest, AFailureThatUnwindsOutOfThePassReleasesTheGuard) {
  uia_reset_for_tests();  // no UI Automation client: the element lookup fails
  desktop_->set_cursor({500, 400});
  try {
    detect_tick();
  } catch (const UiaNotInitialized&) {
  }
  ASSERT_EQ(uia_init(), std::nullopt);
  load_uia_timing();
  later(100);
  tick_at(510, 400);
  EXPECT_TRUE(active());
}

TEST_F(PassTest, ThePointerRestingOnTheTargetSkipsScansByCooldownThenByIdleTime) {
  enable_perf();
  struct Place {
    const char* what;
    std::int32_t x, y;
    bool target_itself;  // else a child window of the target: every tick scans
  };
  const Place places[] = {{"controls drawn by the target window", 600, 750, true},
                          {"video in a child window of the target", 500, 400, false}};
  struct Row {
    std::uint32_t at;  // ms since the hit
    const char* expected;
  };
  const Row rows[] = {{100, "reason=rescan-cooldown"}, {499, "reason=rescan-cooldown"}, {500, "[detect.fast2]"},
                      {2999, "[detect.fast2]"},        {3000, "reason=nonvideo-idle"},  {9000, "reason=nonvideo-idle"}};
  for (const Place& place : places) {
    SCOPED_TRACE(place.what);
    later(100);
    tick_at(place.x, place.y);
    ASSERT_TRUE(active());
    ASSERT_EQ(video().target_window, kPlayer);
    const std::uint32_t hit_tick = clock_.tick_ms();
    for (const Row& row : rows) {
      SCOPED_TRACE(row.at);
      clock_.set_tick(hit_tick + row.at);
      const std::size_t before = perf_lines().size();
      tick_at(place.x + 2, place.y + 2);  // moves less than the threshold
      const std::string lines = perf_lines().substr(before);
      if (place.target_itself) {
        EXPECT_NE(lines.find(row.expected), std::string::npos) << lines;
      } else {
        EXPECT_EQ(lines.find("[detect.fast"), std::string::npos) << lines;
        EXPECT_NE(lines.find("[detect.win_type]"), std::string::npos) << lines;
      }
      EXPECT_TRUE(active());
    }
  }
}

TEST_F(PassTest, ATitleChangeOfTheTargetEndsTheIdleSkip) {
  enable_perf();
  tick_at(600, 750);
  later(3000);
  tick_at(600, 750);
  ASSERT_NE(perf_lines().find("reason=nonvideo-idle"), std::string::npos);
  desktop_->set_window_title(kPlayer, "beach.mp4 - Clip Player");
  later(800);  // the title is read again at most once per 800 ms
  const std::size_t before = perf_lines().size();
  tick_at(600, 750);
  const std::string lines = perf_lines().substr(before);
  EXPECT_EQ(lines.find("[detect.fast1]"), std::string::npos) << lines;
  EXPECT_NE(lines.find("[detect.fast2]"), std::string::npos) << lines;
}

TEST_F(PassTest, MovingByTheThresholdIsAMove) {
  enable_perf();
  tick_at(600, 750);
  for (const auto& [dx, skipped] : {std::pair{4, true}, std::pair{5, false}, std::pair{-5, false}}) {
    SCOPED_TRACE(dx);
    later(100);
    const std::size_t before = perf_lines().size();
    tick_at(600 + dx, 750);
    EXPECT_EQ(perf_lines().substr(before).find("[detect.fast1]") != std::string::npos, skipped);
    tick_at(600, 750);  // back to the scan position
  }
}

TEST_F(PassTest, HousekeepingRestartsOnADpiChangeUntilTheRestartWorks) {
  enable_logs();
  later(60000);
  tick_at(500, 400);  // the first housekeeping notes the DPI
  desktop_->set_system_dpi(120);
  desktop_->set_start_fails(true);
  later(59999);
  tick_at(510, 400);
  EXPECT_EQ(count_of(log("error.log"), "DpiChanged"), 0u);
  later(1);
  tick_at(520, 400);
  EXPECT_EQ(count_of(log("error.log"), "DpiChanged|from=96|to=120|action=reload"), 1u);
  EXPECT_TRUE(active());  // a failed restart goes on with the pass
  desktop_->set_start_fails(false);
  later(60000);
  tick_at(530, 400);
  EXPECT_EQ(count_of(log("error.log"), "DpiChanged|from=96|to=120|action=reload"), 2u);
  EXPECT_EQ(desktop_->exit_code(), 0);
}

TEST_F(PassTest, HousekeepingWatchesMemoryAndPurgesDeadWindows) {
  enable_logs();
  desktop_->set_working_set_mb(1023);
  STATE.lock()->window_type_cache[777] = WindowTypeEntry{"unknown", clock_.tick_ms()};
  later(60000);
  tick_at(500, 400);
  EXPECT_EQ(log("error.log").find("MemoryWatchdog"), std::string::npos);
  EXPECT_EQ(STATE.lock()->window_type_cache.count(777), 0u);
  desktop_->set_working_set_mb(1024);
  later(60000);
  tick_at(510, 400);
  EXPECT_NE(log("error.log").find("MemoryWatchdog|memMB=1024|limitMB=1024|action=reload"), std::string::npos);
}

TEST_F(PassTest, HousekeepingAndTheMemoryCheckCanBeSwitchedOff) {
  enable_logs();
  for (const auto& [key, value] : {std::pair{"CleanupIntervalMs", 0}, std::pair{"MemoryLimitMB", 0}}) {
    SCOPED_TRACE(key);
    detect_reset_for_tests();
    set_config("Cache", key, value);
    desktop_->set_working_set_mb(5000);
    STATE.lock()->window_type_cache[777] = WindowTypeEntry{"unknown", clock_.tick_ms()};
    later(60000);
    tick_at(500, 400);
    EXPECT_EQ(log("error.log").find("MemoryWatchdog"), std::string::npos);
    // Without housekeeping the dead window stays in the cache.
    EXPECT_EQ(STATE.lock()->window_type_cache.count(777), std::string(key) == "CleanupIntervalMs" ? 1u : 0u);
    set_config("Cache", key, nullptr);
  }
}

}  // namespace
}  // namespace kv::test
