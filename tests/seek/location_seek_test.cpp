// The location seek: a click one step beside the reported position, and the
// drift compensation of the tracking-seek rule with the history it stores.
#include "seek/seek_fixture.h"

namespace kv::test {
namespace {

constexpr const char* kTracking = "weixin-native-tracking-seek";

class LocationSeekTest : public SeekTest {
 protected:
  // Slider rid 20: left 0, width 1000, top 650, height 10, on top of the
  // page; its RangeValue reports `value` of 0..100.
  void start_slider(double value, int width = 1000) {
    Json page = browser_page(Json::array());
    page["tree"]["children"][0]["children"][0]["children"].push_back(
        node("slider", "20",
             {{"rect", rect(0, 650, width, 10)},
              {"patterns", {{"RangeValue", {{"value", value}, {"min", 0}, {"max", 100}}}}}}));
    start(page);
    set_video();
  }
  void use_profile(const Json& profile) {
    Json p = profile;
    p["ClickMode"] = "";  // real input: the log shows where the click went
    apply_rules({{"Defaults", p}});
  }
  // The x of the click, or none when nothing was delivered.
  std::optional<std::int32_t> seek(const std::string& rule, const std::string& direction,
                                   const std::optional<SeekCacheHit>& hit = std::nullopt,
                                   const std::optional<std::string>& cache_key = std::nullopt) {
    desktop_->clear_input_log();
    const SeekEngineSettings s = read_seek_engine_settings(seek_profile_for_rule(rule), rule, direction);
    const auto position = slider_position(rule, find("20"), find("10"));
    if (!location_seek(find("10"), s, {find("20"), {}}, hit, cache_key, position)) return std::nullopt;
    for (const std::string& line : actions()) {
      if (line.starts_with("mouse left_down at=")) return std::stoi(line.substr(19, line.find(',') - 19));
    }
    ADD_FAILURE() << "no press";
    return std::nullopt;
  }
  // A cache hit on the slider; the test adds the history.
  SeekCacheHit history() {
    SeekCacheHit h;
    h.primary = find("20");
    return h;
  }
  std::uint32_t ago(std::uint32_t ms) { return clock_.tick_ms() - ms; }

