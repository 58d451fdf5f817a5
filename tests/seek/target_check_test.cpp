// Input only to the video's own controls: whatever detection took for a
// player, a notch sends nothing to a photo's, a price's or a setting's
// control, says why in one warning, and the sliders of real players pass.
#include "seek/seek_fixture.h"
#include "seek/target_check.h"

namespace kv::test {
namespace {

class TargetCheckTest : public SeekTest {
 protected:
  // The built-in document's word lists, and the seek lists of the fixture.
  void apply_lists() {
    const Json builtin = Json::parse(load_rules_json());
    Json lists = Json::object();
    for (const char* name : {"SeekTargetForeign", "MediaTimeUnits", "VideoControlFullscreen", "LiveWords"})
      lists[name] = builtin["Keywords"][name];
    apply_rules(Json::object(), Json::object());
    auto state = STATE.lock();
    for (const auto& [name, list] : lists.items()) state->config["Keywords"][name] = list;
    apply_config(*state);
  }
  // The page's player group (rid 10) holds `children`; the picture is rid 11.
  void start_page(const Json& children) {
    start(browser_page(children));
    apply_lists();
  }
  bool notch() {
    desktop_->clear_input_log();
    return send_control("forward", false, kBrowser, 1);
  }
  static Json picture(const Json& more = Json::object()) {
    Json p = node("group", "11", {{"rect", rect(100, 100, 1000, 540)}, {"focusable", false}});
    p.update(more);
    return p;
  }
  static Json slider(const std::string& name, const std::string& value, double at, double lo, double hi,
                     const Json& more = Json::object()) {
    Json s = node("slider", "20",
                  {{"name", name},
                   {"value", value},
                   {"rect", rect(100, 650, 1000, 10)},
                   {"patterns", {{"RangeValue", {{"value", at}, {"min", lo}, {"max", hi}}}}}});
    s.update(more);
    return s;
  }
};

// The readings the check makes of a text, at their edges.
TEST_F(TargetCheckTest, TextsReadAsTimesCountsAndWords) {
  KV_SEEK_NEEDS_REGEX();
  start_page(Json::array());
  struct Row {
    const char* text;
    bool time, count;
  };
  const Row rows[] = {
      {"0:54 of 3:00", true, false},
      {"54 seconds of 3 minutes", true, false},
      {"1 minute, 2 seconds", true, false},
      {"14 Sekunden von 1 Minute", true, false},
      {"3分", true, false},
      {"2 / 4", false, true},
      {"Photo 4 of 18", false, true},
      {"4 of 4", false, true},
      {"5 of 4", false, false},  // not a place among the items
      {"0 of 0", false, false},  // nothing to count
      {"2 / 4 (50%)", false, false},
      {"1 / 2 / 3", false, false},
      {"54.0024", false, false},
      {"1.5 / 4", false, false},
      {"3.5", false, false},  // one number with its decimals, not 3 of 5
      {"2 / 4.", false, true},
      {"Volume: 100", false, false},
      {"seconds 54", false, false},  // a unit before its number
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(reads_as_time(row.text), row.time);
    EXPECT_EQ(reads_as_count(row.text), row.count);
  }
  // A text that ends on its separator is read to its end, not one past it.
  const std::string_view cut = std::string_view("2 / 4.5").substr(0, 6);
  EXPECT_TRUE(reads_as_count(cut));
  struct Words {
    const char* text;
    bool listed;
  };
  const Words words[] = {
      {"photoGallery", true},
      {"swiper-slide active", true},
      {"vjs-slider-horizontal", false},
      {"Seek step", true},
      {"pagination", false},
      {"Playback speed", true},
      {"上の画像", true},
      {"IMAGE_VIEWER", true},
      {"plyr__progress", false},
      {"mejs__time-slider", false},
      {"", false},
  };
  for (const Words& w : words) {
    SCOPED_TRACE(w.text);
    EXPECT_EQ(has_listed_word(w.text, "SeekTargetForeign"), w.listed);
  }
}

// The seek sliders of real players, as the browser shows them, pass; the
// same geometry with another thing's texts does not.
TEST_F(TargetCheckTest, RealPlayersSlidersPassAndOthersDoNot) {
  KV_SEEK_NEEDS_REGEX();
  struct Row {
    const char* name;
    Json slider;
    Json more;                           // further elements of the player
    const char* refusal;                 // none: accepted
    Json picture_more = Json::object();  // changes to the picture
  };
  const Json clock = node("text", "30", {{"name", "0:54 / 3:00"}, {"rect", rect(120, 670, 80, 18)}});
  const Json clock_button = node("button", "30", {{"name", "0:54 / 3:00"}, {"rect", rect(120, 670, 80, 18)}});
  const Json live = node("text", "31", {{"name", "LIVE"}, {"rect", rect(1040, 670, 40, 18)}});
  // `count` plain elements of the player, then `last`.
  const auto after_fillers = [](int count, const Json& last) {
    Json out = Json::array();
    for (int k = 0; k < count; ++k)
      out.push_back(node("group", std::to_string(1000 + k), {{"rect", rect(120, 120, 10, 10)}}));
    out.push_back(last);
    return out;
  };
  const Row rows[] = {
      {"a share of 100 beside its time", slider("Progress Bar", "0:54 of 3:00", 30, 0, 100), Json::array(), nullptr},
      {"a share of 1 in words", slider("seek", "54 seconds of 3 minutes", 0.3, 0, 1), Json::array(), nullptr},
      {"seconds of the length", slider("video time scrubber", "elapsed time: 0:54", 54, 0, 180.008), Json::array(),
       nullptr},
      {"milliseconds of the length", slider("Seek", "0:54 of 3:00", 54000, 0, 180000), Json::array(), nullptr},
      {"a bare number, the clock on a button", slider("Seek", "54.0024", 54, 0, 180), Json::array({clock_button}),
       nullptr},
      {"nothing but a share, the clock beside it", slider("", "", 50, 0, 100), Json::array({clock}), nullptr},
      // A range may be 2 % of the length off its end (the clock rounds), and two
      // seconds off the time.
      {"a range just within the clock", slider("Seek", "0:54 of 3:00", 52, 0, 183.6), Json::array(), nullptr},
      {"an end further off", slider("Seek", "0:54 of 3:00", 54, 0, 183.7), Json::array(), "range-not-the-length"},
      {"a value further off", slider("Seek", "0:54 of 3:00", 51.9, 0, 180), Json::array(), "range-not-the-time"},
      {"a time its range is not", slider("", "1:00", 1, 1, 500), Json::array(), "range-not-the-time"},
      {"nothing but a share and no clock", slider("", "", 50, 0, 100), Json::array(), "no-time-no-length"},
      // A live stream's window of the last five minutes: its time counts
      // back from the live edge, its end, within two seconds.
      {"a live window, the time behind its edge", slider("Seek", "-1:00", 240, 0, 300), Json::array(), nullptr},
      {"a live window, 2 s off the time behind its edge", slider("Seek", "-1:00", 238, 0, 300), Json::array(), nullptr},
      {"a live window, 2.1 s off", slider("Seek", "-1:00", 237.9, 0, 300), Json::array(), "range-not-the-time"},
      // Or it shows the stream's own time: the badge says the range is the window.
      {"a live window by its badge", slider("Seek", "1:04:00", 240, 0, 300), Json::array({live}), nullptr},
      {"a live window's badge, the value past the window", slider("Seek", "1:04:00", 301, 0, 300), Json::array({live}),
       "range-not-the-time"},
      // The badge is looked for among the player's first 256 elements, not a page's worth.
      {"a live window's badge, the player's 256th element", slider("Seek", "1:04:00", 240, 0, 300),
       after_fillers(253, live), nullptr},
      {"a live window's badge, its 257th", slider("Seek", "1:04:00", 240, 0, 300), after_fillers(254, live),
       "range-not-the-time"},
      {"the stream's time, no badge", slider("Seek", "1:04:00", 240, 0, 300), Json::array(), "range-not-the-time"},
      {"the stream's time, a title that says live", slider("Seek", "1:04:00", 240, 0, 300),
       Json::array({node("text", "31", {{"name", "Live from the harbour"}, {"rect", rect(120, 120, 300, 18)}})}),
       "range-not-the-time"},
      {"a range of another length", slider("Seek", "54.0024", 54, 0, 500), Json::array({clock}),
       "range-not-the-length"},
      {"a page count", slider("Photos", "2 / 4", 2, 1, 4), Json::array(), "count"},
      {"a photo's name", slider("Photo 3", "0:54", 54, 0, 180), Json::array(), "named-photo 3"},
      {"a volume", slider("Volume", "30%", 30, 0, 100), Json::array({clock}), "volume"},
      {"beside the picture", slider("Seek", "0:54 of 3:00", 54, 0, 180, {{"rect", rect(1110, 650, 400, 10)}}),
       Json::array(), "not-along-the-bottom"},
      {"across its middle", slider("Seek", "0:54 of 3:00", 54, 0, 180, {{"rect", rect(100, 400, 1000, 10)}}),
       Json::array(), "not-along-the-bottom"},
      // A quarter of the picture's width is still a seek bar's share of a row of buttons.
      {"a quarter as wide", slider("Seek", "0:54 of 3:00", 54, 0, 180, {{"rect", rect(100, 650, 251, 10)}}),
       Json::array(), nullptr},
      {"narrower", slider("Seek", "0:54 of 3:00", 54, 0, 180, {{"rect", rect(100, 650, 250, 10)}}), Json::array(),
       "not-along-the-bottom"},
      // Exactly a quarter of the picture, a pixel of which lies left of the player's box.
      {"exactly a quarter as wide",
       slider("Seek", "0:54 of 3:00", 54, 0, 180, {{"rect", rect(99, 650, 251, 10)}}),
       Json::array(),
       nullptr,
       {{"rect", rect(99, 100, 1001, 540)}}},
      // As wide as it is high: no upright slider, whose range would have to
      // run the clock's length, nor a bar along an edge.
      {"square", slider("", "54", 54, 0, 180.008, {{"rect", rect(590, 600, 30, 30)}}), Json::array(),
       "not-along-the-bottom"},
      // Its box, not what it says of itself, tells which way it runs: a page
      // may mark a bar along the bottom vertical (Orientation 2).
      {"wide, its orientation vertical", slider("Seek", "0:54 of 3:00", 54, 0, 180, {{"props", {{"30023", 2}}}}),
       Json::array(), nullptr},
      {"upright, its orientation horizontal",
       slider("", "54", 54, 0, 180.008, {{"rect", rect(1080, 120, 12, 500)}, {"props", {{"30023", 1}}}}),
       Json::array({clock}), nullptr},
      // A strip of controls along the top of the picture.
      {"along the top", slider("Seek", "0:54 of 3:00", 54, 0, 180, {{"rect", rect(100, 95, 1000, 10)}}), Json::array(),
       nullptr},
      // Upright, down a side: a seek slider only where its range is the
      // clock's length and its value the clock's time.
      {"upright down the right side", slider("", "54", 54, 0, 180.008, {{"rect", rect(1080, 120, 12, 500)}}),
       Json::array({clock}), nullptr},
      {"upright down the left side", slider("", "54", 54, 0, 180.008, {{"rect", rect(108, 120, 12, 500)}}),
       Json::array({clock}), nullptr},
      // The clock shows whole seconds, and a range redrawn on time updates
      // lags it: the value may be 2 s from its time, the end 2 % of the
      // length (3.6 s of 3:00) from the length.
      {"upright, 2 s past the clock", slider("", "56", 56, 0, 180, {{"rect", rect(1080, 120, 12, 500)}}),
       Json::array({clock}), nullptr},
      {"upright, 2.1 s past the clock", slider("", "56.1", 56.1, 0, 180, {{"rect", rect(1080, 120, 12, 500)}}),
       Json::array({clock}), "volume"},
      {"upright, ending 3.6 s past the length", slider("", "54", 54, 0, 183.6, {{"rect", rect(1080, 120, 12, 500)}}),
       Json::array({clock}), nullptr},
      {"upright, ending 3.7 s past the length", slider("", "54", 54, 0, 183.7, {{"rect", rect(1080, 120, 12, 500)}}),
       Json::array({clock}), "volume"},
      {"upright, in milliseconds", slider("", "54000", 54000, 0, 180000, {{"rect", rect(1080, 120, 12, 500)}}),
       Json::array({clock}), nullptr},
      {"upright, a share", slider("", "30", 30, 0, 100, {{"rect", rect(1080, 120, 12, 500)}}), Json::array({clock}),
       "volume"},
      {"upright without a clock", slider("", "54", 54, 0, 180.008, {{"rect", rect(1080, 120, 12, 500)}}), Json::array(),
       "volume"},
      {"upright without a range",
       slider("", "54", 54, 0, 180.008, {{"rect", rect(1080, 120, 12, 500)}, {"patterns", Json::object()}}),
       Json::array({clock}), "volume"},
      {"upright down the middle", slider("", "54", 54, 0, 180.008, {{"rect", rect(590, 120, 12, 500)}}),
       Json::array({clock}), "not-along-the-bottom"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Json children = Json::array({picture(row.picture_more), row.slider});
    for (const Json& m : row.more) children.push_back(m);
    start_page(children);
    const auto video = seek_video_of(find("11"));
    ASSERT_TRUE(video);
    const TargetVerdict verdict = check_seek_slider(find("20"), *video);
    EXPECT_EQ(verdict.refusal, row.refusal ? row.refusal : "");
  }
}

// A video element is a video whatever its page classes it as: the browser's
// own controls inside a carousel slide's video (its class the slide's) pass,
// and so does the video as a key target; a box of the slide with the same
// class around the picture does not. Firefox's video is a plain group, known
// by the picture-in-picture toggle it draws in it.
TEST_F(TargetCheckTest, AVideoElementIsAVideoWhateverItsClassSays) {
  KV_SEEK_NEEDS_REGEX();
  struct Row {
    const char* name;
    Json picture_more;
    Json beside;          // another child of the picture, or null
    const char* refusal;  // none: accepted
  };
  const Json toggle = node("button", "21", {{"id", "pictureInPictureToggle"}, {"rect", rect(1000, 300, 60, 40)}});
  const Json button = node("button", "21", {{"name", "Share"}, {"rect", rect(1000, 300, 60, 40)}});
  const Row rows[] = {
      {"a slide's video", {{"localized", "video"}, {"class", "slide__video"}}, nullptr, nullptr},
      {"a slide's video in Firefox", {{"class", "slide__video"}}, toggle, nullptr},
      {"a slide's box", {{"class", "slide__video"}}, nullptr, "named-slide__video"},
      {"a slide's box with a button", {{"class", "slide__video"}}, button, "named-slide__video"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Json more = row.picture_more;
    more["children"] = Json::array(
        {slider("video time scrubber", "elapsed time: 0:54", 54, 0, 180.008, {{"rect", rect(110, 600, 980, 10)}})});
    if (!row.beside.is_null()) more["children"].push_back(row.beside);
    start_page(Json::array({picture(more)}));
    const auto video = seek_video_of(find("11"));
    ASSERT_TRUE(video);
    const std::string refusal = row.refusal ? row.refusal : "";
    EXPECT_EQ(check_seek_slider(find("20"), *video).refusal, refusal);
    EXPECT_EQ(check_key_target(find("11"), *video).refusal, refusal);
  }
}

// A carousel's slide that holds a film and the film's controls side by side
// (as Firefox shows it, the site's wrapper left out) is the film's player: its
// slider passes whatever the slide's class says. A slide with no video, or one
// much larger than its video, still refuses by its words.
TEST_F(TargetCheckTest, ASlideHoldingAVideoOfItsSizeIsItsPlayer) {
  KV_SEEK_NEEDS_REGEX();
  struct Row {
    const char* name;
    Json beside;  // the slide's child beside the slider, or null
    const char* refusal;
    Json slide_more = Json::object();
  };
  const auto video = [](const Json& more, const Json& box) {
    Json v = node("group", "12", {{"rect", box}, {"focusable", false}});
    v.update(more);
    return v;
  };
  const Json toggle =
      Json::array({node("button", "21", {{"id", "pictureInPictureToggle"}, {"rect", rect(1000, 300, 60, 40)}})});
  const Json full = rect(100, 100, 1000, 540);
  // 1000 x 540 is 1.5 times 750 x 480 and a little more than 1.5 times 750 x 479.
  const Row rows[] = {
      {"a film's slide", video({{"localized", "video"}}, full), nullptr},
      {"a film's slide in Firefox", video({{"children", toggle}}, full), nullptr},
      {"a film of two thirds the slide's area", video({{"localized", "video"}}, rect(100, 100, 750, 480)), nullptr},
      {"a film a line smaller", video({{"localized", "video"}}, rect(100, 100, 750, 479)), "named-swiper-slide"},
      {"a group with no toggle in Firefox", video(Json::object(), full), "named-swiper-slide"},
      {"a photo's slide", node("image", "12", {{"name", "Pool"}, {"rect", full}}), "named-swiper-slide"},
      {"a slide with nothing beside", nullptr, "named-swiper-slide"},
      // A search that fails shows no video: the words stand.
      {"a film's slide whose children cannot be read",
       video({{"localized", "video"}}, full),
       "named-swiper-slide",
       {{"faults", {{"find_all_fails", true}}}}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Json children = Json::array();
    if (!row.beside.is_null()) children.push_back(row.beside);
    children.push_back(
        slider("video time scrubber", "elapsed time: 0:54", 54, 0, 180.008, {{"rect", rect(110, 600, 980, 10)}}));
    Json slide = {{"class", "swiper-slide"}, {"name", "2 / 4"}, {"children", children}};
    slide.update(row.slide_more);
    start_page(Json::array({picture(slide)}));
    const auto seen = seek_video_of(find("11"));
    ASSERT_TRUE(seen);
    EXPECT_EQ(check_seek_slider(find("20"), *seen).refusal, row.refusal ? row.refusal : "");
  }
}

// Whatever detection says, no input reaches a control that is not the
// video's: nothing is sent (no focus, no pointer, no window brought
// forward), and one warning says why.
TEST_F(TargetCheckTest, NoInputReachesAControlThatIsNotTheVideos) {
  KV_SEEK_NEEDS_REGEX();
  struct Row {
    const char* name;
    Json children;
    const char* slider;  // the seek slider detection named, or none
    const char* hit;     // the element detection took for the video
    const char* reason;
  };
  const Json video_element = node("group", "12", {{"localized", "video"}, {"rect", rect(100, 100, 1000, 540)}});
  Json seek_everywhere = Json::array({node("slider", "11", {{"name", "seek"}, {"rect", rect(100, 100, 1000, 540)}})});
  for (int i = 0; i < 20; ++i)
    seek_everywhere.push_back(
        node("slider", std::to_string(40 + i), {{"name", "seek"}, {"rect", rect(100 + 50 * i, 650, 40, 10)}}));
  seek_everywhere.push_back(node("slider", "20", {{"name", "seek"}, {"rect", rect(100, 680, 1000, 10)}}));
  Json photos = Json::array({picture({{"class", "slide"}})});
  for (int i = 0; i < 500; ++i)
    photos.push_back(node("image", std::to_string(1000 + i), {{"name", "Photo"}, {"rect", rect(1200, 100, 10, 10)}}));
  photos.push_back(slider("1:00", "", 1, 1, 500));
  const Json settings_form =
      Json::array({picture(), node("group", "30",
                                   {{"name", "Playback"},
                                    {"rect", rect(100, 100, 1000, 600)},
                                    {"children", Json::array({slider("video position", "", 50, 0, 100)})}})});
  const Row rows[] = {
      {"a photo slider across a picture", Json::array({picture(), slider("Photos", "2 / 4", 2, 1, 4)}), "20", "11",
       "reason=count"},
      {"the same with a video element in the picture",
       Json::array({picture({{"children", Json::array({video_element})}}), slider("Photos", "2 / 4", 2, 1, 4)}), "20",
       "11", "reason=count"},
      {"a carousel's slider", Json::array({picture(), slider("", "", 25, 0, 100, {{"class", "carousel-progress"}})}),
       "20", "11", "reason=named-carousel-progress"},
      {"a settings form's seek step",
       Json::array({picture(), node("group", "30",
                                    {{"class", "settings-panel"},
                                     {"rect", rect(700, 400, 400, 300)},
                                     {"children", Json::array({slider("Seek step", "10 seconds", 10, 5, 60,
                                                                      {{"rect", rect(720, 650, 360, 10)}})})}})}),
       "20", "11", "reason=named-seek step"},
      {"a price range", Json::array({picture(), slider("Price", "$40", 40, 0, 500)}), "20", "11", "reason=named-price"},
      // Keys to a frame named for a gallery would turn its page.
      {"a gallery frame that takes the keys",
       Json::array({node(
           "group", "13",
           {{"class", "gallery-frame"}, {"rect", rect(100, 100, 1000, 560)}, {"children", Json::array({picture()})}})}),
       nullptr, "13", "reason=named-gallery-frame"},
      {"every element a slider named seek", seek_everywhere, "20", "11", "reason=no-time-no-length"},
      {"500 photos and a slider named 1:00", photos, "20", "11", "reason=range-not-the-time"},
      {"a settings form's range named video position", settings_form, "20", "11", "reason=no-time-no-length"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Json page = browser_page(row.children);
    page["media"] = {{"duration", 180}, {"time", 54}, {"keys", {"*"}}, {"bar", "20"}, {"picture", "11"}};
    start(page);
    apply_lists();
    DetectContext c = publish_hit();
    c.video_hit_node = c.video_node = find(row.hit);
    if (row.slider) c.seek_slider = find(row.slider);
    STATE.lock()->current_video_context = c;
    STATE.lock()->last_web_probe_context = c;
    desktop_->set_foreground_window(kOtherApp);
    enable_logs();
    const std::size_t logged_before = log("error.log").size();
    const std::uint64_t calls_before = desktop_->uia_calls();
    EXPECT_FALSE(notch());
    EXPECT_TRUE(actions().empty());
    EXPECT_EQ(desktop_->media_time(), 54);
    // Bounded: the 500 photos are read a few times over, never once for
    // each pair of them.
    EXPECT_LT(desktop_->uia_calls() - calls_before, 10000u);
    const std::string logged = log("error.log").substr(logged_before);
    EXPECT_EQ(count_of(logged, " - WARNING - "), 1u) << logged;
    EXPECT_NE(logged.find("SeekTargetRefused"), std::string::npos) << logged;
    EXPECT_NE(logged.find(row.reason), std::string::npos) << logged;
  }
}

// A player embedded in a frame of a page's column: a pass that hit with the
// pointer on the column's text above the frame takes the column for the
// picture, and the player's slider and buttons lie inside it. Nothing goes to
// them until the pointer is on the player.
TEST_F(TargetCheckTest, APlayerBesideThePointerGetsNothing) {
  KV_SEEK_NEEDS_REGEX();
  // The column 50 (x 100..1099, y 710..1069): a text above a frame whose
  // player 53 holds the picture 54, a seek slider along its bottom and a
  // forward button.
  const Json player = node(
      "group", "53",
      {{"rect", rect(100, 745, 980, 320)},
       {"focusable", false},
       {"children",
        Json::array({node("group", "54", {{"rect", rect(100, 745, 980, 320)}, {"focusable", false}}),
                     node("slider", "55",
                          {{"name", "Seek"},
                           {"value", "0:54 of 3:00"},
                           {"focusable", true},
                           {"rect", rect(110, 1050, 960, 10)},
                           {"patterns", {{"RangeValue", {{"value", 54}, {"min", 0}, {"max", 180}}}}}}),
                     node("button", "56", {{"name", "Forward 10 seconds"}, {"rect", rect(1000, 1000, 30, 30)}})})}});
  const Json column = node(
      "group", "50",
      {{"rect", rect(100, 710, 1000, 360)},
       {"focusable", false},
       {"children",
        Json::array(
            {node("text", "51", {{"name", "The full video is below."}, {"rect", rect(100, 712, 550, 20)}}),
             node("document", "52",
                  {{"rect", rect(100, 745, 980, 320)}, {"focusable", false}, {"children", Json::array({player})}})})}});
  struct Row {
    const char* name;
    int x, y;
    const char* hit;  // the element the pass took for the video
    bool buttons;     // detection named the forward button, not the slider
    bool sent;
  };
  const Row rows[] = {
      {"the slider, the pointer on the text above the frame", 300, 720, "51", false, false},
      {"the button, the pointer on the text above the frame", 300, 720, "51", true, false},
      // The frame's top row is the player's.
      {"the slider, the pointer on the frame's top row", 300, 745, "54", false, true},
      {"the button, the pointer on the picture", 600, 900, "54", true, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Json page = browser_page(Json::array({picture()}), Json::object(), Json::array({column}));
    page["cursor"] = {{"x", row.x}, {"y", row.y}};
    page["media"] = {{"duration", 180},         {"time", 54},      {"keys", {"55"}},
                     {"buttons", {{"56", 10}}}, {"picture", "54"}, {"shows", {{{"rid", "55"}}}}};
    start(page);
    apply_lists();
    DetectContext c = publish_hit(nullptr, "", row.hit);
    c.x = row.x;
    c.y = row.y;
    if (row.buttons) {
      c.forward_action = find("56");
    } else {
      c.seek_slider = find("55");
    }
    STATE.lock()->current_video_context = c;
    enable_logs();
    const std::size_t logged_before = log("error.log").size();
    EXPECT_EQ(notch(), row.sent);
    EXPECT_EQ(desktop_->media_time() > 54, row.sent);
    if (!row.sent) {
      EXPECT_TRUE(actions().empty());
      const std::string logged = log("error.log").substr(logged_before);
      EXPECT_NE(logged.find("reason=pointer-off-the-video"), std::string::npos) << logged;
    }
  }
}

// A seek button of the player lies inside its box, give or take a border's
// width: one a pixel further out, on any side, is something beside the player.
TEST_F(TargetCheckTest, ASeekButtonLiesInsideThePlayersBox) {
  KV_SEEK_NEEDS_REGEX();
  enum Side { left, right, top, bottom };
  struct Row {
    Side side;
    int out;  // px the button's edge lies beyond the box's
    bool accepted;
  };
  const Row rows[] = {{left, 4, true}, {left, 5, false}, {right, 4, true},  {right, 5, false},
                      {top, 4, true},  {top, 5, false},  {bottom, 4, true}, {bottom, 5, false}};
  // The player group 10 spans x 100..1100 and y 100..700; a button is 30 px square.
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "side " << row.side << ", " << row.out << " px out");
    int l = 600, t = 400;
    switch (row.side) {
      case left:
        l = 100 - row.out;
        break;
      case right:
        l = 1100 + row.out - 30;
        break;
      case top:
        t = 100 - row.out;
        break;
      case bottom:
        t = 700 + row.out - 30;
        break;
    }
    start_page(
        Json::array({picture(), node("button", "56", {{"name", "Forward 10 seconds"}, {"rect", rect(l, t, 30, 30)}})}));
    const TargetVerdict verdict = check_seek_button(find("56"), SeekVideo{element_rect(find("11")), find("10")});
    EXPECT_EQ(verdict.refusal, row.accepted ? "" : "outside-the-player");
  }
}

// A slider the engine's cache holds without a press behind it is checked
// again on every notch: the page under it may have become something else.
TEST_F(TargetCheckTest, TheCachedSliderIsCheckedAgain) {
  KV_SEEK_NEEDS_REGEX();
  start_page(Json::array({picture(), slider("Seek", "0:54 of 3:00", 54, 0, 180),
                          node("slider", "21",
                               {{"name", "Photos"},
                                {"value", "2 / 4"},
                                {"rect", rect(100, 680, 1000, 10)},
                                {"patterns", {{"RangeValue", {{"value", 2}, {"min", 1}, {"max", 4}}}}}})}));
  apply_lists();
  {
    auto state = STATE.lock();
    state->config["Rule"]["Control"]["NativeEmbeddedClickSeek"]["Defaults"] = {{"ClickMode", ""}};
    apply_config(*state);
  }
  set_video();
  enable_logs();
  ASSERT_TRUE(native_click_seek(find("11"), "forward", "r"));  // the seek slider, found and cached
  // The entry now holds the photo slider in the video's place.
  SeekCacheEntry changed;
  changed.primary = find("21");
  changed.stamp = clock_.tick_ms();
  seek_cache_insert("r|11", std::move(changed));
  desktop_->clear_input_log();
  EXPECT_FALSE(native_click_seek(find("11"), "forward", "r"));
  EXPECT_TRUE(actions().empty());
  EXPECT_NE(log("error.log").find("SeekTargetRefused|road=engine|reason=count|target=slider::21"), std::string::npos)
      << log("error.log");
}

}  // namespace
}  // namespace kv::test
