// The quick tests of windows of unknown kind and the video-surface check of
// desktop players.
#include <gtest/gtest.h>

#include "detect/detect_fixture.h"
#include "detect/player.h"

namespace kv::test {
namespace {

// A chain of elements from the one under the pointer (first) upwards, under a
// desktop element that neither accepts nor rejects.
class ChainTest : public DetectTest {
 protected:
  // Builds the chain as nested nodes under a desktop pane; returns the innermost.
  UiaElement chain(const std::vector<Json>& levels, const std::function<void(Json&)>& edit_rules = {}) {
    apply_rules(edit_rules);
    Json inner;
    for (std::size_t i = 0; i < levels.size(); ++i) {
      Json n = levels[i];
      n["rid"] = "9," + std::to_string(i);
      n["rect"] = {{"l", 0}, {"t", 0}, {"w", 100 + i}, {"h", 100 + i}};
      if (!inner.is_null()) n["children"] = Json::array({inner});
      inner = n;
    }
    start(Json{{"windows",
                {{{"hwnd", 7},
                  {"class", "PlayerFrame"},
                  {"title", "clip"},
                  {"process", "x.exe"},
                  {"rect", {{"l", 0}, {"t", 0}, {"w", 200}, {"h", 200}}}}}},
               {"tree", {{"type", "text"}, {"rid", "1"}, {"children", {inner}}}}});
    UiaElement element = element_from_point(0, 0);
    desktop_->reset_counters();
    return element;
  }
  static Json level(const char* type, const char* cls = "", const char* name = "") {
    return {{"type", type}, {"class", cls}, {"name", name}};
  }
  bool surface(const UiaElement& element, WindowHandle root = 7) {
    DetectContext context;
    context.mouse_element = element;
    return local_video_surface_check(context, root);
  }
};

TEST_F(ChainTest, SurfaceCheckClimbsToTheWindowAndARejectionWins) {
  struct Row {
    const char* what;
    std::vector<Json> levels;  // the element under the pointer first
    bool surface;
  };
  const Row rows[] = {
      {"pane inside a video host", {level("text", "", "clip"), level("custom", "VideoHost"), level("window")}, true},
      {"accepting pane", {level("pane"), level("window")}, true},
      {"list above the pane rejects", {level("pane", "VideoHost"), level("list"), level("window")}, false},
      {"playlist by its text", {level("pane", "", "Playlist"), level("window")}, false},
      {"no hint and no accepting type", {level("text"), level("text")}, false},
      {"the window ends the climb", {level("window"), level("list")}, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(surface(chain(row.levels)), row.surface);
  }
}

TEST_F(ChainTest, SurfaceCheckDepthAndListEdges) {
  const std::vector<Json> levels = {level("text"), level("pane"), level("window")};
  struct Row {
    const char* what;
    std::function<void(Json&)> edit;
    bool surface;
  };
  const Row rows[] = {
      {"depth 0 reads nothing", [](Json& d) { d["Depth"]["LocalVideoSurface"] = 0; }, false},
      {"depth 1: the text only", [](Json& d) { d["Depth"]["LocalVideoSurface"] = 1; }, false},
      {"depth 2 reaches the pane", [](Json& d) { d["Depth"]["LocalVideoSurface"] = 2; }, true},
      {"capitals in the document", [](Json& d) { d["Keywords"]["LocalAcceptTypes"] = {"PANE"}; }, true},
      {"an empty reject item rejects all", [](Json& d) { d["Keywords"]["LocalRejectFull"] = {""}; }, false},
      {"an empty hint item accepts all",
       [](Json& d) {
         d["Keywords"]["LocalAcceptTypes"] = Json::array();
         d["Keywords"]["LocalVideoClassHints"] = {""};
       },
       true},
      {"no accepting lists", [](Json& d) { d["Keywords"].erase("LocalAcceptTypes"); }, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const UiaElement e = chain(levels, row.edit);
    EXPECT_EQ(surface(e), row.surface);
    if (std::string(row.what) == "depth 0 reads nothing") {
      EXPECT_EQ(desktop_->uia_calls(), 0u);
    }
  }
}

TEST_F(DetectTest, SurfaceCheckRefusesDialogsSettingsWindowsAndNoElement) {
  open("player.json");
  DetectContext context;
  context.mouse_element = element_from_point(500, 400);
  ASSERT_TRUE(local_video_surface_check(context, kPlayer));
  desktop_->reset_counters();
  EXPECT_FALSE(local_video_surface_check(context, 131104));  // "#32770"
  EXPECT_EQ(desktop_->uia_calls(), 0u);
  EXPECT_FALSE(local_video_surface_check(DetectContext{}, kPlayer));
  if (Regex::engine_available()) {
    desktop_->set_window_title(kPlayer, "Clip Player - Preferences");
    EXPECT_FALSE(local_video_surface_check(context, kPlayer));
  }
}

TEST_F(ChainTest, QuickBrowserTestLooksForADocumentNearThePointer) {
  struct Row {
    const char* what;
    std::vector<Json> levels;
    std::function<void(Json&)> edit;
    bool browser;
  };
  const Row rows[] = {
      {"the element is a document", {level("document"), level("window")}, {}, true},
      {"a document two levels up", {level("text"), level("group"), level("document")}, {}, true},
      {"a document above the depth",
       {level("text"), level("group"), level("document")},
       [](Json& d) { d["Depth"]["QuickBrowserTest"] = 2; },
       false},
      {"depth 0", {level("document")}, [](Json& d) { d["Depth"]["QuickBrowserTest"] = 0; }, false},
      {"a window stops the climb", {level("text"), level("window"), level("document")}, {}, false},
      {"document-like type name in capitals",
       {level("pane"), level("window")},
       [](Json& d) { d["Keywords"]["DocumentLikeTypeNames"] = {"PANE"}; },
       true},
      {"an empty document-like item names every type",
       {level("text")},
       [](Json& d) { d["Keywords"]["DocumentLikeTypeNames"] = {""}; },
       true},
      {"an empty web-area id names nothing",
       {level("text")},
       [](Json& d) { d["Keywords"]["WebAreaRootIds"] = {""}; },
       false},
      {"a web-area root id", {Json{{"type", "pane"}, {"id", "RootWebArea"}}}, {}, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const UiaElement e = chain(row.levels, row.edit);
    EXPECT_EQ(quick_browser_test(e), row.browser);
    if (std::string(row.what) == "depth 0") {
      EXPECT_EQ(desktop_->uia_calls(), 0u);
    }
  }
}

TEST_F(ChainTest, AWebHostMatchWinsOverTheBreakType) {
  KV_NEEDS_REGEX();
  const UiaElement e = chain({level("window", "WebView2Host")});
  EXPECT_TRUE(quick_browser_test(e));
}

class QuickPlayerTest : public DetectTest {
 protected:
  void SetUp() override {
    KV_NEEDS_REGEX();
    open("unknown.json");
  }
};

TEST_F(QuickPlayerTest, PlayPauseAndASeekControlMakeAPlayer) {
  EXPECT_TRUE(quick_player_test(kFrameGrab));
  EXPECT_FALSE(quick_player_test(kEditor));
  EXPECT_FALSE(is_player_by_class(kFrameGrab));  // its class is not in the document
}

TEST_F(QuickPlayerTest, AnswersAreReusedForFiveSecondsPerWindow) {
  EXPECT_TRUE(quick_player_test(kFrameGrab));
  desktop_->kill_element("80,6");  // the seek slider goes away
  later(5000);
  desktop_->reset_counters();
  EXPECT_TRUE(quick_player_test(kFrameGrab));
  EXPECT_EQ(desktop_->uia_calls(), 0u);
  later(1);
  EXPECT_FALSE(quick_player_test(kFrameGrab));
}

TEST_F(QuickPlayerTest, LimitsOfTheWalkAndOfTheCandidates) {
  struct Row {
    const char* what;
    std::function<void(Json&)> edit;
    bool player;
  };
  const Row rows[] = {
      {"node budget exhausted", [](Json& d) { d["Depth"]["QpMaxWalkNodes"] = 5; }, false},
      {"no button examined", [](Json& d) { d["Depth"]["SpecialSeekDescendantLimit"] = 0; }, false},
      {"no seek-control types", [](Json& d) { d["ControlTypes"].erase("RefinePointPrimary"); }, false},
      {"seek names a volume control too", [](Json& d) { d["Keywords"]["VideoControlVolume"].push_back("seek"); },
       false},
      {"no limits", [](Json& d) { d["Depth"]["SpecialSeekDescendantLimit"] = -1; }, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    reset_quick_player_cache();
    apply_rules(row.edit);
    EXPECT_EQ(quick_player_test(kFrameGrab), row.player);
  }
}

TEST_F(DetectTest, PlayerByClassNeedsAValidPattern) {
  KV_NEEDS_REGEX();
  open("unknown.json", [](Json& doc) { doc["Regex"]["PlayerWindowClass"] = "i)^framegrab"; });
  EXPECT_TRUE(is_player_by_class(kFrameGrab));
  EXPECT_FALSE(is_player_by_class(kEditor));
  apply_rules([](Json& doc) { doc["Regex"]["PlayerWindowClass"] = "([unclosed"; });
  EXPECT_FALSE(is_player_by_class(kFrameGrab));
}

}  // namespace
}  // namespace kv::test
