// Value writes through RangeValue, Value and LegacyIAccessible, and the click
// fallback on the slider.
#include <limits>

#include "seek/seek_fixture.h"

namespace kv::test {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class ValueWritesTest : public SeekTest {
 protected:
  // Slider rid 20 with the given patterns, at left 100, width 400, top 500, height 10.
  void start_slider(const Json& patterns, const Json& profile = Json::object(), int width = 400) {
    start(browser_page(Json::array({node("slider", "20", {{"rect", rect(100, 500, width, 10)}, {"patterns", patterns}}),
                                    node("slider", "21", {{"rect", rect(100, 600, 400, 10)}})})));
    Json p = profile;
    if (!p.contains("ClickMode")) p["ClickMode"] = "";
    apply_rules({{"Defaults", p}});
    set_video();
  }
  SeekEngineSettings settings(const std::string& direction) {
    return read_seek_engine_settings(seek_profile_for_rule("r"), "r", direction);
  }
  // The writes of one call, and its result.
  std::pair<bool, std::vector<std::string>> write(const std::string& direction) {
    desktop_->clear_input_log();
    const bool ok = try_value_writes(find("20"), settings(direction));
    return {ok, actions()};
  }
  static Json range(double value, double min, double max, bool write_fails = false) {
    Json r = {{"value", value}, {"min", min}, {"max", max}};
    if (write_fails) r["write_fails"] = true;
    return {{"RangeValue", r}};
  }
  using Writes = std::pair<bool, std::vector<std::string>>;
};

TEST_F(ValueWritesTest, RangeValueMovesByTheStepRatio) {
  struct Row {
    const char* name;
    Json patterns;
    const char* direction;
    Writes expected;
  };
  const Row rows[] = {
      {"forward", range(100, 0, 1000), "forward", {true, {"uia range_set_value rid=20 arg=120"}}},
      {"backward", range(100, 0, 1000), "backward", {true, {"uia range_set_value rid=20 arg=80"}}},
      {"clamped to the maximum", range(990, 0, 1000), "forward", {true, {"uia range_set_value rid=20 arg=1000"}}},
      {"clamped to the minimum", range(5, 0, 1000), "other", {true, {"uia range_set_value rid=20 arg=0"}}},
      // Already at its end: a write of the same value would move nothing.
      {"at the maximum", range(1000, 0, 1000), "forward", {false, {}}},
      {"at the minimum", range(0, 0, 1000), "backward", {false, {}}},
      // 0.2 rounds to 0: at least one whole unit on a range of ten units.
      {"whole units from a range of 10", range(5, 0, 10), "forward", {true, {"uia range_set_value rid=20 arg=6"}}},
      // A 0..1 slider moves by the ratio, not to its end.
      {"ratio slider", range(0.5, 0, 1), "forward", {true, {"uia range_set_value rid=20 arg=0.52000000000000002"}}},
      {"reversed range", range(5, 10, 0), "forward", {false, {}}},
      {"value not a number", range(kNaN, 0, 1000), "forward", {false, {}}},
      {"maximum not a number", range(100, 0, kNaN), "forward", {false, {}}},
      {"write fails", range(100, 0, 1000, true), "forward", {false, {"uia range_set_value rid=20 arg=120 failed"}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    start_slider(row.patterns);
    EXPECT_EQ(write(row.direction), row.expected);
  }
}

TEST_F(ValueWritesTest, LegacyValueIsSteppedAsANumber) {
  struct Row {
    const char* name;
    Json patterns;
    const char* direction;
    std::optional<std::string> written;  // the last write, when it succeeded
  };
  auto legacy = [](const char* text, Json more = Json::object()) {
    more["LegacyIAccessible"] = {{"value", text}};
    return more;
  };
  const Row rows[] = {
      // The range is remembered also when its write fails: step 0.02 x 1000.
      {"range memory", legacy("50", range(100, 0, 1000, true)), "forward", "70"},
      {"below zero", legacy("3", range(100, 0, 250, true)), "backward", "0"},
      {"no range: base is the number", legacy("50"), "forward", "51"},
      {"range of width 0: base is the number", legacy("500", range(100, 100, 100, true)), "forward", "510"},
      {"exponent", legacy("1e2"), "forward", "102"},
      {"plus sign", legacy("+5"), "forward", "6"},
      {"blank around", legacy(" 5"), "forward", std::nullopt},
      {"clock text", legacy("0:45"), "forward", std::nullopt},
      {"not a number", legacy("nan"), "forward", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    start_slider(row.patterns);
    const auto [ok, log] = write(row.direction);
    EXPECT_EQ(ok, row.written.has_value());
    if (row.written) {
      EXPECT_EQ(log.back(), "uia legacy_set_value rid=20 arg=\"" + *row.written + "\"");
    }
  }
}

TEST_F(ValueWritesTest, LegacyPercentText) {
  KV_SEEK_NEEDS_REGEX();
  start_slider({{"LegacyIAccessible", {{"value", "45 %"}}}}, {{"LegacyStepRatio", 0.02}});
  EXPECT_EQ(write("forward"),
            Writes(true, {"uia legacy_set_value rid=20 arg=\"45 %\"", "uia legacy_set_value rid=20 arg=\"46\""}));
  start_slider({{"LegacyIAccessible", {{"value", "45 %"}}}}, {{"LegacyStepRatio", 0.02}});
  EXPECT_EQ(write("backward").second.back(), "uia legacy_set_value rid=20 arg=\"44\"");
}

TEST_F(ValueWritesTest, SameTextWritesAndTheLegacySwitch) {
  start_slider({{"Value", {{"value", "1:05"}}}, {"LegacyIAccessible", {{"value", "7"}}}},
               {{"EnableLegacyValueWrite", false}});
  EXPECT_EQ(write("forward"),
            Writes(false, {"uia value_set_value rid=20 arg=\"1:05\"", "uia legacy_set_value rid=20 arg=\"7\""}));
  start_slider(Json::object());
  EXPECT_EQ(write("forward"), Writes(false, {}));
}

class ClickFallbackTest : public ValueWritesTest {
 protected:
  // Slider rid 20 (left 100, width `width`) with playback at `ratio` of it;
  // the alternative rid 21 at half of it.
  void start_sliders(double ratio, const Json& profile = Json::object(), int width = 400) {
    start_slider(range(ratio * 100, 0, 100), profile, width);
  }
  std::string click(const std::string& direction, bool with_primary = true) {
    desktop_->clear_input_log();
    SeekSliders sliders{with_primary ? find("20") : UiaElement(), find("21")};
    EngineRun used;
    if (!click_fallback(find("10"), sliders, settings(direction), used)) return "none";
    return actions().at(3);  // after the resting pointer's nudge
  }
};

// The click steps from where playback stands, never from the slider's middle
// or the pointer, which may lie either side of it.
TEST_F(ClickFallbackTest, PointStepsFromThePlayhead) {
  struct Row {
    const char* name;
    double ratio;
    Json profile;
    const char* direction;
    const char* expected;
  };
  const Row rows[] = {
      {"forward", 0.5, Json::object(), "forward", "cursor 320,505"},
      {"backward", 0.5, Json::object(), "backward", "cursor 280,505"},
      {"from a quarter", 0.25, Json::object(), "forward", "cursor 220,505"},
      {"height ratio", 0.5, {{"CenterYRatio", 0.8}}, "forward", "cursor 320,508"},
      {"the pointer plays no part", 0.25, {{"UseLocationValueSeek", false}}, "forward", "cursor 220,505"},
      {"clamped", 0.5, {{"StepRatio", 0.9}}, "forward", "cursor 494,505"},
      // Clamped at the end, the step would land behind the playhead.
      {"at the end", 0.999, Json::object(), "forward", "none"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    start_sliders(row.ratio, row.profile);
    desktop_->set_cursor({150, 505});
    EXPECT_EQ(click(row.direction), row.expected);
  }
}

TEST_F(ClickFallbackTest, NoPositionNoClick) {
  // The value text is no position: "1:05" alone has no length, "x" nothing.
  for (const Json& patterns :
       {Json::object(), Json{{"Value", {{"value", "1:05"}}}}, Json{{"Value", {{"value", "x"}}}}}) {
    SCOPED_TRACE(patterns.dump());
    start_slider(patterns);
    EXPECT_EQ(click("forward"), "none");
    EXPECT_TRUE(actions().empty());
  }
}

TEST_F(ClickFallbackTest, AlternativeOnlyWithSeekFallback) {
  start(browser_page(
      Json::array({node("slider", "20"),
                   node("slider", "21", {{"rect", rect(100, 600, 400, 10)}, {"patterns", range(50, 0, 100)}})})));
  apply_rules({{"Defaults", {{"ClickMode", ""}}}});
  set_video();
  EXPECT_EQ(click("forward", false), "cursor 320,605");
  apply_rules({{"Defaults", {{"ClickMode", ""}, {"AllowSeekFallback", false}}}});
  EXPECT_EQ(click("forward", false), "none");
}

TEST_F(ClickFallbackTest, SliderClassCannotForgeTheLogLine) {
  start(browser_page(Json::array({node("slider", "20",
                                       {{"class", "a|b\r\n2020-01-01 00:00:00 nseek|forged"},
                                        {"rect", rect(100, 500, 400, 10)},
                                        {"patterns", range(50, 0, 100)}}),
                                  node("slider", "21")})));
  apply_rules({{"Defaults", {{"ClickMode", ""}}}});
  set_video();
  enable_logs();
  EXPECT_EQ(click("forward"), "cursor 320,505");
  const std::string text = log(SEEK_TARGET_LOG);
  EXPECT_NE(text.find("|cls=a%7Cb%0D%0A2020-01-01 00:00:00 nseek%7Cforged|rx="), std::string::npos) << text;
}

TEST_F(ClickFallbackTest, NarrowSliderIsClickedInItsMiddle) {
  start_sliders(0.2, Json::object(), 10);
  EXPECT_EQ(click("forward"), "cursor 105,505");
}

}  // namespace
}  // namespace kv::test
