// The built-in rules on pages modelled on what browsers expose: video pages hit
// at the stage expected, pages without a video miss.
#include <fstream>

#include "detect/webprobe_fixture.h"

namespace kv::test {
namespace {

struct PageCase {
  const char* page;
  const char* point;
  const char* expected;  // the hit kind, or "miss" / "miss:<block rule>"
};

// A browser window whose page is one player box (1280 x 720 at
// 100,100) holding `children`.
Json player_box_page(const Json& children) {
  auto at = [](int l, int t, int w, int h) { return Json{{"l", l}, {"t", t}, {"w", w}, {"h", h}}; };
  const Json box = {{"type", "group"}, {"class", "stage"}, {"rect", at(100, 100, 1280, 720)}, {"children", children}};
  const Json document = {{"type", "document"},
                         {"id", "RootWebArea"},
                         {"name", "Morning clip"},
                         {"rect", at(0, 0, 1600, 1000)},
                         {"children", Json::array({box})}};
  const Json window = {{"type", "window"}, {"name", "Morning clip - Browser"}, {"class", "Chrome_WidgetWin_1"},
                       {"hwnd", 4096},     {"rect", at(0, 0, 1600, 1000)},     {"children", Json::array({document})}};
  return {
      {"windows", Json::array({{{"hwnd", 4096},
                                {"class", "Chrome_WidgetWin_1"},
                                {"title", "Morning clip - Browser"},
                                {"process", "chrome.exe"},
                                {"rect", at(0, 0, 1600, 1000)}}})},
      {"foreground", 4096},
      {"tree", {{"type", "pane"}, {"hwnd", 1}, {"rect", at(0, 0, 1600, 1000)}, {"children", Json::array({window})}}}};
}

Json box_child(const char* type, Json more, int l, int t, int w, int h) {
  more["type"] = type;
  more["rect"] = {{"l", l}, {"t", t}, {"w", w}, {"h", h}};
  return more;
}

class PagesTest : public WebProbeTest {
 protected:
  std::string verdict_at(const std::string& page, const std::string& point) {
    const std::string path = std::string(KV_FIXTURES_DIR) + "/desktops/pages/" + page + ".json";
    const Json doc = Json::parse(std::ifstream(path));
    start(doc);
    apply_built_in_rules();
    const Json& p = doc.at("points").at(point);
    DetectContext ctx = context_at(p.at("x").get<int>(), p.at("y").get<int>(),
                                   doc.at("windows").at(0).at("process").get<std::string>());
    const WebCheckResult result = probe(ctx);
    if (result.hit) return ctx.hit_kind;
    return ctx.blocked ? "miss:" + ctx.block_rule : std::string("miss");
  }
};

TEST_F(PagesTest, Verdicts) {
  KV_NEEDS_REGEX();
  const PageCase cases[] = {
      {"native_controls", "picture", "oneshot"},
      {"native_controls", "scrubber", "self-strict-slider"},
      {"native_controls", "play_button", "oneshot"},
      // A player-shaped box beside the player passes the gate; its slider is then off the pointer.
      {"native_controls", "beside", "miss:slider-spatial-denied"},
      {"native_controls", "below", "miss:slider-spatial-denied"},
      {"site_player", "picture", "oneshot"},
      {"site_player", "scrubber", "self-strict-slider"},  // its value reads as a position
      {"site_player", "fullscreen_button", "oneshot"},
      {"site_player", "play_button", "oneshot"},
      {"site_player", "time_display", "oneshot"},
      {"site_player", "beside", "miss:slider-spatial-denied"},
      {"site_player", "below", "miss:slider-spatial-denied"},  // the player scores; the pointer is off it
      {"article_video", "picture", "oneshot"},
      {"article_video", "scrubber", "self-strict-slider"},
      {"article_video", "fullscreen_button", "oneshot"},
      {"article_video", "beside", "miss:slider-spatial-denied"},
      {"article_video", "article_text", "miss:slider-spatial-denied"},
      {"short_feed", "picture", "oneshot"},
      {"short_feed", "scrubber", "self-strict-slider"},
      {"short_feed", "like_button", "miss:DetectBlock"},
      {"short_feed", "beside", "miss:slider-spatial-denied"},
      {"live_stream", "picture", "oneshot"},
      {"live_stream", "fullscreen_button", "oneshot"},
      {"live_stream", "chat", "miss:PointerOffPlayer"},
      {"foreign_language", "picture", "oneshot"},
      {"foreign_language", "scrubber", "self-strict-slider"},
      {"foreign_language", "fullscreen_button", "oneshot"},
      {"foreign_language", "beside", "miss:slider-spatial-denied"},
      // No picture, no full-screen button and no player-sized box: sound players miss
      // without any audio marker on them.
      {"audio_player", "native_scrubber", "miss"},
      {"audio_player", "native_play", "miss"},
      {"audio_player", "site_scrubber", "miss"},
      {"audio_player", "site_play", "miss"},
      {"audio_player", "site_player", "miss"},
      {"image_carousel", "image", "miss"},
      {"image_carousel", "pause_button", "miss"},
      {"image_carousel", "fullscreen_button", "miss"},
      {"settings_sliders", "brightness", "miss"},
      {"settings_sliders", "text_size", "miss"},
      {"settings_sliders", "playback_speed", "miss"},
      {"settings_sliders", "save", "miss:slider-spatial-denied"},
      {"comment_list", "comment", "miss:DetectBlock"},  // the section named "Comments"
      {"comment_list", "reply", "miss:DetectBlock"},
      {"comment_list", "timestamp", "miss:DetectBlock"},
      {"thumbnail_grid", "thumbnail", "miss"},
      {"thumbnail_grid", "card_title", "miss"},
      {"thumbnail_grid", "watch_later", "miss"},
  };
  for (const PageCase& c : cases) {
    SCOPED_TRACE(std::string(c.page) + " @ " + c.point);
    EXPECT_EQ(verdict_at(c.page, c.point), c.expected);
  }
}

// Pages whose verdict hangs on one token or one word of the built-in rules:
// 10 is the hit threshold, and a picture, a player frame or a full-screen
// button must be among what scored. A layer named "video" scores 6 (a
// picture), a plain play element 3, any slider 1; a clock in the bottom band
// 6 (a player frame); a play button in the middle of the picture 12.
TEST_F(PagesTest, VerdictsThatOneTokenDecides) {
  KV_NEEDS_REGEX();
  const Json play = box_child("group", {{"name", "Play"}}, 120, 120, 40, 40);
  const Json quality = box_child("slider", {{"name", "Quality"}}, 600, 300, 200, 20);
  auto picture = [](const char* class_name) {
    return box_child("group", {{"name", "video"}, {"class", class_name}}, 100, 100, 1280, 720);
  };
  auto centred_play = [](const char* class_name) {
    return box_child("button", {{"class", class_name}}, 690, 410, 100, 100);
  };
  struct Row {
    const char* what;
    Json children;
    bool hit;
  };
  const Row rows[] = {
      {"a picture, a plain play element and a slider: 10", Json::array({picture(""), play, quality}), true},
      // Its class says it is a preview: no picture, 4.
      {"the picture a preview", Json::array({picture("preview"), play, quality}), false},
      // A player that shows only the time left: its box shows no image, so
      // its picture is one the tree leaves out.
      {"a remaining time in the bottom band",
       Json::array({play, quality, box_child("text", {{"name", "-0:42"}}, 1300, 780, 50, 20)}), true},
      // Over an image as large as the box (a canvas, a cover) with nothing
      // across its bottom, a play element and a clock are a sound player's too.
      {"the same over an unnamed image",
       Json::array({box_child("image", {}, 100, 100, 1280, 720), play, quality,
                    box_child("text", {{"name", "-0:42"}}, 1300, 780, 50, 20)}),
       false},
      {"the same with a bar across the bottom",
       Json::array({play, quality, box_child("text", {{"name", "-0:42"}}, 1300, 780, 50, 20),
                    box_child("group", {}, 100, 800, 1280, 8)}),
       true},
      {"a play button in the middle", Json::array({centred_play("icon play")}), true},
      {"the same on a card", Json::array({centred_play("icon play card")}), false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    start(player_box_page(row.children));
    apply_built_in_rules();
    DetectContext ctx = context_at(700, 200);
    EXPECT_EQ(probe(ctx).hit, row.hit) << ctx.video_score;
  }
}

}  // namespace
}  // namespace kv::test
