// The seek engine's settings: strict key types, the fallbacks between keys and
// the values forced for the tracking-seek rule.
#include "seek/seek_fixture.h"

namespace kv::test {
namespace {

class SeekSettingsTest : public SeekTest {
 protected:
  SeekEngineSettings read(const Json& profile, const std::string& rule = "r") {
    return read_seek_engine_settings(profile, rule, "forward");
  }
};

TEST_F(SeekSettingsTest, ProfileThatIsNoObjectGivesDefaults) {
  for (const Json& profile : {Json(nullptr), Json::array({1}), Json("x")}) {
    SCOPED_TRACE(profile.dump());
    const SeekEngineSettings s = read(profile);
    EXPECT_TRUE(s.allow_seek_fallback && s.allow_click_fallback && s.use_location_value_seek);
    EXPECT_EQ(s.mode, "location-value-first");
    EXPECT_EQ(s.click_mode, "controlclick");
    EXPECT_EQ(s.message_target, "self");
    EXPECT_EQ(s.message_fallback_target, "");
    EXPECT_EQ(s.value_step_ratio, 0.02);
    EXPECT_EQ(s.legacy_step_ratio, 0.02);
    EXPECT_EQ(s.seek_cache_ttl_ms, 180u);
    EXPECT_FALSE(s.class_hints.value);
    EXPECT_EQ(s.drift.forward.regress_limit, 0.1);
    EXPECT_EQ(s.drift.backward.regress_limit, 0.85);
    EXPECT_EQ(s.drift.forward.regress_extra_multiplier, 0.5);
    EXPECT_EQ(s.container_lookup_depth, 10);
  }
}

TEST_F(SeekSettingsTest, KeysOfTheWrongTypeGiveTheirDefault) {
  EXPECT_FALSE(read({{"AllowSeekFallback", "false"}, {"AllowFallback", false}}).allow_seek_fallback);
  EXPECT_TRUE(read({{"AllowSeekFallback", true}, {"AllowFallback", false}}).allow_seek_fallback);
  EXPECT_EQ(read({{"Mode", "Value-First"}}).mode, "Value-First");  // kept as written
  EXPECT_EQ(read({{"Mode", ""}}).mode, "");
  EXPECT_EQ(read({{"ClickMode", "ControlClick"}}).click_mode, "controlclick");
  EXPECT_EQ(read({{"MessageFallbackTarget", "Root"}}).message_fallback_target, "root");
  EXPECT_EQ(read({{"MessageFallbackTarget", 3}}).message_fallback_target, "");
  EXPECT_EQ(read({{"ValueStepRatio", 0.1}}).legacy_step_ratio, 0.1);
  EXPECT_EQ(read({{"ValueStepRatio", 0.1}, {"LegacyStepRatio", 1}}).legacy_step_ratio, 1.0);
  EXPECT_FALSE(read({{"PreferWidestSlider", 1}}).prefer_widest_slider);
  EXPECT_FALSE(read({{"MediaSliderClass", ""}}).media_slider_class);
  EXPECT_EQ(read({{"MediaSliderClass", "Media-Slider"}}).media_slider_class, "media-slider");
  EXPECT_TRUE(read({{"EnableSeekCache", 0}}).enable_seek_cache);

  struct Window {
    Json value;
    std::uint32_t ttl;
  };
  for (const Window& row : {Window{250.0, 180}, Window{-1, 180}, Window{400, 400}, Window{"400", 180},
                            Window{Json(std::uint64_t{0x1'0000'0190}), 400}}) {
    SCOPED_TRACE(row.value.dump());
    EXPECT_EQ(read({{"SeekCacheTtlMs", row.value}}).seek_cache_ttl_ms, row.ttl);
    EXPECT_EQ(read({{"ForwardMonotonicGuardWindowMs", row.value}}).drift.forward.guard_window_ms,
              row.ttl == 180 ? 1200u : row.ttl);
  }
}

TEST_F(SeekSettingsTest, ClassListsKeepTheValueAndTheirTextItems) {
  const SeekEngineSettings s =
      read({{"ClassHints", Json::array({"seek", 3, Json::array({"a", "b"}), ""})}, {"PrimaryClasses", "seek"}});
  EXPECT_EQ(s.class_hints.value, Json::array({"seek", 3, Json::array({"a", "b"}), ""}));
  EXPECT_EQ(s.class_hints.items, (std::vector<std::string>{"seek", ""}));
  EXPECT_EQ(s.primary_classes.value, Json("seek"));
  EXPECT_TRUE(s.primary_classes.items.empty());
  EXPECT_FALSE(s.fallback_classes.value);
}

TEST_F(SeekSettingsTest, DriftMultipliersBelowOneAddNothing) {
  const SeekEngineSettings s = read({{"ForwardRegressCompensationStepMultiplier", 0.5},
                                     {"BackwardRegressCompensationStepMultiplier", 3},
                                     {"ForwardRegressCompensationEnabled", 1},
                                     {"BackwardPlateauPushEnabled", true}});
  EXPECT_EQ(s.drift.forward.regress_extra_multiplier, 0);
  EXPECT_EQ(s.drift.backward.regress_extra_multiplier, 2);
  EXPECT_FALSE(s.drift.forward.regress_enabled);  // only the JSON value true switches it on
  EXPECT_TRUE(s.drift.backward.push_enabled);
}

TEST_F(SeekSettingsTest, TrackingRuleIsForcedToItsOwnWindow) {
  const Json profile = {{"MessageTarget", "root"}, {"MessageFallbackTarget", "parent"}, {"ClickMode", "message"}};
  const SeekEngineSettings forced = read(profile, "weixin-native-tracking-seek");
  EXPECT_EQ(forced.message_target, "self-only");
  EXPECT_EQ(forced.message_fallback_target, "");
  EXPECT_EQ(forced.click_options, Json({{"forceSingleHwnd", true}}));
  EXPECT_EQ(forced.click_mode, "message");
  const SeekEngineSettings other = read(profile, "Weixin-Native-Tracking-Seek");
  EXPECT_EQ(other.message_target, "root");
  EXPECT_EQ(other.message_fallback_target, "parent");
  EXPECT_EQ(other.click_options, Json::object());
}

TEST_F(SeekSettingsTest, ContainerDepthAndVideoWindowComeFromState) {
  set_config("Depth", "VideoContainerLookup", 0);
  set_video(kBrowser);
  const SeekEngineSettings s = read(Json::object());
  EXPECT_EQ(s.container_lookup_depth, 0);
  EXPECT_EQ(s.video_window, kBrowser);
}

}  // namespace
}  // namespace kv::test