  static Json all_forward_flags() {
    return {{"ForwardRegressCompensationEnabled", true}, {"ForwardRecentMaxAnchorEnabled", true},
            {"ForwardEarlyBoostEnabled", true},          {"ForwardMonotonicGuardEnabled", true},
            {"ForwardPlateauPushEnabled", true},         {"LocationSeekStepRatio", 0.03}};
  }
  static Json all_backward_flags() {
    return {{"BackwardRegressCompensationEnabled", true}, {"BackwardRecentMinAnchorEnabled", true},
            {"BackwardLateBoostEnabled", true},           {"BackwardMonotonicGuardEnabled", true},
            {"BackwardPlateauPushEnabled", true},         {"LocationSeekStepRatio", 0.03}};
  }
};

TEST_F(LocationSeekTest, OtherRulesStepFromTheReportedPosition) {
  start_slider(3);
  use_profile(all_forward_flags());
  enable_logs();
  EXPECT_EQ(seek("r", "forward"), 60);  // 0.03 x 1000 + 30, no compensation
  EXPECT_NE(log("kelvorant_seek_target.log")
                .find("NSEEK|target|dir=forward|rule=r|ratio=0.0300|eff=0.0300|regress=false|extra_px=0.0|tx=60|ty=655|"
                      "lx=0|lw=1000"),
            std::string::npos);
  EXPECT_EQ(seek("r", "backward"), 6);       // 30 - 30 = 0, kept 6 px from the end
  EXPECT_EQ(seek(kTracking, "Forward"), 6);  // not "forward": steps backward, never compensates
  use_profile({{"LocationSeekStepPx", 12}});
  EXPECT_EQ(seek("r", "forward"), 42);
}

TEST_F(LocationSeekTest, ForwardCompensation) {
  start_slider(3);  // reported ratio 0.03; step 30
  use_profile(all_forward_flags());
  struct Row {
    const char* name;
    std::uint32_t age;  // of every history value given
    std::optional<double> last_eff, fwd_regress, recent_max;
    std::optional<std::int32_t> last_fwd_x;
    std::int32_t x;
  };
  const std::nullopt_t none = std::nullopt;
  const Row rows[] = {
      // Regress from 0.05: eff 0.05, extra max(0.5 x 30, 8) = 15, early boost
      // doubles the step: 50 + 60 + 15.
      {"regress", 100, 0.05, none, none, none, 125},
      {"regress at the window's end", 1200, 0.05, none, none, none, 125},
      {"history too old", 1201, 0.05, none, none, none, 90},
      // The reported position has not moved since the last extra pixels.
      {"repeated regress", 100, 0.05, 0.03, none, none, 110},
      {"recent maximum anchor", 100, none, none, 0.08, none, 140},
      // The guard lifts the target to the previous one, then the plateau push
      // moves it 8 px beyond.
      {"guard and push", 100, none, none, none, 200, 208},
      {"guard beyond the end", 100, none, none, none, 2000, 994},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    SeekCacheHit h = history();
    const std::uint32_t then = ago(row.age);
    if (row.last_eff) h.last_eff_ratio = row.last_eff, h.last_eff_tick = then;
    if (row.fwd_regress) h.fwd_regress_ratio = row.fwd_regress, h.fwd_regress_tick = then;
    if (row.recent_max) h.recent_max_ratio = row.recent_max, h.recent_max_tick = then;
    if (row.last_fwd_x) h.last_fwd_x = row.last_fwd_x, h.last_fwd_x_tick = then;
    EXPECT_EQ(seek(kTracking, "forward", h), row.x);
  }
}

TEST_F(LocationSeekTest, ForwardCompensationStopsAboveItsRatio) {
  start_slider(40);
  use_profile(all_forward_flags());
  auto h = history();
  h.last_eff_ratio = 0.5, h.last_eff_tick = ago(100);
  h.last_fwd_x = 900, h.last_fwd_x_tick = ago(100);
  EXPECT_EQ(seek(kTracking, "forward", h), 430);  // 400 + 30: no regress, boost, guard or push
}

TEST_F(LocationSeekTest, BackwardCompensation) {
  start_slider(90);  // reported ratio 0.9; step 30
  use_profile(all_backward_flags());
  auto regress = history();
  regress.last_eff_ratio = 0.88, regress.last_eff_tick = ago(100);
  EXPECT_EQ(seek(kTracking, "backward", regress), 805);  // 880 - 60 (late boost) - 15
  auto guard = history();
  guard.last_bwd_x = 830, guard.last_bwd_x_tick = ago(100);
  EXPECT_EQ(seek(kTracking, "backward", guard), 822);  // guard to 830, then pushed 8 px before it
  auto anchor = history();
  anchor.recent_min_ratio = 0.86, anchor.recent_min_tick = ago(100);
  EXPECT_EQ(seek(kTracking, "backward", anchor), 800);  // from 0.86: 860 - 60
}

TEST_F(LocationSeekTest, DeliveredSeekIsStoredWithItsHistory) {
  start_slider(3);
  use_profile(all_forward_flags());
  const std::string key = "weixin-native-tracking-seek|10";
  auto h = history();
  h.last_eff_ratio = 0.05, h.last_eff_tick = ago(100);
  h.bwd_regress_ratio = 0.9, h.bwd_regress_tick = ago(100);
  h.recent_min_ratio = 0.9, h.recent_min_tick = ago(100);
  const std::uint32_t now = clock_.tick_ms();  // the seek's tick, before its press waits
  ASSERT_EQ(seek(kTracking, "forward", h, key), 125);
  SeekCacheEntry stored = STATE.lock()->seek.cache.at(key);
  EXPECT_EQ(key_of(stored.primary), "20");
  EXPECT_TRUE(stored.slider_rect.ok);
  EXPECT_EQ(stored.stamp, now);
  EXPECT_EQ(stored.last_eff_ratio, 0.05);
  EXPECT_EQ(stored.fwd_regress_ratio, 0.03);  // extra pixels were added
  EXPECT_EQ(stored.bwd_regress_ratio, 0.9);   // carried over
  EXPECT_EQ(stored.recent_max_ratio, 0.05);
  EXPECT_EQ(stored.last_fwd_x, 125);
  EXPECT_FALSE(stored.recent_min_ratio);  // the other direction's history is cleared
  EXPECT_FALSE(stored.last_bwd_x);

  // The next seek reads the stored rectangle instead of the element's; the
  // press keeps the point's place on the slider as it stands (half as wide).
  SeekCacheHit next;
  static_cast<SeekHistory&>(next) = stored;
  next.primary = stored.primary;
  next.slider_rect = {true, 0, 650, 1999, 659};
  EXPECT_EQ(seek("r", "forward", next, "r|10"), 60);
  EXPECT_EQ(STATE.lock()->seek.cache.at("r|10").slider_rect.right, 1999);  // 0.03 x 2000 + 60 on it
}

// Padding 6 on both sides leaves no room: the target is the inner end, which
// from the middle (x 5) lies behind: a forward notch there would seek back.
TEST_F(LocationSeekTest, NarrowSliderClicksItsInnerEndOnlyTheNotchesWay) {
  start_slider(50, 10);
  use_profile(Json::object());
  EXPECT_EQ(seek("r", "forward"), std::nullopt);
  EXPECT_EQ(seek("r", "backward"), 4);
}

// A step clamped at the slider's end never lands on the far side of the
// playhead, and a position that cannot be read clicks nothing.
TEST_F(LocationSeekTest, ClicksOnlyTheNotchesWayFromAKnownPosition) {
  struct Row {
    const char* name;
    double value;
    const char* direction;
    std::optional<std::int32_t> x;
  };
  const Row rows[] = {
      {"forward near the end", 99.5, "forward", std::nullopt},     // playhead x 995, the inner end 994
      {"forward just before the end", 99.3, "forward", 994},       // playhead 993
      {"backward near the start", 0.5, "backward", std::nullopt},  // playhead 5, the inner end 6
      {"backward just after the start", 0.7, "backward", 6},       // playhead 7
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    start_slider(row.value);
    use_profile(Json::object());
    EXPECT_EQ(seek("r", row.direction), row.x);
  }
  start_slider(50);
  use_profile(Json::object());
  desktop_->clear_input_log();
  const SeekEngineSettings s = read_seek_engine_settings(seek_profile_for_rule("r"), "r", "forward");
  EXPECT_FALSE(location_seek(find("10"), s, {find("20"), {}}, std::nullopt, std::nullopt, std::nullopt));
  EXPECT_TRUE(actions().empty());
}

TEST_F(LocationSeekTest, UndeliveredClickStoresNothing) {
  start_slider(3);
  set_video(kOtherApp);  // every window of the page is refused
  apply_rules({{"Defaults", {{"ClickMode", "message"}}}});
  const SeekEngineSettings s = read_seek_engine_settings(seek_profile_for_rule("r"), "r", "forward");
  EXPECT_FALSE(location_seek(find("10"), s, {find("20"), {}}, std::nullopt, "r|10",
                             slider_position("r", find("20"), find("10"))));
  EXPECT_TRUE(STATE.lock()->seek.cache.empty());
}

}  // namespace
}  // namespace kv::test
