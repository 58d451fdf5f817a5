// Seeking over whole fixture desktops: the detection pass finds the video
// under the pointer, and wheel notches become the input the player gets.
#include "seek/scenario_fixture.h"

namespace kv::test {
namespace {

TEST_F(SeekScenario, NotchesOverEachVideoBecomeItsSeeks) {
  struct Row {
    const char* desktop;
    const char* rules;  // empty: the built-in document
    const char* point;
    std::vector<std::string> activation;  // before the first notch's own input
    Notches notches;
    const char* away;  // a point off the video on the same page, or none
    bool handled = true;
  };
  const Row rows[] = {
      {"pages/native_controls", "", "picture", {}, keys(focus({"7,8"})), "below"},
      {"pages/native_controls", "", "scrubber", {}, keys(focus({"7,8"})), "beside"},
      {"pages/site_player", "", "picture", {}, keys(focus({"7,9"})), "beside"},
      {"pages/site_player", "", "scrubber", {}, keys(focus({"7,9"})), "below"},
      {"pages/article_video", "", "picture", {}, keys(focus({"7,13"})), "beside"},
      {"pages/article_video", "", "scrubber", {}, keys(focus({"7,13"})), "beside"},
      {"pages/short_feed", "", "picture", {}, keys(focus({"7,9"})), "like_button"},
      {"pages/short_feed", "", "scrubber", {}, keys(focus({"7,9"})), "beside"},
      // Nothing of the player takes the keys (the page's channel column
      // around it would scroll) and it shows no seek bar while its buttons
      // are up: the wheel has the notches at once.
      {"pages/live_stream", "", "picture", {}, {}, "chat", false},
      {"pages/foreign_language", "", "picture", {}, keys(focus({"7,9"})), "beside"},
      {"pages/foreign_language", "", "scrubber", {}, keys(focus({"7,9"})), "beside"},
      // The browser is not in front yet: the first notch brings it there.
      {"browser", "", "600,400", {"foreground hwnd=0x30010"}, keys(focus({"70,5"})), nullptr},
      // A desktop player gets plain arrow keys (it is no listed system player).
      {"player", "detect_rules.json", "500,400", {"foreground hwnd=0x20010"}, keys({}), nullptr},
      // The same without a pattern in the rules, and a page whose seek bar the
      // slider engine clicks.
      {"player", "plain_rules.json", "500,400", {"foreground hwnd=0x20010"}, keys({}), nullptr},
      {"browser",
       "plain_rules.json",
       "600,400",
       {},
       {click("501,788", "600,400"), click("425,788", "600,400")},
       nullptr},
      {"browser", "plain_rules.json", "600,788", {"foreground hwnd=0x30010"}, keys(focus({"70,5"})), "600,900"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.desktop) + " @ " + row.point + " " + row.rules);
    // Only the document without patterns decides where there is no regex engine (Wine).
    if (std::string(row.rules) != "plain_rules.json" && !Regex::engine_available()) continue;
    DEBUG_LOGGING = false;
    detect_at(row.desktop, row.rules, row.point);
    ASSERT_TRUE(hook_flags().under.load());
    EXPECT_EQ(notch("forward"), std::make_pair(row.handled, row.activation + row.notches.forward));
    EXPECT_EQ(notch("backward"), std::make_pair(row.handled, row.notches.backward));
    if (!row.away) continue;
    // The pointer left the video before the next detection pass: the notch is
    // handed back to the wheel and nothing reaches the page.
    move_to(row.away);
    enable_logs();
    EXPECT_EQ(notch("forward"), std::make_pair(false, std::vector<std::string>{}));
    EXPECT_NE(log("error.log").find("WheelPassthrough|reason=CanSafelyDirectWebSend|safeReason=reject:"),
              std::string::npos);
  }
}

// Whole pages recorded in a real browser (tools/record-pages). A video.js
// player takes seeks only on its seek bar, so its hits click the bar one step
// from where playback stands. Where a player shows no seek bar (video.js before
// the first play, a click-to-play overlay) nothing on the page can seek, and
// the notch goes back to the wheel instead of into the page.
TEST_F(SeekScenario, RecordedPlayersSeekOnTheirBarOrHandTheNotchBack) {
  if (!Regex::engine_available()) GTEST_SKIP() << "the built-in document needs the regex engine";
  struct Row {
    const char* desktop;
    const char* point;
    bool detected;
    Notches notches;
  };
  const Row rows[] = {
      // The bar is 739 px wide from x 114 and stands at 30 %: x 336, a step is 3 % of the width (22 px).
      {"recorded/videojs_picture", "504,376", true, {click("358,686", "504,376"), click("314,686", "504,376")}},
      {"recorded/videojs_poster_bigplay", "504,430", false, {}},
      // Its play control lies over the bar where a step lands (x 240-288 of
      // 24-824, y 560-564): the bar, a slider that takes the focus, gets the
      // keys after the wake found nothing to press there.
      {"recorded/vue_videojs_picture",
       "424,340",
       true,
       {nudged("424,340") + focus({"42,131714,4,326"}) + arrow(true),
        nudged("424,340") + focus({"42,131714,4,326"}) + arrow(false)}},
      // Before the first play MediaElement.js shows its bar and its time texts;
      // playback stands at the start, so no keys (they would start playback):
      // a forward notch clicks a step (22 px) into the bar from x 122 (with
      // nothing to wake first), a backward one has nowhere to go.
      {"recorded/mediaelement_poster_bigplay", "504,430", true, {pressed("144,680", "504,430", false), {}}},
      {"recorded/news_overlay_picture", "304,493", false, {}},
      // A reel whose video the page keeps out of the tree shows only its pause
      // and sound toggles, as a photo story with sound does: it is no video
      // to detection, and its notches scroll the feed.
      {"recorded/short_feed_picture", "960,369", false, {}},
      // xgplayer plays after every seek from its bar. Paused, nothing else of
      // it seeks, so the notches scroll the page; playing, with its controls
      // faded, its bar is woken and clicked a step (28 px) from x 322.
      {"recorded/xgplayer_picture", "504,376", true, {}},
      {"recorded/xgplayer_picture_faded",
       "504,376",
       true,
       {{"cursor 503,376", "cursor 502,376", "cursor 504,376", "cursor 350,655", "mouse left_down at=350,655 extra=0x0",
         "mouse left_up at=350,655 extra=0x0", "cursor 504,376"},
        click("294,655", "504,376")}},
      // Firefox: a player under a strip of controls, its headline flush under
      // the picture. The picture's box, rounded out, ends on the headline's
      // first row, where the hit test finds the headline: off the player.
      {"recorded/firefox_flush_above_headline_edge", "504,752", false, {}},
      {"recorded/firefox_flush_above_headline_edge", "504,480", true, keys(focus({"42,134208,4,-667753184"}))},
      // Firefox: a player docked in the corner, whose own boxes the tree
      // leaves out; 48 px left of it, on the page's main column.
      {"recorded/firefox_docked_outside_left", "1448,904", false, {}},
      // Firefox: players whose own box the tree leaves out. A news player's
      // strip of controls stands under the picture in the article's column:
      // its play button left of the bar is on the player (it seeks by its
      // ten-second buttons), the headline under the strip is not. A lecture
      // player's video element holds the hit (Firefox's toggle over it): the
      // bar in the strip under the picture is on the player, its title under it not.
      {"recorded/firefox_flush_news_play", "51,729", true, {click("135,729", "51,729"), click("93,729", "51,729")}},
      {"recorded/firefox_flush_news_play", "51,760", false, {}},
      {"recorded/firefox_paella_seekbar", "598,661", true, {click("344,661", "598,661"), click("288,661", "598,661")}},
      {"recorded/firefox_paella_seekbar", "598,740", false, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.desktop);
    DEBUG_LOGGING = false;
    detect_at(row.desktop, "", row.point);
    if (row.detected) {
      ASSERT_TRUE(hook_flags().under.load());
    }
    // A notch that sends nothing goes back to the wheel.
    EXPECT_EQ(notch("forward"), std::make_pair(!row.notches.forward.empty(), row.notches.forward));
    EXPECT_EQ(notch("backward"), std::make_pair(!row.notches.backward.empty(), row.notches.backward));
  }
}

}  // namespace
}  // namespace kv::test
