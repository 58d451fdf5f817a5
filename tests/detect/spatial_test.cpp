// Spatial checks of the pointer against the seek slider and the video container.
#include <gtest/gtest.h>

#include "detect/detect_fixture.h"
#include "detect/spatial.h"

namespace kv::test {
namespace {

Json node(const char* rid, const char* type, std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b,
          Json children = Json::array()) {
  return {{"rid", rid}, {"type", type}, {"rect_ltrb", {l, t, r, b}}, {"children", std::move(children)}};
}

// A player of 1000 × 600 at (100, 100); its control bar holds a 400 × 40
// slider at (100, 500)-(499, 539); a band only 40 px above the slider sits
// between them.
class SpatialTest : public DetectTest {
 protected:
  SpatialTest() {
    apply_rules();
    const Json slider = node("4", "slider", 100, 500, 499, 539);
    const Json thin = node("3", "group", 100, 460, 1099, 560, Json::array({slider}));
    const Json player = node("2", "group", 100, 100, 1099, 699, Json::array({thin}));
    const Json small = node("6", "text", 300, 300, 309, 309);
    const Json pane = node("5", "pane", 100, 100, 1099, 699, Json::array({small}));
    Json root = node("1", "pane", 0, 0, 1999, 1999, Json::array({player, pane}));
    root["hwnd"] = 1;
    start(Json{{"tree", root}});
  }
  std::string slider_result(std::int32_t x, std::int32_t y, const std::optional<ElementRect>& picture = std::nullopt) {
    const auto v = slider_spatial_check(find("4"), x, y, picture);
    return v ? (*v)["result"].get<std::string>() : "none";
  }
  // A desktop of the slider in a group (0, 0)-(999, bottom).
  void start_in_group(const Json& slider, std::int32_t bottom) {
    // Json::array: a braced single Json is a copy under clang, not a one-item array.
    const Json group = node("2", "group", 0, 0, 999, bottom, Json::array({slider}));
    Json root = node("1", "pane", 0, 0, 1999, 1999, Json::array({group}));
    root["hwnd"] = 1;
    start(Json{{"tree", root}});
  }
  UiaElement find(const std::string& rid) {
    const auto all = find_all(element_from_handle(1), UiaCondition::truth(), TreeScope::subtree);
    for (const auto& e : all.value_or(std::vector<UiaElement>{}))
      if (runtime_id_key(e) == rid) return e;
    return {};
  }
};

TEST_F(SpatialTest, SliderCheckTable) {
  struct Row {
    const char* what;
    std::int32_t x, y;
    Json max_effective_height, max_climb;
    const char* result;
  };
  const Row rows[] = {
      {"on the slider's top part", 300, 530, nullptr, nullptr, "pass"},
      {"below the capped bottom", 300, 531, nullptr, nullptr, "reject:mouse-below-slider"},
      {"left and below: below first", 50, 531, nullptr, nullptr, "reject:mouse-below-slider"},
      {"left of the slider", 99, 520, nullptr, nullptr, "reject:mouse-left-of-slider"},
      {"no cap: full height", 300, 540, 0, nullptr, "pass"},
      {"no cap: below", 300, 541, -1, nullptr, "reject:mouse-below-slider"},
      {"right of the slider on the picture", 900, 200, nullptr, nullptr, "pass"},
      {"one pixel beyond the right edge", 1100, 200, nullptr, nullptr, "pass"},
      {"beyond the right edge", 1101, 200, nullptr, nullptr, "reject:mouse-outside-video-container:right,"},
      {"above the player", 300, 99, nullptr, nullptr, "reject:mouse-outside-video-container:top,"},
      {"no climb", 1101, 200, nullptr, 0, "pass:no-suitable-ancestor"},
      {"one level: only the thin band", 1101, 200, nullptr, 1, "pass:no-suitable-ancestor"},
      {"no bound", 1101, 200, nullptr, -1, "reject:mouse-outside-video-container:right,"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    set_config("Rect", "SliderMaxEffectiveHeight", row.max_effective_height);
    set_config("Depth", "SliderSpatialMaxClimb", row.max_climb);
    EXPECT_EQ(slider_result(row.x, row.y), row.result);
  }
}

TEST_F(SpatialTest, SliderVerdictRecordsBothRectanglesInOrder) {
  const auto v = slider_spatial_check(find("4"), 1200, 800, std::nullopt);
  ASSERT_TRUE(v);
  EXPECT_EQ(v->dump(),
            R"({"sliderX":100,"sliderY":500,"sliderW":400,"sliderH":40,"sliderBottom":540,"effectiveBottom":530.0,)"
            R"("mouseX":1200,"mouseY":800,"result":"reject:mouse-below-slider"})");
  const auto outside = slider_spatial_check(find("4"), 1101, 99, std::nullopt);
  EXPECT_EQ(outside->dump(),
            R"({"sliderX":100,"sliderY":500,"sliderW":400,"sliderH":40,"sliderBottom":540,"effectiveBottom":530.0,)"
            R"("mouseX":1101,"mouseY":99,"ancestorX":100,"ancestorY":100,"ancestorW":1000,"ancestorH":600,)"
            R"("ancestorBottom":700,"climbLevel":1,"result":"reject:mouse-outside-video-container:right,top,"})");
}

// A container close around the bar is the player: its bounds decide, so the
// play button left of the bar and the time text below it are on the player.
// A container reaching further below (a page column) leaves the slider's own
// refusals. The player (0, 0)-(999, bottom) holds a 400 x 40 slider at
// (100, 500)-(499, 539).
TEST_F(SpatialTest, SliderCheckTrustsThePlayerAroundTheSlider) {
  struct Row {
    const char* what;
    std::int32_t player_bottom, x, y;
    const char* result;
  };
  const Row rows[] = {
      {"on the play button left of the slider", 599, 99, 520, "pass"},
      {"on the time text below the slider", 599, 300, 560, "pass"},
      {"at the player's left edge", 599, 0, 590, "pass"},
      {"one pixel left of the player", 599, -1, 520, "reject:mouse-outside-video-container:left,"},
      {"at the player's bottom edge plus one", 599, 300, 600, "pass"},
      {"below the player", 599, 300, 601, "reject:mouse-outside-video-container:bottom,"},
      {"left of and below the player", 599, -1, 601, "reject:mouse-outside-video-container:left,bottom,"},
      {"bottom 150 below the slider: still the player", 689, 300, 560, "pass"},
      {"bottom 151 below the slider: a column", 690, 300, 560, "reject:mouse-below-slider"},
      {"a column: left of the slider", 690, 99, 520, "reject:mouse-left-of-slider"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    start_in_group(node("4", "slider", 100, 500, 499, 539), row.player_bottom);
    EXPECT_EQ(slider_result(row.x, row.y), row.result);
  }
}

// A page column (0, 0)-(999, 690) around a player whose bar (100, 500)-(499,
// 539) lies across the bottom of the picture (100, 100)-(599, 539): the
// column is no player, and the picture bounds the player at its sides and
// top, so the column's text beside the player is off it.
TEST_F(SpatialTest, InAColumnThePictureBoundsThePlayersSides) {
  const ElementRect picture{true, 100, 100, 599, 539};
  const ElementRect elsewhere{true, 100, 100, 599, 300};
  struct Row {
    const char* what;
    std::optional<ElementRect> picture;
    std::int32_t x, y;
    const char* result;
  };
  const Row rows[] = {
      {"on the picture's right edge", picture, 600, 300, "pass"},
      {"a pixel right of it, on the column", picture, 601, 300, "reject:mouse-outside-video-container:right,"},
      {"on the picture's top edge", picture, 300, 100, "pass"},
      {"a pixel above it", picture, 300, 99, "reject:mouse-outside-video-container:top,"},
      {"a picture the bar is not along bounds nothing", elsewhere, 700, 300, "pass"},
      {"without a picture the column bounds it", std::nullopt, 700, 300, "pass"},
      {"the bar 50 px below the picture: along it", ElementRect{true, 100, 100, 599, 450}, 601, 300,
       "reject:mouse-outside-video-container:right,"},
      {"51 px below it: not along it", ElementRect{true, 100, 100, 599, 449}, 601, 300, "pass"},
      {"below the slider the slider refuses", picture, 300, 531, "reject:mouse-below-slider"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    start_in_group(node("4", "slider", 100, 500, 499, 539), 690);
    EXPECT_EQ(slider_result(row.x, row.y, row.picture), row.result);
  }
}

// Firefox leaves the player's own box out: its strip of controls stands in a
// page column (0, 0)-(999, 900) under the picture (100, 100)-(899, 519), the
// bar (200, 560)-(799, 569) right of the play button. The picture with the
// bar along it bounds the player; below the bar the slider refuses.
TEST_F(SpatialTest, InAColumnThePlayButtonLeftOfTheBarIsOnThePlayer) {
  const ElementRect picture{true, 100, 100, 899, 519};
  struct Row {
    const char* what;
    std::optional<ElementRect> picture;
    std::int32_t x, y;
    const char* result;
  };
  const Row rows[] = {
      {"on the play button left of the bar", picture, 150, 565, "pass"},
      {"at the picture's left edge", picture, 100, 565, "pass"},
      {"a pixel left of it", picture, 99, 565, "reject:mouse-outside-video-container:left,"},
      {"at the bar's bottom plus one", picture, 150, 570, "pass"},
      {"below the bar, on the headline", picture, 150, 571, "reject:mouse-below-slider"},
      {"without a picture the slider refuses", std::nullopt, 150, 565, "reject:mouse-left-of-slider"},
      {"the bar 50 px under the picture: along it", ElementRect{true, 100, 100, 899, 510}, 150, 565, "pass"},
      {"51 px under it: not along it", ElementRect{true, 100, 100, 899, 509}, 150, 565, "reject:mouse-left-of-slider"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    start_in_group(node("4", "slider", 200, 560, 799, 569), 900);
    EXPECT_EQ(slider_result(row.x, row.y, row.picture), row.result);
  }
}

// Only a refusal for lying left of the slider may be lifted by a picture
// found later; the search for one costs calls, and no other refusal changes.
TEST(SpatialVerdictTest, OnlyLeftOfTheSliderMayBeLiftedByAPicture) {
  const auto verdict = [](const char* result) { return std::optional<SpatialVerdict>(Json{{"result", result}}); };
  EXPECT_FALSE(picture_may_lift(std::nullopt));
  EXPECT_TRUE(picture_may_lift(verdict("reject:mouse-left-of-slider")));
  EXPECT_FALSE(picture_may_lift(verdict("reject:mouse-below-slider")));
  EXPECT_FALSE(picture_may_lift(verdict("reject:mouse-outside-video-container:left,")));
  EXPECT_FALSE(picture_may_lift(verdict("pass")));
  EXPECT_FALSE(picture_may_lift(std::optional<SpatialVerdict>(Json::object())));
}

// A hit on a control over the picture (Firefox's toggle in its video element
// (100, 100)-(899, 549)) climbs to the video element: the player's box above
// it, the picture with a strip of controls under it down to 609, bounds the
// pointer, not the picture alone; the page column around the player does not.
TEST_F(SpatialTest, APicturesOwnBoxGrowsToThePlayersBoxAroundIt) {
  const ElementRect picture{true, 100, 100, 899, 549};
  struct Row {
    const char* what;
    std::optional<ElementRect> picture;
    std::int32_t y;
    const char* result;
  };
  const Row rows[] = {
      {"on the strip under the picture", picture, 600, "pass"},
      {"at the player's bottom plus one", picture, 610, "pass"},
      {"below the player, on the column", picture, 611, "reject:mouse-outside-video-container:bottom,"},
      {"without a picture the video element bounds it", std::nullopt, 600,
       "reject:mouse-outside-video-container:bottom,"},
      {"a picture 4 px off the element's box is its", ElementRect{true, 100, 100, 899, 545}, 600, "pass"},
      {"5 px off it is another's", ElementRect{true, 100, 100, 899, 544}, 600,
       "reject:mouse-outside-video-container:bottom,"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const Json toggle = node("5", "button", 700, 400, 899, 499);
    const Json video = node("4", "group", 100, 100, 899, 549, Json::array({toggle}));
    const Json player = node("3", "group", 100, 100, 899, 609, Json::array({video}));
    const Json column = node("2", "group", 0, 0, 999, 1500, Json::array({player}));
    Json root = node("1", "pane", 0, 0, 1999, 1999, Json::array({column}));
    root["hwnd"] = 1;
    start(Json{{"tree", root}});
    const auto v = container_spatial_check(find("5"), 300, row.y, row.picture);
    ASSERT_TRUE(v);
    EXPECT_EQ((*v)["result"], row.result);
  }
}

// A strip of controls along the player's top, its slider at (100, 20)-(699, 28),
// in a container that starts with the strip: the player's own box, or a
// page column (0, 0)-(999, 899) that goes on with the headline and text
// right under the player. The picture under the strip bounds the player; a
// frame taken for a picture does not; without a picture a box shaped as a
// player's is trusted, and in a column only the strip.
TEST_F(SpatialTest, UnderATopStripThePictureBoundsThePlayer) {
  const ElementRect video{true, 0, 0, 959, 539};
  const ElementRect elsewhere{true, 0, 600, 959, 899};
  PassPicture frame;
  frame.rect = video;
  frame.frame = true;
  struct Row {
    const char* what;
    std::int32_t container_bottom;
    std::optional<ElementRect> picture;
    std::int32_t x, y;
    const char* result;
  };
  const Row rows[] = {
      {"column: on the picture", 899, video, 500, 300, "pass"},
      {"column: on the play button left of the slider", 899, video, 50, 24, "pass"},
      {"column: on the picture's bottom edge", 899, video, 500, 540, "pass"},
      {"column: a pixel below it, on the headline", 899, video, 500, 541,
       "reject:mouse-outside-video-container:bottom,"},
      {"column: 48 px below it, on the text", 899, video, 500, 587, "reject:mouse-outside-video-container:bottom,"},
      {"column: on the picture's right edge", 899, video, 960, 300, "pass"},
      {"column: a pixel right of it", 899, video, 961, 300, "reject:mouse-outside-video-container:right,"},
      {"column: a picture elsewhere in it bounds nothing", 899, elsewhere, 500, 300,
       "reject:mouse-outside-video-container:bottom,"},
      {"column: a picture starting 50 px under the slider", 899, ElementRect{true, 0, 78, 959, 539}, 500, 300, "pass"},
      {"column: one starting 51 px under it bounds nothing", 899, ElementRect{true, 0, 79, 959, 539}, 500, 300,
       "reject:mouse-outside-video-container:bottom,"},
      {"column: a frame bounds nothing", 899, bounding_picture(frame), 500, 300,
       "reject:mouse-outside-video-container:bottom,"},
      {"column, no picture: on the slider's bottom edge", 899, std::nullopt, 500, 29, "pass"},
      {"column, no picture: a pixel below it", 899, std::nullopt, 500, 30,
       "reject:mouse-outside-video-container:bottom,"},
      {"column, no picture: left of the slider in the strip", 899, std::nullopt, 50, 24, "pass"},
      {"the player's box: on the picture", 539, video, 500, 300, "pass"},
      {"the player's box: a pixel below it", 539, video, 500, 541, "reject:mouse-outside-video-container:bottom,"},
      // Without a picture a box up to a 16:9 picture of its width and a bar's share more (679 px) is the player's.
      {"no picture, a box 679 tall: on the picture", 678, std::nullopt, 500, 600, "pass"},
      {"no picture, a box 679 tall: a pixel below it", 678, std::nullopt, 500, 680,
       "reject:mouse-outside-video-container:bottom,"},
      {"no picture, a box 680 tall: a column", 679, std::nullopt, 500, 600,
       "reject:mouse-outside-video-container:bottom,"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    start_in_group(node("4", "slider", 100, 20, 699, 28), row.container_bottom);
    EXPECT_EQ(slider_result(row.x, row.y, row.picture), row.result);
  }
}

// The same strip seen from a control of it when the roles are gone (no
// slider to judge by): a sound button at (900, y)-(934, y + 34) in a box
// (0, 0)-(999, bottom). A box shaped as a player's bounds the player; in a
// column that goes on with the headline and text, only the strip does.
TEST_F(SpatialTest, AControlInATopStripOfAColumnBoundsOnlyTheStrip) {
  struct Row {
    const char* what;
    std::int32_t button_top, box_bottom, y;
    const char* result;
  };
  const Row rows[] = {
      {"column: on the strip", 6, 899, 20, "pass"},
      {"column: on the headline at the strip's edge", 6, 899, 41, "pass"},
      {"column: a pixel below it", 6, 899, 42, "reject:mouse-outside-video-container:bottom,"},
      {"column: on the text", 6, 899, 700, "reject:mouse-outside-video-container:bottom,"},
      {"column: a control 49 px under its top is in the strip", 49, 899, 300,
       "reject:mouse-outside-video-container:bottom,"},
      {"column: one 50 px under it is not", 50, 899, 300, "pass"},
      {"a box 679 tall: the player's", 6, 678, 600, "pass"},
      {"a box 679 tall: a pixel below it", 6, 678, 680, "reject:mouse-outside-video-container:bottom,"},
      {"a box 680 tall: a column", 6, 679, 600, "reject:mouse-outside-video-container:bottom,"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    start_in_group(node("4", "button", 900, row.button_top, 934, row.button_top + 34), row.box_bottom);
    const auto v = container_spatial_check(find("4"), 500, row.y, std::nullopt);
    ASSERT_TRUE(v);
    EXPECT_EQ((*v)["result"], row.result);
  }
}

// A frame's document holds the whole of the player embedded in it, however
// tall: a control along its top bounds nothing there.
TEST_F(SpatialTest, AFramesDocumentIsNotBoundedByAStripAlongItsTop) {
  const Json button = node("4", "button", 900, 106, 934, 140);
  const Json frame = node("3", "document", 100, 100, 899, 899, Json::array({button}));
  Json root = node("1", "pane", 0, 0, 1999, 1999, Json::array({frame}));
  root["hwnd"] = 1;
  start(Json{{"tree", root}});
  EXPECT_EQ((*container_spatial_check(find("4"), 500, 800, std::nullopt))["result"], "pass");
  EXPECT_EQ((*container_spatial_check(find("4"), 500, 901, std::nullopt))["result"],
            "reject:mouse-outside-video-container:bottom,");
}

TEST_F(SpatialTest, ContainerCheckTakesTheFirstLargeGroup) {
  struct Row {
    const char* rid;
    std::int32_t x, y;
    const char* result;
  };
  const Row rows[] = {
      {"4", 1100, 700, "pass"},
      {"4", 99, 300, "reject:mouse-outside-video-container:left,"},
      {"4", 1101, 701, "reject:mouse-outside-video-container:right,bottom,"},
      {"6", 1500, 300, "pass:no-suitable-ancestor"},  // only a pane around it
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.rid) + " " + std::to_string(row.x));
    const auto v = container_spatial_check(find(row.rid), row.x, row.y, std::nullopt);
    ASSERT_TRUE(v);
    EXPECT_EQ((*v)["result"], row.result);
    EXPECT_EQ(v->begin().key(), "result");
    EXPECT_EQ((*v)["stage"], "container");
  }
}

TEST_F(DetectTest, SliderLargeEnoughAtTheMinimumSize) {
  apply_rules();
  Json root = {{"rid", "1"}, {"hwnd", 1}, {"type", "pane"}};
  root["children"] = Json::array({node("2", "slider", 0, 0, 149, 4),
                                  node("3", "slider", 0, 10, 148, 14),
                                  node("4", "slider", 0, 20, 149, 23),
                                  {{"rid", "5"}, {"type", "slider"}}});
  start(Json{{"tree", root}});
  const auto all = find_all(element_from_handle(1), UiaCondition::truth(), TreeScope::children).value();
  ASSERT_EQ(all.size(), 4u);
  EXPECT_TRUE(slider_large_enough(all[0]));
  EXPECT_FALSE(slider_large_enough(all[1]));
  EXPECT_FALSE(slider_large_enough(all[2]));
  EXPECT_FALSE(slider_large_enough(all[3]));  // no rectangle
  EXPECT_FALSE(slider_spatial_check_if_rect(all[3], 0, 0, std::nullopt));
  EXPECT_FALSE(container_spatial_check(all[3], 0, 0, std::nullopt));
}

// A large group handed in is itself the player: its own bounds decide, not
// those of the page around it.
TEST_F(SpatialTest, ContainerCheckOfThePlayerItself) {
  const std::pair<std::int32_t, const char*> rows[] = {
      {1099, "pass"}, {1100, "pass"}, {1101, "reject:mouse-outside-video-container:right,"}};
  for (const auto& [x, result] : rows) {
    SCOPED_TRACE(x);
    EXPECT_EQ((*container_spatial_check(find("2"), x, 300, std::nullopt))["result"], result);
  }
}

// A player floating over the page's side (a docked mini player) whose own
// element the tree leaves out: the first box around its slider large enough
// is the page's document, which is never the player. The slider's own
// refusals apply, then the document bounds the player.
TEST_F(SpatialTest, ThePageDocumentIsNeverThePlayer) {
  struct Row {
    const char* what;
    const char* type;
    std::int32_t x, y;
    const char* result;
  };
  const Row rows[] = {
      {"a group: the player", "group", 500, 560, "pass"},
      {"the document: below the slider", "document", 500, 560, "reject:mouse-below-slider"},
      {"the document: left of the slider", "document", 399, 520, "reject:mouse-left-of-slider"},
      {"the document: on the picture above the slider", "document", 500, 300, "pass"},
      {"the document: on its right edge", "document", 1600, 300, "pass"},
      {"the document: a pixel beyond it", "document", 1601, 300, "reject:mouse-outside-video-container:right,"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const Json slider = node("4", "slider", 400, 500, 799, 539);
    const Json page = node("2", row.type, 0, 0, 1599, 599, Json::array({slider}));
    // Above the document a group as large as the screen (the browser's frame) is never taken.
    Json root = node("1", "group", 0, 0, 1999, 1999, Json::array({page}));
    root["hwnd"] = 1;
    start(Json{{"tree", root}});
    EXPECT_EQ(slider_result(row.x, row.y), row.result);
  }
}

// A player the page docked in the viewport's corner, whose own boxes the tree
// leaves out (Firefox): its slider (1506, 968)-(1886, 980) sits under the
// article and the page's main column, which lie apart from it, then the
// page's root group, the size of the document. The root holds the slider only
// because it holds the page: the picture (1496, 791)-(1896, 1016) with the
// bar along it is the player, and without a picture only the slider and the
// page's edges bound it. A root that differs from the document, or reached
// through ancestors that all reach the slider (a player filling a frame's
// page or the screen), is the player as before.
TEST_F(SpatialTest, ThePagesRootIsNoPlayerOfASliderDockedOutOfIt) {
  const ElementRect picture{true, 1496, 791, 1896, 1016};
  const ElementRect page{true, 0, 86, 1920, 1040}, columns{true, 24, 166, 1464, 1020};
  struct Row {
    const char* what;
    ElementRect root, columns;
    std::optional<ElementRect> picture;
    std::int32_t x, y;
    const char* result;
  };
  const Row rows[] = {
      {"on the picture", page, columns, picture, 1700, 850, "pass"},
      {"on the play button under the slider", page, columns, picture, 1520, 995, "pass"},
      {"on the picture's left edge", page, columns, picture, 1496, 900, "pass"},
      {"4 px left of it", page, columns, picture, 1492, 900, "reject:mouse-outside-video-container:left,"},
      {"48 px left of it, on the main column", page, columns, picture, 1448, 900,
       "reject:mouse-outside-video-container:left,"},
      {"48 px above it", page, columns, picture, 1700, 743, "reject:mouse-outside-video-container:top,"},
      {"two pixels right of it", page, columns, picture, 1898, 900, "reject:mouse-outside-video-container:right,"},
      {"two pixels below it", page, columns, picture, 1700, 1018, "reject:mouse-outside-video-container:bottom,"},
      {"no picture: left of the slider", page, columns, std::nullopt, 1448, 900, "reject:mouse-left-of-slider"},
      {"no picture: below the slider", page, columns, std::nullopt, 1520, 995, "reject:mouse-below-slider"},
      {"no picture: above the slider the page bounds it", page, columns, std::nullopt, 1700, 850, "pass"},
      {"no picture: the page, not a root 4 px in from its top",
       {true, 0, 90, 1920, 1040},
       columns,
       std::nullopt,
       1700,
       88,
       "pass"},
      // The root against the document, 4 px of rounding at each edge.
      {"a root 4 px in at the left is the page's",
       {true, 4, 86, 1920, 1040},
       columns,
       picture,
       1448,
       900,
       "reject:mouse-outside-video-container:left,"},
      {"5 px in: the player", {true, 5, 86, 1920, 1040}, columns, picture, 1448, 900, "pass"},
      {"4 px in at the top",
       {true, 0, 90, 1920, 1040},
       columns,
       picture,
       1448,
       900,
       "reject:mouse-outside-video-container:left,"},
      {"5 px in at the top", {true, 0, 91, 1920, 1040}, columns, picture, 1448, 900, "pass"},
      {"4 px in at the right",
       {true, 0, 86, 1916, 1040},
       columns,
       picture,
       1448,
       900,
       "reject:mouse-outside-video-container:left,"},
      {"5 px in at the right", {true, 0, 86, 1915, 1040}, columns, picture, 1448, 900, "pass"},
      {"4 px in at the bottom",
       {true, 0, 86, 1920, 1036},
       columns,
       picture,
       1448,
       900,
       "reject:mouse-outside-video-container:left,"},
      {"5 px in at the bottom", {true, 0, 86, 1920, 1035}, columns, picture, 1448, 900, "pass"},
      // Columns wholly apart from the slider on each side, or reaching it: then the root is the player.
      {"columns ending a pixel left of the slider",
       page,
       {true, 24, 166, 1505, 1020},
       picture,
       1448,
       900,
       "reject:mouse-outside-video-container:left,"},
      {"columns reaching its left edge", page, {true, 24, 166, 1506, 1020}, picture, 1448, 900, "pass"},
      {"columns ending a row above it",
       page,
       {true, 24, 166, 1900, 967},
       picture,
       1448,
       900,
       "reject:mouse-outside-video-container:left,"},
      {"columns reaching its top row", page, {true, 24, 166, 1900, 968}, picture, 1448, 900, "pass"},
      {"columns starting a pixel right of it",
       page,
       {true, 1887, 166, 1900, 1020},
       picture,
       1448,
       900,
       "reject:mouse-outside-video-container:left,"},
      {"columns starting on its right edge", page, {true, 1886, 166, 1900, 1020}, picture, 1448, 900, "pass"},
      {"columns starting a row below it",
       page,
       {true, 24, 981, 1900, 1030},
       picture,
       1448,
       900,
       "reject:mouse-outside-video-container:left,"},
      {"columns starting on its bottom row", page, {true, 24, 980, 1900, 1030}, picture, 1448, 900, "pass"},
  };
  const auto at = [](const char* rid, const char* type, const ElementRect& r, Json children) {
    return node(rid, type, r.left, r.top, r.right, r.bottom, std::move(children));
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const Json slider = node("6", "slider", 1506, 968, 1886, 980);
    const Json article = at("5", "group", row.columns, Json::array({slider}));
    const Json main = at("4", "group", row.columns, Json::array({article}));
    const Json root = at("3", "group", row.root, Json::array({main}));
    Json top = node("1", "pane", 0, 0, 1920, 1080, Json::array({at("2", "document", page, Json::array({root}))}));
    top["hwnd"] = 1;
    start(Json{{"tree", top}});
    const auto v = slider_spatial_check(find("6"), row.x, row.y, row.picture);
    ASSERT_TRUE(v);
    EXPECT_EQ((*v)["result"], row.result);
  }
}

// Firefox keeps a slider's box where a translation of half its width put it
// before the player docked narrower in a corner: the slider (1226, 956)-(1606,
// 971) overhangs the docked player (1496, 791)-(1896, 1016), whose holders in
// the page's column lie apart from both. The player holding part of the
// slider's row bounds it; a box that does not rise far enough above the
// slider, reaches too far below it or misses it is none, and so is the main
// column, which crosses the slider's row above the holders apart from it.
TEST_F(SpatialTest, APlayerHoldingPartOfItsSlidersBoxBoundsIt) {
  struct Row {
    const char* what;
    std::int32_t slider_left, player_top, player_bottom, x, y;
    const char* result;
    std::int32_t player_right = 1896;
  };
  const Row rows[] = {
      {"on the picture", 1226, 791, 1016, 1700, 850, "pass"},
      {"on the play button under the slider", 1226, 791, 1016, 1520, 995, "pass"},
      {"48 px left of it, on the main column", 1226, 791, 1016, 1448, 904,
       "reject:mouse-outside-video-container:left,"},
      {"4 px left of it, on the slider's box", 1226, 791, 1016, 1492, 960,
       "reject:mouse-outside-video-container:left,"},
      {"48 px above it", 1226, 791, 1016, 1700, 743, "reject:mouse-outside-video-container:top,"},
      {"4 px below it", 1226, 791, 1016, 1700, 1020, "reject:mouse-outside-video-container:bottom,"},
      {"its top 50 px above the slider", 1226, 906, 1110, 1520, 995, "pass"},
      {"49 px: no player", 1226, 907, 1110, 1520, 995, "reject:mouse-below-slider"},
      {"its bottom 150 px below the slider", 1226, 791, 1121, 1520, 995, "pass"},
      {"151 px: no player", 1226, 791, 1122, 1520, 995, "reject:mouse-below-slider"},
      {"the slider's right edge on its left edge", 1116, 791, 1016, 1520, 995, "pass"},
      {"a pixel left of it: no player", 1115, 791, 1016, 1520, 995, "reject:mouse-below-slider"},
      {"the slider's left edge on its right edge", 1896, 791, 1016, 1520, 995, "pass"},
      {"a pixel right of it: no player", 1897, 791, 1016, 1520, 995, "reject:mouse-below-slider"},
      {"as wide as the slider", 1226, 791, 1016, 1520, 995, "pass", 1876},
      {"a pixel narrower: no player", 1226, 791, 1016, 1520, 995, "reject:mouse-below-slider", 1875},
      {"200 px tall", 1226, 791, 990, 1520, 960, "pass"},
      {"199 px: no player", 1226, 792, 990, 1520, 960, "pass:no-suitable-ancestor"},
      {"its bottom on the slider's", 1226, 700, 971, 1520, 960, "pass"},
      {"a row above it: no player", 1226, 700, 970, 1520, 960, "pass:no-suitable-ancestor"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const Json slider = node("9", "slider", row.slider_left, 956, row.slider_left + 380, 971);
    const Json bar =
        node("8", "group", 1496, 956, row.player_right, std::max(row.player_bottom, 971), Json::array({slider}));
    const Json player =
        node("7", "group", 1496, row.player_top, row.player_right, row.player_bottom, Json::array({bar}));
    const Json place = node("6", "group", 24, -737, 984, -197, Json::array({player}));
    const Json article = node("5", "group", 24, -887, 1024, 1214, Json::array({place}));
    const Json main = node("4", "group", 24, 166, 1464, 1020, Json::array({article}));
    const Json root = node("3", "group", 0, 86, 1920, 1040, Json::array({main}));
    Json top = node("1", "pane", 0, 0, 1920, 1080,
                    Json::array({node("2", "document", 0, 86, 1920, 1040, Json::array({root}))}));
    top["hwnd"] = 1;
    start(Json{{"tree", top}});
    const auto v = slider_spatial_check(find("9"), row.x, row.y, std::nullopt);
    ASSERT_TRUE(v);
    EXPECT_EQ((*v)["result"], row.result);
  }
}

// A player in a frame whose own element the tree leaves out: climbing from a
// control of it, the frame's document comes before any large group (the
// article that holds the frame); the player lies within the frame's page.
TEST_F(SpatialTest, AFramesDocumentBoundsThePlayerInIt) {
  const Json time = node("5", "text", 120, 610, 159, 629);
  const Json bar = node("4", "group", 100, 600, 899, 639, Json::array({time}));
  const Json frame = node("3", "document", 100, 100, 899, 649, Json::array({bar}));
  const Json article = node("2", "group", 0, 50, 999, 999, Json::array({frame}));
  Json root = node("1", "pane", 0, 0, 1999, 1999, Json::array({article}));
  root["hwnd"] = 1;
  start(Json{{"tree", root}});
  struct Row {
    const char* what;
    std::int32_t x, y;
    const char* result;
  };
  const Row rows[] = {
      {"on the picture", 500, 300, "pass"},
      {"on the frame's bottom edge", 500, 650, "pass"},
      {"a pixel below it, on the article", 500, 651, "reject:mouse-outside-video-container:bottom,"},
      {"on the frame's left edge", 100, 300, "pass"},
      {"a pixel left of it", 99, 300, "reject:mouse-outside-video-container:left,"},
      {"16 px above it", 500, 84, "reject:mouse-outside-video-container:top,"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ((*container_spatial_check(find("5"), row.x, row.y, std::nullopt))["result"], row.result);
  }
}

}  // namespace
}  // namespace kv::test
