// A player built of plain elements: no slider role, nothing that takes the
// keys, a bar of divs that seeks on a click. The notch clicks that bar one
// step from where the player's time text says playback stands, and only
// where the bar stands; otherwise nothing is pressed and the notch goes back
// to the wheel with one warning.
#include "seek/dispatch.h"
#include "seek/seek_fixture.h"
#include "uia/winutil.h"

namespace kv::test {
namespace {

class PlainBarTest : public SeekTest {
 protected:
  // The player (rid 10, 100..1099 x 100..699) holds the picture (rid 11),
  // its bar (rid 20, 110..1090 x 640..660) with the played part (rid 21), a
  // play button of plain elements (rid 40) and the time `texts`; `more` adds
  // to the player's children. 0:54 of 3:00 are played; nothing around the
  // video takes the focus.
  // A `boxed` bar lies in a box of controls (rid 15, 652..699) that it
  // reaches out of; a `raised` one also in a row (rid 16, 662..699) inside
  // that box, above which it lies whole; one that `meets` its box (rid 15,
  // 659..699, painted over the picture) shares only its bottom row with it;
  // one that `hangs` below its box (rid 15, 600..640, painted over the
  // picture too) shares no row with it.
  enum class Box { none, boxed, raised, meets, hangs };
  void start_player(const Json& texts, const Json& bar_more = Json::object(), const Json& more = Json::array(),
                    double time = 54, Box box = Box::none, const char* player_class = "player") {
    Json bar = node("group", "20",
                    {{"class", "bar-wrap"},
                     {"rect", rect(110, 640, 980, 20)},
                     {"children", Json::array({node("group", "21", {{"rect", rect(110, 645, 294, 10)}})})}});
    bar.update(bar_more);
    if (box == Box::raised)
      bar = node("group", "16", {{"rect", rect(100, 662, 1000, 38)}, {"children", Json::array({bar})}});
    if (box != Box::none)
      bar = node("group", "15",
                 {{"rect", box == Box::meets   ? rect(100, 659, 1000, 41)
                           : box == Box::hangs ? rect(100, 600, 1000, 40)
                                               : rect(100, 652, 1000, 48)},
                  {"z", box == Box::meets || box == Box::hangs ? 1 : 0},
                  {"children", Json::array({bar})}});
    Json children = Json::array({node("group", "11", {{"rect", rect(100, 100, 1000, 600)}}), bar,
                                 node("group", "40", {{"name", "Play"}, {"rect", rect(1040, 670, 30, 20)}})});
    for (const Json& t : texts) children.push_back(t);
    for (const Json& m : more) children.push_back(m);
    Json page = browser_page(children);
    no_focus(page["tree"]);
    set_class(page["tree"], "10", player_class);
    Json shows = Json::array();
    for (const Json& t : texts)
      if (t.contains("shows")) shows.push_back({{"rid", t["rid"]}, {"name", t["shows"]}});
    // A played part whose width follows playback.
    for (const Json& part : bar_more.value("children", Json::array()))
      if (part.contains("played_in")) shows.push_back({{"rid", part["rid"]}, {"played_in", part["played_in"]}});
    page["media"] = {{"duration", 180}, {"time", time}, {"bar", "20"}, {"picture", "11"}, {"shows", shows}};
    page["media"].update(media_more_);
    start(page);
    apply_rules({{"Defaults", {{"ClickMode", ""}}}});
    publish_hit();
    enable_logs();
  }
  // A player whose bar and clock (0:54 of 3:00) are out of the tree until the
  // pointer moves on it, with `kept` beside its picture.
  static Json faded_player(const Json& kept) {
    const Json absent = {{"reveal", {{"area", "10"}, {"after_ms", 60}, {"absent", true}}}};
    Json bar = node("group", "20", {{"class", "bar-wrap"}, {"rect", rect(110, 640, 980, 20)}});
    bar.update(absent);
    Json clock = text("30", rect(120, 670, 80, 18), "{t} / {d}");
    clock.update(absent);
    Json children = Json::array({node("group", "11", {{"rect", rect(100, 100, 1000, 600)}}), bar, clock});
    for (const Json& k : kept) children.push_back(k);
    return children;
  }
  void start_faded(Json page) {
    no_focus(page["tree"]);
    page["media"] = {{"duration", 180},
                     {"time", 54},
                     {"bar", "20"},
                     {"picture", "11"},
                     {"shows", Json::array({{{"rid", "30"}, {"name", "{t} / {d}"}}})}};
    start(page);
    apply_rules({{"Defaults", {{"ClickMode", ""}}}});
  }
  // Nothing in the page takes the keyboard focus.
  static void no_focus(Json& n) {
    if (n.contains("rid") && n["rid"] != "3") n["focusable"] = false;
    if (n.contains("children"))
      for (Json& c : n["children"]) no_focus(c);
  }
  static void set_class(Json& n, const std::string& rid, const char* class_name) {
    if (n.value("rid", "") == rid) n["class"] = class_name;
    if (n.contains("children"))
      for (Json& c : n["children"]) set_class(c, rid, class_name);
  }
  static void set_rect(Json& n, const std::string& rid, const Json& rect_json) {
    if (n.value("rid", "") == rid) n["rect"] = rect_json;
    if (n.contains("children"))
      for (Json& c : n["children"]) set_rect(c, rid, rect_json);
  }
  static Json text(const std::string& rid, const Json& rect_json, const std::string& shows) {
    return node("text", rid, {{"rect", rect_json}, {"shows", shows}, {"name", shows}});
  }
  bool notch(const std::string& direction, std::int64_t steps = 1) {
    desktop_->clear_input_log();
    return send_control(direction, false, kBrowser, steps);
  }
  // The presses of the last notch: where the button went down.
  std::vector<std::string> presses() {
    std::vector<std::string> out;
    for (const std::string& line : actions())
      if (line.starts_with("mouse left_down ")) out.push_back(line.substr(16, line.find(' ', 19) - 16));
    return out;
  }
  static std::vector<std::string> at(int x, int y = 650) {
    return {"at=" + std::to_string(x) + "," + std::to_string(y)};
  }
  Json media_more_ = Json::object();  // the player's behaviour beyond start_player's
};

// From 0:54 (30 % of the bar: x 404) a step is 3 % of the bar's width (29 px)
// either way, whether the time and the length stand in one text or two.
TEST_F(PlainBarTest, ClickedOneStepFromTheTimeText) {
  const Json one_text = Json::array({text("30", rect(120, 670, 80, 18), "{t} / {d}")});
  const Json two_texts =
      Json::array({text("30", rect(120, 670, 40, 18), "{t}"), text("31", rect(600, 670, 40, 18), "{d}")});
  struct Row {
    const char* name;
    Json texts;
    Json bar;
    const char* direction;
    int x;
    double time;  // where playback then stands
    Box box = Box::none;
    int y = 650;
    double from = 54;
    std::int64_t steps = 1;
    Json more = Json::array();
  };
  const Row rows[] = {
      {"one text, forward", one_text, Json::object(), "forward", 433, 59.33},
      {"one text, backward", one_text, Json::object(), "backward", 375, 48.67},
      {"two texts, forward", two_texts, Json::object(), "forward", 433, 59.33},
      {"two texts, backward", two_texts, Json::object(), "backward", 375, 48.67},
      // Faded controls come up once the pointer is on the player.
      {"a bar that comes up", one_text, {{"reveal", {{"area", "10"}, {"after_ms", 60}}}}, "forward", 433, 59.33},
      // Faded controls out of the tree come back once the pointer moves on the player.
      {"a bar that comes back into the tree",
       one_text,
       {{"reveal", {{"area", "10"}, {"after_ms", 60}, {"absent", true}}}},
       "forward",
       433,
       59.33},
      // The last look of the bounded wait: 270 ms for the wake, 150 ms more.
      {"a bar back in the tree as the wait ends",
       one_text,
       {{"reveal", {{"area", "10"}, {"after_ms", 420}, {"absent", true}}}},
       "forward",
       433,
       59.33},
      // Its clock comes back a poll after it: the wake waits for the time.
      {"a clock back a poll after its bar",
       Json::array({node("text", "30",
                         {{"rect", rect(120, 670, 80, 18)},
                          {"shows", "{t} / {d}"},
                          {"name", "{t} / {d}"},
                          {"reveal", {{"area", "10"}, {"after_ms", 300}, {"absent", true}}}})}),
       {{"reveal", {{"area", "10"}, {"after_ms", 60}, {"absent", true}}}},
       "forward",
       433,
       59.33},
      // Back in the tree with its clock, but the hit test passes through it
      // to the picture a while longer: the press waits for it, its last
      // look 120 ms into the wait.
      {"a bar that takes the pointer after its clock is back",
       Json::array({node("text", "30",
                         {{"rect", rect(120, 670, 80, 18)},
                          {"shows", "{t} / {d}"},
                          {"name", "{t} / {d}"},
                          {"reveal", {{"area", "10"}, {"after_ms", 60}, {"absent", true}}}})}),
       {{"reveal", {{"area", "10"}, {"after_ms", 390}, {"passes", true}}}},
       "forward",
       433,
       59.33},
      // Sixteen times as wide as it is high is still thin.
      {"a thick bar", one_text, {{"rect", rect(110, 620, 977, 62)}}, "forward", 432, 59.32, Box::none, 651},
      // Pressed on its part inside the box, which would clip the rest.
      {"a bar that reaches out of its box", one_text, Json::object(), "forward", 433, 59.33, Box::boxed, 656},
      // The page paints it above the row that holds it.
      {"a bar raised above its row", one_text, Json::object(), "forward", 433, 59.33, Box::raised, 656},
      // Its played part, thinner than the bar and over half the picture
      // wide, is not the bar: 2:00 stands at x 763 on the bar.
      {"a played part over half the bar",
       one_text,
       {{"children", Json::array({node("group", "21", {{"rect", rect(110, 645, 654, 10)}})})}},
       "forward",
       792,
       125.27,
       Box::none,
       650,
       120},
      // A pixel in from the bar's start is still from its start (rounding).
      {"a played part over half the bar, a pixel in",
       one_text,
       {{"children", Json::array({node("group", "21", {{"rect", rect(111, 645, 653, 10)}})})}},
       "forward",
       792,
       125.27,
       Box::none,
       650,
       120},
      // A handle's track moved to the playhead (Firefox gives its whole box)
      // is thinner than the bar but reaches far past the picture's side.
      {"a handle's track beside the bar",
       one_text,
       {{"children", Json::array({node("group", "21", {{"rect", rect(110, 645, 294, 10)}}),
                                  node("group", "22", {{"rect", rect(404, 644, 980, 12)}})})}},
       "forward",
       433,
       59.33},
      // A tenth of a bar past the picture's side is still the bar.
      {"a bar a tenth past the picture's side",
       one_text,
       {{"rect", rect(199, 640, 1001, 20)},
        {"children", Json::array({node("group", "21", {{"rect", rect(199, 645, 300, 10)}})})}},
       "forward",
       529,
       59.34},
      // A preview of the time under the pointer inside the bar is no caption.
      {"a bar holding a time preview",
       one_text,
       {{"children", Json::array({node("group", "21", {{"rect", rect(110, 645, 294, 10)}}),
                                  node("text", "22", {{"name", "2:45"}, {"rect", rect(900, 620, 40, 16)}})})}},
       "forward",
       433,
       59.33},
      {"two steps of one batch", one_text, Json::object(), "forward", 463, 64.84, Box::none, 650, 54, 2},
      // Its loaded part is long and thin too, but a part of it.
      {"a loaded part over half the bar",
       one_text,
       {{"children", Json::array({node("group", "21", {{"rect", rect(110, 645, 294, 10)}}),
                                  node("group", "22", {{"rect", rect(110, 646, 700, 8)}})})}},
       "forward",
       433,
       59.33},
      // The box's first row is the bar's last, rounded out: it clips nothing.
      {"a bar that meets its box", one_text, Json::object(), "forward", 433, 59.33, Box::meets, 650},
      // A box it hangs below clips nothing of it.
      {"a bar that hangs below its box", one_text, Json::object(), "forward", 433, 59.33, Box::hangs, 650},
      // A caption strip along the bar's top edge, thinner than the bar and
      // painted under it: a press on the strip lands on the bar.
      {"a strip along the bar's edge",
       one_text,
       {{"z", 1}},
       "forward",
       433,
       59.33,
       Box::none,
       650,
       54,
       1,
       Json::array({node("group", "50", {{"name", "Subtitle"}, {"rect", rect(120, 640, 960, 2)}})})},
      // A track painted inside the bar from end to end, thinner than the
      // bar, takes no pointer events: the press goes to the bar around it.
      {"a track inside the bar that takes no press",
       one_text,
       {{"children",
         Json::array({node("group", "21", {{"rect", rect(110, 645, 294, 10)}}),
                      node("group", "22",
                           {{"rect", rect(110, 647, 980, 6)}, {"reveal", {{"area", "40"}, {"passes", true}}}})})}},
       "forward",
       433,
       59.33},
      // A box of controls as wide as the bar, holding it along its top and a
      // button below it, is no bar: the bar inside it is pressed.
      {"a bar along the top of its box of controls",
       one_text,
       {{"z", 1}},
       "forward",
       433,
       59.33,
       Box::none,
       650,
       54,
       1,
       Json::array({node("group", "60",
                         {{"rect", rect(110, 640, 980, 60)},
                          {"children", Json::array({node("button", "61",
                                                         {{"name", "Mute"}, {"rect", rect(1050, 672, 20, 16)}})})}})})},
      // A thinner strip across the top of the picture: the bar along the
      // bottom comes first.
      {"a thinner strip along the top", one_text, Json::object(), "forward", 433, 59.33, Box::none, 650, 54, 1,
       Json::array({node("group", "50", {{"rect", rect(110, 105, 980, 10)}})})},
      // Two pixels high is a bar.
      {"a bar two pixels high",
       one_text,
       {{"rect", rect(110, 650, 980, 2)}, {"children", Json::array()}},
       "forward",
       433,
       59.33,
       Box::none,
       651},
      // An image thinner than the bar across the bottom (a canvas painted
      // with a glow): a bar of elements comes first.
      {"a thinner image across the bottom", one_text, Json::object(), "forward", 433, 59.33, Box::none, 650, 54, 1,
       Json::array({node("image", "50", {{"rect", rect(110, 662, 980, 4)}})})},
      // A rule a pixel high across the bottom (a border) is no bar.
      {"a hairline across the bottom", one_text, Json::object(), "forward", 433, 59.33, Box::none, 650, 54, 1,
       Json::array({node("group", "50", {{"rect", rect(110, 690, 980, 1)}})})},
      // Alone, a bar may carry a label.
      {"a bar named in words", one_text, {{"name", "Seek"}}, "forward", 433, 59.33},
      // Of two as thin, the first found.
      {"a band as thin found after the bar", one_text, Json::object(), "forward", 433, 59.33, Box::none, 650, 54, 1,
       Json::array({node("group", "50", {{"rect", rect(110, 615, 980, 20)}})})},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    start_player(row.texts, row.bar, row.more, row.from, row.box);
    ASSERT_TRUE(notch(row.direction, row.steps)) << log("error.log");
    EXPECT_EQ(presses(), at(row.x, row.y));
    // Woken once, whether the bar had left the tree or not; pressed in one
    // batch that puts the pointer back.
    const std::vector<std::string> input = actions();
    EXPECT_EQ(std::count(input.begin(), input.end(), "cursor 599,400"), 1) << input.front();
    EXPECT_EQ(std::vector<std::string>(input.end() - 4, input.end()),
              pressed(std::to_string(row.x) + "," + std::to_string(row.y), "600,400", false));
    EXPECT_NEAR(desktop_->media_time(), row.time, 0.01);
    EXPECT_TRUE(desktop_->media_paused());
    EXPECT_EQ(log("error.log").find("Seek"), std::string::npos) << log("error.log");
    // The road is remembered: the next notch goes there at once, from where
    // playback now stands.
    const double before = desktop_->media_time();
    clock_.advance_ms(400);
    EXPECT_TRUE(notch(row.direction));
    EXPECT_EQ(presses().size(), 1u);
    EXPECT_EQ(desktop_->media_time() > before, std::string(row.direction) == "forward");
  }
}

// A button over the picture (edges included) says the controls are up: a bar
// out of the tree is then not woken. One beside the picture says nothing.
TEST_F(PlainBarTest, OnlyButtonsOverThePictureStopTheWake) {
  const Json time_text = Json::array({text("30", rect(120, 670, 80, 18), "{t} / {d}")});
  const Json absent = {{"reveal", {{"area", "10"}, {"after_ms", 60}, {"absent", true}}}};
  struct Row {
    const char* name;
    Json button_rect;  // the picture is 100..1099 by 100..699
    bool woken;
  };
  const Row rows[] = {
      {"in its bottom-right corner", rect(1070, 670, 30, 30), false},
      {"a pixel right of it", rect(1071, 670, 30, 30), true},
      {"a pixel below it", rect(1070, 671, 30, 30), true},
      {"in its top-left corner", rect(100, 100, 30, 30), false},
      {"a pixel left of it", rect(99, 100, 30, 30), true},
      {"a pixel above it", rect(100, 99, 30, 30), true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    start_player(time_text, absent, Json::array({node("button", "52", {{"name", "Mute"}, {"rect", row.button_rect}})}));
    EXPECT_EQ(notch("forward"), row.woken);
    EXPECT_EQ(presses().size(), row.woken ? 1u : 0u);
  }
}

// The pointer wakes only controls that faded: a player whose controls left
// the tree keeps something of them there (a play button, a clock, hidden
// or not) or nothing at all (a web component takes them all out). A
// banner's words over a page's background video get its notch back with the
// pointer left alone.
TEST_F(PlainBarTest, OnlyAPlayerWithControlsIsWoken) {
  struct Row {
    const char* name;
    Json kept;  // what stays in the tree beside the picture while the rest is out
    bool woken;
  };
  const Row rows[] = {
      {"nothing kept", Json::array(), true},
      {"a heading and a link over it",
       Json::array({node("text", "60", {{"name", "Spring sale"}, {"rect", rect(300, 300, 400, 40)}}),
                    node("hyperlink", "61", {{"name", "Shop now"}, {"rect", rect(450, 360, 100, 30)}})}),
       false},
      {"a play button", Json::array({node("group", "40", {{"name", "Play"}, {"rect", rect(1040, 670, 30, 20)}})}),
       true},
      {"a hidden clock",
       Json::array(
           {node("text", "31", {{"name", "0:54"}, {"rect", rect(120, 690, 40, 18)}, {"props", {{"30022", true}}}})}),
       true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    start_faded(browser_page(faded_player(row.kept)));
    publish_hit();
    enable_logs();
    EXPECT_EQ(notch("forward"), row.woken);
    EXPECT_EQ(presses().size(), row.woken ? 1u : 0u);
    if (!row.woken) {
      EXPECT_TRUE(actions().empty());
      EXPECT_NE(log("error.log").find("why=SeekBarRefused:reason=no-bar"), std::string::npos);
    }
  }
}

// Faded controls are woken only under the pointer that rests on their
// player: a pointer on the article's text below it is not moved, and the
// notch goes back with nothing sent.
TEST_F(PlainBarTest, OnlyThePointerOnThePlayerWakesIt) {
  struct Row {
    const char* name;
    int y;  // the player's picture ends on row 699, its box on 700, the text starts on 701
    const char* on;
    bool woken;
  };
  const Row rows[] = {
      {"on the picture", 400, "11", true},
      {"on the picture's last row", 699, "11", true},
      {"on the text below it", 701, "6", false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Json page = browser_page(
        faded_player(Json::array({node("group", "40", {{"name", "Play"}, {"rect", rect(1040, 670, 30, 20)}})})));
    // The player and a paragraph below it stand in one article column.
    Json& document = page["tree"]["children"][0]["children"][0];
    Json player = document["children"][0];
    document["children"] = Json::array({node(
        "group", "5",
        {{"rect", rect(50, 90, 1100, 700)},
         {"children",
          Json::array({player, node("text", "6",
                                    {{"name", "The full video is below."}, {"rect", rect(100, 701, 600, 40)}})})}})});
    page["cursor"] = {{"x", 600}, {"y", row.y}};
    start_faded(page);
    DetectContext c = publish_hit();
    c.mouse_element = c.video_hit_node = find(row.on);
    c.y = row.y;
    STATE.lock()->current_video_context = c;
    enable_logs();
    EXPECT_EQ(notch("forward"), row.woken);
    EXPECT_EQ(presses().size(), row.woken ? 1u : 0u);
    if (!row.woken) {
      EXPECT_TRUE(actions().empty()) << actions().front();
    }
  }
}

// A player that starts playing after every seek from its bar says so by a
// class word while paused: its bar is not clicked then, and the notch goes
// back to the wheel. Playing, or without the word, it is clicked.
TEST_F(PlainBarTest, APausedPlayerWhoseBarSeekPlaysIsNotClicked) {
  const Json time_text = Json::array({text("30", rect(120, 670, 80, 18), "{t} / {d}")});
  struct Row {
    const char* player_class;
    Box box;
    bool clicked;
    Json bar = Json::object();
  };
  const Row rows[] = {
      {"xgplayer xgplayer-pc xgplayer-pause", Box::none, false},
      {"xgplayer xgplayer-pc xgplayer-pause", Box::raised, false},
      // Its faded bar is out of the tree: the refusal does not wake it.
      {"xgplayer xgplayer-pc xgplayer-pause",
       Box::none,
       false,
       {{"reveal", {{"area", "10"}, {"after_ms", 60}, {"absent", true}}}}},
      {"xgplayer xgplayer-pc xgplayer-playing", Box::none, true},
      {"player paused", Box::none, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.player_class);
    start_player(time_text, row.bar, Json::array(), 54, row.box, row.player_class);
    const std::size_t before = log("error.log").size();
    EXPECT_EQ(notch("forward"), row.clicked);
    // Refused, the pointer is not even nudged.
    EXPECT_EQ(actions().empty(), !row.clicked);
    EXPECT_EQ(presses().size(), row.clicked ? 1u : 0u);
    EXPECT_EQ(desktop_->media_time() > 54, row.clicked);
    EXPECT_EQ(log("error.log").find("why=SeekBarRefused:reason=paused-bar-seek-plays", before) != std::string::npos,
              !row.clicked);
  }
}

// No press lands off the bar, none is made without a position to step from,
// and a control bar or a caption line is no seek bar: the notch goes back to
// the wheel with one warning saying why.
TEST_F(PlainBarTest, NothingPressedOffTheBarOrWithoutAPosition) {
  const Json time_text = Json::array({text("30", rect(120, 670, 80, 18), "{t} / {d}")});
  const Json no_bar = {{"rect", rect(110, 640, 0, 20)}};
  struct Row {
    const char* name;
    Json texts;
    Json bar;
    Json more;
    const char* why;
    double time = 54;
  };
  const Row rows[] = {
      // A layer of the page painted over the bar takes the press.
      {"another element at the point", time_text, Json::object(),
       Json::array({node("group", "50", {{"rect", rect(100, 630, 1000, 40)}})}),
       "why=SeekPressRefused:reason=other-element-at-point,x=433,y=650,"},
      {"a bar that does not come up",
       time_text,
       {{"reveal", {{"area", "10"}, {"after_ms", 1000}}}},
       Json::array(),
       "why=SeekPressRefused:reason=target-not-shown,"},
      {"a bar back in the tree only after the wait",
       time_text,
       {{"reveal", {{"area", "10"}, {"after_ms", 421}, {"absent", true}}}},
       Json::array(),
       "why=SeekBarRefused:reason=no-bar"},
      // Its buttons show over the picture: the controls are up, and a bar
      // that is not in the tree now is not woken.
      {"a bar out of the tree beside a shown button",
       time_text,
       {{"reveal", {{"area", "10"}, {"after_ms", 60}, {"absent", true}}}},
       Json::array({node("button", "52", {{"name", "Mute"}, {"rect", rect(1060, 110, 30, 30)}})}),
       "why=SeekBarRefused:reason=no-bar"},
      // Read where it stood, then sliding away (controls that hide as the
      // pointer rests): no press lands where it has gone.
      {"a bar that slides away while read",
       time_text,
       {{"drifts", {{"px_per_s", 200}}}},
       Json::array(),
       "why=SeekPressRefused:reason=target-moving,"},
      {"a bar that slides off the screen while read",
       time_text,
       {{"reveal", {{"area", "10"}, {"rect", rect(110, 1400, 980, 20)}, {"slides", true}}}},
       Json::array(),
       "why=SeekPressRefused:reason=point-outside-video-window,"},
      {"garbage time text", Json::array({text("30", rect(120, 670, 80, 18), "--:-- / Live")}), Json::object(),
       Json::array(), "why=SeekTargetRefused:road=plain-bar,reason=no-time-no-length"},
      {"a bar of no width", time_text, no_bar, Json::array(), "why=SeekBarRefused:reason=no-bar"},
      {"a bar more than a tenth past the picture's side",
       time_text,
       {{"rect", rect(200, 640, 1001, 20)}, {"children", Json::array()}},
       Json::array(),
       "why=SeekBarRefused:reason=no-bar"},
      {"a band a pixel too thick",
       time_text,
       {{"rect", rect(110, 620, 976, 62)}},
       Json::array(),
       "why=SeekBarRefused:reason=no-bar"},
      {"only a control bar", time_text, no_bar,
       Json::array({node("group", "50",
                         {{"rect", rect(100, 660, 1000, 40)},
                          {"children", Json::array({node("button", "51", {{"rect", rect(110, 665, 30, 30)}})})}})}),
       "why=SeekBarRefused:reason=no-bar"},
      {"only a caption line", time_text, no_bar,
       Json::array({node("group", "50",
                         {{"rect", rect(100, 640, 1000, 30)},
                          {"children", Json::array({node("text", "51", {{"name", "Where were you?"}})})}})}),
       "why=SeekBarRefused:reason=no-bar"},
      // 2:59 of 3:00 stands 4 px from the bar's end: a step there, kept 6 px
      // inside the bar, would fall behind the playhead.
      {"a step past the end", time_text, Json::object(), Json::array(), "why=SeekBarRefused:reason=at-end", 179},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    start_player(row.texts, row.bar, row.more, row.time);
    const std::size_t before = log("error.log").size();
    EXPECT_FALSE(notch("forward"));
    EXPECT_TRUE(presses().empty());
    EXPECT_EQ(desktop_->media_time(), row.time);
    EXPECT_TRUE(desktop_->media_paused());
    const std::string logged = log("error.log").substr(before);
    EXPECT_EQ(count_of(logged, " - WARNING - "), 1u) << logged;
    EXPECT_NE(logged.find("SeekKeysNoTarget|dir=forward|step=1|hwnd=0x1000|reason=no-element|"), std::string::npos)
        << logged;
    EXPECT_NE(logged.find(row.why), std::string::npos) << logged;
  }
}

// Where the player shows only the time left, or only the time (an upright
// clip's clock), the bar's played part tells the rest: 2:06 left, or 0:54,
// with 30 % played is 0:54 of 3:00, and a notch presses one step from there
// either way. Without a played part that alone can be told, or with a clock
// that reads as none or as two times apart, nothing says where playback stands.
TEST_F(PlainBarTest, TheTimeLeftAndThePlayedPartGiveThePosition) {
  const Json left = Json::array({text("30", rect(120, 670, 50, 18), "-{r}")});
  const Json alone = Json::array({text("30", rect(120, 670, 50, 18), "{t}")});
  const Json played = node("group", "21", {{"rect", rect(110, 645, 294, 10)}});
  // Across the played part's end (x 403) as long as a step either way.
  const Json handle = node("group", "23", {{"rect", rect(370, 642, 80, 16)}});
  auto bar_of = [](const Json& children) { return Json{{"children", children}}; };
  const Json marked = bar_of(Json::array({played, handle}));
  struct Row {
    const char* name;
    Json texts;
    Json bar;
    double ratio;  // none below 0
    std::uint64_t length_ms = 180000;
  };
  const Row rows[] = {
      {"the time left and the played part", left, marked, 0.3},
      {"a time left after a minus sign", Json::array({text("30", rect(120, 670, 50, 18), "\u22122:06")}), marked, 0.3},
      // The loaded part alone, under a pointer resting on it, reads the same.
      {"a part without a handle", left, Json::object(), -1},
      // The played part and the handle across its end, the loaded part longer.
      {"a loaded part and a handle", left,
       bar_of(Json::array({node("group", "22", {{"rect", rect(110, 645, 700, 10)}}), played, handle})), 0.3},
      {"played and loaded parts without a handle", left,
       bar_of(Json::array({node("group", "22", {{"rect", rect(110, 645, 700, 10)}}), played})), -1},
      {"a handle away from the played part's end", left,
       bar_of(Json::array({played, node("group", "23", {{"rect", rect(600, 642, 80, 16)}})})), -1},
      // A handle's middle within half its width of the played part's end, a
      // pixel of rounding given; one further off stands beside it.
      {"a handle's middle 40 px past the played part's end", left,
       bar_of(Json::array({played, node("group", "23", {{"rect", rect(404, 642, 80, 16)}})})), 0.3},
      {"a handle's middle 41 px past the played part's end", left,
       bar_of(Json::array({played, node("group", "23", {{"rect", rect(405, 642, 80, 16)}})})), -1},
      // A part starting a pixel from the bar's start (rounding) starts there.
      {"a played part a pixel in from the bar's start", left,
       bar_of(Json::array({node("group", "21", {{"rect", rect(111, 645, 293, 10)}}), handle})), 293.0 / 980.0, 179738},
      {"a part two pixels in from the bar's start", left,
       bar_of(Json::array({node("group", "21", {{"rect", rect(112, 645, 292, 10)}}), handle})), -1},
      // A row of controls: its first button starts at its start, more follow.
      {"a row of buttons and a clock", left,
       bar_of(Json::array({node("group", "21", {{"rect", rect(110, 640, 41, 20)}}),
                           node("group", "22", {{"rect", rect(160, 640, 41, 20)}}),
                           node("text", "24", {{"name", "-2:06"}, {"rect", rect(210, 642, 42, 16)}})})),
       -1},
      {"a played part as long as the bar", left,
       bar_of(Json::array({node("group", "21", {{"rect", rect(110, 645, 980, 10)}}),
                           node("group", "23", {{"rect", rect(1050, 642, 80, 16)}})})),
       -1},
      // A part as wide as the bar (all of it loaded) is no handle across the
      // played part's end: without a handle of its own, nothing tells the
      // played part from a loaded one.
      {"a loaded part as wide as the bar", left,
       bar_of(Json::array({node("group", "22", {{"rect", rect(110, 645, 980, 10)}}), played})), -1},
      {"a loaded part as wide as the bar and a handle", left,
       bar_of(Json::array({node("group", "22", {{"rect", rect(110, 645, 980, 10)}}), played, handle})), 0.3},
      // Near the end the handle stands across the loaded part's end as well.
      {"near the end, a loaded part as wide as the bar and a handle", left,
       bar_of(Json::array({node("group", "22", {{"rect", rect(110, 645, 980, 10)}}),
                           node("group", "21", {{"rect", rect(110, 645, 970, 10)}}),
                           node("group", "23", {{"rect", rect(1074, 642, 20, 16)}})})),
       970.0 / 980.0, 12348000},
      {"a played part taller than the bar", left,
       bar_of(Json::array({node("group", "21", {{"rect", rect(110, 639, 294, 22)}}), handle})), -1},
      {"no played part", left, bar_of(Json::array()), -1},
      {"a bar of no width", left, {{"rect", rect(110, 640, 0, 20)}}, -1},
      {"a time left of nothing",
       Json::array({node("text", "30", {{"name", "-0:00"}, {"rect", rect(120, 670, 50, 18)}})}), Json::object(), -1},
      {"a time left of dashes",
       Json::array({node("text", "30", {{"name", "---:--"}, {"rect", rect(120, 670, 50, 18)}})}), Json::object(), -1},
      {"a time left out of range",
       Json::array({node("text", "30", {{"name", "-99:99:99"}, {"rect", rect(120, 670, 50, 18)}})}), Json::object(),
       -1},
      {"a time without a minus",
       Json::array({node("text", "30", {{"name", "2:06"}, {"rect", rect(120, 670, 50, 18)}})}), Json::object(), -1},
      {"the time alone and the played part", alone, marked, 0.3},
      {"the time alone, no handle", alone, Json::object(), -1},
      {"the time alone at 0:00",
       Json::array({node("text", "30", {{"name", "0:00"}, {"rect", rect(120, 670, 50, 18)}})}), marked, -1},
      // The time and the length in texts of their own: which is which, nothing tells.
      {"two times apart",
       Json::array({alone[0], node("text", "31", {{"name", "3:00"}, {"rect", rect(180, 670, 50, 18)}})}), marked, -1},
      {"two times apart, one the time left",
       Json::array({alone[0], node("text", "31", {{"name", "-2:06"}, {"rect", rect(180, 670, 50, 18)}})}), marked, 0.3},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    start_player(row.texts, row.bar);
    const std::optional<PlayedPart> part = played_part(find("20"), find("10"));
    ASSERT_EQ(part.has_value(), row.ratio >= 0);
    if (!part) continue;
    EXPECT_NEAR(part->ratio, row.ratio, 1e-9);
    EXPECT_NEAR(static_cast<double>(part->length_ms), static_cast<double>(row.length_ms), 1);
  }
  // Once the played part gave the length, the clock alone reads the move:
  // up to the length, and none past it or without a clock.
  struct ByClock {
    const char* name;
    Json texts;
    double ratio;  // none below 0
  };
  const auto clock_of = [&](const char* shown) {
    return Json::array({node("text", "30", {{"name", shown}, {"rect", rect(120, 670, 50, 18)}})});
  };
  const ByClock by_clock[] = {
      {"the time alone", clock_of("1:30"), 0.5},
      {"the time left", clock_of("-1:30"), 0.5},
      {"the time alone at the length", clock_of("3:00"), 1},
      {"the time alone past the length", clock_of("3:01"), -1},
      {"the time left past the length", clock_of("-3:01"), -1},
      {"no clock", Json::array(), -1},
  };
  for (const ByClock& row : by_clock) {
    SCOPED_TRACE(row.name);
    start_player(row.texts, marked);
    const std::optional<SliderPosition> at = played_part_by_clock(find("20"), find("10"), 180000);
    ASSERT_EQ(at.has_value(), row.ratio >= 0);
    if (at) {
      EXPECT_NEAR(at->ratio, row.ratio, 1e-9);
    }
  }
  // The road: one step from the playhead, checked by the move of the played
  // part, or by the clock's where the played part is redrawn late.
  for (const bool time_left : {true, false}) {
    for (const bool follows : {true, false}) {
      for (const char* direction : {"forward", "backward"}) {
        SCOPED_TRACE(std::string(time_left ? "time left, " : "time alone, ") +
                     (follows ? "played part follows, " : "played part stays, ") + direction);
        Json bar = marked;
        if (follows) bar["children"][0]["played_in"] = "20";
        start_player(time_left ? left : alone, bar);
        ASSERT_TRUE(notch(direction)) << log("error.log");
        EXPECT_EQ(presses(), at(std::string(direction) == "forward" ? 433 : 375));
        EXPECT_NEAR(desktop_->media_time(), std::string(direction) == "forward" ? 59.33 : 48.67, 0.01);
        EXPECT_EQ(count_of(log("error.log"), "SeekNothingMoved"), 0u) << log("error.log");
      }
    }
  }
}

// A bar drawn on a canvas (an image with nothing inside) shows neither a
// played part nor a value: the clock of the time and the length says where
// playback stands, and the press lands a step from there on the canvas. At
// either end the notch that way is handed back; beside a clock past its
// length, of the time alone or none, nothing says where playback stands.
// Either way the notch goes back to the wheel with one warning.
TEST_F(PlainBarTest, ADrawnBarIsPressedAStepFromTheClock) {
  const Json canvas = {{"type", "image"}, {"children", Json::array()}};
  const auto clock_of = [&](const char* shown) {
    return Json::array({node("text", "30", {{"rect", rect(120, 670, 80, 18)}, {"shows", shown}, {"name", shown}})});
  };
  const Json clock = clock_of("{t} / {d}");
  struct Row {
    const char* name;
    Json bar;
    Json texts;
    double from;
    const char* direction;
    int x;        // the press; 0: none
    double time;  // where playback then stands
    const char* why = "";
    Json more = Json::array();
  };
  const Row rows[] = {
      {"at 0:54, forward", canvas, clock, 54, "forward", 433, 59.33},
      {"at 0:54, backward", canvas, clock, 54, "backward", 375, 48.67},
      {"at 0:00, forward", canvas, clock, 0, "forward", 139, 5.33},
      {"at 0:00, backward", canvas, clock, 0, "backward", 0, 0,
       "SeekHandedBack|dir=backward|step=1|hwnd=0x1000|reason=at-the-start"},
      {"at the length, backward", canvas, clock, 180, "backward", 1061, 174.67},
      {"at the length, forward", canvas, clock, 180, "forward", 0, 180,
       "SeekHandedBack|dir=forward|step=1|hwnd=0x1000|reason=at-the-end"},
      {"a clock past its length", canvas, clock_of("3:10 / 3:00"), 54, "forward", 0, 54,
       "why=SeekTargetRefused:road=plain-bar,reason=no-time-no-length"},
      {"no clock", canvas, Json::array(), 54, "forward", 0, 54,
       "why=SeekTargetRefused:road=plain-bar,reason=no-time-no-length"},
      {"a clock of the time alone", canvas, clock_of("{t}"), 54, "backward", 0, 54,
       "why=SeekTargetRefused:road=plain-bar,reason=no-time-no-length"},
      // The length on a button that toggles the clock, the time in no text.
      {"a clock on a button", canvas,
       Json::array({node("button", "30", {{"rect", rect(120, 670, 80, 18)}, {"name", "0:54 / 3:00"}})}), 54, "forward",
       0, 54, "why=SeekBarRefused:reason=drawn-bar-no-clock-with-length"},
      // A link's image across the bottom (a banner) is no bar: a press would follow the link.
      {"an image in a link",
       {{"rect", rect(110, 640, 0, 20)}},
       clock,
       54,
       "forward",
       0,
       54,
       "why=SeekBarRefused:reason=no-bar",
       Json::array({node("hyperlink", "50",
                         {{"rect", rect(110, 640, 980, 20)},
                          {"children", Json::array({node("image", "51", {{"rect", rect(110, 640, 980, 20)}})})}})})},
      // An image that holds something is a figure, not a bar.
      {"an image holding a part", {{"type", "image"}}, clock, 54, "forward", 0, 54, "why=SeekBarRefused:reason=no-bar"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    start_player(row.texts, row.bar, row.more, row.from);
    const std::size_t before = log("error.log").size();
    EXPECT_EQ(notch(row.direction), row.x != 0) << log("error.log");
    EXPECT_EQ(presses(), row.x ? at(row.x) : std::vector<std::string>{});
    EXPECT_NEAR(desktop_->media_time(), row.time, 0.01);
    EXPECT_TRUE(desktop_->media_paused());
    const std::string logged = log("error.log").substr(before);
    if (row.x) {
      EXPECT_EQ(logged.find("Seek"), std::string::npos) << logged;
    } else {
      EXPECT_EQ(count_of(logged, " - WARNING - "), 1u) << logged;
      EXPECT_NE(logged.find(row.why), std::string::npos) << logged;
    }
  }
}

// Firefox leaves the wrapper around a picture and the strip of controls
// below it out of its tree: the strip's bar, clock and play button stand
// beside the video (600 px tall) in the page's column (rid 10, 1,200 px
// tall), the headline under them. The bar (its top `bar_top`) is found there,
// from a bar's share of the picture's height below it at most, and pressed a
// step from the strip's clock; a page's rule as thin as a bar that holds
// nothing is none.
TEST_F(PlainBarTest, ABarInAStripBelowThePictureBesideTheVideo) {
  struct Row {
    const char* name;
    int bar_top;
    Json more;
    int x;  // 0: nothing pressed
    int height = 8;
  };
  const Json rule = Json::array({node("group", "51", {{"rect", rect(100, 703, 1000, 2)}})});
  const Row rows[] = {
      {"the strip's bar", 720, Json::array(), 433},
      {"a rule between the picture and the bar", 720, rule, 433},
      // 0.2 of the picture's 600 px: its bottom row 120 px below the picture's.
      {"a bar's share below the picture", 813, Json::array(), 433},
      {"a pixel further", 814, Json::array(), 0},
      // The picture's bottom row is 700; its box may be rounded 4 px short.
      {"a bar from 4 px above the picture's bottom", 696, Json::array(), 433},
      {"a bar 2 px tall", 720, Json::array(), 433, 2},
      {"only a rule", 0, rule, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Json children =
        Json::array({node("group", "11", {{"rect", rect(100, 100, 1000, 601)}}),
                     node("group", "40", {{"name", "Play"}, {"rect", rect(110, 705, 30, 30)}}),
                     text("30", rect(950, 712, 80, 18), "{t} / {d}"),
                     node("text", "50", {{"name", "Night ferry returns"}, {"rect", rect(100, 840, 1000, 40)}})});
    if (row.bar_top)
      children.push_back(node(
          "group", "20",
          {{"rect", rect(110, row.bar_top, 980, row.height)},
           {"children", Json::array({node("group", "21", {{"rect", rect(110, row.bar_top, 294, row.height)}})})}}));
    for (const Json& m : row.more) children.push_back(m);
    Json page = browser_page(children);
    no_focus(page["tree"]);
    set_rect(page["tree"], "10", rect(100, 100, 1000, 1200));
    page["media"] = {{"duration", 180},
                     {"time", 54},
                     {"bar", row.bar_top ? "20" : ""},
                     {"picture", "11"},
                     {"shows", Json::array({{{"rid", "30"}, {"name", "{t} / {d}"}}})}};
    start(page);
    apply_rules({{"Defaults", {{"ClickMode", ""}}}});
    publish_hit();
    enable_logs();
    const std::size_t before = log("error.log").size();
    EXPECT_EQ(notch("forward"), row.x != 0) << log("error.log");
    const int y = row.bar_top + row.height / 2;
    EXPECT_EQ(presses(), row.x ? at(row.x, y) : std::vector<std::string>{});
    EXPECT_NEAR(desktop_->media_time(), row.x ? 59.33 : 54, 0.01);
    if (!row.x) {
      EXPECT_NE(log("error.log").find("why=SeekBarRefused:reason=no-bar", before), std::string::npos);
    }
  }
}

// The player's seek slider lies deeper in it than the engine's search walks
// (a web component's wrappers) and detection found none: the slider takes
// the press, a step from its value, before any group is taken for a bar.
TEST_F(PlainBarTest, ASeekSliderDeepInWrappersTakesThePress) {
  // The slider's track (y 644..647) in a taller box, above a row of
  // controls whose empty middle (rid 20) is as thin as a bar.
  Json slider = node("slider", "65",
                     {{"name", "Scrubber"},
                      {"value", "0:54 of 3:00"},
                      {"rect", rect(110, 644, 980, 4)},
                      {"patterns", {{"RangeValue", {{"value", 54}, {"min", 0}, {"max", 180}}}}}});
  slider = node("group", "63", {{"rect", rect(110, 644, 980, 4)}, {"children", Json::array({slider})}});
  slider = node("group", "62", {{"rect", rect(110, 602, 980, 51)}, {"children", Json::array({slider})}});
  slider = node("group", "61", {{"rect", rect(110, 644, 980, 4)}, {"children", Json::array({slider})}});
  slider = node("group", "60", {{"rect", rect(100, 100, 1000, 600)}, {"children", Json::array({slider})}});
  media_more_ = {{"bar", "65"}};
  start_player(Json::array({text("30", rect(120, 670, 80, 18), "{t} / {d}")}),
               {{"rect", rect(400, 655, 640, 37)}, {"children", Json::array()}}, Json::array({slider}));
  EXPECT_TRUE(notch("forward")) << log("error.log");
  EXPECT_EQ(presses(), at(433, 646));
  EXPECT_NEAR(desktop_->media_time(), 59.33, 0.01);
}

// A bar press that moved nothing in a batch whose deadline left other roads
// untried is not made again: the next batch tries only those, and with none
// here its notch goes back to the wheel with nothing sent.
TEST_F(PlainBarTest, ABarThatMovedNothingIsNotPressedAgain) {
  start_player(Json::array({text("30", rect(120, 670, 80, 18), "{t} / {d}")}));
  ASSERT_TRUE(notch("forward")) << log("error.log");
  {
    auto state = STATE.lock();
    ASSERT_EQ(state->seek.roads.size(), 1u);
    RoadMemory& memory = state->seek.roads.begin()->second;
    ASSERT_EQ(memory.road, SeekRoad::plain_bar);
    memory = RoadMemory{SeekRoad::none,
                        memory.stamp,
                        window_title(kBrowser),
                        static_cast<std::uint16_t>(1u << static_cast<unsigned>(SeekRoad::plain_bar)),
                        true,
                        {}};
  }
  const double before = desktop_->media_time();
  clock_.advance_ms(400);
  EXPECT_FALSE(notch("forward"));
  EXPECT_EQ(actions(), std::vector<std::string>{});
  EXPECT_EQ(desktop_->media_time(), before);
}

// On its poster, a bar that takes the length only from the player's first
// time report seeks its first press to the start, and that seek brings the
// report: the press is made once more where it was, when the notch has the
// time a later press needs (60 ms of the 500 after a confirm wait of 440).
// A bar that moved nothing is pressed once more on the poster only.
TEST_F(PlainBarTest, APosterBarPressThatMovedNothingIsMadeOnceMore) {
  struct Row {
    const char* name;
    double time;
    Json media;
    int confirm_ms;
    std::size_t presses;
    double moved_to;
  };
  const Json learns = {{"bar_learns_length", true}};
  const Json dead = {{"bar", ""}};
  const Row rows[] = {
      {"its length from the first seek", 0, learns, 200, 2, 5.4},
      {"just the time for the second press", 0, learns, 440, 2, 5.4},
      {"no time for the second press", 0, learns, 441, 1, 0},
      {"a poster's dead bar", 0, dead, 200, 2, 0},
      {"a dead bar past the poster", 54, dead, 200, 1, 54},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    media_more_ = row.media;
    start_player(Json::array({text("30", rect(120, 670, 80, 18), "{t} / {d}")}), Json::object(), Json::array(),
                 row.time);
    set_config("Timing", "SeekConfirmMs", row.confirm_ms);
    const std::size_t logged = log("error.log").size();
    EXPECT_TRUE(notch("forward")) << log("error.log");
    EXPECT_EQ(presses().size(), row.presses);
    EXPECT_NEAR(desktop_->media_time(), row.moved_to, 0.1);
    // A notch whose presses moved nothing is kept with a warning that says so.
    EXPECT_EQ(count_of(log("error.log").substr(logged), "SeekNothingMoved|"), row.moved_to == row.time ? 1u : 0u);
  }
}

}  // namespace
}  // namespace kv::test
