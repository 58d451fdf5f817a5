// Seeking over whole pages recorded in a real browser (tools/record-pages):
// the detection pass at the recorded pointer, then a notch each way, on each
// road a rules document can give the hit.
#include "seek/scenario_fixture.h"
#include "seek/target_check.h"

namespace kv::test {
namespace {

class RecordedScenario : public SeekScenario {
 protected:
  // The built-in document with no pass-meta rule but, when `profile` is an
  // object, one that gives a hit on a player of `player_class` that profile
  // and the slider engine.
  static Json rules_with(const Json& profile, const std::string& player_class) {
    Json doc = Json::parse(load_rules_json());
    Json& meta = doc["WebProbe"]["PassMetaRules"];
    meta = Json::array();
    if (!profile.is_object()) return doc;
    doc["Rule"]["Control"]["NativeEmbeddedClickSeek"]["Profiles"]["recorded"] = profile;
    Json condition = {{"field", "class"}, {"op", "containsAny"}, {"values", {player_class}}};
    meta.push_back(
        {{"name", "recorded"},
         {"priority", 1},
         {"match", {{"mode", "any"}, {"conditions", {condition}}}},
         {"passMeta", {{"controlProfileKey", "recorded"}, {"specialSeekAction", "progress-click-relative"}}}});
    return doc;
  }
};

// Each road of a hit, pinned on a real tree: arrow keys for the element that
// takes them, the engine's click beside the position, its value write, and
// the second notch on the slider the first one cached.
TEST_F(RecordedScenario, NotchesTakeEachRoad) {
  if (!Regex::engine_available()) GTEST_SKIP() << "the built-in document needs the regex engine";
  struct Row {
    const char* desktop;
    Json profile;              // null: no profile, the arrow keys
    const char* player_class;  // what the profile's pass-meta rule matches
    Notches notches;
  };
  const Row rows[] = {
      // The browser's own controls: their seek slider takes the focus.
      {"recorded/native_picture", nullptr, "", keys(focus({"42,131330,4,115"}))},
      // No seek slider kept; the video and its wrapper cannot take the focus,
      // the player's own container can.
      {"recorded/clappr_picture", nullptr, "", keys(focus({"42,133442,4,263"}))},
      // The time slider runs from x 116 over 745 px and stands at 30 % (x 339);
      // a step is 3 % of its width (22 px). Its clock, recorded before it
      // redrew ("00:00"), shows the slider's time.
      {"recorded/mediaelement_picture",
       {{"PrimaryClasses", {"mejs__time-slider"}}},
       "mejs__",
       {click("361,681", "504,376"), click("317,681", "504,376")}},
      // The seek input's range is 0..60 s; a step is 1 % of it, at least one unit.
      {"recorded/plyr_picture",
       {{"UseLocationValueSeek", false}, {"Mode", "value-first"}},
       "plyr__",
       {{"uia range_set_value rid=42,131522,4,308 arg=19.002399444580078"},
        {"uia range_set_value rid=42,131522,4,308 arg=18.002399444580078"}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.desktop);
    DEBUG_LOGGING = false;
    const Json page = Json::parse(std::ifstream(std::string(KV_FIXTURES_DIR) + "/desktops/" + row.desktop + ".json"));
    detect_with(row.desktop, rules_with(row.profile, row.player_class),
                std::to_string(page["cursor"]["x"].get<int>()) + "," + std::to_string(page["cursor"]["y"].get<int>()));
    ASSERT_TRUE(hook_flags().under.load());
    if (std::string_view(row.desktop) == "recorded/mediaelement_picture")
      desktop_->show_now("42,132930,4,436", {{"name", "00:18"}});
    EXPECT_EQ(STATE.lock()->current_video_context.control_rule, row.profile.is_null() ? "" : "recorded");
    EXPECT_EQ(notch("forward"), std::make_pair(true, row.notches.forward));
    desktop_->reset_counters();
    EXPECT_EQ(notch("backward"), std::make_pair(true, row.notches.backward));
    // The engine found its slider on the first notch and takes it from its cache.
    if (row.profile.is_object()) {
      EXPECT_EQ(desktop_->uia_calls("walk_first_child"), 0u);
    }
  }
}

// Players of the shapes most pages do not have, each on the road its shape
// leaves: a strip of controls above the picture (its bar of divs pressed one
// step from the clock, whether the strip was up or had left the tree), and
// an upright player's slider down its side.
TEST_F(RecordedScenario, PlayersOfOtherShapesTakeTheirRoads) {
  if (!Regex::engine_available()) GTEST_SKIP() << "the built-in document needs the regex engine";
  struct Row {
    const char* desktop;
    Notches notches;
  };
  const Row rows[] = {
      // The bar runs from x 149 over 760 px, 0:54 of 3:00 in: a step is 3 %
      // of it (23 px) either way of x 377.
      {"recorded/jplayer_picture", {click("400,182", "504,420"), click("354,182", "504,420")}},
      // Read after the strip left the tree, playing: it comes back once the
      // pointer moves, a little further on.
      {"recorded/jplayer_picture_faded", {click("404,182", "504,420"), click("358,182", "504,420")}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.desktop);
    const Json page = Json::parse(std::ifstream(std::string(KV_FIXTURES_DIR) + "/desktops/" + row.desktop + ".json"));
    detect_with(row.desktop, Json::parse(load_rules_json()),
                std::to_string(page["cursor"]["x"].get<int>()) + "," + std::to_string(page["cursor"]["y"].get<int>()));
    ASSERT_TRUE(hook_flags().under.load());
    EXPECT_EQ(notch("forward"), std::make_pair(true, row.notches.forward));
    EXPECT_EQ(notch("backward"), std::make_pair(true, row.notches.backward));
  }
  // The side player's range runs from 0 to the clock's 3:00 and stands at its
  // 0:54; which end is the start its upright box does not say, so it is
  // written, never pressed, whatever means the document prefers. The write
  // forward left it at 56.
  detect_with("recorded/site_side_picture", Json::parse(load_rules_json()), "132,416");
  const UiaElement picture = STATE.lock()->current_video_context.mouse_element;
  for (const auto& [direction, write] : {std::pair{"forward", "arg=56"}, std::pair{"backward", "arg=54"}}) {
    SCOPED_TRACE(direction);
    desktop_->clear_input_log();
    EXPECT_TRUE(run_seek_engine(picture, direction, "").delivered);
    EXPECT_EQ(actions(), std::vector<std::string>{std::string("uia range_set_value rid=42,131586,4,129 ") + write});
  }
}

}  // namespace
}  // namespace kv::test
