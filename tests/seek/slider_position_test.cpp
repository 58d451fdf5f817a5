// Where playback stands on a slider: the media slider's own text, RangeValue,
// then percentages under the viewer root and the container.
#include "seek/seek_fixture.h"

namespace kv::test {
namespace {

class SliderPositionTest : public SeekTest {
 protected:
  // The player (rid 10) is the container; the slider is rid 20.
  void start_player(const Json& slider_more, const Json& others = Json::array(), const Json& profile = {}) {
    Json player = others;
    player.push_back(node("slider", "20", slider_more));
    start(browser_page(player));
    apply_rules({{"Profiles", {{"r", profile.is_null() ? Json::object() : profile}}}});
  }
  std::string position(bool with_slider = true) {
    const auto p = slider_position("r", with_slider ? find("20") : UiaElement(), find("10"));
    return p ? shortest_text(p->ratio) + " " + p->source : "none";
  }
  static Json range(double value, double min, double max) {
    return {{"patterns", {{"RangeValue", {{"value", value}, {"min", min}, {"max", max}}}}}};
  }
};

TEST_F(SliderPositionTest, RangeValueGivesTheShareOfTheRange) {
  struct Row {
    double value, min, max;
    const char* expected;
  };
  // A value outside its range says nothing of where playback stands.
  for (const Row& row :
       {Row{30, 0, 120, "0.25 range"}, Row{120, 0, 120, "1 range"}, Row{0, 0, 120, "0 range"}, Row{150, 0, 120, "none"},
        Row{-5, 0, 120, "none"}, Row{5, 5, 5, "none"}, Row{5, 10, 0, "none"}}) {
    SCOPED_TRACE(row.expected);
    start_player(range(row.value, row.min, row.max));
    EXPECT_EQ(position(), row.expected);
  }
}

// Without a RangeValue the slider's own value text, and then the player's
// time text, say where playback stands; a text that says nothing of the kind
// gives no position rather than a guess.
TEST_F(SliderPositionTest, ValueTextAndTimeTextWithoutARange) {
  KV_SEEK_NEEDS_REGEX();
  struct Row {
    const char* name;
    Json slider;
    Json others;
    const char* expected;
  };
  const Json value_text = {{"patterns", {{"Value", {{"value", "0:18 of 1:00"}}}}}};
  auto texts = [](int count) {
    Json out = Json::array({node("text", "31", {{"name", "1:00 / 4:00"}})});
    for (int i = 1; i < count; ++i) out.push_back(node("text", std::to_string(100 + i), {{"name", "comment"}}));
    return out;
  };
  const Row rows[] = {
      {"its value text", value_text, Json::array(), "0.3 value-text"},
      {"its legacy value",
       {{"patterns", {{"LegacyIAccessible", {{"value", "1:30 / 6:00"}}}}}},
       Json::array(),
       "0.25 value-text"},
      {"a percentage in its value", {{"patterns", {{"Value", {{"value", "40%"}}}}}}, Json::array(), "0.4 value-text"},
      // A range that can be read wins over the text.
      {"the range first",
       {{"patterns",
         {{"Value", {{"value", "0:18 of 1:00"}}}, {"RangeValue", {{"value", 9}, {"min", 0}, {"max", 10}}}}}},
       Json::array(),
       "0.9 range"},
      {"garbage in the value", {{"patterns", {{"Value", {{"value", "n/a"}}}}}}, Json::array(), "none"},
      {"a time without the length", {{"patterns", {{"Value", {{"value", "0:18"}}}}}}, Json::array(), "none"},
      {"the time past the length", {{"patterns", {{"Value", {{"value", "2:00 of 1:00"}}}}}}, Json::array(), "none"},
      {"the player's time text", Json::object(), Json::array({node("text", "31", {{"name", "1:00 / 4:00"}})}),
       "0.25 time-text"},
      {"the time and the length apart", Json::object(),
       Json::array({node("text", "31", {{"name", "1:30"}}), node("text", "32", {{"name", "6:00"}})}), "0.25 time-text"},
      {"the time at the length", Json::object(), Json::array({node("text", "31", {{"name", "3:00 / 3:00"}})}),
       "1 time-text"},
      {"a length of nothing", Json::object(), Json::array({node("text", "31", {{"name", "0:00 / 0:00"}})}), "none"},
      // A player's clock is a few texts; a box of more is not read at all.
      {"the time among 64 texts", Json::object(), texts(64), "0.25 time-text"},
      {"the time among 65 texts", Json::object(), texts(65), "none"},
      // Apart, a time of nothing is the start only when no other time stands
      // beside it: else it may be a placeholder or a preview, not the playhead.
      {"a time of nothing apart", Json::object(),
       Json::array({node("text", "31", {{"name", "0:00"}}), node("text", "32", {{"name", "3:00"}})}), "0 time-text"},
      {"a time of nothing before the playhead", Json::object(),
       Json::array({node("text", "31", {{"name", "0:00"}}), node("text", "32", {{"name", "1:30"}}),
                    node("text", "33", {{"name", "3:00"}})}),
       "0.5 time-text"},
      {"a time of nothing and nothing else", Json::object(),
       Json::array({node("text", "31", {{"name", "0:00"}}), node("text", "32", {{"name", "0:00"}})}), "none"},
      // A remaining time says nothing of where playback stands.
      {"a remaining time", Json::object(),
       Json::array({node("text", "31", {{"name", "-0:42"}}), node("text", "32", {{"name", "6:00"}})}), "none"},
      {"no time at all", Json::object(), Json::array({node("text", "31", {{"name", "Live"}})}), "none"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    start_player(row.slider, row.others);
    EXPECT_EQ(position(), row.expected);
  }
}

// A bar of plain elements: its own value text, else the player's time text
// as it reads on screen (texts side by side on a row are one), without the
// bar's own preview of the time under the pointer; never a percentage, which
// may be the volume's. Asked for one source (the one a seek's start was
// read from), only that one.
TEST_F(SliderPositionTest, BarPositionReadsTheTimeAsItStandsOnScreen) {
  struct Row {
    const char* name;
    Json bar;
    Json texts;  // name, left, top, width of each
    const char* expected;
    const char* source = "";
  };
  const Json range = {{"patterns", {{"RangeValue", {{"value", 90}, {"min", 0}, {"max", 180}}}}}};
  const Row rows[] = {
      {"a time split into parts",
       Json::object(),
       {{"0", 120, 670, 8}, {":", 127, 670, 4}, {"54", 130, 670, 14}, {"/", 146, 670, 6}, {"3:00", 154, 670, 30}},
       "0.3 time-text"},
      {"two times that touch", Json::object(), {{"0:54", 120, 670, 30}, {"3:00", 150, 670, 30}}, "0.3 time-text"},
      // A browser may box a separator with the number before it.
      {"a separator over the number before it",
       Json::object(),
       {{"00", 120, 670, 19}, {":", 120, 670, 19}, {"54", 142, 670, 20}, {"/", 164, 670, 7}, {"03:00", 174, 670, 42}},
       "0.3 time-text"},
      {"a part starting a text's height before the last",
       Json::object(),
       {{"1:", 140, 670, 10}, {"30", 123, 670, 20}, {"3:00", 600, 700, 30}},
       "0.5 time-text"},
      {"a part starting further before it",
       Json::object(),
       {{"1:", 140, 670, 10}, {"30", 122, 670, 20}, {"3:00", 600, 700, 30}},
       "none"},
      // Apart, they are two texts: "1:" beside "30" is no time.
      {"parts on two rows",
       Json::object(),
       {{"1:", 120, 670, 10}, {"30", 130, 700, 20}, {"3:00", 600, 700, 30}},
       "none"},
      {"a part on the line's last row of pixels",
       Json::object(),
       {{"1:", 120, 670, 10}, {"30", 130, 686, 20}, {"3:00", 600, 686, 30}},
       "0.5 time-text"},
      {"a part just below the line",
       Json::object(),
       {{"1:", 120, 670, 10}, {"30", 130, 687, 20}, {"3:00", 600, 687, 30}},
       "none"},
      {"a part on the line's first row of pixels",
       Json::object(),
       {{"1:", 120, 670, 10}, {"30", 130, 654, 20}, {"3:00", 600, 654, 30}},
       "0.5 time-text"},
      {"a part just above the line",
       Json::object(),
       {{"1:", 120, 670, 10}, {"30", 130, 653, 20}, {"3:00", 600, 653, 30}},
       "none"},
      {"parts a text's height apart",
       Json::object(),
       {{"1:", 120, 670, 10}, {"30", 146, 670, 20}, {"3:00", 600, 700, 30}},
       "0.5 time-text"},
      {"parts further apart",
       Json::object(),
       {{"1:", 120, 670, 10}, {"30", 147, 670, 20}, {"3:00", 600, 700, 30}},
       "none"},
      {"the bar's preview left out",
       {{"children", Json::array({node("text", "25", {{"name", "0:10"}, {"rect", rect(300, 620, 30, 18)}})})}},
       {{"0:54", 120, 670, 30}, {"3:00", 600, 670, 30}},
       "0.3 time-text"},
      {"its own value text", {{"patterns", {{"Value", {{"value", "0:18 of 1:00"}}}}}}, Json::array(), "0.3 value-text"},
      {"no percentage", Json::object(), {{"50%", 120, 670, 30}}, "none"},
      // A preview of the time under the pointer, above the bar, before the clock.
      {"a preview before the clock",
       Json::object(),
       {{"0:54", 300, 620, 30}, {"1:30", 120, 670, 30}, {"3:00", 600, 670, 30}},
       "0.5 time-text"},
      {"a range first", range, {{"1:30", 120, 670, 30}, {"3:00", 150, 670, 30}}, "0.5 range"},
      // A range that disagrees with the clock: behind it, a copy that lags;
      // ahead, nothing tells which of the two lags.
      {"a range behind the clock", range, {{"2:06", 120, 670, 30}, {"3:00", 150, 670, 30}}, "0.7 time-text"},
      {"a range ahead of the clock", range, {{"0:54", 120, 670, 30}, {"3:00", 150, 670, 30}}, "none"},
      {"the clock when asked", range, {{"0:54", 120, 670, 30}, {"3:00", 150, 670, 30}}, "0.3 time-text", "time-text"},
      {"a source it lacks", range, Json::array(), "none", "time-text"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Json texts = Json::array();
    int rid = 30;
    for (const Json& t : row.texts)
      texts.push_back(node("text", std::to_string(rid++), {{"name", t[0]}, {"rect", rect(t[1], t[2], t[3], 18)}}));
    start_player(row.bar, texts);
    const auto p = bar_position(find("20"), find("10"), row.source);
    EXPECT_EQ(p ? shortest_text(p->ratio) + " " + p->source : "none", row.expected);
  }
}

TEST(ClockTimesTest, EveryClockTimeOfAText) {
  EXPECT_EQ(clock_times("0:18 / 1:00"), (std::vector<std::uint64_t>{18000, 60000}));
  EXPECT_EQ(clock_times("1:02:03 of 2:00:00"), (std::vector<std::uint64_t>{3723000, 7200000}));
  EXPECT_EQ(clock_times("12:345 9:15"), std::vector<std::uint64_t>{555000});
  EXPECT_TRUE(clock_times("live").empty());
}

TEST(PercentFromTextTest, LeftmostMatchOfUpToThreeDigits) {
  KV_SEEK_NEEDS_REGEX();
  struct Row {
    const char* text;
    std::optional<double> expected;
  };
  const Row rows[] = {{"45 %", 0.45},
                      {"0%", 0.0},
                      {"150%", 1.0},
                      {"999%", 1.0},
                      {"1234%", 1.0},
                      {"15.5%", 0.05},
                      {"-20%", 0.2},
                      {"1:23", std::nullopt},
                      {"", std::nullopt},
                      {" 37% ", 0.37},
                      {"\u0664\u0665%", std::nullopt}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(percent_from_text(row.text), row.expected);
  }
}

TEST(NameContainsAnyTest, TrimmedLowerCasedTextItems) {
  const Json items = Json::array({" Player ", 3, ""});
  EXPECT_TRUE(name_contains_any("the player box", items));
  EXPECT_FALSE(name_contains_any("3", items));
  EXPECT_FALSE(name_contains_any("anything", Json::array()));
  EXPECT_FALSE(name_contains_any("anything", Json("anything")));
}

TEST_F(SliderPositionTest, PercentTextsNearTheContainer) {
  KV_SEEK_NEEDS_REGEX();
  const Json texts = Json::array({node("slider", "30", {{"name", "60%"}}), node("text", "31", {{"name", " 37% "}})});
  // No slider: only the percentage search runs; a Text beats a Slider.
  start_player(range(30, 0, 120), texts);
  EXPECT_EQ(position(false), "0.37 percent:Text");
  // An unusable range falls through to the texts as well.
  start_player(range(5, 5, 5), texts);
  EXPECT_EQ(position(), "0.37 percent:Text");
}

TEST_F(SliderPositionTest, MediaSliderTrustsOnlyItsOwnText) {
  KV_SEEK_NEEDS_REGEX();
  const Json profile = {{"PreferPercentTextRatio", true}, {"MediaSliderClass", "Media"}};
  const Json near = Json::array({node("text", "31", {{"name", "42%"}})});
  Json slider = range(30, 0, 120);
  slider["class"] = "big-media-slider";
  start_player(slider, near, profile);
  EXPECT_EQ(position(), "0.42 percent:Text");  // RangeValue ignored
  slider["patterns"]["LegacyIAccessible"] = {{"value", "12%"}};
  start_player(slider, near, profile);
  EXPECT_EQ(position(), "0.12 legacy-percent");
  slider["patterns"]["Value"] = {{"value", "45 %"}};
  start_player(slider, near, profile);
  EXPECT_EQ(position(), "0.45 valuepattern-percent");
  // Without a media class the RangeValue counts as usual.
  start_player(slider, near, {{"PreferPercentTextRatio", true}});
  EXPECT_EQ(position(), "0.25 range");
}

TEST_F(SliderPositionTest, ViewerRootIsSearchedBeforeTheContainer) {
  KV_SEEK_NEEDS_REGEX();
  // The document (class Chrome_RenderWidgetHostHWND) holds a percentage
  // beside the player and the player one of its own.
  start(browser_page(Json::array({node("text", "31", {{"name", "50%"}})}), Json::object(),
                     Json::array({node("text", "30", {{"name", "10%"}})})));
  const Json root_profile = {{"PreferViewerRoot", true}, {"ViewerRootClasses", {"chrome_render"}}};
  struct Row {
    const char* name;
    Json profile;
    const char* expected;
  };
  Json name_mismatch = root_profile;
  name_mismatch["ViewerRootNameContainsAny"] = {"nothing"};
  Json no_classes = root_profile;
  no_classes["ViewerRootClasses"] = Json::array();
  for (const Row& row :
       {Row{"viewer root first", root_profile, "0.1"}, Row{"name must match too", name_mismatch, "0.5"},
        Row{"no classes, no root", no_classes, "0.5"},
        Row{"not preferred", {{"ViewerRootClasses", {"chrome_render"}}}, "0.5"}}) {
    SCOPED_TRACE(row.name);
    apply_rules({{"Profiles", {{"r", row.profile}}}});
    const auto p = slider_position("r", {}, find("10"));
    ASSERT_TRUE(p);
    EXPECT_EQ(shortest_text(p->ratio), row.expected);
  }
  // A climb of zero elements finds no root.
  set_config("Depth", "VideoContainerLookup", 0);
  apply_rules({{"Profiles", {{"r", root_profile}}}}, {{"Depth", {{"VideoContainerLookup", 0}}}});
  EXPECT_EQ(shortest_text(slider_position("r", {}, find("10"))->ratio), "0.5");
}

}  // namespace
}  // namespace kv::test
