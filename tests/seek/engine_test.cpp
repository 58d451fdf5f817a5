// The seek engine as a whole: the order of its means, when the click fallback
// runs, and the reuse of the searched slider through the seek cache.
#include "seek/seek_fixture.h"

namespace kv::test {
namespace {

class SeekEngineTest : public SeekTest {
 protected:
  // The video element is rid 11; the seek slider rid 20 lies below it in the
  // player, at left 100, width 1000, top 650, height 10, and reads as a time.
  void start_player(const Json& slider_more, const Json& profile) {
    Json slider = {{"class", "progress"}, {"value", "1:40 of 16:40"}, {"rect", rect(100, 650, 1000, 10)}};
    for (const auto& [k, v] : slider_more.items()) slider[k] = v;
    start(browser_page(Json::array({node("group", "11", {{"name", "video"}}), node("slider", "20", slider)})));
    Json p = profile;
    if (!p.contains("ClickMode")) p["ClickMode"] = "";
    apply_rules({{"Defaults", p}});
    set_video();
  }
  bool seek(const std::string& rule = "r", const std::string& direction = "forward") {
    desktop_->clear_input_log();
    return native_click_seek(find("11"), direction, rule);
  }
  static Json range(double value) {
    return {{"patterns", {{"RangeValue", {{"value", value}, {"min", 0}, {"max", 1000}}}}}};
  }
  std::size_t cache_size() { return STATE.lock()->seek.cache.size(); }
};

TEST_F(SeekEngineTest, LocationSeekComesFirst) {
  start_player(range(100), Json::object());
  EXPECT_TRUE(seek());
  // 0.1 x 1000 + 100 = 200, + 0.03 x 1000.
  EXPECT_EQ(actions(), pressed("230,655"));
}

TEST_F(SeekEngineTest, WhichMeansFollowAFailedLocationSeek) {
  // The location seek is switched off, or no position can be read.
  struct Row {
    const char* name;
    Json slider;
    Json profile;
    bool result;
    std::vector<std::string> log;
  };
  // From the middle (x 600) one step of 5 %.
  const std::vector<std::string> click = pressed("650,655");
  const std::string failed_write = "uia range_set_value rid=20 arg=520 failed";
  Json stuck = range(500);
  stuck["patterns"]["RangeValue"]["write_fails"] = true;
  const Json legacy = {{"patterns", {{"LegacyIAccessible", {{"value", "50"}}}}}};
  const Json no_location = {{"UseLocationValueSeek", false}};
  auto with = [&](Json profile) {
    profile.update(no_location);
    return profile;
  };
  const Row rows[] = {
      {"other mode: click fallback without asking", range(500),
       with({{"Mode", "click"}, {"AllowClickFallback", false}}), true, click},
      {"value writes fail, no click fallback",
       stuck,
       with({{"Mode", "value-first"}, {"AllowClickFallback", false}}),
       false,
       {failed_write}},
      {"value writes fail, click fallback", stuck, with({{"Mode", "value-first"}}), true,
       [&] {
         std::vector<std::string> log{failed_write};
         log.insert(log.end(), click.begin(), click.end());
         return log;
       }()},
      {"value write succeeds",
       legacy,
       {{"Mode", "location-value-first"}},
       true,
       {"uia legacy_set_value rid=20 arg=\"50\"", "uia legacy_set_value rid=20 arg=\"51\""}},
      // No value writes; the click fallback has no position to step from.
      {"case matters", legacy, {{"Mode", "Value-First"}}, false, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    start_player(row.slider, row.profile);
    EXPECT_EQ(seek(), row.result);
    EXPECT_EQ(actions(), row.log);
  }
}

// A press that cannot reach the slider, under a layer of the page: the
// browser's own slider (held by the video element) takes a write of its
// value instead; a player's own slider gets nothing.
TEST_F(SeekEngineTest, TheBrowsersOwnSliderUnderALayerTakesAValueWrite) {
  struct Row {
    const char* name;
    bool browsers_own;
    const char* mode;
    bool write_fails;
    const char* direction;
    double at;
    bool result;
    std::vector<std::string> log;
  };
  const Row rows[] = {
      {"the browser's own slider", true, "click", false, "forward", 100, true, {"uia range_set_value rid=20 arg=120"}},
      {"a player's own slider", false, "click", false, "forward", 100, false, {}},
      // Written before the presses were tried: not written again.
      {"the browser's own slider, written first",
       true,
       "value-first",
       true,
       "forward",
       100,
       false,
       {"uia range_set_value rid=20 arg=120 failed", "uia value_set_value rid=20 arg=\"1:40 of 16:40\" failed",
        "uia legacy_set_value rid=20 arg=\"1:40 of 16:40\" failed"}},
      // Nowhere to step: nothing is written, nor its texts.
      {"the browser's own slider at the start, backward", true, "click", false, "backward", 0, false, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string shown = row.at > 0 ? "1:40 of 16:40" : "0:00 of 16:40";
    Json slider = node("slider", "20", {{"value", shown}, {"rect", rect(100, 650, 1000, 10)}});
    slider.update(range(row.at));
    // Firefox's provider offers the texts' writes on every slider, and takes none.
    slider["patterns"]["Value"] = {{"value", shown}, {"write_fails", true}};
    slider["patterns"]["LegacyIAccessible"] = {{"value", shown}, {"write_fails", true}};
    if (row.write_fails) slider["patterns"]["RangeValue"]["write_fails"] = true;
    Json video = node("group", "11", {{"localized", "video"}, {"rect", rect(100, 100, 1000, 570)}});
    if (row.browsers_own) video["children"] = Json::array({slider});
    // The carousel's dots, a layer of the page over the whole of the slider's height.
    const Json dots = node("group", "30", {{"rect", rect(100, 640, 1000, 30)}});
    start(browser_page(row.browsers_own ? Json::array({video, dots}) : Json::array({video, slider, dots})));
    apply_rules({{"Defaults", {{"Mode", row.mode}, {"ClickMode", ""}}}});
    set_video();
    EXPECT_EQ(seek("r", row.direction), row.result);
    std::vector<std::string> sent;
    for (const std::string& a : actions())
      if (!a.starts_with("cursor ")) sent.push_back(a);
    EXPECT_EQ(sent, row.log);
  }
}

// Within the entry's life (each press waits for the player's controls first).
TEST_F(SeekEngineTest, SecondNotchReusesTheCachedSlider) {
  start_player(range(100), {{"SeekCacheTtlMs", 1000}});
  ASSERT_TRUE(seek());
  EXPECT_EQ(cache_size(), 1u);
  desktop_->reset_counters();
  ASSERT_TRUE(seek());
  // No search; the slider is checked again, its holders read by their parents.
  EXPECT_EQ(desktop_->uia_calls("walk_first_child"), 0u);
  // Another rule keeps its own entry for the same video.
  ASSERT_TRUE(seek("other"));
  EXPECT_EQ(cache_size(), 2u);
}

TEST_F(SeekEngineTest, DisabledCacheSearchesEveryTime) {
  start_player(range(100), {{"EnableSeekCache", false}});
  ASSERT_TRUE(seek());
  desktop_->reset_counters();
  ASSERT_TRUE(seek());
  EXPECT_GT(desktop_->uia_calls("walk_first_child"), 0u);
  EXPECT_EQ(cache_size(), 0u);
}

TEST_F(SeekEngineTest, FruitlessSearchIsStoredAndRetried) {
  start_player({{"type", "button"}}, Json::object());  // no slider at all
  EXPECT_FALSE(seek());
  EXPECT_EQ(cache_size(), 1u);  // stored even though empty
  EXPECT_TRUE(actions().empty());
  desktop_->reset_counters();
  EXPECT_FALSE(seek());
  EXPECT_GT(desktop_->uia_calls("walk_first_child"), 0u);  // the empty entry gave no hit
}

TEST_F(SeekEngineTest, VideoWithoutRuntimeIdIsNotCached) {
  // All elements without a runtime id would share one key.
  start(browser_page(Json::array({node("group", "11", {{"rid", ""}}), node("slider", "20",
                                                                           {{"class", "progress"},
                                                                            {"value", "1:40 of 16:40"},
                                                                            {"rect", rect(100, 650, 1000, 10)},
                                                                            {"patterns", range(100)["patterns"]}})})));
  apply_rules({{"Defaults", {{"ClickMode", ""}}}});
  set_video();
  const auto anonymous = find_all(find("10"), UiaCondition::truth(), TreeScope::children).value().front();
  EXPECT_TRUE(native_click_seek(anonymous, "forward", "r"));
  EXPECT_EQ(cache_size(), 0u);
}

}  // namespace
}  // namespace kv::test
