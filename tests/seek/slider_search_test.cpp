// The slider search: admission by class lists and type, primary and
// alternative, the nearest level first, volume controls left out.
#include "seek/seek_fixture.h"

namespace kv::test {
namespace {

class SliderSearchTest : public SeekTest {
 protected:
  // The video element (rid 11) sits in the player beside `controls`.
  void start_player(const Json& controls, const Json& video_children = Json::array()) {
    Json player = controls;
    player.insert(player.begin(), node("group", "11", {{"name", "video"}, {"children", video_children}}));
    start(browser_page(player));
    apply_rules();
  }
  std::pair<std::string, std::string> search(const Json& profile) {
    const SliderSearchResult r = find_seek_slider(find("11"), read_seek_engine_settings(profile, "r", "forward"));
    return {key(r.primary), key(r.alternative)};
  }
  using Pair = std::pair<std::string, std::string>;
};

TEST_F(SliderSearchTest, ClassListsChooseThePrimaryAndTheAlternative) {
  start_player(Json::array(
      {node("slider", "20", {{"name", "Volume"}, {"class", "seek-like"}}),
       node("progressbar", "21", {{"class", "video seek bar"}}), node("progressbar", "22", {{"class", "seek only"}}),
       node("slider", "23", {{"class", "plain"}}), node("group", "24", {{"class", "timeline-track"}})}));
  struct Row {
    const char* name;
    Json profile;
    Pair expected;
  };
  const Row rows[] = {
      // Empty lists: no primary; the first Slider (the volume one left out) is the alternative.
      {"empty lists", Json::object(), {"none", "23"}},
      {"no fallback", {{"AllowSeekFallback", false}}, {"none", "none"}},
      // A ProgressBar is admitted only through ClassHints; an AND-group needs both words.
      {"and-group hint",
       {{"ClassHints", Json::array({Json::array({"video", "seek"})})}, {"PrimaryClasses", {"bar"}}},
       {"21", "23"}},
      {"single-word hint", {{"ClassHints", {"seek"}}, {"PrimaryClasses", {"bar"}}}, {"21", "23"}},
      {"hinted primary", {{"ClassHints", {"seek"}}, {"PrimaryClasses", {"only"}}}, {"22", "23"}},
      // Slider walk first: a Slider primary beats a Group primary at the same level.
      {"slider before group",
       {{"ClassHints", {"timeline"}}, {"PrimaryClasses", {"plain", "timeline"}}},
       {"23", "none"}},
      {"group primary beside slider alternative",
       {{"ClassHints", {"timeline"}}, {"PrimaryClasses", {"timeline"}}},
       {"24", "23"}},
      // An empty item matches everything; inside an AND-group it fails the group.
      {"empty primary item", {{"PrimaryClasses", {""}}}, {"23", "none"}},
      {"empty item in a group", {{"PrimaryClasses", Json::array({Json::array({""})})}}, {"none", "23"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(search(row.profile), row.expected);
  }
}

TEST_F(SliderSearchTest, VolumeControlsAreNeverChosen) {
  start_player(
      Json::array({node("slider", "20", {{"id", "player-volume"}}), node("slider", "21", {{"class", "Mute-Toggle"}})}));
  EXPECT_EQ(search({{"PrimaryClasses", {"volume", "mute"}}, {"ClassHints", {"volume", "mute"}}}), Pair("none", "none"));
}

TEST_F(SliderSearchTest, NearestLevelWinsAndDepthLimitsTheClimb) {
  // A slider inside the video's own subtree (two levels down) and one beside it.
  const Json inner = node("group", "12", {{"children", Json::array({node("slider", "13", {{"class", "inner"}})})}});
  start_player(Json::array({node("slider", "20", {{"class", "outer"}})}), Json::array({inner}));
  EXPECT_EQ(search(Json::object()), Pair("none", "13"));
  set_config("Depth", "VideoContainerLookup", 0);
  EXPECT_EQ(search({{"FallbackClasses", {"outer"}}}), Pair("none", "13"));
}

TEST_F(SliderSearchTest, OwnSubtreeOnlyWithDepthZero) {
  start_player(Json::array({node("slider", "20", {{"class", "outer"}})}));
  EXPECT_EQ(search(Json::object()), Pair("none", "20"));
  set_config("Depth", "VideoContainerLookup", 0);
  EXPECT_EQ(search(Json::object()), Pair("none", "none"));
}

TEST_F(SliderSearchTest, WidestMediaSliderIsBothPrimaryAndAlternative) {
  start_player(Json::array({node("slider", "20", {{"class", "media-slider"}, {"rect", rect(100, 650, 300, 10)}}),
                            node("slider", "21", {{"class", "media-slider"}, {"rect", rect(100, 670, 500, 10)}}),
                            node("slider", "22", {{"class", "media-slider"}, {"rect", rect(100, 690, 500, 10)}})}));
  const Json profile = {{"PreferWidestSlider", true}, {"MediaSliderClass", "Media-Slider"}};
  EXPECT_EQ(search(profile), Pair("21", "21"));
  Json no_fallback = profile;
  no_fallback["AllowSeekFallback"] = false;
  EXPECT_EQ(search(no_fallback), Pair("21", "none"));
}

TEST(TextContainsAnyTest, ItemsAndGroups) {
  struct Row {
    const char* text;
    Json items;
    bool expected;
  };
  const Row rows[] = {
      {"Video SEEK bar", {"seek"}, true},
      {"video seek bar", {"SEEK"}, true},
      {"", {"seek"}, false},
      {"seek", {""}, false},  // empty items are skipped
      {"seek", {3, nullptr}, false},
      {"video seek bar", Json::array({Json::array({"video", "bar"})}), true},
      {"video bar", Json::array({Json::array({"video", "seek"})}), false},
      {"video bar", Json::array({Json::array({"video", 3})}), false},
      {"video bar", {Json::array()}, false},
      {"seek", "seek", false},  // not an array
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text + (" " + row.items.dump()));
    EXPECT_EQ(text_contains_any(row.text, row.items), row.expected);
  }
  EXPECT_FALSE(text_contains_any("seek", std::nullopt));
}

}  // namespace
}  // namespace kv::test
