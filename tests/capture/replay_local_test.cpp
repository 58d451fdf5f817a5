// The video-surface check of desktop players on recorded levels.
#include "capture/replay_test_fixture.h"

namespace kv::test {
namespace {

class ReplayLocal : public ReplayTest {
 protected:
  LocalCheckResult check(const std::vector<Json>& levels, std::string_view title = "Film - player",
                         std::string_view process = "vlc.exe") {
    Json doc = sample_doc(levels, Json::array(), title);
    doc["window"]["process"] = process;
    return replay_local_surface_check(read_ui_tree_sample(doc));
  }
};

TEST_F(ReplayLocal, TraceOfAHit) {
  const LocalCheckResult r = check({node("pane", "VideoWindow", "surface", "Film"), node("pane", "Video-Host")});
  EXPECT_TRUE(r.hit);
  EXPECT_EQ(r.reason, "local-surface-hit (video-hint+accept)");
  EXPECT_EQ(r.trace,
            (std::vector<std::string>{"p0: type=pane class=VideoWindow id=surface name=Film",
                                      "ancestors=2 depth_limit=10", "local-video-hint at P0: video",
                                      "local-video-hint at P1: video", "local-surface-hit (video-hint+accept)"}));
}

TEST_F(ReplayLocal, DepthLimit) {
  struct Row {
    const char* what;
    Json depth;
    std::size_t levels;
    std::optional<std::string> line;
  };
  const Row rows[] = {
      {"0 examines one level", 0, 3, "depth limit 1 reached at P1"},
      {"negative examines one level", -5, 3, "depth limit 1 reached at P1"},
      {"default 10 on 12 levels", nullptr, 12, "depth limit 10 reached at P10"},
      {"exactly 10 levels", nullptr, 10, std::nullopt},
      {"not an integer", 2.5, 12, "depth limit 10 reached at P10"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    apply_rules({{"Depth", {{"LocalVideoSurface", row.depth}}}});
    const LocalCheckResult r = check(std::vector<Json>(row.levels, node("pane")));
    const auto line =
        std::find_if(r.trace.begin(), r.trace.end(), [](const std::string& l) { return l.starts_with("depth limit"); });
    EXPECT_EQ(line == r.trace.end() ? std::nullopt : std::optional<std::string>(*line), row.line);
    EXPECT_TRUE(r.hit);
  }
}

TEST_F(ReplayLocal, Rejections) {
  struct Row {
    const char* what;
    std::vector<Json> levels;
    Json keywords;
    const char* process;
    const char* last_line;
  };
  const Row rows[] = {
      {"settings title",
       {node("pane")},
       Json::object(),
       "vlc.exe",
       "local-reject (settings-title): title=Player Settings"},
      {"a reject above a hint",
       {node("pane", "video"), node("menubar", "", "", "Main")},
       Json::object(),
       "vlc.exe",
       "local-reject at P1: type=menubar full= |  | Main | menubar"},
      {"full text",
       {node("list", "", "", "PlayList")},
       Json::object(),
       "vlc.exe",
       "local-reject at P0: type=list full= |  | PlayList | list"},
      {"client name",
       {node("pane", "video", "", "Open File")},
       Json::object(),
       "vlc.exe",
       "local-reject (client-name): name=Open File"},
      {"active client rule without its class",
       {node("pane", "video")},
       Json::object(),
       "GridPlayer.exe",
       "local-reject (client-no-class): rule=gridplayer::gridview"},
      {"an empty reject term rejects everything",
       {node("pane", "video")},
       {{"LocalRejectTypes", {""}}},
       "vlc.exe",
       "local-reject at P0: type=pane full=video |  |  | pane"},
      {"neither hint nor accepted type",
       {node("text", "caption")},
       Json::object(),
       "vlc.exe",
       "local-no-accept (none of LocalAcceptTypes matched on climb)"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    apply_rules({{"Keywords", row.keywords}});
    const LocalCheckResult r =
        check(row.levels, std::string_view(row.what) == "settings title" ? "Player Settings" : "Film", row.process);
    EXPECT_FALSE(r.hit);
    EXPECT_EQ(r.reason,
              std::string_view(row.last_line).starts_with("local-no-accept") ? "local-no-accept" : "local-reject");
    EXPECT_EQ(r.trace.back(), row.last_line);
  }
}

TEST_F(ReplayLocal, ClientRules) {
  struct Row {
    const char* what;
    const char* rule;
    std::size_t depth;
    bool hit;
  };
  // Level 0 is a video pane; level 1 carries the class "GridView".
  const Row rows[] = {
      {"satisfied by a class in another letter case", "gridplayer::gridview", 10, true},
      {"level above the depth limit does not count", "gridplayer::gridview", 1, false},
      {"process part not in the process", "other::missing", 10, true},
      {"no separator: never active", "gridplayer", 10, true},
      {"nothing after the separator: never active", "gridplayer::", 10, true},
      {"class part ends at the next separator", "gridplayer::gridview::x", 10, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    apply_rules(
        {{"Keywords", {{"LocalRejectClientNoClass", {row.rule}}}}, {"Depth", {{"LocalVideoSurface", row.depth}}}});
    EXPECT_EQ(check({node("pane", "video"), node("pane", "GridView")}, "Film", "GridPlayer.exe").hit, row.hit);
  }
}

}  // namespace
}  // namespace kv::test
