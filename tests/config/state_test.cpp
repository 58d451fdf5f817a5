#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "config/config.h"
#include "config/state.h"
#include "config/debug.h"
#include "support/sandbox.h"

namespace kv {
namespace {

using Clock = std::chrono::steady_clock;

class StateLock : public test::Sandbox {};

TEST_F(StateLock, FreshRecordHasItsInitialValues) {
  auto state = STATE.lock();
  EXPECT_TRUE(state->config.is_null());
  EXPECT_TRUE(state->enabled);
  EXPECT_EQ(state->log_level, "none");
  EXPECT_FALSE(state->log_enabled);
  EXPECT_TRUE(state->node_snapshot_enabled);
  EXPECT_EQ(state->node_snapshot_ttl_ms, 2000u);
  EXPECT_EQ(state->node_snapshot_max_entries, 200u);
  // Before a document is installed every reader gives its caller's default.
  EXPECT_EQ(config_get_int(*state, {"Cache", "FindAllTimeoutMs"}, 3000), 3000);
}

TEST_F(StateLock, BudgetedTryOnAFreeLockSucceedsAtOnce) {
  const auto start = Clock::now();
  auto guard = lock_state_within(100);
  EXPECT_TRUE(guard.has_value());
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(20));
}

TEST_F(StateLock, BudgetedTryGivesUpAfterItsBudgetAndLeavesTheLockToItsHolder) {
  std::atomic<bool> held{false}, release{false};
  std::thread holder([&] {
    auto guard = STATE.lock();
    held = true;
    while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    guard->log_level = "holder";
  });
  while (!held) std::this_thread::yield();
  const auto start = Clock::now();
  EXPECT_FALSE(lock_state_within(60).has_value());
  const auto waited = Clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(60));
  EXPECT_LT(waited, std::chrono::milliseconds(1000));
  release = true;
  holder.join();
  EXPECT_EQ(STATE.lock()->log_level, "holder");
}

TEST_F(StateLock, FailureInsideALockedStepLeavesTheLockFree) {
  try {
    auto guard = STATE.lock();
    guard->log_level = "partial";
    throw std::runtime_error("step failed");
  } catch (const std::runtime_error&) {
  }
  auto guard = STATE.try_lock();
  ASSERT_TRUE(guard.has_value());
  EXPECT_EQ((*guard)->log_level, "partial");
}

TEST_F(StateLock, BlockingAcquirersAllGetTheirTurn) {
  constexpr int kThreads = 4, kRounds = 2000;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([] {
      for (int i = 0; i < kRounds; ++i) STATE.lock()->node_snapshot_max_entries++;
    });
  for (auto& t : threads) t.join();
  EXPECT_EQ(STATE.lock()->node_snapshot_max_entries, 200u + kThreads * kRounds);
}

TEST_F(StateLock, SpinningAcquireReportsLongWaitsToThePerfLog) {
  system_.set_env("KELVORANT_PERF", "1");
  std::atomic<bool> held{false};
  std::thread holder([&] {
    auto guard = STATE.lock();
    held = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(450));
  });
  while (!held) std::this_thread::yield();
  { auto guard = acquire_gate_lock(); }
  holder.join();
  const std::string perf = test::read_text(path_in_exe_dir("logs/perf.log"));
  EXPECT_NE(perf.find("[state.content] 0ms |waiting tid="), std::string::npos) << perf;
  EXPECT_NE(perf.find("dst=gate_lock"), std::string::npos);
  // About 200 and 400 ms into the wait; never more than two such lines.
  std::size_t still = 0;
  for (std::size_t at = perf.find("still waiting"); at != std::string::npos; at = perf.find("still waiting", at + 1))
    ++still;
  EXPECT_GE(still, 1u);
  EXPECT_LE(still, 2u);
}

TEST_F(StateLock, ErrorLogLineWrittenUnderTheLockIsDeferredNotDropped) {
  {
    auto state = STATE.lock();
    state->log_enabled = true;
    app_log("written while holding the lock", "ERROR");
  }
  EXPECT_NE(test::read_text(path_in_exe_dir("logs/error.log")).find(" - ERROR - written while holding the lock\n"),
            std::string::npos);
}

}  // namespace
}  // namespace kv
