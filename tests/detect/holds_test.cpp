// Miss holds: the weak-miss hold, wheel bursts, time codes and the retry.
#include <gtest/gtest.h>

#include "detect/detect_fixture.h"
#include "detect/holds.h"

namespace kv::test {
namespace {

class HoldsTest : public DetectTest {
 protected:
  HoldsTest() { open("player.json"); }
  void miss(WindowHandle root, std::int32_t x, std::int32_t y, bool same_session = false) {
    auto state = STATE.lock();
    handle_video_miss(*state, root, x, y, "src", "why", {}, same_session);
  }
};

TEST_F(HoldsTest, AMissEndsTheVideoUnlessThePointerStaysNearIt) {
  struct Row {
    const char* what;
    bool active;
    WindowHandle root;
    std::int32_t x, y;
    bool same_session;
    Verdict expected;
  };
  const Verdict missed{"src", "miss", "why:no-rule"};
  const Row rows[] = {
      {"no video", false, kPlayer, 100, 100, false, missed},
      {"within the drift", true, kPlayer, 124, 124, false, missed},  // with no weak misses allowed
      {"50 px away",
       true,
       kPlayer,
       140,
       110,
       false,
       {"src", "miss", "mouse-left-video-area|last=100,100|curr=140,110|dx=40|dy=10|drift=50:no-rule"}},
      {"left and up",
       true,
       kPlayer,
       50,
       99,
       false,
       {"src", "miss", "mouse-left-video-area|last=100,100|curr=50,99|dx=-50|dy=-1|drift=51:no-rule"}},
      {"other window", true, kPlayer2, 100, 100, false, missed},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    seed_video(kPlayer, 100, 100, true);
    STATE.lock()->video.active = row.active;
    miss(row.root, row.x, row.y, row.same_session);
    EXPECT_EQ(verdict(), row.expected);
    EXPECT_FALSE(active());
  }
}

TEST_F(HoldsTest, WeakMissesAreBridgedUpToTheConfiguredCount) {
  apply_rules([](Json& doc) { doc["Cache"]["WeakMissMaxCount"] = 2; });
  for (const auto& [root, same_session] : {std::pair{kPlayer, false}, std::pair{kPlayer2, true}}) {
    SCOPED_TRACE(root);
    seed_video(kPlayer, 100, 100, true);
    for (int n = 1; n <= 2; ++n) {
      miss(root, 148, 100, same_session);  // exactly at the drift radius
      EXPECT_EQ(verdict(), (Verdict{"src", "hold", "weak-miss-preserve"}));
      EXPECT_TRUE(active());
      EXPECT_EQ(video().target_window, kPlayer);
      EXPECT_EQ(video().weak_miss_count, n);
    }
    miss(root, 148, 100, same_session);
    EXPECT_EQ(verdict(), (Verdict{"src", "miss", "why:no-rule"}));
    EXPECT_FALSE(active());
  }
}

TEST_F(HoldsTest, AStableBurstIsRecentLongEnoughNearAndOnTheSameWindow) {
  struct Row {
    const char* what;
    WindowHandle root;
    std::int32_t count, dx;
    std::uint32_t ago;
    bool stable;
  };
  const Row rows[] = {
      {"at every limit", kPlayer, 2, 48, 200, true}, {"201 ms ago", kPlayer, 2, 0, 201, false},
      {"one event", kPlayer, 1, 0, 0, false},        {"49 px away", kPlayer, 2, 49, 0, false},
      {"other window", kPlayer2, 5, 0, 0, false},    {"no window", 0, 5, 0, 0, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    wheel_burst(row.root, 300, 300, row.count, row.ago);
    EXPECT_EQ(in_stable_wheel_burst(*STATE.lock(), row.root == 0 ? 0 : kPlayer, 300 + row.dx, 300), row.stable);
  }
}

TEST_F(HoldsTest, ABurstRetryNeedsAFreshHitAndARetryLeft) {
  later(5000);
  wheel_burst(kPlayer, 300, 300, 3);
  struct Row {
    const char* what;
    Json max_count;
    std::int32_t used;
    std::uint32_t hit_age;
    bool zero_tick;
    bool allowed;
  };
  const Row rows[] = {
      {"fresh hit", nullptr, 0, 1000, false, true}, {"hit too old", nullptr, 0, 1001, false, false},
      {"no hit tick", nullptr, 0, 0, true, false},  {"retry used", nullptr, 1, 0, false, false},
      {"retries off", 0, 0, 0, false, false},       {"two retries", 2, 1, 0, false, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    set_config("Cache", "BurstMissMaxCount", row.max_count);
    auto state = STATE.lock();
    state->video.burst_miss_count = row.used;
    const std::uint32_t hit = row.zero_tick ? 0 : clock_.tick_ms() - row.hit_age;
    EXPECT_EQ(burst_miss_hold_allowed(*state, kPlayer, 300, 300, hit), row.allowed);
  }
}

TEST(TimeCode, OneOrTwoDigitsThenOneOrTwoPairs) {
  struct Row {
    const char* text;
    bool time_code;
  };
  const Row rows[] = {{"7:05", true},    {"01:02:03", true}, {"  12:34 \t", true}, {"12:3", false},
                      {"123:45", false}, {"12:34pm", false}, {"1:2:3:4", false},   {"1:02:03:04", false},
                      {"", false},       {":05", false},     {"12:", false},       {"1:23 / 4:56", false},
                      {"1:x5", false},   {"1:5x", false},    {"1:05:x5", false}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(is_time_code(row.text), row.time_code);
  }
}

TEST_F(DetectTest, TheTimestampScanLooksUpTheElementsAncestors) {
  open("browser.json");
  const UiaElement time_text = element_from_point(175, 815);
  ASSERT_EQ(node_properties(time_text).name, "1:23");
  struct Row {
    std::int64_t depth;
    bool found;
    std::optional<std::string> anchor;
  };
  const Row rows[] = {{0, false, std::nullopt},
                      {1, true, std::nullopt},
                      {2, true, "id__player-controls"},
                      {-1, true, "id__player-controls"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.depth);
    const TimestampScan scan = scan_timestamp_anchor(time_text, row.depth);
    EXPECT_EQ(scan.found, row.found);
    EXPECT_EQ(scan.anchor, row.anchor);
  }
}

TEST_F(HoldsTest, TheRetryProbesOnlyKnownRoutesAndChangesNothing) {
  for (const char* route : {"unknown", "ignore"}) {
    SCOPED_TRACE(route);
    const CategoryRetryResult r = retry_detect_cached_category(700, 750, kPlayer, kPlayer, route);
    EXPECT_FALSE(r.hit);
    EXPECT_EQ(r.reason, "retry:none");
    EXPECT_EQ(r.message, "retry-miss");
    EXPECT_EQ(r.context.process_name, "clipplayer.exe");
  }
  // The browser route runs the web probe, which finds the player's seek bar
  // where the document scores it (its words alone are no video; the keyword
  // lists need the regex engine, which Wine lacks).
  if (Regex::engine_available()) {
    apply_rules([](Json& doc) {
      doc["MatchTokens"]["Slider"] = Json::parse(
          R"({"name": "Slider", "score": 10, "match": {"mode": "all", "conditions": [
                {"field": "type", "op": "equals", "value": "slider"}]}})");
    });
    const CategoryRetryResult web = retry_detect_cached_category(700, 750, kPlayer, kPlayer, "browser");
    EXPECT_TRUE(web.hit);
    EXPECT_EQ(web.reason, "retry:webcheck");
  }
  desktop_->set_cursor({500, 400});
  const CategoryRetryResult r = retry_detect_cached_category(500, 400, kPlayerVideo, kPlayer, "localplayer");
  EXPECT_TRUE(r.hit);
  EXPECT_EQ(r.reason, "retry:localplayer");
  EXPECT_EQ(r.message, "player video under the pointer");
  EXPECT_TRUE(r.context.mouse_element);
  EXPECT_FALSE(active());
  EXPECT_EQ(verdict(), (Verdict{}));
}

}  // namespace
}  // namespace kv::test
