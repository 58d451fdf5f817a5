// The detect result, the current video and its drop.
#include <gtest/gtest.h>

#include "detect/detect_fixture.h"

namespace kv::test {
namespace {

class RecordsTest : public DetectTest {
 protected:
  RecordsTest() { open("player.json"); }
};

TEST_F(RecordsTest, FinalizeRecordsRejectionsAsMisses) {
  struct Row {
    const char* result;
    const char* reason;
    Verdict expected;
  };
  const Row rows[] = {
      {"no-rule", "", {"src", "miss", "no-rule"}},
      {"no-rule", "webcheck-miss", {"src", "miss", "webcheck-miss:no-rule"}},
      {"reject", "why", {"src", "miss", "why"}},
      {"hold", "why", {"src", "hold", "why"}},
      {"reset", "why", {"before", "before", "before"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.result);
    seed_video(kPlayer, 1, 2, true);
    auto state = STATE.lock();
    state->detect_result = DetectResult{"before", "before", "before", {}, 0, 0};
    state->status_message = "found";
    state->current_video_context.process_name = "clipplayer.exe";
    state->video.is_local = true;
    state->video.weak_miss_count = 2;
    state->video.burst_miss_count = 1;
    finalize_detect_result(*state, "src", row.result, row.reason, {}, kPlayer);
    EXPECT_EQ((Verdict{state->detect_result.source, state->detect_result.result, state->detect_result.reason}),
              row.expected);
    EXPECT_FALSE(state->video.active);
    EXPECT_FALSE(state->video.is_local);
    EXPECT_EQ(state->video.target_window, 0u);
    EXPECT_EQ(state->video.weak_miss_count, 0);
    EXPECT_EQ(state->video.burst_miss_count, 0);
    EXPECT_EQ(state->video.last_video_root, kPlayer);
    EXPECT_EQ(state->status_message, "");
    EXPECT_EQ(state->current_video_context.process_name, "");
  }
}

TEST_F(RecordsTest, TheVideoLostLineIsWrittenOnceTheLockIsReleased) {
  enable_logs();
  seed_video(kPlayer, 1, 2, true);
  {
    auto state = STATE.lock();
    finalize_detect_result(*state, "src", "reset", "why", {}, kPlayer);
    EXPECT_EQ(log("error.log").find("VideoLost"), std::string::npos);
  }
  EXPECT_NE(log("error.log")
                .find("ERROR - VideoLost|reason=FinalizeDetectResult|source=src|result=reset|"
                      "detectReason=why|hwnd=131088"),
            std::string::npos);
}

TEST_F(RecordsTest, AHitAfterMissesStartsTheCountsAgain) {
  seed_video(kPlayer, 1, 2, true);
  {
    auto state = STATE.lock();
    state->video.weak_miss_count = 2;
    state->video.burst_miss_count = 1;
  }
  later(10);
  set_current_video(kPlayer, 5, 6, false);
  const VideoState v = video();
  EXPECT_TRUE(v.active);
  EXPECT_FALSE(v.is_local);
  EXPECT_EQ(v.weak_miss_count, 0);
  EXPECT_EQ(v.burst_miss_count, 0);
  EXPECT_EQ(v.video_x, 5);
  EXPECT_EQ(v.video_tick, clock_.tick_ms());
}

TEST_F(RecordsTest, ASecondWindowOfTheSamePlayerSessionKeepsTheFirstAsTarget) {
  apply_rules([](Json& doc) {
    doc["Rule"]["Control"]["NativeEmbeddedClickSeek"]["Profiles"]["clip"]["SessionRootAffinity"] = {
        {"Enabled", true},
        {"Processes", {"clipplayer.exe"}},
        {"WindowTitlePairs", Json::parse(R"([["holiday", "beach"]])")}};
  });
  seed_video(kPlayer, 1, 2, true);
  STATE.lock()->current_video_context.control_rule = "clip";
  EXPECT_TRUE(is_same_session_as_current_video(kPlayer2));
  EXPECT_FALSE(is_same_session_as_current_video(kPlayer));  // the same root is not "another window"
  set_current_video(kPlayer2, 3, 4, true);
  EXPECT_EQ(video().target_window, kPlayer);
  EXPECT_EQ(video().last_video_root, kPlayer);
}

TEST_F(RecordsTest, ResetDropsBothContextsAndTheResultsElement) {
  tick_at(500, 400);
  {
    auto state = STATE.lock();
    ASSERT_TRUE(state->detect_result.element);
    reset_detection_state(*state, true);
    EXPECT_FALSE(state->detect_result.element);
    EXPECT_EQ(state->current_video_context.process_name, "");
    EXPECT_EQ(state->detect_result.source, "localplayer");
  }
}

}  // namespace
}  // namespace kv::test
