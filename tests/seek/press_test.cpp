// Presses made only where their target is: the move first, a bounded wait for
// the target to stand on screen, the point following the target, and the
// element at the point checked before the button goes down.
#include "seek/seek_fixture.h"

namespace kv::test {
namespace {

using platform::Point32;

class PressTest : public SeekTest {
 protected:
  // A picture (rid 11) filling the player and a seek bar (rid 20, 100..1099 x
  // 650..659) over its bottom; `bar_more` adds to the bar, `under` puts the
  // bar below the picture in the page's painting order.
  void start_player(const Json& bar_more = Json::object(), bool under = false) {
    Json bar = node("slider", "20", {{"rect", rect(100, 650, 1000, 10)}});
    bar.update(bar_more);
    const Json picture = node("group", "11", {{"name", "video"}, {"rect", rect(100, 100, 1000, 600)}});
    start(browser_page(under ? Json::array({bar, picture}) : Json::array({picture, bar})));
    apply_rules();
    set_video();
    enable_logs();
  }
  PressAim aim(Point32 at) {
    const UiaElement bar = find("20");
    return {bar, at, element_rect(bar)};
  }
  // The pointer arrives at 600,655 and moves a pixel aside and back (the
  // player may drop its first move), then `moves` follow.
  static std::vector<std::string> moved_and_pressed(const std::vector<std::string>& moves, const std::string& at) {
    std::vector<std::string> out = arrived();
    for (const std::string& m : moves) out.push_back("cursor " + m);
    out.push_back("mouse left_down at=" + at + " extra=0x0");
    out.push_back("mouse left_up at=" + at + " extra=0x0");
    out.push_back("cursor 600,400");
    return out;
  }
  static std::vector<std::string> arrived() { return {"cursor 600,655", "cursor 599,655", "cursor 600,655"}; }
  static std::vector<std::string> moved_back(const std::vector<std::string>& moves) {
    std::vector<std::string> out = arrived();
    for (const std::string& m : moves) out.push_back("cursor " + m);
    out.push_back("cursor 600,400");
    return out;
  }
};

TEST_F(PressTest, PressesOnlyWhereTheTargetStands) {
  struct Row {
    const char* name;
    Json bar;
    bool under;
    std::vector<std::string> actions;
    std::uint32_t waited;
    const char* refusal;  // the warning's reason, or none
    std::optional<Point32> resting = std::nullopt;  // where the pointer rests before (600,400)
  };
  const Json raised = rect(100, 600, 1000, 10);
  const Row rows[] = {
      {"controls up", Json::object(), false, moved_and_pressed({}, "600,655"), 270, nullptr},
      // The pointer's arrival brings them up 60 ms later, within the wait for them.
      {"controls that come up",
       {{"reveal", {{"area", "10"}, {"after_ms", 60}}}},
       false,
       moved_and_pressed({}, "600,655"),
       270,
       nullptr},
      // The first move after the controls faded is dropped; the move aside wakes them.
      {"controls that drop the first move",
       {{"reveal", {{"area", "10"}, {"moves", 2}}}},
       false,
       moved_and_pressed({}, "600,655"),
       270,
       nullptr},
      // The pointer rests where the press goes, over faded controls: it wakes them all the same.
      {"the pointer resting on faded controls",
       {{"reveal", {{"area", "10"}, {"moves", 2}}}},
       false,
       {"cursor 600,655", "cursor 599,655", "cursor 600,655", "mouse left_down at=600,655 extra=0x0",
        "mouse left_up at=600,655 extra=0x0", "cursor 600,655"},
       270,
       nullptr,
       Point32{600, 655}},
      {"controls that stay hidden",
       {{"reveal", {{"area", "10"}, {"after_ms", 1000}}}},
       false,
       moved_back({}),
       390,
       "target-not-shown"},
      // The bar rises as the controls come up: the point keeps its place on it.
      {"a bar that moves as it comes up",
       {{"reveal", {{"area", "10"}, {"rect", raised}}}},
       false,
       moved_and_pressed({"600,605"}, "600,605"),
       300,
       nullptr},
      // On screen all along, where it stood faded: it slides up once the pointer comes.
      {"a bar that slides up as it comes up",
       {{"reveal", {{"area", "10"}, {"rect", raised}, {"slides", true}}}},
       false,
       moved_and_pressed({"600,605"}, "600,605"),
       300,
       nullptr},
      // Still on its way up when the wait ends: pressed where it stands.
      {"a bar that slides up slowly",
       {{"reveal", {{"area", "10"}, {"rect", raised}, {"slides", true}, {"after_ms", 1000}}}},
       false,
       moved_and_pressed({}, "600,655"),
       270,
       nullptr},
      {"a bar that jumps once under the pointer",
       {{"shifts", {{"rect", raised}, {"once", true}}}},
       false,
       moved_and_pressed({"600,605"}, "600,605"),
       300,
       nullptr},
      // It jumps back between the check and the press: the picture would get it.
      {"a bar that flees the pointer",
       {{"shifts", {{"rect", raised}}}},
       false,
       moved_back({"600,605"}),
       300,
       "other-element-at-point"},
      {"the picture painted over the bar", Json::object(), true, moved_back({}), 270, "other-element-at-point"},
      // Earlier in the page, but painted over the picture by its z-index.
      {"a bar raised over the picture", {{"z", 3}}, true, moved_and_pressed({}, "600,655"), 270, nullptr},
      {"a bar reported offscreen", {{"props", {{"30022", true}}}}, false, moved_back({}), 390, "target-not-shown"},
      {"a bar of no width", {{"rect", rect(600, 650, 0, 10)}}, false, moved_back({}), 390, "target-not-shown"},
      // What lies inside the bar (its played part) is the bar.
      {"the bar's played part",
       {{"children", Json::array({node("group", "21", {{"rect", rect(100, 650, 600, 10)}})})}},
       false,
       moved_and_pressed({}, "600,655"),
       270,
       nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    start_player(row.bar, row.under);
    if (row.resting) desktop_->set_cursor(*row.resting);
    const PressAim at = aim({600, 655});
    desktop_->clear_input_log();
    const std::size_t warnings = log("error.log").size();
    const std::uint32_t before = clock_.tick_ms();
    EXPECT_EQ(press_by_pointer(at, kBrowser), row.refusal == nullptr);
    EXPECT_EQ(actions(), row.actions);
    EXPECT_EQ(clock_.tick_ms() - before, row.waited);
    const std::string logged = log("error.log").substr(warnings);
    EXPECT_EQ(count_of(logged, "SeekPressRefused|"), row.refusal ? 1u : 0u) << logged;
    if (row.refusal) {
      EXPECT_NE(logged.find(std::string("|reason=") + row.refusal + "|"), std::string::npos) << logged;
    }
  }
}

// The move aside stays on the target: at its left edge it goes right.
TEST_F(PressTest, TheMoveAsideStaysOnTheTarget) {
  start_player();
  desktop_->clear_input_log();
  EXPECT_TRUE(press_by_pointer(aim({100, 655}), kBrowser));
  EXPECT_EQ(actions(), (std::vector<std::string>{"cursor 100,655", "cursor 101,655", "cursor 100,655",
                                                 "mouse left_down at=100,655 extra=0x0",
                                                 "mouse left_up at=100,655 extra=0x0", "cursor 600,400"}));
}

TEST_F(PressTest, NothingMovesForAPointOutsideTheVideoWindow) {
  start_player();
  desktop_->clear_input_log();
  EXPECT_FALSE(press_by_pointer(aim({2100, 100}), kBrowser));
  EXPECT_TRUE(actions().empty());
  EXPECT_NE(log("error.log").find("SeekPressRefused|reason=point-outside-video-window|x=2100|y=100|"),
            std::string::npos);
}

// Posted input: the posted moves bring the controls up, as the pointer does,
// a pixel aside and back for a player that drops the first.
TEST_F(PressTest, PostedMoveBringsTheControlsUpBeforeThePostedPress) {
  start_player({{"reveal", {{"area", "10"}, {"after_ms", 60}, {"moves", 2}}}});
  desktop_->clear_input_log();
  const std::uint32_t before = clock_.tick_ms();
  EXPECT_TRUE(press_by_messages(aim({600, 655}), kBrowser, {kBrowser}));
  const std::string l = " lparam=" + std::to_string((655 << 16) | 600);
  const std::string aside = " lparam=" + std::to_string((655 << 16) | 599);
  EXPECT_EQ(actions(), (std::vector<std::string>{
                           "post hwnd=0x1000 msg=0x200 wparam=0" + l, "post hwnd=0x1000 msg=0x200 wparam=0" + aside,
                           "post hwnd=0x1000 msg=0x200 wparam=0" + l, "post hwnd=0x1000 msg=0x201 wparam=1" + l,
                           "post hwnd=0x1000 msg=0x202 wparam=0" + l}));
  // 270 ms for the controls to wake (they stand after 60), 30 ms between down and up.
  EXPECT_EQ(clock_.tick_ms() - before, 300u);
}

}  // namespace
}  // namespace kv::test
