// Presses made only where their target is: faded controls woken first, a
// bounded wait for the target to stand on screen, the point following the
// target, the element at the point checked, and the press itself one batch
// of input made only while the pointer is where the user left it.
#include <map>

#include "seek/seek_fixture.h"

namespace kv::test {
namespace {

using platform::Point32;

class PressTest : public SeekTest {
 protected:
  // A picture (rid 11) filling the player and a seek bar (rid 20, 100..1099 x
  // 650..659) over its bottom; `bar_more` adds to the bar, `under` puts the
  // bar below the picture in the page's painting order, `over` paints
  // elements over both.
  void start_player(const Json& bar_more = Json::object(), bool under = false, const Json& over = Json::array()) {
    Json bar = node("slider", "20", {{"rect", rect(100, 650, 1000, 10)}});
    bar.update(bar_more);
    const Json picture = node("group", "11", {{"name", "video"}, {"rect", rect(100, 100, 1000, 600)}});
    Json player = under ? Json::array({bar, picture}) : Json::array({picture, bar});
    for (const Json& e : over) player.push_back(e);
    start(browser_page(player));
    apply_rules();
    set_video();
    enable_logs();
  }
  PressAim aim(Point32 at) {
    const UiaElement bar = find("20");
    return {bar, at, element_rect(bar)};
  }
  // The resting pointer (600,400) nudged a pixel aside, one further and back.
  static std::vector<std::string> nudged() { return {"cursor 599,400", "cursor 598,400", "cursor 600,400"}; }
};

TEST_F(PressTest, PressesOnlyWhereTheTargetStands) {
  struct Row {
    const char* name;
    Json bar;
    bool under;
    std::vector<std::string> actions;
    std::uint32_t waited;
    const char* refusal;                            // the warning's reason, or none
    std::optional<Point32> resting = std::nullopt;  // where the pointer rests before (600,400)
    Json over = Json::array();
  };
  const Json raised = rect(100, 600, 1000, 10);
  // The bar's handle `depth` levels inside it, reaching out of its box.
  const auto handle_inside = [](int depth) {
    Json at = node("group", "29", {{"rect", rect(590, 645, 20, 20)}});
    for (int level = 1; level < depth; ++level)
      at = node("group", std::to_string(40 + level),
                {{"rect", rect(100, 650, 1000, 10)}, {"children", Json::array({at})}});
    return Json{{"children", Json::array({at})}};
  };
  const Row rows[] = {
      {"controls up", Json::object(), false, pressed("600,655"), 270, nullptr},
      // The nudge brings them up 60 ms later, within the wait for them.
      {"controls that come up",
       {{"reveal", {{"area", "10"}, {"after_ms", 60}}}},
       false,
       pressed("600,655"),
       270,
       nullptr},
      // The first move after the controls faded is dropped; the move back wakes them.
      {"controls that drop the first move",
       {{"reveal", {{"area", "10"}, {"moves", 2}}}},
       false,
       pressed("600,655"),
       270,
       nullptr},
      // Nor a move back onto the point where they last saw the pointer: the
      // second move of the nudge, a pixel further, wakes them.
      {"controls that drop the first move and take no move back",
       {{"reveal", {{"area", "10"}, {"moves", 2}, {"still_ignored", true}, {"passes", true}}}},
       false,
       pressed("600,655"),
       270,
       nullptr},
      // The pointer rests where the press goes, over faded controls: it wakes them all the same.
      {"the pointer resting on faded controls",
       {{"reveal", {{"area", "10"}, {"moves", 2}}}},
       false,
       pressed("600,655", "600,655"),
       270,
       nullptr,
       Point32{600, 655}},
      // On screen and in the tree while faded, but the press would fall
      // through onto the picture until the player notices the wake: the hit
      // test is asked again until it finds the bar, and never past the wait.
      {"faded controls that take the pointer late",
       {{"reveal", {{"area", "10"}, {"after_ms", 330}, {"passes", true}}}},
       false,
       pressed("600,655"),
       330,
       nullptr},
      {"faded controls that never take the pointer",
       {{"reveal", {{"area", "10"}, {"after_ms", 1000}, {"passes", true}}}},
       false,
       nudged(),
       390,
       "other-element-at-point"},
      {"controls that stay hidden",
       {{"reveal", {{"area", "10"}, {"after_ms", 1000}}}},
       false,
       nudged(),
       390,
       "target-not-shown"},
      // The bar rises as the controls come up: the point keeps its place on it.
      {"a bar that moves as it comes up",
       {{"reveal", {{"area", "10"}, {"rect", raised}}}},
       false,
       pressed("600,605"),
       300,
       nullptr},
      // On screen all along, where it stood faded: it slides up once the pointer moves.
      {"a bar that slides up as it comes up",
       {{"reveal", {{"area", "10"}, {"rect", raised}, {"slides", true}}}},
       false,
       pressed("600,605"),
       300,
       nullptr},
      // Still on its way up when the wait ends: pressed where it stands.
      {"a bar that slides up slowly",
       {{"reveal", {{"area", "10"}, {"rect", raised}, {"slides", true}, {"after_ms", 1000}}}},
       false,
       pressed("600,655"),
       270,
       nullptr},
      // Never still: a press aimed at it would land where it has gone by then.
      {"a bar that never stands still", {{"drifts", {{"px_per_s", 100}}}}, false, nudged(), 390, "target-moving"},
      {"the picture painted over the bar", Json::object(), true, nudged(), 390, "other-element-at-point"},
      // Earlier in the page, but painted over the picture by its z-index.
      {"a bar raised over the picture", {{"z", 3}}, true, pressed("600,655"), 270, nullptr},
      {"a bar reported offscreen", {{"props", {{"30022", true}}}}, false, nudged(), 390, "target-not-shown"},
      {"a bar of no width", {{"rect", rect(600, 650, 0, 10)}}, false, nudged(), 390, "target-not-shown"},
      // What lies inside the bar (its played part) is the bar.
      {"the bar's played part",
       {{"children", Json::array({node("group", "21", {{"rect", rect(100, 650, 600, 10)}})})}},
       false,
       pressed("600,655"),
       270,
       nullptr},
      // A handle wrapped in layers of the bar's library, as deep as a press
      // follows the element found up to its target.
      {"the bar's handle 8 levels inside it", handle_inside(8), false, pressed("600,655"), 270, nullptr},
      {"a handle 9 levels inside the bar", handle_inside(9), false, nudged(), 390, "other-element-at-point"},
      // Layers painted over the bar within its box, as the browser's hit test
      // finds them: its loaded part and a chapter marker.
      {"the bar's loaded layer over it", Json::object(), false, pressed("600,655"), 270, nullptr, std::nullopt,
       Json::array({node("group", "21", {{"rect", rect(100, 650, 800, 10)}})})},
      {"a marker at the bar's edge, its box the bar's", Json::object(), false, pressed("600,655"), 270, nullptr,
       std::nullopt, Json::array({node("group", "21", {{"rect", rect(100, 650, 1000, 10)}})})},
      // A control over the bar's middle rows (a thin bar whose box reaches
      // under the play button): the nearest row where the bar is found takes
      // the press, up to 8 rows from the point and never its edge rows.
      {"a control over the bar's middle rows", Json::object(), false, pressed("600,651"), 270, nullptr, std::nullopt,
       Json::array({node("button", "30", {{"rect", rect(500, 652, 200, 50)}})})},
      {"a bar free only on its edge row", Json::object(), false, nudged(), 390, "other-element-at-point", std::nullopt,
       Json::array({node("button", "30", {{"rect", rect(500, 651, 200, 50)}})})},
      {"a bar free only on its bottom edge row", Json::object(), false, nudged(), 390, "other-element-at-point",
       std::nullopt, Json::array({node("button", "30", {{"rect", rect(500, 640, 200, 19)}})})},
      {"a tall bar free 8 rows above the point",
       {{"rect", rect(100, 640, 1000, 30)}},
       false,
       pressed("600,647"),
       270,
       nullptr,
       std::nullopt,
       Json::array({node("button", "30", {{"rect", rect(500, 648, 200, 40)}})})},
      {"a tall bar free only 9 rows from the point",
       {{"rect", rect(100, 640, 1000, 30)}},
       false,
       nudged(),
       390,
       "other-element-at-point",
       std::nullopt,
       Json::array({node("button", "30", {{"rect", rect(500, 647, 200, 40)}})})},
      // A tooltip over the bar that reaches out of its box is something else.
      {"a layer reaching out of the bar's box", Json::object(), false, nudged(), 390, "other-element-at-point",
       std::nullopt, Json::array({node("group", "21", {{"rect", rect(500, 649, 200, 12)}})})},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    start_player(row.bar, row.under, row.over);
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

// A bar below the picture, over the page's title under the player (its
// text painted over the bar): where the press may land is asked once the wake
// brought the controls up and the bar's box is read again, so a faded bar
// that slid down off the player and comes back up takes the press, and one
// that stays under the title is refused with nothing pressed.
TEST_F(PressTest, APointOffThePlayerIsJudgedOnceTheControlsAreUp) {
  struct Row {
    const char* name;
    Json bar;   // the bar's rectangle and how it comes up
    Json page;  // elements of the page before the player, the title painted over the bar
    Point32 at;
    std::vector<std::string> actions;
    const char* refusal;
  };
  const Json title = node("text", "60", {{"name", "A walk by the river"}, {"rect", rect(100, 700, 1000, 40)}});
  const Json below = {{"rect", rect(100, 700, 1000, 20)}};
  const Row rows[] = {
      {"a bar under the title", below, Json::array({title}), {600, 710}, nudged(), "other-element-at-point"},
      // Faded controls slid down off the player: the wake brings them back over the picture.
      {"a faded bar slid down under the title",
       {{"rect", rect(100, 705, 1000, 10)},
        {"reveal", {{"area", "10"}, {"rect", rect(100, 650, 1000, 10)}, {"slides", true}}}},
       Json::array({title}),
       {600, 710},
       pressed("600,655"),
       nullptr},
      {"a bar with a row free above the title",
       {{"rect", rect(100, 690, 1000, 20)}},
       Json::array({title}),
       {600, 700},
       pressed("600,699"),
       nullptr},
      {"a bar under a page band around the player",
       below,
       Json::array({node("group", "61", {{"name", "main"}, {"rect", rect(0, 90, 1920, 700)}})}),
       {600, 710},
       nudged(),
       "other-element-at-point"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Json bar = node("slider", "20");
    bar.update(row.bar);
    start(
        browser_page(Json::array({node("group", "11", {{"name", "video"}, {"rect", rect(100, 100, 1000, 600)}}), bar}),
                     Json::object(), row.page));
    apply_rules();
    set_video();
    enable_logs();
    desktop_->clear_input_log();
    const std::size_t warnings = log("error.log").size();
    EXPECT_EQ(press_by_pointer(aim(row.at), kBrowser), row.refusal == nullptr);
    EXPECT_EQ(actions(), row.actions);
    const std::string logged = log("error.log").substr(warnings);
    EXPECT_EQ(count_of(logged, "SeekPressRefused|"), row.refusal ? 1u : 0u) << logged;
    if (row.refusal) {
      EXPECT_NE(logged.find(std::string("|reason=") + row.refusal + "|"), std::string::npos) << logged;
    }
  }
}

// Within a batch: the press waits for the user's hand and keeps to the
// batch's time. A pointer moved while the program waited is the user's:
// nothing is pressed and it is left where the user put it.
TEST_F(PressTest, ThePressLeavesTheUsersPointerAlone) {
  struct Row {
    const char* name;
    std::uint32_t budget;
    int moved_at_sleep;  // 0: the user does not move
    std::vector<std::string> actions;
    const char* refusal;
  };
  const Row rows[] = {
      {"time for the wake", 270, 0, pressed("600,655"), nullptr},
      {"a millisecond short of it", 269, 0, {}, "no-time-left"},
      {"the user moves during the wake", 500, 1, nudged(), "pointer-moved-by-user"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    start_player();
    desktop_->clear_input_log();
    const std::size_t warnings = log("error.log").size();
    std::optional<UserHand> hand;
    if (row.moved_at_sleep) hand.emplace(clock_, *desktop_, row.moved_at_sleep, Point32{610, 410});
    const InputBatch batch(row.budget);
    EXPECT_EQ(press_by_pointer(aim({600, 655}), kBrowser), row.refusal == nullptr);
    EXPECT_EQ(actions(), row.actions);
    const std::string logged = log("error.log").substr(warnings);
    if (row.refusal) {
      EXPECT_NE(logged.find(std::string("reason=") + row.refusal), std::string::npos) << logged;
    }
    if (row.moved_at_sleep) {
      EXPECT_EQ(desktop_->cursor_pos(), (Point32{610, 410}));
    }
  }
}

// On a poster nothing has faded: the press looks where it would land before
// the pointer moves, and a bar under the poster gets no input at all, by real
// input or by posted messages.
TEST_F(PressTest, OnAPosterThePressLooksBeforeThePointerMoves) {
  const auto posted = [](int x) {
    const std::string l = " lparam=" + std::to_string((655 << 16) | x);
    return "post hwnd=0x1000 msg=0x200 wparam=0" + l;
  };
  for (const bool covered : {false, true}) {
    SCOPED_TRACE(covered);
    for (const bool by_messages : {false, true}) {
      SCOPED_TRACE(by_messages);
      start_player(Json::object(), covered);
      desktop_->clear_input_log();
      const std::size_t warnings = log("error.log").size();
      InputBatch batch(500);
      batch.at_poster();
      const std::uint32_t before = clock_.tick_ms();
      const bool pressed_it = by_messages ? press_by_messages(aim({600, 655}), kBrowser, {kBrowser})
                                          : press_by_pointer(aim({600, 655}), kBrowser);
      EXPECT_EQ(pressed_it, !covered);
      if (covered) {
        // One look, no wait: nothing was woken that could take the point later.
        EXPECT_EQ(clock_.tick_ms() - before, 0u);
        EXPECT_TRUE(actions().empty());
        EXPECT_NE(log("error.log").substr(warnings).find("SeekPressRefused|reason=other-element-at-point|"),
                  std::string::npos);
      } else if (by_messages) {
        ASSERT_FALSE(actions().empty());
        EXPECT_EQ(actions().front(), posted(600));
      } else {
        EXPECT_EQ(actions(), pressed("600,655", "600,400", false));
      }
    }
  }
}

// A burst presses the same bar again and again: the box of its player,
// which tells whether the resting pointer may wake it, is read once a second.
TEST_F(PressTest, ABurstReadsItsPlayersBoxOnceASecond) {
  std::map<std::uint32_t, std::uint64_t> calls;  // by the time since the first press
  for (const std::uint32_t later : {1000u, 1001u}) {
    start_player();
    const std::uint32_t first = clock_.tick_ms();
    ASSERT_TRUE(press_by_pointer(aim({600, 655}), kBrowser));
    clock_.advance_ms(first + later - clock_.tick_ms());
    desktop_->reset_counters();
    ASSERT_TRUE(press_by_pointer(aim({600, 655}), kBrowser));
    calls[later] = desktop_->uia_calls();
  }
  EXPECT_LT(calls[1000], calls[1001]);
}

// The posted move aside stays on the target: at its left edge it goes right.
TEST_F(PressTest, ThePostedMoveAsideStaysOnTheTarget) {
  // The bar starts at x 100: both moves aside stay on it.
  const struct { std::int32_t x, aside, further; } rows[] = {{100, 101, 102}, {101, 102, 103}, {102, 101, 100}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.x);
    start_player();
    desktop_->clear_input_log();
    EXPECT_TRUE(press_by_messages(aim({row.x, 655}), kBrowser, {kBrowser}));
    auto move = [](std::int32_t x) {
      return "post hwnd=0x1000 msg=0x200 wparam=0 lparam=" + std::to_string((655 << 16) | x);
    };
    EXPECT_EQ(actions().at(1), move(row.aside));
    EXPECT_EQ(actions().at(2), move(row.further));
  }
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
// a pixel aside, one further and back for a player that drops the first.
TEST_F(PressTest, PostedMoveBringsTheControlsUpBeforeThePostedPress) {
  start_player({{"reveal", {{"area", "10"}, {"after_ms", 60}, {"moves", 2}}}});
  desktop_->clear_input_log();
  const std::uint32_t before = clock_.tick_ms();
  EXPECT_TRUE(press_by_messages(aim({600, 655}), kBrowser, {kBrowser}));
  const std::string l = " lparam=" + std::to_string((655 << 16) | 600);
  const std::string aside = " lparam=" + std::to_string((655 << 16) | 599);
  const std::string further = " lparam=" + std::to_string((655 << 16) | 598);
  EXPECT_EQ(actions(), (std::vector<std::string>{
                           "post hwnd=0x1000 msg=0x200 wparam=0" + l, "post hwnd=0x1000 msg=0x200 wparam=0" + aside,
                           "post hwnd=0x1000 msg=0x200 wparam=0" + further, "post hwnd=0x1000 msg=0x200 wparam=0" + l,
                           "post hwnd=0x1000 msg=0x201 wparam=1" + l, "post hwnd=0x1000 msg=0x202 wparam=0" + l}));
  // 270 ms for the controls to wake (they stand after 60), 30 ms between down and up.
  EXPECT_EQ(clock_.tick_ms() - before, 300u);
}

}  // namespace
}  // namespace kv::test
