// The seek dispatcher end to end on in-memory pages: the local-player keys,
// the profile's slider seek, buttons, the WhatsApp click, arrow keys, and the
// batches it refuses (false, nothing sent, a warning).
#include <limits>
#include <optional>

#include "config/apply.h"
#include "detect/routing.h"
#include "platform/uia_backend.h"
#include "seek/dispatch.h"
#include "seek/engine.h"
#include "seek/seek_fixture.h"
#include "support/player_page.h"

namespace kv::test {
namespace {

// A click by real input, the pointer put back at 600,400. The first of a
// batch wakes the player: the resting pointer moves a pixel aside and back.
std::vector<std::string> click_lines(int x, int y, bool arriving = true) {
  return pressed(std::to_string(x) + "," + std::to_string(y), "600,400", arriving);
}

// What a player gets: its element under the pointer clicked by real input.
std::vector<std::string> bar_click(int x, int y = 655) { return click_lines(x, y); }

class WebDispatchTest : public SeekTest {
 protected:
  // The video (rid 11) over most of the player, the seek slider (rid 20,
  // RangeValue 100 of 0..1000: 10 s of 100 s) below it, backward and forward
  // buttons (rid 21, 22) beside each other under the slider. The player
  // seeks on arrow keys wherever the focus lies in it (`keys`), on its bar
  // and by its buttons, ten seconds a press; `media` adds to or changes that.
  void start_page(const Json& slider_more = Json::object(), const Json& buttons_more = Json::object(),
                  const Json& media = Json::object(), const Json& video_more = Json::object(),
                  const Json& more_nodes = Json::array()) {
    Json slider = {{"class", "progress"},
                   {"value", "0:10 of 1:40"},
                   {"rect", rect(100, 650, 1000, 10)},
                   {"patterns", {{"RangeValue", {{"value", 100}, {"min", 0}, {"max", 1000}}}}}};
    for (const auto& [k, v] : slider_more.items()) slider[k] = v;
    // Named for jumps that fit the step; the player's own jumps are larger.
    Json backward = {{"name", "Back 5 s"}, {"rect", rect(1000, 670, 20, 20)}};
    Json forward = {{"name", "Ahead 5 s"}, {"rect", rect(1030, 670, 20, 20)}};
    for (const auto& [k, v] : buttons_more.items()) backward[k] = v;
    Json video = {{"name", "video"}, {"rect", rect(100, 100, 1000, 540)}};
    if (video_more.is_object()) video.update(video_more);
    Json player = {{"duration", 100}, {"time", 10},  {"shows", {{{"rid", "20"}}}},
                   {"keys", {"*"}},   {"bar", "20"}, {"buttons", {{"21", -10}, {"22", 10}}},
                   {"picture", "11"}};
    if (media.is_object()) player.update(media);
    Json nodes = Json::array({node("group", "11", video), node("slider", "20", slider), node("button", "21", backward),
                              node("button", "22", forward)});
    for (const Json& more : more_nodes) nodes.push_back(more);
    start(browser_page(nodes, {{"media", player}}));
    apply_rules({{"Defaults", {{"ClickMode", ""}}}});
  }
  bool notch(const std::string& direction = "forward", std::int64_t step = 1) {
    desktop_->clear_input_log();
    return send_control(direction, false, kBrowser, step);
  }
  void with_buttons() {
    auto state = STATE.lock();
    state->current_video_context.backward_action = find("21");
    state->current_video_context.forward_action = find("22");
  }
  void with_slider() { STATE.lock()->current_video_context.seek_slider = find("20"); }
  double time() { return desktop_->media_time(); }
};

TEST_F(WebDispatchTest, ProfileHandsTheNotchToTheSliderEngine) {
  start_page();
  // The cache outlives the batch's wait for the player's controls.
  apply_rules({{"Defaults", {{"ClickMode", ""}, {"SeekCacheTtlMs", 1000}}}});
  publish_hit({{"specialSeekAction", "progress-click-relative"}}, "html5");
  EXPECT_TRUE(notch());
  // Position 0.1 of the slider (x 200) plus 3 % of its width: 13 s.
  EXPECT_EQ(actions(), bar_click(230));
  EXPECT_NEAR(time(), 13, 0.01);
  // The next notch finds the slider in the seek cache and steps from 13 s.
  desktop_->reset_counters();
  clock_.advance_ms(50);
  EXPECT_TRUE(notch("backward"));
  EXPECT_EQ(actions(), bar_click(200));
  EXPECT_EQ(desktop_->uia_calls("walk_first_child"), 0u);
}

TEST_F(WebDispatchTest, ArrowKeysAfterTheFocus) {
  start_page();
  publish_hit();
  const std::uint32_t before = clock_.tick_ms();
  EXPECT_TRUE(notch("forward", 3));
  // The element under the pointer is the video, which takes the focus.
  EXPECT_EQ(actions(), (std::vector<std::string>{"uia set_focus rid=11"} + arrow(true, 3)));
  // 30 ms after each key, and 30 ms until the slider showed the move.
  EXPECT_EQ(clock_.tick_ms() - before, 120u);
  EXPECT_EQ(time(), 25);

  // A negative delay from the document waits nothing rather than for ages;
  // the keys, known to move this player, go without the wait for the move.
  set_config("Timing", "WebKeyDelayMs", -5);
  publish_hit();
  const std::uint32_t again = clock_.tick_ms();
  EXPECT_TRUE(notch("forward", 2));
  EXPECT_EQ(clock_.tick_ms() - again, 0u);
}

TEST_F(WebDispatchTest, GroupSliderGetsThePointerBeforeTheKeys) {
  start_page({{"type", "group"}});
  publish_hit();
  with_slider();
  EXPECT_TRUE(notch("backward"));
  // It stands on the slider while the key goes, then goes back where it rested.
  EXPECT_EQ(actions(), (std::vector<std::string>{"uia set_focus rid=11", "cursor 600,655"} + arrow(false) +
                        std::vector<std::string>{"cursor 600,400"}));
}

// A seek bar that is a group (a site's plain elements) with nothing
// focusable near it gets no keys: they would reach the page. It is clicked one
// step from where playback stands, by the slider engine when the profile knows
// the bar's class, else as the bar lying across the bottom of the picture.
TEST_F(WebDispatchTest, GroupSeekBarWithNothingFocusableGetsNoKeys) {
  for (const bool known_class : {false, true}) {
    SCOPED_TRACE(known_class ? "the bar's class is known" : "no class known");
    start_page({{"type", "group"}}, Json::object(), Json::object(), {{"focusable", false}});
    Json defaults = {{"ClickMode", ""}};
    if (known_class) defaults["ClassHints"] = defaults["PrimaryClasses"] = {"progress"};
    apply_rules({{"Defaults", defaults}});
    publish_hit();
    with_slider();
    enable_logs();
    const std::size_t logged = log("error.log").size();
    EXPECT_TRUE(notch());
    EXPECT_EQ(actions(), bar_click(230));
    EXPECT_EQ(log("error.log").substr(logged).find("Seek"), std::string::npos) << log("error.log");
  }
}

// A slider whose value disagrees with the player's clock by more than half a
// step: one behind is a copy that lags (a page that copies the position now
// and then), and the press steps from the clock. One ahead may be a copy not
// refreshed on a seek back, a range of something else (590 of 600 beside a
// clock at 1:23, where a press from the range jumps to the video's end) or
// the live one beside a clock that lags: nothing tells which, and neither is
// pressed from. A lone time (it may be the time left) is no clock: the slider
// is taken as it reads. Nothing here takes keys.
TEST_F(WebDispatchTest, ASliderThatDisagreesWithTheClockIsNotPressedFrom) {
  struct Row {
    const char* name;
    double time;        // where the player stands
    double slider;      // the slider's RangeValue, never refreshed; below 0: it follows playback
    const char* clock;  // the clock's text, a format where it follows playback
    bool clock_live;
    std::vector<std::string> forward, backward;  // none: handed back
    double duration = 100;
    double slider_max = 1000;
  };
  const Row rows[] = {
      {"a slider 40 s behind", 50, 100, "{t} / {d}", true, bar_click(630), bar_click(570)},
      {"a slider 1 s behind", 50, 490, "{t} / {d}", true, bar_click(620), bar_click(560)},
      // Within half a step (1.5 s) ahead the slider stands; beyond, nothing.
      {"a slider just within half a step ahead", 50, 514, "{t} / {d}", true, bar_click(644), bar_click(584)},
      {"a slider just beyond half a step ahead", 50, 516, "{t} / {d}", true, {}, {}},
      {"a slider not refreshed on a seek back", 54, 630, "{t} / {d}", true, {}, {}},
      {"a range at its end beside the clock", 83, 590, "{t} / {d}", true, {}, {}, 600, 600},
      {"a clock behind a live slider", 80, -1, "0:50 / 1:40", false, {}, {}},
      // The time left, say: the slider's own value stands.
      {"a lone time ahead", 10, -1, "0:50", false, bar_click(230), bar_click(170)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    for (const auto& [direction, expected] : {std::pair{"forward", row.forward}, {"backward", row.backward}}) {
      SCOPED_TRACE(direction);
      // Each direction from the same start: the first one's click moved the player.
      Json shows = Json::array();
      Json slider = {{"focusable", false}};
      if (row.slider < 0) {
        shows.push_back({{"rid", "20"}});
      } else {
        slider["patterns"] = {{"RangeValue", {{"value", row.slider}, {"min", 0}, {"max", row.slider_max}}}};
      }
      // A range of its own length says nothing of the 1:40 the default value text gives.
      if (row.slider_max != 1000) slider["value"] = "";
      Json clock = {{"rect", rect(1000, 700, 60, 14)}};
      if (row.clock_live) {
        shows.push_back({{"rid", "30"}, {"name", row.clock}});
      } else {
        clock["name"] = row.clock;
      }
      start_page(slider, {},
                 {{"duration", row.duration}, {"time", row.time}, {"keys", Json::array()}, {"shows", shows}},
                 {{"focusable", false}}, Json::array({node("text", "30", clock)}));
      publish_hit();
      with_slider();
      enable_logs();
      const std::size_t logged = log("error.log").size();
      EXPECT_EQ(notch(direction), !expected.empty());
      EXPECT_EQ(actions(), expected);
      if (expected.empty()) {
        const std::string said = log("error.log").substr(logged);
        EXPECT_EQ(time(), row.time);
        EXPECT_EQ(count_of(said, " - WARNING - "), 1u) << said;
        EXPECT_NE(said.find("SeekSliderRefused:reason=slider-ahead-of-clock"), std::string::npos) << said;
      }
    }
  }
}

// A slider behind the clock: the burst's next notch steps from the clock as
// well, and a player that ignores the press gets no second one (the notch,
// whose press went out, is kept all the same).
TEST_F(WebDispatchTest, ASliderBehindTheClockStepsFromTheClockAcrossABurst) {
  const auto page = [&](bool bar_seeks) {
    Json media = {{"time", 54}, {"keys", Json::array()}, {"shows", {{{"rid", "30"}, {"name", "{t} / {d}"}}}}};
    if (!bar_seeks) media["bar"] = "";
    start_page({{"focusable", false}, {"patterns", {{"RangeValue", {{"value", 100}, {"min", 0}, {"max", 1000}}}}}}, {},
               media, {{"focusable", false}}, Json::array({node("text", "30", {{"rect", rect(1000, 700, 60, 14)}})}));
    apply_rules({{"Defaults", {{"ClickMode", ""}, {"SeekCacheTtlMs", 1000}}}});
    publish_hit();
    with_slider();
  };
  page(true);
  EXPECT_TRUE(notch());
  EXPECT_NEAR(time(), 57, 0.01);
  clock_.advance_ms(50);
  EXPECT_TRUE(notch());
  // The clock shows 0:56 of 56.99 s: one step from it, 59 s.
  EXPECT_EQ(actions(), bar_click(690));
  EXPECT_NEAR(time(), 59, 0.01);

  page(false);
  EXPECT_TRUE(notch());
  EXPECT_EQ(actions(), bar_click(670));
  EXPECT_EQ(time(), 54);
}

// The keys' focus goes to what takes arrow keys as seeks, read from the
// elements: the seek slider, else the video, else the player's container,
// each only when it can take the keyboard focus. A container must frame the
// video (at most half as large again), or be the player the detection found.
// Where nothing takes the keys, the seek bar is clicked from where playback
// stands; a time button under the pointer takes the focus too but ignores
// arrows.
TEST_F(WebDispatchTest, KeysGoToAnElementThatSeeksWithThem) {
  struct Row {
    const char* name;
    bool player, video, slider;        // each can take the keyboard focus
    bool slider_known;                 // the detection kept the seek slider
    std::vector<std::string> actions;  // before the keys; none: no keys, the bar is clicked
    Json player_more = Json::object();
    std::int64_t levels = 3;
    Json region = nullptr;  // a focusable page region around the player: its rectangle
    Json slider_more = Json::object();
  };
  const Row rows[] = {
      {"focusable seek slider", true, true, true, true, {"uia set_focus rid=20"}},
      {"slider that cannot take the focus", true, true, false, true, {"uia set_focus rid=12"}},
      // Faded controls slid partly below the player's edge: focused, the
      // slider would scroll the player that clips it.
      {"a slider the player's edge cuts",
       true,
       true,
       true,
       true,
       {"uia set_focus rid=12"},
       Json::object(),
       3,
       false,
       {{"rect", rect(100, 695, 1000, 10)}}},
      // Flush with the edge: nothing clips it.
      {"a slider flush with the player's edge",
       true,
       true,
       true,
       true,
       {"uia set_focus rid=20"},
       Json::object(),
       3,
       false,
       {{"rect", rect(100, 690, 1000, 10)}}},
      // Wholly outside its holder's box (a player docked in a corner, away
      // from its place in the page): focused, the slider would have the
      // browser scroll the holder to it. The keys go to the video.
      {"a slider just below the player",
       true,
       true,
       true,
       true,
       {"uia set_focus rid=12"},
       Json::object(),
       3,
       false,
       {{"rect", rect(100, 700, 1000, 10)}}},
      {"a slider below the player",
       true,
       true,
       true,
       true,
       {"uia set_focus rid=12"},
       Json::object(),
       3,
       false,
       {{"rect", rect(100, 710, 1000, 10)}}},
      {"video that cannot take the focus", true, false, true, false, {"uia set_focus rid=11"}},
      {"a player container that is a pane", true, false, false, false, {"uia set_focus rid=11"}, {{"type", "pane"}}},
      {"nothing but the time button", false, false, false, true, {}},
      // The climb from the button ends below the video; the player the
      // detection found is still asked.
      {"player above the climb", true, true, false, false, {"uia set_focus rid=11"}, Json::object(), 1},
      {"two levels reach the video", true, true, false, false, {"uia set_focus rid=12"}, Json::object(), 2},
      // Never a control that the keys would work instead of seeking.
      {"player named like a comment box", true, false, false, false, {}, {{"name", "comment"}}},
      {"player named like a volume control", true, false, false, false, {}, {{"name", "mute"}}},
      {"player named like a play button", true, false, false, false, {}, {{"name", "play"}}},
      // Nor the browser's own panes above the page.
      {"nothing in the page, a long climb", false, false, false, true, {}, Json::object(), 8},
      // Nor a page region around the player: a main column or a carousel
      // scrolls or changes slide on arrows.
      {"a focusable region around the player",
       false,
       false,
       false,
       false,
       {},
       Json::object(),
       8,
       rect(0, 80, 1920, 1000)},
      // A box around the video is the player's while at most 1.5 times its area.
      {"a focusable box of 1.5 times the video's area",
       false,
       false,
       false,
       false,
       {"uia set_focus rid=30"},
       Json::object(),
       8,
       rect(100, 100, 1000, 810)},
      {"a focusable box a row larger", false, false, false, false, {}, Json::object(), 8, rect(100, 100, 1000, 811)},
      // A player drawn wholly outside the column that holds it takes no focus;
      // a column that meets the video on an edge holds it. A holder a pixel
      // wide or high is of no size and clips nothing; one of two does.
      {"a player docked away from its column",
       true,
       true,
       false,
       false,
       {},
       Json::object(),
       8,
       rect(1200, 100, 400, 300)},
      {"a column touching the right edge",
       true,
       true,
       false,
       false,
       {"uia set_focus rid=12"},
       Json::object(),
       8,
       rect(1099, 100, 400, 300)},
      {"a column touching the left edge",
       true,
       true,
       false,
       false,
       {"uia set_focus rid=12"},
       Json::object(),
       8,
       rect(0, 100, 101, 300)},
      {"a column touching the top edge",
       true,
       true,
       false,
       false,
       {"uia set_focus rid=12"},
       Json::object(),
       8,
       rect(100, 0, 400, 101)},
      {"a column touching the bottom edge",
       true,
       true,
       false,
       false,
       {"uia set_focus rid=12"},
       Json::object(),
       8,
       rect(100, 639, 400, 300)},
      {"a holder a pixel wide",
       true,
       true,
       false,
       false,
       {"uia set_focus rid=12"},
       Json::object(),
       8,
       rect(1200, 100, 1, 300)},
      {"a holder a pixel high",
       true,
       true,
       false,
       false,
       {"uia set_focus rid=12"},
       Json::object(),
       8,
       rect(1200, 100, 300, 1)},
      {"a holder of two pixels", true, true, false, false, {}, Json::object(), 8, rect(1200, 100, 2, 2)},
      // A focus the player refuses leaves the keys unsent.
      {"a player that refuses the focus",
       true,
       false,
       false,
       false,
       {"uia set_focus rid=11 failed"},
       {{"faults", {{"focus_fails", true}}}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Json time_button = node("button", "13", {{"name", "0:42 / 3:00"}, {"rect", rect(500, 380, 200, 40)}});
    Json video = node("group", "12",
                      {{"name", "video"},
                       {"rect", rect(100, 100, 1000, 540)},
                       {"focusable", row.video},
                       {"children", Json::array({time_button})}});
    Json slider = node("slider", "20",
                       {{"class", "progress"},
                        {"rect", rect(100, 650, 1000, 10)},
                        {"focusable", row.slider},
                        {"patterns", {{"RangeValue", {{"value", 100}, {"min", 0}, {"max", 1000}}}}}});
    slider.update(row.slider_more);
    Json player = node("group", "11",
                       {{"class", "stage"},
                        {"rect", rect(100, 100, 1000, 600)},
                        {"focusable", row.player},
                        {"children", Json::array({video, slider})}});
    player.update(row.player_more);
    if (!row.region.is_null()) {
      player = node("group", "30", {{"class", "main"}, {"rect", row.region}, {"children", Json::array({player})}});
    }
    Json page = browser_page(Json::array({player}));
    page["media"] = {{"duration", 100}, {"time", 10}, {"shows", {{{"rid", "20"}}}}, {"keys", {"*"}}, {"bar", "20"}};
    start(page);
    apply_rules({{"Defaults", {{"ClickMode", ""}}}}, {{"Depth", {{"FocusMaxParentLevels", row.levels}}}});
    publish_hit();
    enable_logs();
    {
      auto state = STATE.lock();
      state->current_video_context.mouse_element = find("13");
      state->current_video_context.video_hit_node = find("11");
      if (row.slider_known) state->current_video_context.seek_slider = find("20");
    }
    const bool keys = !row.actions.empty() && row.actions.back().find("failed") == std::string::npos;
    EXPECT_TRUE(notch("backward"));
    // The bar's click one step (3 % of its width) back from 10 %.
    EXPECT_EQ(actions(), keys ? row.actions + arrow(false) : row.actions + bar_click(170, 655));
    EXPECT_NEAR(time(), keys ? 5 : 7, 0.01);
    EXPECT_EQ(log("error.log").find("Seek"), std::string::npos) << log("error.log");
  }
}

// A carousel's track of slides, as large as the carousel and translated by
// whole slides, lies beside the carousel while the slide shown fills it: the
// track scrolls nothing, and the keys reach the slide's slider. A track of
// another size, one moved along both axes, or a carousel that does not hold
// the slider leaves the track a holder the slider lies outside of: no focus,
// the bar is clicked.
TEST_F(WebDispatchTest, ACarouselsTrackMovedAsideLetsTheKeysReachItsSlide) {
  struct Row {
    const char* name;
    Json track, carousel;
    const char* focus;  // the element that takes the keys; none: the bar is clicked
  };
  const Json carousel = rect(100, 100, 1000, 600);
  const Row rows[] = {
      {"moved a slide's width left", rect(-900, 100, 1000, 600), carousel, "20"},
      {"moved a slide's height up", rect(100, -500, 1000, 600), carousel, "20"},
      {"4 px wider", rect(-904, 100, 1004, 600), carousel, "20"},
      {"5 px wider", rect(-905, 100, 1005, 600), carousel, nullptr},
      {"4 px lower", rect(-900, 104, 1000, 600), carousel, "20"},
      {"moved along both axes", rect(-900, -500, 1000, 600), carousel, nullptr},
      {"a carousel ending on the slider's last row", rect(-900, 100, 1000, 560), rect(100, 100, 1000, 560), "20"},
      // The video above the slider is still in it.
      {"a carousel a row short of the slider", rect(-900, 100, 1000, 559), rect(100, 100, 1000, 559), "12"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Json time_button = node("button", "13", {{"name", "0:42 / 3:00"}, {"rect", rect(500, 380, 200, 40)}});
    Json video =
        node("group", "12",
             {{"name", "video"}, {"rect", rect(100, 100, 1000, 540)}, {"children", Json::array({time_button})}});
    Json slider = node("slider", "20",
                       {{"class", "progress"},
                        {"rect", rect(100, 650, 1000, 10)},
                        {"patterns", {{"RangeValue", {{"value", 100}, {"min", 0}, {"max", 1000}}}}}});
    Json slide = node("group", "11", {{"rect", rect(100, 100, 1000, 600)}, {"children", Json::array({video, slider})}});
    Json track = node("group", "31", {{"rect", row.track}, {"focusable", false}, {"children", Json::array({slide})}});
    Json around =
        node("group", "30", {{"rect", row.carousel}, {"focusable", false}, {"children", Json::array({track})}});
    Json page = browser_page(Json::array({around}));
    page["media"] = {{"duration", 100}, {"time", 10}, {"shows", {{{"rid", "20"}}}}, {"keys", {"*"}}, {"bar", "20"}};
    start(page);
    apply_rules({{"Defaults", {{"ClickMode", ""}}}}, Json::object());
    publish_hit();
    enable_logs();
    {
      auto state = STATE.lock();
      state->current_video_context.mouse_element = find("13");
      state->current_video_context.video_hit_node = find("11");
      state->current_video_context.seek_slider = find("20");
    }
    EXPECT_TRUE(notch("backward"));
    EXPECT_EQ(actions(), row.focus
                             ? std::vector<std::string>{std::string("uia set_focus rid=") + row.focus} + arrow(false)
                             : bar_click(170, 655));
    EXPECT_NEAR(time(), row.focus ? 5 : 7, 0.01);
  }
}

// Firefox's video element takes the focus with or without its own controls
// (known by the picture-in-picture toggle Firefox draws in it); without them
// nothing answers the keys there, as in Chromium, where such a video cannot
// take the focus: the keys go to a player around it that takes the focus, or
// nowhere. A bare video is what Firefox leaves of a player whose controls
// faded out of its tree: the resting pointer wakes it, and where nothing
// comes back the notch goes back to the wheel with nothing else sent.
TEST_F(WebDispatchTest, FirefoxVideoWithoutItsControlsTakesNoKeys) {
  struct Row {
    const char* name;
    bool own_slider;    // Firefox's "Position" slider in the video: its own controls are on
    bool toggle;        // the picture-in-picture toggle in the video
    bool player_focus;  // the player around the video takes the focus
    std::vector<std::string> actions;
  };
  const Row rows[] = {
      {"a bare video, nothing around it", false, true, false, {}},
      {"a bare video in a player that takes the focus", false, true, true, {"uia set_focus rid=11"}},
      {"with its own controls", true, true, false, {"uia set_focus rid=12"}},
      // No toggle (a short clip): nothing tells it from a player's own picture.
      {"a video without the toggle", false, false, false, {"uia set_focus rid=12"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Json inside = Json::array();
    if (row.toggle)
      inside.push_back(
          node("button", "13",
               {{"id", "pictureInPictureToggle"}, {"name", "Pop out this video"}, {"rect", rect(900, 300, 60, 40)}}));
    if (row.own_slider)
      inside.push_back(node("slider", "14",
                            {{"name", "Position"},
                             {"rect", rect(150, 600, 800, 30)},
                             {"focusable", false},
                             {"patterns", {{"RangeValue", {{"value", 10}, {"min", 0}, {"max", 100}}}}}}));
    Json video = node("group", "12", {{"rect", rect(100, 100, 1000, 540)}, {"children", inside}});
    Json player = node("group", "11",
                       {{"class", "stage"},
                        {"rect", rect(100, 100, 1000, 600)},
                        {"focusable", row.player_focus},
                        {"children", Json::array({video})}});
    Json page = browser_page(Json::array({player}));
    page["media"] = {{"duration", 100}, {"time", 10}, {"keys", {"*"}}};
    start(page);
    apply_rules({{"Defaults", {{"ClickMode", ""}}}});
    publish_hit();
    enable_logs();
    {
      auto state = STATE.lock();
      state->current_video_context.mouse_element = find("12");
      state->current_video_context.video_hit_node = find("12");
    }
    const bool keys = !row.actions.empty();
    EXPECT_EQ(notch(), keys);
    const std::vector<std::string> wake = {"cursor 599,400", "cursor 598,400", "cursor 600,400"};
    EXPECT_EQ(actions(), keys ? row.actions + arrow(true) : wake);
    EXPECT_EQ(time(), keys ? 15 : 10);
    if (!keys) {
      EXPECT_NE(log("error.log").find("SeekKeysNoTarget|dir=forward"), std::string::npos) << log("error.log");
    }
  }
}

// Firefox steps a range input of step "any" by 1 on an arrow key: on a range
// of a share from 0 to 1 one key would leap to the end. There its slider
// takes no keys (the player's box does); a range of seconds, or Chromium, does.
TEST_F(WebDispatchTest, ASliderOfAShareTakesNoKeysInFirefox) {
  struct Row {
    const char* name;
    const char* window_class;
    double max;
    bool slider_keys;
  };
  const Row rows[] = {
      {"a share in Firefox", "MozillaWindowClass", 1, false},
      {"a range of seconds in Firefox", "MozillaWindowClass", 100, true},
      {"a share in Chromium", "Chrome_WidgetWin_1", 1, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Json video = node("group", "11", {{"rect", rect(100, 100, 1000, 540)}, {"focusable", true}});
    Json slider = node("slider", "20",
                       {{"value", "0:10 of 1:40"},
                        {"rect", rect(100, 650, 1000, 10)},
                        {"patterns", {{"RangeValue", {{"value", row.max / 10}, {"min", 0}, {"max", row.max}}}}}});
    Json page = browser_page(Json::array({video, slider}));
    page["windows"][0]["class"] = row.window_class;
    page["media"] = {{"duration", 100}, {"time", 10}, {"keys", {"*"}}, {"shows", {{{"rid", "20"}}}}};
    start(page);
    apply_rules({{"Defaults", {{"ClickMode", ""}}}});
    publish_hit();
    with_slider();
    EXPECT_TRUE(notch());
    const std::vector<std::string> sent = actions();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front(), row.slider_keys ? "uia set_focus rid=20" : "uia set_focus rid=11");
  }
}

// A volume slider is never the seek target, named or not: a short one beside
// a button, or one standing upright, takes neither the keys nor the clicks.
TEST_F(WebDispatchTest, VolumeSlidersAreNeverTheSeekTarget) {
  struct Row {
    const char* name;
    Json slider;
  };
  const Row rows[] = {
      {"short, beside a button", {{"rect", rect(150, 670, 80, 10)}}},
      {"upright", {{"rect", rect(1060, 400, 10, 200)}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Json slider = {{"patterns", {{"RangeValue", {{"value", 50}, {"min", 0}, {"max", 100}}}}}};
    slider.update(row.slider);
    Json page = browser_page(
        Json::array({node("group", "11", {{"name", "video"}, {"rect", rect(100, 100, 1000, 540)}}),
                     node("button", "12", {{"rect", rect(100, 670, 40, 20)}}), node("slider", "20", slider)}));
    page["media"] = {{"duration", 100}, {"time", 10}, {"keys", {"11"}}, {"bar", "20"}};
    start(page);
    apply_rules({{"Defaults", {{"ClickMode", ""}}}});
    publish_hit();
    with_slider();
    EXPECT_TRUE(notch());
    EXPECT_EQ(actions(), (std::vector<std::string>{"uia set_focus rid=11"} + arrow(true)));
    EXPECT_EQ(time(), 15);
  }
}

// A notch that moved nothing is no success: the next road is tried, and the
// one that moved the player is remembered for its later notches. Two roads
// of keys leave a press the time it needs by the batch's deadline, 500 ms
// after it began; the last road's wait may run past it. A notch whose input
// went out is kept, moved or not, said once per batch; the later notches of
// a player that nothing moved go back to the wheel, said once each, unless
// the deadline left roads untried.
TEST_F(WebDispatchTest, RoadThatMovedNothingGivesWayToTheNext) {
  struct Row {
    const char* name;
    Json media;
    Json profile;
    std::vector<std::string> first, later;  // the input of the first notch and of the next one
    bool first_moves, later_moves;
    Json slider = Json::object();
  };
  const Json unwritable = {
      {"patterns", {{"RangeValue", {{"value", 100}, {"min", 0}, {"max", 1000}, {"write_fails", true}}}}}};
  const std::vector<std::string> slider_keys = std::vector<std::string>{"uia set_focus rid=20"} + arrow(true);
  const std::vector<std::string> player_keys = std::vector<std::string>{"uia set_focus rid=11"} + arrow(true);
  const Json engine = {{"specialSeekAction", "progress-click-relative"}};
  Json refusing = engine;
  refusing["noKeyFallback"] = true;
  const Row rows[] = {
      // The slider has the slider role but the keyboard handler sits on the player.
      {"a slider that ignores the keys",
       {{"keys", {"11"}}},
       nullptr,
       slider_keys + player_keys,
       player_keys,
       true,
       true},
      {"a player that takes no keys",
       {{"keys", Json::array()}},
       nullptr,
       slider_keys + player_keys + bar_click(230),
       bar_click(230 + 30),
       true,
       true},
      // The bar click and the slider's keys fill the batch; the next one
      // tries the player's keys.
      {"a bar click that moves nothing",
       {{"bar", ""}, {"keys", {"11"}}},
       engine,
       bar_click(230) + slider_keys,
       player_keys,
       false,
       true},
      {"a player that swallows every input",
       {{"keys", Json::array()}, {"bar", ""}},
       nullptr,
       slider_keys + player_keys + bar_click(230),
       {},
       false,
       false,
       unwritable},
      {"a bar click that moves nothing, no keys after it", {{"bar", ""}}, refusing, bar_click(230), {}, false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    start_page(row.slider, {}, row.media);
    publish_hit(row.profile, row.profile.is_null() ? "" : "html5");
    with_slider();
    enable_logs();
    const std::size_t logged = log("error.log").size();
    const std::uint32_t started = clock_.tick_ms();
    const double at = time();
    EXPECT_TRUE(notch());
    EXPECT_EQ(actions(), row.first);
    EXPECT_EQ(time() > at, row.first_moves);
    EXPECT_LE(clock_.tick_ms() - started, 500u + 200u);
    publish_hit(row.profile, row.profile.is_null() ? "" : "html5");
    with_slider();
    clock_.advance_ms(400);
    EXPECT_EQ(notch(), !row.later.empty());
    EXPECT_EQ(actions(), row.later);
    const std::string said = log("error.log").substr(logged);
    EXPECT_EQ(count_of(said, "SeekNothingMoved|dir=forward|"), row.first_moves ? 0u : 1u) << said;
    EXPECT_EQ(count_of(said, "SeekHandedBack|dir=forward|step=1|hwnd=0x1000|reason=nothing-moved-before"),
              row.later.empty() ? 1u : 0u)
        << said;
    EXPECT_EQ(count_of(said, " - WARNING - "), (row.first_moves ? 0u : 1u) + (row.later_moves ? 0u : 1u)) << said;
  }
}

// No road starts after the batch's deadline, 500 ms after it began, and the
// pauses between keys end by it; the last road's wait may run past it by the
// confirm wait, and what the deadline left untried is the next batch's. Here
// the slider ignores the keys, the player takes them, and nothing else moves
// it.
TEST_F(WebDispatchTest, ABatchKeepsToItsDeadline) {
  struct Row {
    std::int64_t key_delay, steps;
    std::vector<std::string> first, later;
    bool first_moves;
  };
  const std::vector<std::string> slider_keys = std::vector<std::string>{"uia set_focus rid=20"} + arrow(true);
  const std::vector<std::string> player_keys = std::vector<std::string>{"uia set_focus rid=11"} + arrow(true);
  const Row rows[] = {
      {0, 1, slider_keys + player_keys, player_keys, true},
      // The pause after the player's key ends at the deadline, and one look sees the move.
      {300, 1, slider_keys + player_keys, player_keys, true},
      // Twenty keys a batch: 17 go by the deadline.
      {30, 20, slider_keys + arrow(true, 16), player_keys + arrow(true, 16), false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.key_delay);
    start_page({{"patterns", {{"RangeValue", {{"value", 100}, {"min", 0}, {"max", 1000}, {"write_fails", true}}}}}}, {},
               {{"keys", {"11"}}, {"bar", ""}, {"key_step", 1}});
    set_config("Timing", "WebKeyDelayMs", row.key_delay);
    publish_hit();
    with_slider();
    enable_logs();
    const std::size_t logged = log("error.log").size();
    const std::uint32_t before = clock_.tick_ms();
    EXPECT_TRUE(notch("forward", row.steps));
    EXPECT_EQ(actions(), row.first);
    EXPECT_LE(clock_.tick_ms() - before, 500u + 200u);
    EXPECT_EQ(time() > 10, row.first_moves);
    // Kept with nothing moved: its line says that the next notch goes to the roads left untried.
    EXPECT_EQ(count_of(log("error.log").substr(logged), "|notch=kept|next=roads-untried"), row.first_moves ? 0u : 1u)
        << log("error.log").substr(logged);
    clock_.advance_ms(400);
    publish_hit();
    with_slider();
    EXPECT_TRUE(notch("forward", row.steps));
    EXPECT_EQ(actions(), row.later);
  }
}

// A player that nothing moved has its notches handed back at once, each with
// a warning, but only for a while: 30 s on, or under another title, it is
// tried again. The notch whose keys went out is kept.
TEST_F(WebDispatchTest, APlayerNothingMovedIsTriedAgain) {
  struct Row {
    const char* name;
    std::uint32_t after_ms;
    const char* title;  // the window's title by then, or the same
    bool retried;
  };
  const Row rows[] = {
      {"a moment later", 29999, nullptr, false},
      {"after 30 s", 30000, nullptr, true},
      {"another video", 1000, "Another video - Browser", true},
  };
  // Its keys, then the pointer's nudge for a seek bar that might have faded.
  const std::vector<std::string> tried = std::vector<std::string>{"uia set_focus rid=11"} + arrow(true) +
                                         std::vector<std::string>{"cursor 599,400", "cursor 598,400", "cursor 600,400"};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A video that takes the focus and swallows the keys, and its clock.
    Json page =
        browser_page(Json::array({node("group", "11", {{"name", "video"}, {"rect", rect(100, 100, 1000, 540)}}),
                                  node("text", "30", {{"rect", rect(120, 660, 80, 18)}, {"focusable", false}})}));
    page["media"] = {{"duration", 100},
                     {"time", 10},
                     {"keys", Json::array()},
                     {"shows", Json::array({{{"rid", "30"}, {"name", "{t} / {d}"}}})}};
    start(page);
    apply_rules();
    publish_hit();
    enable_logs();
    EXPECT_TRUE(notch());
    EXPECT_EQ(actions(), tried);
    EXPECT_NE(log("error.log").find("|notch=kept|next=wheel"), std::string::npos) << log("error.log");
    clock_.advance_ms(row.after_ms);
    if (row.title) desktop_->set_window_title(kBrowser, row.title);
    publish_hit();
    const std::size_t logged = log("error.log").size();
    EXPECT_EQ(notch(), row.retried);
    EXPECT_EQ(actions(), row.retried ? tried : std::vector<std::string>{});
    EXPECT_EQ(count_of(log("error.log").substr(logged),
                       row.retried ? "SeekNothingMoved|dir=forward|" : "reason=nothing-moved-before"),
              1u);
  }
}

// The user's hand on the mouse ends the batch: nothing is pressed, no other
// road is tried, the pointer stays where the user put it, and the player is
// not taken for one that nothing moves.
TEST_F(WebDispatchTest, TheUsersHandEndsTheBatch) {
  start_page({}, {}, {{"keys", {"11"}}});
  publish_hit({{"specialSeekAction", "progress-click-relative"}}, "html5");
  enable_logs();
  {
    UserHand hand(clock_, *desktop_, 1, {650, 420});  // during the wake before the press
    EXPECT_FALSE(notch());
  }
  EXPECT_EQ(actions(), (std::vector<std::string>{"cursor 599,400", "cursor 598,400", "cursor 600,400"}));
  EXPECT_EQ(desktop_->cursor_pos(), (platform::Point32{650, 420}));
  EXPECT_EQ(time(), 10);
  EXPECT_NE(log("error.log").find("reason=pointer-moved-by-user"), std::string::npos) << log("error.log");
  // The next notch, the hand still, seeks.
  desktop_->set_cursor({600, 400});
  publish_hit({{"specialSeekAction", "progress-click-relative"}}, "html5");
  EXPECT_TRUE(notch());
  EXPECT_EQ(actions(), bar_click(230));
}

// Where playback stands is compared from one source before and after a road,
// and the clock from the same texts. The slider's own text counts to a
// minute only; past it the player's clock is read instead. A preview of the
// time under the pressed point that shows up between the clock's time and
// its length is not the clock.
TEST_F(WebDispatchTest, AMoveIsReadFromOneSource) {
  struct Row {
    const char* name;
    const char* direction;
    Json slider;
    Json media;
    Json nodes;
    Json profile;
    const char* road;
  };
  auto text = [](const char* rid, const char* name, int x, int y) {
    return node("text", rid, {{"name", name}, {"rect", rect(x, y, 40, 18)}});
  };
  // Over the bar once the pointer is on it, as wide players show the time there.
  auto preview = [&](const char* time) {
    Json t = text("32", time, 240, 620);
    t["reveal"] = {{"area", "20"}, {"absent", true}};
    return t;
  };
  // The bar ignores its clicks, as some players do before their first play.
  const Json still = {{"time", 60},
                      {"duration", 180},
                      {"keys", Json::array()},
                      {"bar", ""},
                      {"shows", Json::array({{{"rid", "20"}}, {{"rid", "30"}, {"name", "{t}"}}})}};
  const Json engine = {{"specialSeekAction", "progress-click-relative"}, {"noKeyFallback", true}};
  const Row rows[] = {
      // The forward button seeks back, from 1:10 (70 % by the clock) to 1:00
      // ("1:00 / 1:00" by the slider: 100 %).
      {"the slider's text against the clock",
       "forward",
       {{"value", "1:10 / 1:00"}, {"patterns", {{"Value", {{"value", "1:10 / 1:00"}}}}}},
       {{"time", 70},
        {"keys", Json::array()},
        {"bar", ""},
        {"buttons", {{"21", 10}, {"22", -10}}},
        {"shows", Json::array({{{"rid", "20"}, {"value", "{t} / 1:00"}}, {{"rid", "30"}, {"name", "{t} / {d}"}}})}},
       Json::array({node("text", "30", {{"name", "1:10 / 1:40"}, {"rect", rect(120, 670, 80, 18)}})}),
       nullptr,
       "buttons"},
      {"a preview ahead of the time", "forward", Json::object(), still,
       Json::array({text("30", "1:00", 120, 670), preview("1:05"), text("31", "3:00", 1040, 670)}), engine, "engine"},
      {"a preview behind the time", "backward", Json::object(), still,
       Json::array({text("30", "1:00", 120, 670), preview("0:55"), text("31", "3:00", 1040, 670)}), engine, "engine"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    start_page(row.slider, {}, row.media, {{"focusable", false}}, row.nodes);
    publish_hit(row.profile, row.profile.is_null() ? "" : "html5");
    with_slider();
    with_buttons();
    enable_logs();
    const std::size_t logged = log("error.log").size();
    // Its input went out: the notch is kept, moved or not.
    EXPECT_TRUE(notch(row.direction));
    EXPECT_FALSE(actions().empty());
    EXPECT_NE(log("error.log")
                  .substr(logged)
                  .find(std::string("SeekNothingMoved|dir=") + row.direction + "|hwnd=0x1000|roads=" + row.road),
              std::string::npos)
        << log("error.log");
  }
}

// Hostile and broken pages: no press lands off its target, nothing loops,
// and the notch goes back to the wheel with one warning.
TEST_F(WebDispatchTest, BadPagesGetTheirNotchBackWithOneWarning) {
  struct Row {
    const char* name;
    Json slider;
    Json profile;
    const char* warning;
    Json more = Json::array();
  };
  const Json engine = {{"specialSeekAction", "progress-click-relative"}, {"noKeyFallback", true}};
  // Its value cannot be written either: only a click could move it.
  auto range = [](double value, double min, double max) {
    return Json{{"RangeValue", {{"value", value}, {"min", min}, {"max", max}, {"write_fails", true}}}};
  };
  const Json unwritable = range(100, 0, 1000);
  const char* no_position = "SeekHandedBack|dir=forward|step=1|hwnd=0x1000|why=SeekSliderRefused:reason=no-position";
  const char* no_time =
      "SeekHandedBack|dir=forward|step=1|hwnd=0x1000|why=SeekTargetRefused:road=engine,reason=no-time-no-length,";
  auto time_text = [](const char* text) { return Json{{"value", text}, {"patterns", {{"Value", {{"value", text}}}}}}; };
  const Row rows[] = {
      // A layer of the page lies over it, reaching beyond it: the location
      // seek's click and the click fallback's are both held back.
      {"a bar under another layer",
       {{"patterns", unwritable}},
       engine,
       "SeekHandedBack|dir=forward|step=1|hwnd=0x1000|why=SeekPressRefused:reason=other-element-at-point,",
       Json::array({node("group", "50", {{"rect", rect(100, 640, 1000, 30)}})})},
      {"a bar whose value text is garbage",
       {{"patterns", {{"Value", {{"value", "n/a"}}}}}},
       nullptr,
       "SeekKeysNoTarget|dir=forward|step=1|hwnd=0x1000|reason=no-element"},
      {"a bar of no width",
       {{"rect", rect(600, 650, 0, 10)}, {"patterns", unwritable}},
       nullptr,
       "SeekKeysNoTarget|dir=forward|step=1|hwnd=0x1000|reason=no-element"},
      // What the bar says cannot be where playback stands: a step from it
      // would land anywhere.
      {"a playhead past the end", {{"value", ""}, {"patterns", range(1200, 0, 1000)}}, engine, no_time},
      {"a length of zero", {{"value", ""}, {"patterns", range(0, 0, 0)}}, engine, no_time},
      {"a time text of 99:99:99", time_text("99:99:99 / 10:00"), engine, no_position},
      {"a time text of --:--", time_text("--:-- / --:--"), engine, no_time},
      {"a length of NaN", time_text("0:10 / NaN:NaN"), engine, no_position},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // The video takes no keys: the bar is all there is.
    start_page(row.slider, Json::object(), Json::object(), {{"focusable", false}}, row.more);
    publish_hit(row.profile, row.profile.is_null() ? "" : "videojs");
    enable_logs();
    const std::size_t before = log("error.log").size();
    EXPECT_FALSE(notch());
    for (const std::string& line : actions()) EXPECT_EQ(line.find("mouse left_down"), std::string::npos) << line;
    EXPECT_EQ(time(), 10);
    EXPECT_TRUE(desktop_->media_paused());
    const std::string logged = log("error.log").substr(before);
    EXPECT_EQ(count_of(logged, " - WARNING - "), 1u) << logged;
    EXPECT_NE(logged.find(row.warning), std::string::npos) << logged;
  }
}

// Input that can move the video: keys, presses, value writes and the
// buttons' actions. A pointer's move or a focus moves nothing.
bool moves_input(const std::vector<std::string>& input) {
  return std::any_of(input.begin(), input.end(), [](const std::string& line) {
    return line.starts_with("key ") || line.starts_with("mouse left_down") ||
           (line.starts_with("uia ") && !line.starts_with("uia set_focus") && !line.ends_with(" failed"));
  });
}

// Players that answer late, slowly or not at all, and pages that hold
// something else where a seek control might be: over a run of notches, each
// notch either sends input that can move the video and is kept, or sends
// none and goes back to the wheel with one warning. None both moves the
// video and scrolls the page, and none makes more calls than its budget.
TEST_F(WebDispatchTest, HostilePlayersNeverSeekAndScroll) {
  struct Notch {
    const char* direction;
    std::uint32_t after_ms;  // the wait since the notch before
    bool kept;
  };
  struct Row {
    const char* name;
    Json slider, media, nodes;
    std::vector<Notch> notches;
    std::function<void()> check = nullptr;  // after the notches
    Json video = Json::object();
    std::uint64_t most_calls = 0;  // of UI Automation a notch, where bounded
  };
  Json time_list = node("group", "50", {{"rect", rect(1110, 100, 300, 600)}, {"children", Json::array()}});
  for (int r = 0; r < 100; ++r) {
    Json row = node("group", std::to_string(100 + r), {{"children", Json::array()}});
    for (int i = 0; i < 100; ++i)
      row["children"].push_back(
          node("text", std::to_string(1000 + 100 * r + i), {{"name", "0:" + std::to_string(10 + i % 50)}}));
    time_list["children"].push_back(std::move(row));
  }
  const Json no_range = {{"focusable", false}, {"value", ""}, {"patterns", Json::object()}};
  const Json clock = node("text", "30", {{"rect", rect(1000, 700, 60, 14)}});
  const Json live_clock = {{"rid", "30"}, {"name", "{t} / {d}"}};
  Json late_clock = live_clock;
  late_clock["late_ms"] = 1000;
  Json late_clock300 = live_clock;
  late_clock300["late_ms"] = 300;
  const Json page_wide = {{"focusable", false}, {"rect", rect(0, 900, 1920, 10)}};
  const std::vector<std::string> slider_keys = std::vector<std::string>{"uia set_focus rid=20"} + arrow(true);
  const std::vector<std::string> slider_keys_back = std::vector<std::string>{"uia set_focus rid=20"} + arrow(false);
  std::size_t row_logged = 0;  // the error log's size before the row's notches
  const Row rows[] = {
      // The press moves the video at once; its clock shows it a second
      // later. The next notch, before that, goes to the wheel; the one after
      // it sees the move the first made and takes the bar.
      {"a clock that redraws a second late",
       no_range,
       {{"keys", Json::array()}, {"shows", Json::array({late_clock})}},
       Json::array({clock}),
       {{"forward", 0, true}, {"backward", 400, false}, {"backward", 600, true}}},
      // Keys and presses land a second late: the first notch sees none.
      {"a seek that lands a second after the input",
       Json::object(),
       {{"seek_late_ms", 1000}},
       Json::array(),
       {{"forward", 0, true}, {"backward", 400, true}, {"backward", 1500, true}}},
      // Too little for any look to see: the bar takes the step, and the
      // player's later notches.
      {"keys that move 0.1 s",
       Json::object(),
       {{"key_step", 0.1}, {"shows", Json::array({{{"rid", "20"}}, live_clock})}},
       Json::array({clock}),
       {{"forward", 0, true}, {"backward", 400, true}},
       [&] {
         EXPECT_EQ(actions(), bar_click(232 - 30, 655));
         EXPECT_NEAR(time(), 10.2, 0.01);
       }},
      // Back by less than a tenth of the step (0.3 s): the notch moved a
      // hair, and the bar takes the step.
      {"keys that move a hair",
       Json::object(),
       {{"key_step", 0.25}, {"shows", Json::array({{{"rid", "20"}}, live_clock})}},
       Json::array({clock}),
       {{"backward", 0, true}},
       [&] {
         EXPECT_EQ(actions(), slider_keys_back + bar_click(198 - 30, 655));
         EXPECT_NEAR(time(), 6.8, 0.01);
       }},
      // The same hair shows only as the bar's press waits for the controls:
      // the press still takes the step.
      {"keys that move a hair, shown late",
       Json::object(),
       {{"key_step", 0.25}, {"shows", Json::array({{{"rid", "20"}, {"late_ms", 300}}, late_clock300})}},
       Json::array({clock}),
       {{"backward", 0, true}},
       [&] {
         const std::vector<std::string> sent = actions();
         EXPECT_NE(std::find(sent.begin(), sent.end(), "mouse left_down at=170,655 extra=0x0"), sent.end());
         EXPECT_NEAR(time(), 7, 0.01);
       }},
      // A whole step by the slider's keys that shows as late is the step: no
      // press follows.
      {"keys that move a step, shown late",
       Json::object(),
       {{"key_step", 3}, {"keys", {"20"}}, {"shows", Json::array({{{"rid", "20"}, {"late_ms", 300}}, late_clock300})}},
       Json::array({clock}),
       {{"backward", 0, true}},
       [&] {
         for (const std::string& line : actions()) EXPECT_EQ(line.find("mouse left_down"), std::string::npos) << line;
         EXPECT_NEAR(time(), 7, 0.01);
       }},
      // Nothing of the player takes keys or shows its time.
      {"a bar across the page below the player",
       page_wide,
       {{"keys", Json::array()}},
       Json::array(),
       {{"forward", 0, false}, {"backward", 400, false}},
       nullptr,
       {{"focusable", false}}},
      // The press moves playback from 83 s to 100.8 s; nothing shows it.
      {"a range of 0 to 0 beside a clock that stands",
       {{"focusable", false}, {"value", ""}, {"patterns", {{"RangeValue", {{"value", 0}, {"min", 0}, {"max", 0}}}}}},
       {{"duration", 600}, {"time", 83}, {"keys", Json::array()}, {"shows", Json::array()}},
       Json::array({node("text", "30", {{"name", "1:23 / 10:00"}, {"rect", rect(1000, 700, 60, 14)}})}),
       {{"forward", 0, true}, {"backward", 400, false}},
       [&] { EXPECT_NEAR(time(), 100.8, 0.01); }},
      // A list of 10,000 lengths in the player: its clock beside its bar
      // is read, not the list, and the bar takes the step, which the clock
      // alone shows. The slider search walks the player within its walks'
      // bounds.
      {"a player of 10,000 time texts",
       {{"focusable", false}},
       {{"keys", Json::array()}, {"shows", Json::array({live_clock})}},
       Json::array({clock, time_list}),
       {{"forward", 0, true}, {"backward", 400, true}},
       [&] {
         EXPECT_EQ(time(), 10);
         EXPECT_EQ(log("error.log").substr(row_logged).find("SeekNothingMoved"), std::string::npos)
             << log("error.log").substr(row_logged);
       },
       {{"focusable", false}},
       10000},
      // Its slider leaves the page as the engine reads it: the notch, whose
      // searches for another walk the 10,000 texts, takes no road it has no
      // calls left for, and goes back to the wheel.
      {"a slider that leaves the page mid-notch in a player of 10,000 time texts",
       {{"focusable", false}, {"faults", {{"vanish_after_calls", 60}}}},
       {{"keys", Json::array()}, {"shows", Json::array({live_clock})}},
       Json::array({clock, time_list}),
       {{"forward", 0, false}},
       [&] {
         EXPECT_NE(log("error.log").substr(row_logged).find("|reason=call-budget"), std::string::npos)
             << log("error.log").substr(row_logged);
       },
       {{"focusable", false}}},
      // Its keys move the video and take the slider out of the page: no key
      // goes anywhere else, and the notch ends. The resting pointer wakes
      // the controls once, in case they only faded; nothing comes back.
      {"a slider that leaves the page on a seek",
       Json::object(),
       {{"vanish_on_seek", {"20"}}},
       Json::array(),
       {{"forward", 0, true}},
       [&] {
         EXPECT_EQ(actions(), slider_keys + nudged("600,400"));
         EXPECT_NE(log("error.log").find("reason=target-vanished|notch=kept"), std::string::npos) << log("error.log");
       },
       Json::object(),
       300},
      // The same while its faded clock is out of the tree: the clock that
      // comes back with the controls, woken by the resting pointer, shows
      // the keys' move.
      {"a slider that leaves the page with the controls, the clock back on a wake",
       Json::object(),
       {{"vanish_on_seek", {"20"}}, {"shows", Json::array({{{"rid", "20"}}, live_clock})}},
       Json::array({node(
           "text", "30",
           {{"rect", rect(1000, 700, 60, 14)}, {"reveal", {{"area", "11"}, {"after_ms", 60}, {"absent", true}}}})}),
       {{"forward", 0, true}},
       [&] {
         EXPECT_EQ(actions(), slider_keys + nudged("600,400"));
         EXPECT_EQ(time(), 15);
         EXPECT_EQ(log("error.log").substr(row_logged).find("SeekNothingMoved"), std::string::npos)
             << log("error.log").substr(row_logged);
       }},
      // The clock, in the tree before, leaves with the slider; the one that
      // comes back in its place on a wake shows the keys' two seconds.
      {"a slider and its clock that leave the page, a clock back on a wake",
       Json::object(),
       {{"vanish_on_seek", {"20", "30"}},
        {"key_step", 2},
        {"shows", Json::array({{{"rid", "20"}}, live_clock, {{"rid", "31"}, {"name", "{t} / {d}"}}})}},
       Json::array({clock, node("text", "31",
                                {{"rect", rect(1000, 700, 60, 14)},
                                 {"reveal", {{"area", "11"}, {"after_ms", 60}, {"absent", true}}}})}),
       {{"forward", 0, true}},
       [&] {
         EXPECT_EQ(time(), 12);
         EXPECT_EQ(log("error.log").substr(row_logged).find("SeekNothingMoved"), std::string::npos)
             << log("error.log").substr(row_logged);
       }},
      // A clock back on a wake that shows no move, or no more than its
      // second: the road moved nothing.
      {"a slider that leaves the page, the clock back without a move",
       Json::object(),
       {{"vanish_on_seek", {"20"}}, {"key_step", 0.5}, {"shows", Json::array({{{"rid", "20"}}, live_clock})}},
       Json::array({node(
           "text", "30",
           {{"rect", rect(1000, 700, 60, 14)}, {"reveal", {{"area", "11"}, {"after_ms", 60}, {"absent", true}}}})}),
       {{"forward", 0, true}},
       [&] {
         EXPECT_EQ(time(), 10.5);
         EXPECT_NE(log("error.log").substr(row_logged).find("reason=target-vanished|notch=kept"), std::string::npos)
             << log("error.log").substr(row_logged);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    start_page(row.slider, {}, row.media, row.video, row.nodes);
    enable_logs();
    row_logged = log("error.log").size();
    for (const Notch& n : row.notches) {
      SCOPED_TRACE(std::string(n.direction) + " after " + std::to_string(n.after_ms));
      clock_.advance_ms(n.after_ms);
      publish_hit();
      with_slider();
      const std::size_t logged = log("error.log").size();
      desktop_->reset_counters();
      const std::uint64_t asked = platform::uia_backend_asked();
      EXPECT_EQ(notch(n.direction), n.kept);
      // Within its calls, counted as the notch counts them.
      EXPECT_LE(platform::uia_backend_asked() - asked, kNotchCallBudget);
      EXPECT_EQ(moves_input(actions()), n.kept);
      if (row.most_calls) {
        EXPECT_LE(desktop_->uia_calls(), row.most_calls);
      }
      if (!n.kept) {
        EXPECT_EQ(count_of(log("error.log").substr(logged), " - WARNING - "), 1u) << log("error.log");
      }
    }
    if (row.check) row.check();
  }
}

// A player that takes keys only on its seek bar (its profile allows no other
// road) and whose bar lies under another control where the step lands: the
// bar, a slider that takes the focus, gets the keys, and its later notches go
// there at once. Nothing else of the player gets them (they would reach the
// page), nor does a player on its poster (they start some).
TEST_F(WebDispatchTest, CoveredBarOfAKeysOnTheBarPlayerTakesItsOwnKeys) {
  struct Row {
    const char* name;
    Json slider, media;
    std::vector<std::string> first, later;
    double time_after;
    const char* warning = "";
    int hand = 0;  // the sleep during which the user moves the pointer, if any
    void (*before_notch)() = nullptr;
    unsigned warnings = 1;  // of a notch handed back
  };
  const std::vector<std::string> keys = std::vector<std::string>{"uia set_focus rid=20"} + arrow(true);
  // As a browser has an ARIA slider: its value cannot be written.
  const Json unwritable = {
      {"patterns", {{"RangeValue", {{"value", 100}, {"min", 0}, {"max", 1000}, {"write_fails", true}}}}}};
  Json unfocusable = unwritable;
  unfocusable["focusable"] = false;
  Json refusing = unwritable;
  refusing["faults"] = {{"focus_fails", true}};
  auto write = [](int value) {
    return std::vector<std::string>{"uia range_set_value rid=20 arg=" + std::to_string(value) + " failed"};
  };
  const Row rows[] = {
      {"the slider takes the focus", unwritable, Json::object(), nudged("600,400") + write(120) + keys, keys, 20},
      {"only the player takes the focus",
       unfocusable,
       Json::object(),
       nudged("600,400") + write(120),
       {},
       10,
       "SeekHandedBack|dir=forward|step=1|hwnd=0x1000|why=SeekPressRefused:reason=other-element-at-point,"},
      // No key went: that is no road that moved nothing.
      {"a slider that refuses the focus",
       refusing,
       Json::object(),
       nudged("600,400") + write(120) + std::vector<std::string>{"uia set_focus rid=20 failed"},
       {},
       10,
       "SeekHandedBack|dir=forward|step=1|hwnd=0x1000|why=SeekPressRefused:reason=other-element-at-point,"},
      // Looked at before the pointer moves: nothing at all is sent.
      {"on its poster", unwritable, {{"time", 0}}, write(20), {}, 0, "SeekKeysHeld:reason=at-start"},
      // The pointer is the user's from the wake on: nothing more is sent.
      {"a hand on the mouse during the wake",
       unwritable,
       Json::object(),
       nudged("600,400") + write(120),
       {},
       10,
       "|reason=pointer-moved-by-user|",
       1},
      // The safe-send check has its say as well as the refused press.
      {"a target that is no longer the video's window",
       unwritable,
       Json::object(),
       write(120),
       {},
       10,
       "|reason=target-changed|",
       0,
       [] { STATE.lock()->video.target_window = kOtherApp; },
       2},
  };
  const Json profile = {{"specialSeekAction", "progress-click-relative"}, {"noKeyFallback", true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    // A layer over the whole bar: no press point is left on it.
    start_page(row.slider, Json::object(), row.media, Json::object(),
               Json::array({node("group", "50", {{"rect", rect(100, 640, 1000, 30)}})}));
    publish_hit(profile, "videojs");
    with_slider();
    enable_logs();
    const std::size_t before = log("error.log").size();
    std::optional<UserHand> hand;
    if (row.hand) hand.emplace(clock_, *desktop_, row.hand, platform::Point32{640, 420});
    if (row.before_notch) row.before_notch();
    EXPECT_EQ(notch(), !row.later.empty());
    EXPECT_EQ(actions(), row.first);
    if (!row.later.empty()) {
      clock_.advance_ms(50);
      EXPECT_TRUE(notch());
      EXPECT_EQ(actions(), row.later);
    }
    EXPECT_EQ(time(), row.time_after);
    EXPECT_TRUE(desktop_->media_paused());
    const std::string logged = log("error.log").substr(before);
    EXPECT_EQ(count_of(logged, " - WARNING - "), row.later.empty() ? row.warnings : 0u) << logged;
    EXPECT_NE(logged.find(row.warning), std::string::npos) << logged;
  }
}

// Controls that faded out of the tree, nothing of them left (a web
// component takes them all out): the resting pointer wakes them, and the
// seek slider is looked for again in the tree as it then stands. A slider
// just back may show the time it faded at until the player's next time
// update: that reading refuses nothing (a start that is not) and places no
// press, and the keys step from where the player stands. Controls that do
// not come are waited for within the batch's bound, and the notch goes back
// with one warning, the pointer where it rested.
TEST_F(WebDispatchTest, ControlsOutOfTheTreeAreWokenAndLookedForAgain) {
  const Json absent = {{"reveal", {{"area", "10"}, {"after_ms", 60}, {"absent", true}}}};
  Json stale = absent;
  stale["value"] = "0:00 of 1:40";
  stale["patterns"] = {{"RangeValue", {{"value", 0}, {"min", 0}, {"max", 1000}}}};
  Json never = absent;
  never["reveal"]["area"] = "99";
  const std::vector<std::string> nudge = {"cursor 599,400", "cursor 598,400", "cursor 600,400"};
  struct Row {
    const char* name;
    Json slider;
    Json media;
    const char* direction;
    double time;  // where playback then stands (from 0:10)
    std::int64_t confirm_ms = 200;
    Json nodes = Json::array();  // more of the player
  };
  // Firefox's picture-in-picture toggle stands over the picture, controls up or not.
  const Json toggle =
      Json::array({node("button", "13", {{"id", "pictureInPictureToggle"}, {"rect", rect(1000, 300, 60, 40)}})});
  const Row rows[] = {
      {"a slider that comes back", absent, Json::object(), "forward", 15},
      {"a slider that comes back, the toggle over the picture", absent, Json::object(), "forward", 15, 200, toggle},
      {"a slider back as the wait ends",
       {{"reveal", {{"area", "10"}, {"after_ms", 420}, {"absent", true}}}},
       Json::object(),
       "backward",
       5},
      // Nothing shows the slider's move: the keys are taken at their word.
      {"a slider whose time is stale until shown", stale, {{"shows", Json::array()}}, "backward", 5, 0},
      {"a slider that never comes", never, Json::object(), "forward", 10},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    start_page(row.slider, Json::object(), row.media, {{"focusable", false}}, row.nodes);
    set_config("Timing", "SeekConfirmMs", row.confirm_ms);
    publish_hit();
    enable_logs();
    const std::uint32_t before = clock_.tick_ms();
    const bool seeks = row.time != 10;
    EXPECT_EQ(notch(row.direction), seeks);
    EXPECT_EQ(time(), row.time);
    EXPECT_LE(clock_.tick_ms() - before, 500u);
    const bool forward = std::string(row.direction) == "forward";
    EXPECT_EQ(actions(), seeks ? nudge + std::vector<std::string>{"uia set_focus rid=20"} + arrow(forward) : nudge);
    EXPECT_EQ(desktop_->cursor_pos(), (platform::Point32{600, 400}));
    if (!seeks) {
      EXPECT_EQ(count_of(log("error.log"), " - WARNING - "), 1u) << log("error.log");
      EXPECT_NE(log("error.log").find("SeekBarRefused:reason=no-bar"), std::string::npos) << log("error.log");
    }
  }
  // Faded out of the tree again before the next notch (the seek check's
  // page does so between its notches): woken again.
  start_page(absent, Json::object(), Json::object(), {{"focusable", false}});
  publish_hit();
  ASSERT_TRUE(notch("forward"));
  desktop_->fade_woken_controls();
  clock_.advance_ms(400);
  publish_hit();
  EXPECT_TRUE(notch("backward"));
  EXPECT_EQ(actions(), nudge + std::vector<std::string>{"uia set_focus rid=20"} + arrow(false));
  // Found as the pointer arrived with the controls up, the hit's slider is
  // gone once they faded out of the tree: it is woken and looked for again,
  // never focused where it no longer is.
  start_page(absent, Json::object(), Json::object(), {{"focusable", false}});
  desktop_->wake_controls_at({600, 400});
  publish_hit();
  with_slider();
  ASSERT_TRUE(STATE.lock()->current_video_context.seek_slider);
  desktop_->fade_woken_controls();
  EXPECT_TRUE(notch("forward"));
  EXPECT_EQ(actions(), nudge + std::vector<std::string>{"uia set_focus rid=20"} + arrow(true));
  EXPECT_EQ(time(), 15);
  // Controls that come back for the wake and then take nothing (the slider
  // refuses the focus and the write, a layer lies over its press point): the
  // page answered the pointer, so the notch is kept with one line, never
  // handed back after the moves; the next one goes to the wheel untouched.
  Json refusing = absent;
  refusing["faults"] = {{"focus_fails", true}};
  refusing["patterns"] = {{"RangeValue", {{"value", 100}, {"min", 0}, {"max", 1000}, {"write_fails", true}}}};
  start_page(refusing, Json::object(), Json::object(), {{"focusable", false}},
             Json::array({node("group", "50", {{"rect", rect(100, 640, 1000, 30)}})}));
  publish_hit();
  enable_logs();
  std::size_t logged = log("error.log").size();
  EXPECT_TRUE(notch("forward"));
  EXPECT_EQ(time(), 10);
  const std::vector<std::string> sent = actions();
  EXPECT_FALSE(moves_input(sent));
  ASSERT_GE(sent.size(), nudge.size());
  EXPECT_EQ(std::vector<std::string>(sent.begin(), sent.begin() + 3), nudge);
  std::string warnings = log("error.log").substr(logged);
  EXPECT_EQ(count_of(warnings, " - WARNING - "), 1u) << warnings;
  EXPECT_NE(warnings.find("SeekNothingMoved|dir=forward|hwnd=0x1000|roads=pointer|"), std::string::npos) << warnings;
  EXPECT_NE(warnings.find("|notch=kept|next=wheel"), std::string::npos) << warnings;
  clock_.advance_ms(50);
  publish_hit();
  logged = log("error.log").size();
  EXPECT_FALSE(notch("backward"));
  EXPECT_EQ(actions(), std::vector<std::string>{});
  EXPECT_NE(log("error.log").substr(logged).find("reason=nothing-moved-before"), std::string::npos);
}

// Before the first play the player stands at its start, where an arrow key
// or a site's seek button would start playback on some players, wherever
// its play button lies: it gets neither, and its bar is clicked instead.
// Where no position can be read, a play button in the middle of the picture
// or a clock at 0:00 that knows no length yet tells the poster, and with no
// bar to click the notch goes back untouched.
// A player that starts on the bar's seek too is paused again on the first of
// its toggles that the seek flipped, whatever its name. A bar that knows no
// length before a seek takes the first press for the start: it is pressed
// once more. Nothing of a poster has faded: the press wakes nothing first.
TEST_F(WebDispatchTest, PosterGetsNoKeysNorButtons) {
  // The video spans x 100-1099, y 100-639.
  const Json big_play = node("button", "30", {{"name", "Play"}, {"rect", rect(575, 345, 50, 50)}});
  const Json corner_play = node("button", "30", {{"name", "Play"}, {"rect", rect(110, 670, 30, 20)}});
  const Json zero_clock = node("text", "32", {{"name", "00:00 / 00:00"}, {"rect", rect(1000, 700, 60, 14)}});
  const Json toggle = {{"Toggle", {{"state", 0}}}};
  const Json corner_toggle =
      node("button", "30", {{"name", "Playback"}, {"rect", rect(110, 670, 30, 20)}, {"patterns", toggle}});
  const Json big_toggle =
      node("button", "31", {{"name", "Play"}, {"rect", rect(575, 345, 50, 50)}, {"patterns", toggle}});
  const Json poster = {{"time", 0}, {"started", false}, {"paused", true}};
  const Json starts = {{"starts_on_seek", true}, {"plays", {"30", "31"}}};
  const Json learns = {{"bar_learns_length", true}};
  const Json unreadable = {{"value", ""}, {"patterns", Json::object()}};
  const std::vector<std::string> bar = click_lines(130, 655, false);
  struct Row {
    const char* name;
    Json nodes;
    Json slider_more;
    bool buttons;
    std::vector<std::string> sent;
    Json media = Json::object();
  };
  const Row rows[] = {
      {"its play button in the middle", Json::array({big_play}), Json::object(), false, bar},
      {"its play button in the control bar", Json::array({corner_play}), Json::object(), false, bar},
      {"no play button shown", Json::array(), Json::object(), false, bar},
      {"seek buttons", Json::array({corner_play}), Json::object(), true, bar},
      {"no position, its play button in the middle", Json::array({big_play}), unreadable, false, {}},
      {"no position, its clock at 0:00 of no length", Json::array({zero_clock}), unreadable, false, {}},
      {"a toggle the seek leaves alone", Json::array({corner_toggle}), Json::object(), false, bar, {{"plays", {"30"}}}},
      {"a seek that starts it", Json::array({corner_toggle}), Json::object(), false,
       bar + std::vector<std::string>{"uia toggle rid=30"}, starts},
      {"a seek that starts it, two toggles", Json::array({corner_toggle, big_toggle}), Json::object(), false,
       bar + std::vector<std::string>{"uia toggle rid=30"}, starts},
      {"a bar of no length before a seek", Json::array({corner_play}), Json::object(), false, bar + bar, learns},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Json media = poster;
    media.update(row.media);
    start_page(row.slider_more, {}, media, Json::object(), row.nodes);
    publish_hit();
    with_slider();
    if (row.buttons) with_buttons();
    EXPECT_EQ(notch(), !row.sent.empty());
    EXPECT_EQ(actions(), row.sent);
    EXPECT_TRUE(desktop_->media_paused());
    EXPECT_NEAR(time(), row.sent.empty() ? 0 : 3, 0.01);
  }
  // Of a player with many buttons, the first 64 are looked at for toggles:
  // the toggle comes after the page's two and the others.
  for (const int others : {61, 62}) {
    SCOPED_TRACE(others);
    Json nodes = Json::array();
    for (int i = 0; i < others; ++i)
      nodes.push_back(node("button", std::to_string(100 + i), {{"name", "More"}, {"rect", rect(200, 700, 10, 10)}}));
    nodes.push_back(corner_toggle);
    Json media = poster;
    media.update(starts);
    start_page({}, {}, media, Json::object(), nodes);
    publish_hit();
    with_slider();
    EXPECT_TRUE(notch());
    EXPECT_EQ(desktop_->media_paused(), 2 + others + 1 <= 64);
  }
  // Backward from the start there is nowhere to go: the wheel has the notch,
  // at a clock at 0:00 of no length as well (forward, the poster's roads say
  // why they sent nothing).
  start_page({}, {}, {{"time", 0}});
  publish_hit();
  EXPECT_FALSE(notch("backward"));
  EXPECT_TRUE(actions().empty());
  for (const char* way : {"forward", "backward"}) {
    SCOPED_TRACE(way);
    start_page(unreadable, {}, poster, Json::object(), Json::array({zero_clock}));
    publish_hit();
    with_slider();
    enable_logs();
    const std::size_t before = log("error.log").size();
    EXPECT_FALSE(notch(way));
    EXPECT_TRUE(actions().empty());
    EXPECT_EQ(count_of(log("error.log").substr(before), "|reason=at-the-start"),
              way == std::string("backward") ? 1u : 0u);
  }
}

// Some players start a paused video on every seek from their bar, not only
// before the first play: the toggle the press flipped is toggled back, on
// the notch that found the road and on the later ones that take it at its
// word. A press that flips nothing is left alone, and so is a toggle the
// press does not flip (the player's sound).
TEST_F(WebDispatchTest, APressThatStartsAPausedPlayerPausesItAgain) {
  const Json toggle = {{"Toggle", {{"state", 0}}}};
  const Json play =
      node("button", "30", {{"name", "Playback"}, {"rect", rect(110, 670, 30, 20)}, {"patterns", toggle}});
  const Json sound = node("button", "31", {{"name", "Sound"}, {"rect", rect(150, 670, 30, 20)}, {"patterns", toggle}});
  const Json paused = {{"paused", true}, {"plays", {"30"}}};
  struct Row {
    const char* name;
    Json media;
    Json nodes;
    std::vector<std::string> again;  // after each press
  };
  const Row rows[] = {
      {"a press that starts it", {{"plays_on_seek", true}}, Json::array({sound, play}), {"uia toggle rid=30"}},
      {"a press that leaves it paused", Json::object(), Json::array({sound, play}), {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Json media = paused;
    media.update(row.media);
    start_page({}, {}, media, Json::object(), row.nodes);
    apply_rules({{"Defaults", {{"ClickMode", ""}, {"SeekCacheTtlMs", 1000}}}});
    publish_hit({{"specialSeekAction", "progress-click-relative"}}, "html5");
    EXPECT_TRUE(notch());
    EXPECT_EQ(actions(), bar_click(230) + row.again);
    EXPECT_NEAR(time(), 13, 0.01);
    EXPECT_TRUE(desktop_->media_paused());
    clock_.advance_ms(50);
    EXPECT_TRUE(notch("backward"));
    EXPECT_EQ(actions(), bar_click(200) + row.again);
    EXPECT_TRUE(desktop_->media_paused());
  }
}

// A paused player with its play button in the middle, whose slider reads
// ahead of its clock: no press steps from either, but the clock shows it is
// past its start, so it is no poster and its keys seek it.
TEST_F(WebDispatchTest, APausedPlayerWhoseSliderIsAheadOfItsClockTakesKeys) {
  const Json big_play = node("button", "30", {{"name", "Play"}, {"rect", rect(575, 345, 50, 50)}});
  const Json clock = node("text", "31", {{"name", "0:45 / 1:40"}, {"rect", rect(1000, 700, 60, 14)}});
  start_page({{"patterns", {{"RangeValue", {{"value", 540}, {"min", 0}, {"max", 1000}}}}}}, {},
             {{"time", 45}, {"paused", true}, {"shows", Json::array({{{"rid", "31"}, {"name", "{t} / {d}"}}})}},
             Json::object(), Json::array({big_play, clock}));
  enable_logs();
  publish_hit();
  with_slider();
  EXPECT_TRUE(notch()) << log("error.log");
  ASSERT_FALSE(actions().empty());
  EXPECT_EQ(actions().front(), "uia set_focus rid=20");
  EXPECT_GT(time(), 45);
}

// A poster's clock that shows no length until the first seek loads the
// media, beside a slider that lags: its time past the start shows the move.
// One that gets its length but stays at the start did not move: pressed once
// more, its notch is kept all the same, with a warning.
TEST_F(WebDispatchTest, APosterClockOfNoLengthShowsTheMove) {
  for (const bool moves : {true, false}) {
    SCOPED_TRACE(moves);
    // A press on the bar that moves nothing still redraws the clock.
    const Json ignores = moves ? Json::object() : Json{{"20", 0}};
    start_page(
        {{"patterns", {{"RangeValue", {{"value", 0}, {"min", 0}, {"max", 1000}}}}}}, {},
        {{"time", 0}, {"started", false}, {"buttons", ignores}, {"shows", {{{"rid", "30"}, {"name", "{t} / {d}"}}}}},
        Json::object(), Json::array({node("text", "30", {{"rect", rect(1000, 700, 60, 14)}})}));
    desktop_->show_now("30", {{"name", "0:00 / 0:00"}});
    publish_hit();
    with_slider();
    enable_logs();
    EXPECT_TRUE(notch());
    const std::vector<std::string> press = click_lines(130, 655, false);
    EXPECT_EQ(actions(), moves ? press : press + press);
    EXPECT_NEAR(time(), moves ? 3 : 0, 0.01);
    EXPECT_EQ(count_of(log("error.log"), "SeekNothingMoved|dir=forward|hwnd=0x1000|roads=bar|"), moves ? 0u : 1u);
  }
}

// A playing video moves on by itself while a road's input is checked: its
// clock's next second, or its slider's drift, is no move, whether the length
// comes from the clock or from the slider's value text, and whether the
// slider moves by whole units or finer. Keys the player swallowed are
// followed by the next road; keys it takes are the road. A step smaller than
// a clock's second still counts past half the configured step.
TEST_F(WebDispatchTest, PlaybackAloneIsNoMove) {
  const std::vector<std::string> keys = std::vector<std::string>{"uia set_focus rid=20"} + arrow(true);
  struct Row {
    const char* name;
    double duration, time, key_step;
    bool takes_keys, playing, clock, text;
    double range_max = 1000;  // the slider's; its value moves by whole units where `whole`
    bool whole = false;
    // The slider redraws playback on the media's time updates (a seek at
    // once), last this long before the notch; keys then move it a hair.
    std::uint32_t drawn_ago_ms = 0;
  } const rows[] = {
      {"keys taken", 180, 10.9, 5, true, true, true, true},
      {"keys swallowed", 180, 10.9, 5, false, true, true, true},
      {"keys swallowed, the length in the slider's text", 180, 10.9, 5, false, true, false, true},
      // Its value turns from 6 to 7 (%) as playback passes 12.6 s.
      {"keys swallowed, a slider of whole percents", 180, 12.58, 5, false, true, true, false, 100, true},
      {"keys taken, a slider of whole percents", 180, 12.58, 5, true, true, true, false, 100, true},
      // At 30.5 of 100 its value is no whole number: a move of a second shows.
      {"a paused video's small key step on a slider of 100", 180, 54.9, 1, true, false, true, false, 100},
      {"a paused short video's small key step", 10, 2.5, 0.2, true, false, true, true},
      // Nothing tells how far playback carries the video: any move forward counts.
      {"keys taken, no length anywhere", 180, 10.9, 5, true, true, false, false},
      // The keys' 0.1 s and the 0.24 s the slider lagged behind playback pass
      // a tenth of the 3 s step; only the keys' own part counts, a hair.
      {"a playing video's keys of 0.1 s on a slider a time update behind", 100, 10.9, 0.1, true, true, false, true,
       1000, false, 240},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Json shows = {{{"rid", "20"}, {"whole", row.whole}}};
    if (row.text) shows.push_back({{"rid", "20"}, {"value", "{t} of {d}"}});
    if (row.clock) shows.push_back({{"rid", "30"}, {"name", "{t} / {d}"}});
    for (Json& shown : shows) shown["redraw_ms"] = row.drawn_ago_ms ? 250 : 0;
    start_page({{"patterns",
                 {{"RangeValue", {{"value", 0}, {"min", 0}, {"max", row.range_max}}}, {"Value", {{"value", ""}}}}}},
               {},
               {{"duration", row.duration},
                {"time", row.time},
                {"paused", !row.playing},
                {"rate", 1},
                {"key_step", row.key_step},
                {"keys", row.takes_keys ? Json::array({"*"}) : Json::array()},
                {"shows", shows}},
               Json::object(),
               row.clock ? Json::array({node("text", "30", {{"rect", rect(1000, 700, 60, 14)}})}) : Json::array());
    clock_.advance_ms(row.drawn_ago_ms);
    publish_hit();
    with_slider();
    const double before = time();
    EXPECT_TRUE(notch()) << log("error.log");
    const std::vector<std::string> sent = actions();
    if (row.takes_keys && !row.drawn_ago_ms) {
      EXPECT_EQ(sent, keys);
      EXPECT_NEAR(time() - before, row.key_step, 0.5);
    } else {
      ASSERT_GT(sent.size(), keys.size());
      EXPECT_EQ(std::vector<std::string>(sent.begin(), sent.begin() + keys.size()), keys);
      EXPECT_GT(time() - before, 2);  // a later road's step
    }
    // The player plays on, or stays paused, as it was.
    const double after = time();
    clock_.advance_ms(1000);
    EXPECT_NEAR(time() - after, row.playing ? 1 : 0, 0.001);
  }
}

// A page may redraw a slider's value text before its value: the keys' move
// shows in the text, and no later road follows them.
TEST_F(WebDispatchTest, ASliderValueTextShowsAMoveItsValueShowsLater) {
  start_page({{"patterns", {{"RangeValue", {{"value", 0}, {"min", 0}, {"max", 100}}}, {"Value", {{"value", ""}}}}}}, {},
             {{"duration", 180},
              {"time", 54},
              {"key_step", 5},
              {"keys", Json::array({"*"})},
              {"shows", {{{"rid", "20"}, {"late_ms", 5000}}, {{"rid", "20"}, {"value", "{t} of {d}"}}}}});
  publish_hit();
  with_slider();
  EXPECT_TRUE(notch()) << log("error.log");
  EXPECT_EQ(actions(), std::vector<std::string>{"uia set_focus rid=20"} + arrow(true));
  EXPECT_NEAR(time(), 59, 0.01);
}

TEST_F(WebDispatchTest, ButtonsArePressedOncePerStep) {
  start_page({}, {}, {{"time", 50}});
  publish_hit();
  with_buttons();
  const std::uint32_t before = clock_.tick_ms();
  EXPECT_TRUE(notch("backward", 2));
  // The element click lands in the middle of the backward button.
  EXPECT_EQ(actions(), click_lines(1009, 679) + click_lines(1009, 679, false));
  // The first press waits 270 ms for the player's controls to wake, the
  // second none; 30 ms after each, and 30 ms until the move shows.
  EXPECT_EQ(clock_.tick_ms() - before, 360u);
  EXPECT_EQ(time(), 30);
  EXPECT_EQ(STATE.lock()->status_message, "triggered forward-back button | dir=backward");
  // The next batch's one press waits for the controls again.
  const std::uint32_t next = clock_.tick_ms();
  EXPECT_TRUE(notch("backward", 1));
  EXPECT_EQ(clock_.tick_ms() - next, 300u);
}

// One notch is one step: a site button that jumps more than twice the step
// (here 5 s of the 100 s the slider's text gives) is passed over for the
// slider's keys; one that fits, or says no jump, is pressed first.
TEST_F(WebDispatchTest, AButtonThatJumpsFarComesAfterTheSlider) {
  const std::vector<std::string> keys = std::vector<std::string>{"uia set_focus rid=20"} + arrow(false);
  struct Row {
    const char* name;
    const char* value_text;  // the slider's: where the length comes from
    std::vector<std::string> expected;
  };
  const Row rows[] = {
      {"Back 11 s", "0:10 of 1:40", keys},
      {"seek back 30 seconds", "0:10 of 1:40", keys},
      {"Back 10 s", "0:10 of 1:40", click_lines(1009, 679)},
      {"Rewind", "0:10 of 1:40", click_lines(1009, 679)},
      {"Back 11 s", "10 seconds of 1 minute 40 seconds", keys},
      // Twice the step exactly, the seconds of the length counted.
      {"Back 10 s", "10 seconds of 1 minute 40 seconds", click_lines(1009, 679)},
  };
  for (const auto& [name, value_text, expected] : rows) {
    SCOPED_TRACE(std::string(name) + " / " + value_text);
    start_page({{"patterns",
                 {{"RangeValue", {{"value", 100}, {"min", 0}, {"max", 1000}}}, {"Value", {{"value", value_text}}}}}},
               {{"name", name}}, {{"time", 50}});
    apply_rules({{"Defaults", {{"ClickMode", ""}, {"LocationSeekStepRatio", 0.05}}}});
    publish_hit();
    with_buttons();
    with_slider();
    EXPECT_TRUE(notch("backward"));
    EXPECT_EQ(actions(), expected);
  }
}

// The buttons are clicked also when the browser cannot come to the front: a
// click goes to the window under the point, only keys to the one in front.
TEST_F(WebDispatchTest, ButtonsAreClickedWhenTheBrowserStaysBehind) {
  start_page({}, {}, {{"time", 50}});
  publish_hit();
  with_buttons();
  desktop_->set_foreground_window(kOtherApp);
  desktop_->set_foreground_locked(true);
  EXPECT_TRUE(notch("backward"));
  EXPECT_EQ(actions(), std::vector<std::string>{"foreground hwnd=0x1000 failed"} + click_lines(1009, 679));
  EXPECT_EQ(time(), 40);
}

// The steps the buttons took are not taken again by the next way; buttons
// that all went out and moved nothing took none, and the keys send the whole
// step.
TEST_F(WebDispatchTest, ButtonsLeaveTheNextWayTheStepsTheyDidNotTake) {
  struct Row {
    const char* name;
    Json button, media;
    std::vector<std::string> actions;
    double time;
  };
  const Row rows[] = {
      // No point to click: the backward button selects once, then nothing
      // works; a focus on it would press nothing and is not tried.
      {"a button that stops after a press",
       {{"patterns", {{"SelectionItem", {{"selected", false}}}}}, {"faults", {{"current_read_fails", {"rect"}}}}},
       {{"time", 50}},
       std::vector<std::string>{"uia select rid=21", "uia select rid=21", "uia legacy_default_action rid=21 failed",
                                "uia set_focus rid=11"} +
           arrow(false, 2),
       30},
      // Three clicks the player takes no notice of; its keys move it 5 s each
      // (a short wait for the clicks' move leaves them the batch's time).
      {"buttons that go out and move nothing",
       Json::object(),
       {{"time", 50}, {"buttons", Json::object()}},
       click_lines(1009, 679) + click_lines(1009, 679, false) + click_lines(1009, 679, false) +
           std::vector<std::string>{"uia set_focus rid=11"} + arrow(false, 3),
       35},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    start_page({}, row.button, row.media);
    apply_rules({{"Defaults", {{"ClickMode", ""}}}}, {{"Timing", {{"SeekConfirmMs", 30}}}});
    publish_hit();
    with_buttons();
    EXPECT_TRUE(notch("backward", 3));
    EXPECT_EQ(actions(), row.actions);
    EXPECT_EQ(time(), row.time);
  }
}

// A button without a point to click is pressed through its expand state:
// a collapsed one expands, any other collapses.
TEST_F(WebDispatchTest, ExpandCollapseButtonFlipsItsState) {
  for (const auto& [state, action] : {std::pair{0, "expand"}, std::pair{1, "collapse"}, std::pair{2, "collapse"}}) {
    SCOPED_TRACE(state);
    start_page({},
               {{"patterns", {{"ExpandCollapse", {{"state", state}}}}}, {"faults", {{"current_read_fails", {"rect"}}}}},
               {{"time", 50}});
    publish_hit();
    with_buttons();
    EXPECT_TRUE(notch("backward"));
    EXPECT_EQ(actions(), (std::vector<std::string>{std::string("uia ") + action + " rid=21"}));
  }
}

TEST_F(WebDispatchTest, WhatsAppClicksBesideThePosition) {
  // Slider 100..599 at position 0.5; two steps back: 0.44, x 320.
  start_page(
      {{"rect", rect(100, 650, 500, 10)}, {"patterns", {{"RangeValue", {{"value", 50}, {"min", 0}, {"max", 100}}}}}},
      {}, {{"time", 50}});
  publish_hit();
  {
    auto state = STATE.lock();
    state->current_video_context.process_name = "whatsapp.exe";
    state->current_video_context.seek_slider = find("20");
  }
  EXPECT_TRUE(notch("backward", 2));
  // The slider would take the keys' focus; the click needs none.
  EXPECT_EQ(actions(), click_lines(320, 655));
  EXPECT_NEAR(time(), 44, 0.01);
}

// At the end of a video, or at a live stream's live edge, a forward notch has
// nowhere to go: it goes back to the wheel with nothing sent, as near the end
// as the reading tells (a slider redrawn on the media's quarter-second time
// updates). A backward one seeks back. A live stream's slider is the window
// of its last minutes, its value text the time behind the live edge.
TEST_F(WebDispatchTest, AtTheEndOnlyABackwardNotchSeeks) {
  struct Row {
    const char* name;
    double time;
    bool forward_seeks;
    const char* reason = "at-the-end";
    bool live = false;
  };
  const Row rows[] = {
      {"at its length", 128, false},
      {"a tenth of a second short", 127.9, false},
      {"exactly a time update short", 127.75, true},
      {"at the live edge", 300, false, "at-the-live-edge", true},
      // No text tells the window's length: "-0:00" says the edge, "-0:01" a second behind it.
      {"short of the live edge by less than a second", 299.4, false, "at-the-live-edge", true},
      {"a second behind the live edge", 299, true, "", true},
      {"a minute behind the live edge", 240, true, "", true},
  };
  const Json live_slider = {
      {"value", "-0:00"},
      {"patterns", {{"RangeValue", {{"value", 300}, {"min", 0}, {"max", 300}}}, {"Value", {{"value", "-0:00"}}}}}};
  const Json live_media = {{"duration", 300},
                           {"shows", Json::array({{{"rid", "20"}}, {{"rid", "20"}, {"value", "-{r}"}}})}};
  // The slider's value text tells the length.
  const Json slider = {
      {"patterns", {{"RangeValue", {{"value", 100}, {"min", 0}, {"max", 1000}}}, {"Value", {{"value", ""}}}}}};
  // 2:08, so that a quarter second is a share a double holds exactly.
  const Json media = {{"duration", 128},
                      {"shows", Json::array({{{"rid", "20"}}, {{"rid", "20"}, {"value", "{t} of {d}"}}})}};
  const Json badge = Json::array({node("text", "31", {{"name", "LIVE"}, {"rect", rect(1060, 670, 40, 18)}})});
  const Json live_words = Json::parse(load_rules_json())["Keywords"]["LiveWords"];
  for (const Row& row : rows) {
    for (const char* direction : {"forward", "backward"}) {
      SCOPED_TRACE(std::string(row.name) + ", " + direction);
      Json played = row.live ? live_media : media;
      played["time"] = row.time;
      start_page(row.live ? live_slider : slider, {}, played, Json::object(), row.live ? badge : Json::array());
      {
        auto state = STATE.lock();
        state->config["Keywords"]["LiveWords"] = live_words;
        apply_config(*state);
      }
      publish_hit();
      with_slider();
      enable_logs();
      const std::size_t logged = log("error.log").size();
      const bool forward = is_forward(direction);
      const bool seeks = !forward || row.forward_seeks;
      EXPECT_EQ(notch(direction), seeks) << log("error.log").substr(logged);
      EXPECT_EQ(actions().empty(), !seeks);
      if (seeks) {
        EXPECT_NE(time(), row.time);
        EXPECT_EQ(time() > row.time, forward);
      } else {
        EXPECT_NE(log("error.log").substr(logged).find(std::string("|reason=") + row.reason), std::string::npos)
            << log("error.log").substr(logged);
      }
    }
  }
}

TEST_F(WebDispatchTest, RefusedNotchSendsNothingAndWarns) {
  struct Row {
    const char* name;
    std::function<void()> change;
    const char* reason;
  };
  const Row rows[] = {
      {"no video", [&] { STATE.lock()->video.active = false; }, "video-mode-off"},
      {"window closed", [&] { desktop_->close_window(kBrowser); }, "window-gone"},
      {"pointer over another program",
       [&] {
         desktop_->set_cursor({2100, 100});
       },
       "target-changed"},
      {"target window differs", [&] { STATE.lock()->video.target_window = kOtherApp; }, "target-changed"},
      // Below the slider but on the player: the player's bounds decide, so
      // only a pointer beyond them is refused.
      {"pointer below the player",
       [&] {
         auto state = STATE.lock();
         state->last_web_probe_context.seek_slider = find("20");
         state->current_video_context.y = 750;  // the hit was seen there
         desktop_->set_cursor({600, 750});
       },
       "reject:mouse-outside-video-container:bottom,"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    start_page();
    publish_hit();
    enable_logs();
    row.change();
    desktop_->set_foreground_window(kOtherApp);  // activation would show in the log
    EXPECT_FALSE(notch());
    EXPECT_TRUE(actions().empty());
    EXPECT_NE(log("error.log")
                  .find("WheelPassthrough|reason=CanSafelyDirectWebSend|safeReason=" + std::string(row.reason) +
                        "|dir=forward|hwnd=4096"),
              std::string::npos);
  }
}

// A refusal that needs neither the activation nor the focus comes before
// both, and keys are refused before anything on the page is focused.
TEST_F(WebDispatchTest, RefusedDeliveryLeavesThePageUntouched) {
  // The slider shows no position: its bar cannot be clicked one step from it.
  const Json no_position = {{"patterns", Json::object()}};
  struct Row {
    const char* name;
    std::function<void()> setup;
    std::vector<std::string> actions;
    const char* warning;
  };
  const Row rows[] = {
      {"keys while the browser is kept behind",
       [&] {
         start_page(no_position);
         publish_hit();
         desktop_->set_foreground_window(kOtherApp);
         desktop_->set_foreground_locked(true);
       },
       {"foreground hwnd=0x1000 failed"},
       nullptr},
      // Nothing takes the keys and the bar cannot be clicked: decided from
      // reads alone, before the browser is brought to the front.
      {"nothing takes the keys",
       [&] {
         start_page(no_position, {}, {}, {{"focusable", false}});
         publish_hit();
         desktop_->set_foreground_window(kOtherApp);
       },
       {},
       "SeekKeysNoTarget|dir=forward|step=1|hwnd=0x1000|reason=no-element"},
      {"WhatsApp click on another program",
       [&] {
         // Position 0.5 plus 3 %: x 2012, on the window beside the browser.
         start_page({{"rect", rect(1800, 300, 400, 10)},
                     {"patterns", {{"RangeValue", {{"value", 50}, {"min", 0}, {"max", 100}}}}}},
                    {}, {{"time", 50}});
         publish_hit();
         auto state = STATE.lock();
         state->current_video_context.process_name = "whatsapp.exe";
         state->current_video_context.seek_slider = find("20");
         desktop_->set_foreground_window(kOtherApp);
       },
       {},
       nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    row.setup();
    enable_logs();
    EXPECT_FALSE(notch());
    EXPECT_EQ(actions(), row.actions);
    if (row.warning) {
      EXPECT_EQ(count_of(log("error.log"), row.warning), 1u) << log("error.log");
    }
  }
}

// Keys follow one another with pauses: each goes out only while the browser
// is still in front, and the batch counts as handled once anything went.
TEST_F(WebDispatchTest, KeysStopWhenAnotherProgramComesToTheFront) {
  struct Row {
    const char* name;
    Json buttons;  // the backward button's keys; null: no buttons
    std::vector<std::string> actions;
  };
  const Row rows[] = {
      {"arrow keys", nullptr,
       std::vector<std::string>{"uia set_focus rid=11"} + arrow(false) +
           std::vector<std::string>{"foreground hwnd=0x2000"}},
      // The button selects once, then works no more; the keys that would
      // take the other steps find the browser behind, and the bar, already
      // past the button's step, is not clicked either.
      {"button, then keys",
       {{"patterns", {{"SelectionItem", {{"selected", false}}}}}, {"faults", {{"current_read_fails", {"rect"}}}}},
       {"uia select rid=21", "foreground hwnd=0x2000", "uia select rid=21", "uia legacy_default_action rid=21 failed"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    start_page({{"patterns", Json::object()}}, row.buttons.is_null() ? Json::object() : row.buttons, {{"time", 50}});
    publish_hit();
    if (!row.buttons.is_null()) with_buttons();
    ForegroundThief thief(clock_, *desktop_, 1);
    EXPECT_TRUE(notch("backward", 3));
    EXPECT_EQ(actions(), row.actions);
  }
}

TEST_F(WebDispatchTest, PageTextsCannotForgeSeekLogLines) {
  const std::string forged = "v|ok=true\r\n2020-01-01 00:00:00 forged";
  const std::string escaped = "v%7Cok=true%0D%0A2020-01-01 00:00:00 forged";
  start(browser_page(Json::array({node("group", "11",
                                       {{"name", "video"},
                                        {"class", forged},
                                        {"id", forged},
                                        {"rect", rect(100, 100, 1000, 540)},
                                        {"children", Json::array({node("text", "12", {{"name", forged}})})}})})));
  apply_rules();
  publish_hit();
  enable_logs();
  EXPECT_TRUE(notch());
  const std::string diag = log(SEEK_DIAG_LOG);
  EXPECT_NE(diag.find("|class=" + escaped + "|id=" + escaped + "\n"), std::string::npos) << diag;
  EXPECT_NE(diag.find("|texts=" + escaped + "\n"), std::string::npos) << diag;
  EXPECT_EQ(diag.find("\n2020-01-01"), std::string::npos);
}

TEST_F(WebDispatchTest, ExitLineOnEveryRoad) {
  enable_perf();
  start_page();
  publish_hit();
  STATE.lock()->video.active = false;
  EXPECT_FALSE(notch());
  EXPECT_EQ(count_of(log("perf.log"), "[seek.send_control.exit]"), 1u);
  EXPECT_EQ(count_of(log("perf.log"), "[seek.send_control.blocked] 0ms |reason=video-mode-off|dir=forward|hwnd=0x1000"),
            1u);
}

// The roads that hang on the built-in document's lists, under that document
// itself.
class BuiltInRoadsTest : public WebDispatchTest {
 protected:
  void apply_builtin() {
    auto state = STATE.lock();
    state->config = Json::parse(load_rules_json());
    apply_config(*state);
  }
};

// A player that says it is one by its class takes the keys before anything
// nearer the pointer, when it takes the keyboard focus; one that cannot is
// passed over.
TEST_F(BuiltInRoadsTest, TheStrongHostTakesTheKeysFirst) {
  KV_SEEK_NEEDS_REGEX();
  struct Row {
    const char* name;
    bool focusable;
    const char* focus;
  };
  const Row rows[] = {{"the player", true, "uia set_focus rid=11"},
                      {"a player that cannot take the focus", false, "uia set_focus rid=12"}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Json surface = node("group", "12", {{"rect", rect(100, 100, 1000, 540)}});
    Json host = node("group", "11",
                     {{"class", "html5-video-player"},
                      {"rect", rect(100, 100, 1000, 600)},
                      {"focusable", row.focusable},
                      {"children", Json::array({surface})}});
    Json page = browser_page(Json::array({host}));
    page["media"] = {{"duration", 100}, {"time", 10}, {"keys", {"*"}}};
    start(page);
    apply_builtin();
    publish_hit();
    STATE.lock()->current_video_context.mouse_element = find("12");
    EXPECT_TRUE(notch());
    EXPECT_EQ(actions(), std::vector<std::string>{row.focus} + arrow(true));
  }
}

// The Reddit action (its player's class among the strong hosts, its profile
// from the page's title) runs under the built-in document: one key into the
// player learns that keys move it, and the notch is kept without a word. Its
// keys go only into a window in front: where the browser cannot come to the
// front, nothing is sent and the notch goes back to the wheel.
TEST_F(BuiltInRoadsTest, TheRedditActionRuns) {
  KV_SEEK_NEEDS_REGEX();
  Json player = node("group", "11", {{"class", "shreddit-player"}, {"rect", rect(100, 100, 1000, 600)}});
  Json time_text = node("text", "13", {{"rect", rect(120, 660, 80, 20)}});
  Json page = browser_page(Json::array({player, time_text}));
  page["media"] = {
      {"duration", 100}, {"time", 10}, {"keys", {"11"}}, {"shows", {{{"rid", "13"}, {"name", "{t} / {d}"}}}}};
  for (const bool behind : {false, true}) {
    SCOPED_TRACE(behind ? "behind another window" : "in front");
    start(page);
    apply_builtin();
    enable_logs();
    publish_hit({{"controlProfileKey", "reddit-click-seek"}}, "reddit-click-seek");
    if (behind) {
      desktop_->set_foreground_window(kOtherApp);
      desktop_->set_foreground_locked(true);
    }
    const std::size_t logged = log("error.log").size();
    EXPECT_EQ(notch(), !behind);
    const std::string warnings = log("error.log").substr(logged);
    if (behind) {
      EXPECT_FALSE(moves_input(actions()));
      EXPECT_EQ(count_of(warnings, " - WARNING - "), 1u) << warnings;
      EXPECT_NE(warnings.find("SeekHandedBack|dir=forward|step=1|hwnd=0x1000|reason=video-window-not-in-front"),
                std::string::npos)
          << warnings;
      EXPECT_EQ(time(), 10);
    } else {
      EXPECT_EQ(actions(), std::vector<std::string>{"uia set_focus rid=11"} + arrow(true));
      EXPECT_EQ(STATE.lock()->seek.reddit_arrow_support, RedditArrowSupport::supported);
      EXPECT_EQ(count_of(warnings, " - WARNING - "), 0u) << warnings;
      EXPECT_EQ(time(), 15);
    }
  }
}

// The benchmark's page and hit: a notch after the first of a burst takes the
// cached slider and the remembered road, and costs few backend calls.
TEST_F(BuiltInRoadsTest, ACachedNotchCostsFewCalls) {
  KV_SEEK_NEEDS_REGEX();
  start(player_page());
  apply_builtin();
  publish_hit({{"specialSeekAction", "progress-click-relative"}}, "html5-generic", "5,10");
  EXPECT_TRUE(notch());
  const double first = time();
  EXPECT_GT(first, 83);
  desktop_->reset_counters();
  clock_.advance_ms(50);
  EXPECT_TRUE(notch("backward"));
  EXPECT_LT(time(), first);
  // One of them reads the slider's rectangle: an upright slider is never
  // clicked; two its value text beside its value (its Value pattern, then its
  // legacy value), where a page may show the move first.
  EXPECT_LE(desktop_->uia_calls(), 13u);
}

class LocalDispatchTest : public SeekTest {
 protected:
  void SetUp() override {
    Json doc = {
        {"foreground", 0x3000},
        {"windows", Json::array({{{"hwnd", 0x3000}, {"process", "Video.UI.exe"}, {"rect", rect(0, 0, 800, 600)}},
                                 {{"hwnd", 0x3100}, {"process", "vlc.exe"}, {"rect", rect(0, 0, 800, 600)}}})},
        {"tree", node("pane", "1")}};
    start(doc);
  }
  static constexpr std::int64_t kNoDelay = std::numeric_limits<std::int64_t>::min();
  void player_list(const Json& list, std::int64_t delay = 10) {
    Json timing = Json::object();
    if (delay != kNoDelay) timing["LocalKeyDelayMs"] = delay;
    apply_rules(Json::object(), {{"Process", {{"SystemPlayerList", list}}}, {"Timing", timing}});
  }
  static std::vector<std::string> ctrl_arrow(bool forward) {
    const std::string vk = forward ? "vk=0x27 scan=0x4d" : "vk=0x25 scan=0x4b";
    return {"key down vk=0x11 scan=0x11 extra=0x0", "key down " + vk + " ext extra=0x0",
            "key up " + vk + " ext extra=0x0", "key up vk=0x11 scan=0x11 extra=0x0"};
  }
};

TEST_F(LocalDispatchTest, ListedPlayersGetCtrlArrows) {
  player_list({"VIDEO.UI.EXE"});
  const std::uint32_t before = clock_.tick_ms();
  EXPECT_TRUE(send_control("forward", true, 0x3000, 3));
  EXPECT_EQ(actions(), ctrl_arrow(true) + ctrl_arrow(true) + ctrl_arrow(true));
  EXPECT_EQ(clock_.tick_ms() - before, 30u);
}

TEST_F(LocalDispatchTest, OtherPlayersGetPlainArrows) {
  struct Row {
    const char* name;
    Json list;
    const char* direction;
    std::int64_t step;
    std::int64_t delay;
    std::vector<std::string> keys;
    std::uint32_t waited;
  };
  const Row rows[] = {
      {"entry without extension", {"video.ui"}, "forward", 2, 10, arrow(true, 2), 20},
      {"capitalised direction is backward", {"video.ui.exe"}, "Forward", 1, 10, ctrl_arrow(false), 10},
      {"no list", nullptr, "backward", 1, 10, arrow(false), 10},
      {"step 0", {"video.ui.exe"}, "forward", 0, 10, {}, 0},
      {"negative delay", {"video.ui"}, "forward", 2, -5, arrow(true, 2), 0},
      {"no delay in the document: 10 ms", {"video.ui"}, "forward", 2, kNoDelay, arrow(true, 2), 20},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    player_list(row.list, row.delay);
    desktop_->clear_input_log();
    const std::uint32_t before = clock_.tick_ms();
    EXPECT_TRUE(send_control(row.direction, true, 0x3000, row.step));
    EXPECT_EQ(actions(), row.keys);
    EXPECT_EQ(clock_.tick_ms() - before, row.waited);
  }
}

TEST_F(LocalDispatchTest, KeysStopWhenAnotherProgramComesToTheFront) {
  player_list(Json::array());
  ForegroundThief thief(clock_, *desktop_, 2, 0x3100);
  EXPECT_TRUE(send_control("forward", true, 0x3000, 5));
  EXPECT_EQ(actions(), arrow(true, 2) + std::vector<std::string>{"foreground hwnd=0x3100"});
}

// No setting can make one batch hold the worker for long.
TEST_F(LocalDispatchTest, StepIsCappedAtAHundred) {
  player_list(Json::array());
  enable_logs();
  for (const std::int64_t step : {100, 101, 100000}) {
    SCOPED_TRACE(step);
    desktop_->clear_input_log();
    const std::uint32_t before = clock_.tick_ms();
    EXPECT_TRUE(send_control("forward", true, 0x3000, step));
    EXPECT_EQ(actions(), arrow(true, 100));
    EXPECT_EQ(clock_.tick_ms() - before, 1000u);
    EXPECT_EQ(count_of(log("error.log"), "SeekStepClamped|step=" + std::to_string(step) + "|max=100\n"),
              step > 100 ? 1u : 0u);
  }
}

TEST_F(LocalDispatchTest, KeysOnlyWhileThePlayerIsInFront) {
  player_list(Json::array());
  // Activated first when another window is in front.
  EXPECT_TRUE(send_control("forward", true, 0x3100, 1));
  EXPECT_EQ(actions(), (std::vector<std::string>{"foreground hwnd=0x3100"} + arrow(true)));
  // Refused while the system keeps another window in front, and for no window.
  desktop_->set_foreground_locked(true);
  desktop_->clear_input_log();
  EXPECT_FALSE(send_control("forward", true, 0x3000, 1));
  EXPECT_EQ(actions(), (std::vector<std::string>{"foreground hwnd=0x3000 failed"}));
  desktop_->clear_input_log();
  EXPECT_FALSE(send_control("forward", true, 0, 1));
  EXPECT_EQ(actions(), (std::vector<std::string>{"foreground hwnd=0x0 failed"}));
}

}  // namespace
}  // namespace kv::test
