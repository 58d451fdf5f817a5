#include <gtest/gtest.h>

#include <stdexcept>

#include "config/state.h"
#include "shell/fake_port.h"
#include "shell/wheel.h"
#include "shell/worker.h"

namespace kv {
namespace {

constexpr std::uint32_t kWorker = 77;
constexpr std::uint64_t kWindow = 0x5150;

class HandOff : public test::ShellSandbox {
 protected:
  ~HandOff() override { clear_dump_done(kWindow); }
  void ready_worker() {
    ASSERT_FALSE(worker_start(kWorker, true));
    port.jobs.clear();
  }
};

TEST_F(HandOff, DetectJobsWaitAtMostOnce) {
  ready_worker();
  for (int i = 0; i < 10; ++i) hand_off_detect();
  ASSERT_EQ(port.jobs.size(), 1u);
  EXPECT_EQ(port.jobs[0].kind, JOB_DETECT);
  EXPECT_EQ(port.jobs[0].tid, kWorker);
  EXPECT_TRUE(shell().detect_pending.load());
  EXPECT_EQ(port.detect_ticks, 0);
}

TEST_F(HandOff, WheelFlushIsPostedOnEveryTimer) {
  ready_worker();
  hand_off_wheel_flush();
  hand_off_wheel_flush();
  ASSERT_EQ(port.jobs.size(), 2u);
  EXPECT_EQ(port.jobs[1].kind, JOB_WHEEL_FLUSH);
}

TEST_F(HandOff, WithoutWorkerJobsRunInlineAndWhenGivenUpTheyAreDropped) {
  process_wheel("forward");
  hand_off_detect();
  hand_off_wheel_flush();
  EXPECT_EQ(port.detect_ticks, 1);
  EXPECT_EQ(port.seeks.size(), 1u);
  EXPECT_TRUE(port.jobs.empty());

  shell().worker_state = WORKER_GIVEN_UP;
  process_wheel("forward");
  hand_off_detect();
  hand_off_wheel_flush();
  EXPECT_EQ(port.detect_ticks, 1);
  EXPECT_EQ(port.seeks.size(), 1u);
  EXPECT_TRUE(port.jobs.empty());
}

TEST_F(HandOff, PostWorkWithoutCurrentWorkerKeepsTheFlag) {
  shell().worker_state = WORKER_READY;  // retired: id 0, state still 1
  hand_off_detect();
  EXPECT_TRUE(port.jobs.empty());
  EXPECT_TRUE(shell().detect_pending.load());
  ready_worker();
  worker_pass(kWorker);  // the next worker runs the waiting job at once
  EXPECT_EQ(port.detect_ticks, 1);
}

TEST_F(HandOff, WorkerRunsDetectThenFlushThenCapture) {
  ready_worker();
  port.capture_result = std::string("/x/sample.json");
  process_wheel("forward");
  worker_job_message(JOB_DETECT);
  worker_job_message(JOB_CAPTURE);
  shell().dump_target_window = kWindow;
  const auto beat = capture_cells().worker_heartbeat.load();
  worker_pass(kWorker);
  EXPECT_EQ(capture_cells().worker_heartbeat.load(), beat + 1);
  EXPECT_EQ(port.staged_calls, (std::vector<std::string>{"detect:1", "send_control:2", "capture:3"}));
  EXPECT_EQ(port.dump_done_posts, std::vector<std::uint64_t>{kWindow});
  EXPECT_EQ(shell().worker_stage.load(), STAGE_IDLE);
  EXPECT_FALSE(shell().worker_busy.load());
  auto payload = take_dump_done(kWindow);
  ASSERT_TRUE(payload);
  EXPECT_EQ(payload->path, "/x/sample.json");
}

TEST_F(HandOff, AFailingDetectJobIsCaughtLoggedAndDropsTheVideo) {
  enable_logs();
  system_.set_env("TEMP", exe_dir());
  ready_worker();
  STATE.lock()->video.active = true;
  port.detect_body = [] { throw std::runtime_error("element went away"); };
  worker_job_message(JOB_DETECT);
  worker_pass(kWorker);
  EXPECT_NE(log("error.log").find("UiaWorker|panic|stage=detect"), std::string::npos);
  EXPECT_NE(test::read_text(path_in_exe_dir("Kelvorant_crash.log")).find("UnhandledPanic | element went away"),
            std::string::npos);
  EXPECT_FALSE(STATE.lock()->video.active);
  port.detect_body = nullptr;
  worker_job_message(JOB_DETECT);
  worker_pass(kWorker);  // the next job runs normally
  EXPECT_EQ(port.detect_ticks, 2);
}

TEST_F(HandOff, RetiredWorkerRunsNothingAndLeavesTheStateAlone) {
  enable_logs();
  ready_worker();
  shell().worker_thread_id = 0;  // the watchdog retired it
  worker_job_message(JOB_DETECT);
  worker_pass(kWorker);
  EXPECT_EQ(port.detect_ticks, 0);
  worker_end(kWorker);
  EXPECT_EQ(shell().worker_state.load(), WORKER_READY);
  EXPECT_NE(log("forensics.log").find("worker-zombie-exit|tid=77"), std::string::npos);
}

TEST_F(HandOff, WorkerStartFailureChangesNoCell) {
  enable_logs();
  port.uia_error = std::string("UIA direct init failed: 0x80040154");
  EXPECT_TRUE(worker_start(kWorker, false));
  EXPECT_EQ(shell().worker_thread_id.load(), 0u);
  EXPECT_EQ(shell().worker_state.load(), WORKER_NONE);
  EXPECT_EQ(port.timing_loads, 0);
  EXPECT_NE(log("error.log").find("uia init failed on uia-worker: UIA direct init failed: 0x80040154"),
            std::string::npos);
}

TEST_F(HandOff, TestHangSleepsOnlyBeforeTheFirstDetectOfTheProcess) {
  system_.set_env("KELVORANT_TEST_WORKER_HANG", "1");
  ready_worker();
  const auto t0 = clock_.tick_ms();
  worker_job_message(JOB_DETECT);
  worker_pass(kWorker);
  EXPECT_EQ(clock_.tick_ms() - t0, 45000u);
  worker_job_message(JOB_DETECT);
  worker_pass(kWorker);
  EXPECT_EQ(clock_.tick_ms() - t0, 45000u);
  EXPECT_EQ(port.detect_ticks, 2);
}

TEST_F(HandOff, CaptureWithoutTargetWindowAnswersNobody) {
  ready_worker();
  worker_job_message(JOB_CAPTURE);
  worker_pass(kWorker);
  EXPECT_TRUE(port.dump_done_posts.empty());
  EXPECT_FALSE(take_dump_done(0));
}

TEST_F(HandOff, HotkeyWithoutWorkerIsRefused) {
  enable_logs();
  on_capture_hotkey(kWindow);
  EXPECT_FALSE(shell().capture_in_progress.load());
  EXPECT_EQ(port.statuses.back(), "Save failed: UIA capture thread unavailable");
  EXPECT_NE(log("error.log").find("UiaDump|dropped|reason=uia-worker-unavailable"), std::string::npos);
  EXPECT_FALSE(on_dump_progress_timer());  // the progress timer ends without a notice
}

TEST_F(HandOff, SecondHotkeyWhileACaptureWaitsPostsNoSecondJob) {
  ready_worker();
  on_capture_hotkey(kWindow);
  on_capture_hotkey(kWindow);
  ASSERT_EQ(port.jobs.size(), 1u);
  EXPECT_EQ(port.jobs[0].kind, JOB_CAPTURE);
  capture_cells().dump_progress = 12;
  EXPECT_TRUE(on_dump_progress_timer());
  EXPECT_EQ(port.statuses.back(), "\u23F3 Capturing page data\u2026 scanned 12 nodes");
}

TEST_F(HandOff, DumpDoneShowsTheSavedFileOrTheFailure) {
  enable_logs();
  const std::string sample = path_in_exe_dir("sites/a.json");
  test::write_text(sample, std::string(2048, 'x'));
  shell().capture_in_progress = true;
  push_dump_done({kWindow, sample});
  EXPECT_TRUE(on_dump_done(kWindow));
  EXPECT_FALSE(shell().capture_in_progress.load());
  EXPECT_EQ(port.statuses.back(), "Saved: " + sample + " (2.0 KB)");

  push_dump_done({kWindow, path_in_exe_dir("gone.json")});
  on_dump_done(kWindow);
  EXPECT_EQ(port.statuses.back(), "Saved: " + path_in_exe_dir("gone.json"));

  const auto shown = port.statuses.size();
  capture_cells().dump_suppressed = true;
  push_dump_done({kWindow, std::nullopt});
  on_dump_done(kWindow);
  EXPECT_EQ(port.statuses.size(), shown);  // a refused repeat shows nothing
  EXPECT_NE(log("error.log").find("UiaDump duplicate suppressed (same window, cooldown)"), std::string::npos);
  push_dump_done({kWindow, std::nullopt});
  on_dump_done(kWindow);
  EXPECT_EQ(port.statuses.back(), "Save failed");
}

TEST_F(HandOff, DumpDoneWithoutQueuedAnswerIsIgnored) {
  // A UIA_DUMP_DONE posted by anyone else carries nothing we would read.
  shell().capture_in_progress = true;
  EXPECT_FALSE(on_dump_done(kWindow));
  EXPECT_TRUE(shell().capture_in_progress.load());
  EXPECT_TRUE(port.statuses.empty());
}

TEST_F(HandOff, DestroyRetiresTheWorkerAndDropsQueuedAnswers) {
  ready_worker();
  push_dump_done({kWindow, std::nullopt});
  on_main_destroy(kWindow);
  EXPECT_EQ(shell().worker_thread_id.load(), 0u);
  EXPECT_EQ(shell().worker_state.load(), WORKER_NONE);
  EXPECT_EQ(port.quits, std::vector<std::uint32_t>{kWorker});
  EXPECT_FALSE(take_dump_done(kWindow));
}

TEST_F(HandOff, EnabledChangedNotice) {
  on_enabled_changed(false);
  on_enabled_changed(true);
  EXPECT_EQ(port.toasts, (std::vector<std::string>{"Kelvorant disabled", "Kelvorant enabled"}));
}

TEST(ByteSize, Units) {
  const std::pair<std::uint64_t, const char*> rows[] = {
      {512, "512 B"},         {1023, "1023 B"},     {1024, "1.0 KB"},    {1536, "1.5 KB"},
      {1048575, "1024.0 KB"}, {1048576, "1.00 MB"}, {3145728, "3.00 MB"}};
  for (const auto& [n, text] : rows) {
    SCOPED_TRACE(n);
    EXPECT_EQ(format_byte_size(n), text);
  }
}

}  // namespace
}  // namespace kv
