#include <gtest/gtest.h>

#include <chrono>
#include <stdexcept>
#include <thread>

#include "config/config.h"
#include "config/state.h"
#include "config/debug.h"
#include "support/sandbox.h"
#include "support/wait_until.h"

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
  const auto cpu = test::thread_cpu_time();
  EXPECT_FALSE(lock_state_within(200).has_value());
  const auto waited = Clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(200));
  EXPECT_LT(waited, std::chrono::milliseconds(1000));
  // It sleeps between tries: a spin would keep the processor busy all along.
  // Windows counts thread time in steps of 10 to 16 ms, so a sleeper may
  // still show a step or two.
  EXPECT_LT((test::thread_cpu_time() - cpu) * 4, waited);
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
  const auto perf = [&] {
    const std::string path = path_in_exe_dir("logs/perf.log");
    return std::filesystem::exists(path) ? test::read_text(path) : std::string();
  };
  const auto count = [](const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
  };
  // The holder moves the clock while the acquirer spins: a line every 200 ms of the wait.
  struct Step {
    std::uint32_t ms;
    std::size_t lines;  // "still waiting" lines expected after it
  };
  const Step steps[] = {{199, 0}, {1, 1}, {199, 1}, {1, 2}};
  std::vector<std::size_t> seen;
  for (const bool watch : {true, false}) {
    std::atomic<bool> held{false};
    std::thread holder([&, watch] {
      auto guard = STATE.lock();
      held = true;
      if (!watch) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));  // a second wait, not reported again
        return;
      }
      test::wait_until([&] { return count(perf(), "|waiting tid=") == 1; });
      for (const Step& step : steps) {
        clock_.advance_ms(step.ms);
        const auto lines = [&] { return count(perf(), "still waiting"); };
        test::wait_until([&] { return lines() >= step.lines; });
        // A line that is not due would show within a little while.
        test::wait_until([&] { return lines() > step.lines; }, std::chrono::milliseconds(50));
        seen.push_back(lines());
      }
    });
    while (!held) std::this_thread::yield();
    { auto guard = acquire_gate_lock(); }
    holder.join();
  }
  EXPECT_EQ(seen, (std::vector<std::size_t>{0, 1, 1, 2}));
  EXPECT_NE(perf().find("[state.content] 0ms |waiting tid="), std::string::npos) << perf();
  EXPECT_NE(perf().find("[state.content] 200ms |still waiting tid="), std::string::npos) << perf();
  EXPECT_NE(perf().find("[state.content] 400ms |still waiting tid="), std::string::npos) << perf();
  EXPECT_EQ(count(perf(), "|waiting tid="), 1u);  // once per process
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
