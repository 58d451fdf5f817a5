// Player-session affinity of two top-level windows.
#include <gtest/gtest.h>

#include "detect/detect_fixture.h"
#include "detect/session.h"

namespace kv::test {
namespace {

// Two player windows (holiday.mp4 and beach.mp4) and the player's dialog; the
// current video's control rule is "clip".
class SessionTest : public DetectTest {
 protected:
  SessionTest() { open("player.json"); }
  void affinity(Json value, const char* rule = "clip") {
    apply_rules([&](Json& doc) {
      doc["Rule"]["Control"]["NativeEmbeddedClickSeek"]["Profiles"]["clip"]["SessionRootAffinity"] = value;
    });
    STATE.lock()->current_video_context.control_rule = rule;
  }
};

TEST_F(SessionTest, TheSameWindowIsOneSessionWithoutAnyConfiguration) {
  EXPECT_TRUE(is_same_player_session(kPlayer, kPlayer));
  EXPECT_FALSE(is_same_player_session(0, 0));
  EXPECT_FALSE(is_same_player_session(kPlayer, kPlayer2));  // no rule key
}

TEST_F(SessionTest, AffinityTable) {
  const Json both = {" CLIPPLAYER.EXE "};
  // One pair of title fragments (a braced list of two texts would be an object).
  const auto pairs = [](Json first, Json second) { return Json::array({Json::array({first, second})}); };
  struct Row {
    const char* what;
    Json affinity;
    bool same;
  };
  const Row rows[] = {
      {"title pair, crossed order",
       {{"Enabled", true}, {"Processes", both}, {"WindowTitlePairs", pairs("BEACH", "Holiday")}},
       true},
      {"enabled as 1", {{"Enabled", 1}, {"Processes", both}, {"WindowTitlePairs", pairs("beach", "holiday")}}, false},
      {"a process outside the list",
       {{"Enabled", true}, {"Processes", {"other.exe"}}, {"WindowTitlePairs", pairs("beach", "holiday")}},
       false},
      {"empty second fragment",
       {{"Enabled", true}, {"Processes", both}, {"WindowTitlePairs", pairs("beach", "")}},
       false},
      {"pair as one string",
       {{"Enabled", true}, {"Processes", both}, {"WindowTitlePairs", Json::array({"beach holiday"})}},
       false},
      {"pair of one item",
       {{"Enabled", true}, {"Processes", both}, {"WindowTitlePairs", Json::array({Json::array({"beach"})})}},
       false},
      {"not an object", "on", false},
      {"no titles and no probe", {{"Enabled", true}, {"Processes", both}}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    affinity(row.affinity);
    EXPECT_EQ(is_same_player_session(kPlayer, kPlayer2), row.same);
  }
}

TEST_F(SessionTest, TheProbeLooksAtThePointersElementAndItsAncestors) {
  desktop_->set_cursor({600, 750});  // the seek slider; its parent is the controls pane
  struct Row {
    Json depth;
    bool same;
  };
  const Row rows[] = {{nullptr, true}, {2, true}, {1, false}, {0, false}, {-1, true}, {2.5, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.depth.dump());
    Json a = {{"Enabled", true}, {"Processes", {"clipplayer.exe"}}, {"ProbeClasses", {"ClipPlayerControls"}}};
    if (!row.depth.is_null()) a["ProbeDepth"] = row.depth;
    affinity(a);
    EXPECT_EQ(is_same_player_session(kPlayer, kPlayer2), row.same);
  }
  affinity({{"Enabled", true}, {"Processes", {"clipplayer.exe"}}, {"ProbeClasses", Json::array()}});
  desktop_->reset_counters();
  EXPECT_FALSE(is_same_player_session(kPlayer, kPlayer2));
  EXPECT_EQ(desktop_->uia_calls(), 0u);  // an empty class list does not read the pointer
}

TEST(SessionLists, ProcessInListAndTitlePairs) {
  EXPECT_TRUE(process_in_list(" Clip.EXE ", Json{1, "other", "  clip.exe"}));
  EXPECT_FALSE(process_in_list("  ", Json{""}));
  EXPECT_FALSE(process_in_list("clip.exe", Json{1, nullptr}));
  const Json pairs = Json::parse(R"([["chat", "video"], ["x", "y"], ["b", "c", "ignored"]])");
  EXPECT_TRUE(window_titles_match_pair("Video - Part 1", "Chat", pairs));  // crossed order
  EXPECT_TRUE(window_titles_match_pair("a b", "c d", pairs));              // a third item is ignored
  EXPECT_FALSE(window_titles_match_pair("", "Chat", pairs));
}

}  // namespace
}  // namespace kv::test
