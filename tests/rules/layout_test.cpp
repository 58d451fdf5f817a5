// The geometry of a player: the picture's size, the bars across its bottom,
// the big play button in its middle, and the slider across a player.
#include <gtest/gtest.h>

#include "rules/layout.h"

namespace kv::test {
namespace {

ElementRect box(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) { return {true, l, t, r, b}; }

const LayoutSettings
    kSettings;  // 200 by 200 and 100000 square pixels; bars over half the width, in a quarter, a fifth tall
const ElementRect kPicture = box(0, 0, 1000, 500);  // band 125 above and below 500; bars up to 100 tall

TEST(Layout, PictureSizedFromThePlayersSmallestSize) {
  struct Row {
    ElementRect rect;
    bool sized;
  };
  const Row rows[] = {
      {box(0, 0, 500, 200), true},  // exactly the area and the height
      {box(0, 0, 500, 199), false},
      {box(0, 0, 499, 200), false},
      {box(0, 0, 200, 500), true},
      {box(0, 0, 199, 1000), false},          // a reel stands upright
      {box(0, 0, 420, 236), false},           // a large thumbnail
      {box(-1500, -900, -1000, -700), true},  // a monitor left of and above the primary one
      {ElementRect{false, 0, 0, 900, 500}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(std::vector{row.rect.left, row.rect.top, row.rect.right, row.rect.bottom}));
    EXPECT_EQ(picture_sized(row.rect, kSettings), row.sized);
  }
}

TEST(Layout, BarsAcrossTheBottomBand) {
  struct Row {
    const char* what;
    ElementRect rect;
    bool band, bar;
  };
  const Row rows[] = {
      {"a seek bar over the picture's bottom", box(20, 470, 980, 480), true, true},
      {"exactly half the width", box(0, 470, 500, 480), false, false},
      {"one pixel more than half", box(0, 470, 501, 480), true, true},
      {"as wide as the picture, half of it beside it", box(-500, 470, 500, 480), false, false},
      {"ending a band above the bottom", box(0, 360, 1000, 375), false, false},
      {"ending just inside the band", box(0, 360, 1000, 376), true, true},
      {"ending a band below the bottom", box(0, 490, 1000, 625), true, false},
      {"ending past the band below", box(0, 490, 1000, 626), false, false},
      {"starting at the picture's bottom edge", box(0, 500, 1000, 540), false, false},
      {"starting just above it", box(0, 499, 1000, 540), true, true},
      {"a full overlay", box(0, 0, 1000, 500), true, false},
      {"a bar a fifth of the height tall", box(0, 400, 1000, 500), true, true},
      {"one pixel taller", box(0, 399, 1000, 500), true, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(across_bottom_band(row.rect, kPicture, kSettings), row.band);
    EXPECT_EQ(bar_across_bottom(row.rect, kPicture, kSettings), row.bar);
  }
  EXPECT_FALSE(across_bottom_band(box(0, 470, 1000, 480), box(0, 0, 1000, 0), kSettings)) << "a picture without height";
}

// A strip of controls over the picture's top, and an upright player's column
// of controls down its side, hold its bar as the bottom strip does.
TEST(Layout, BarsAlongAnEdge) {
  const ElementRect upright = box(0, 0, 500, 1000);  // band 125 beside each side; bars up to 100 wide
  struct Row {
    const char* what;
    ElementRect rect, picture;
    bool bar;
  };
  const Row rows[] = {
      {"across the bottom", box(20, 470, 980, 480), kPicture, true},
      {"across the top", box(20, 10, 980, 30), kPicture, true},
      {"a strip just above the top", box(20, -30, 980, 1), kPicture, true},
      {"ending a band above the top", box(20, -30, 980, 0), kPicture, false},
      {"a band below the top", box(0, 125, 1000, 140), kPicture, false},
      {"just inside the top band", box(0, 124, 1000, 140), kPicture, true},
      {"across the middle", box(20, 240, 980, 260), kPicture, false},
      {"half the width across the top", box(0, 10, 500, 30), kPicture, false},
      {"down a landscape picture's side", box(960, 20, 980, 480), kPicture, false},
      {"down an upright picture's right side", box(470, 20, 490, 980), upright, true},
      {"down its left side", box(10, 20, 30, 980), upright, true},
      {"down its middle", box(240, 20, 260, 980), upright, false},
      {"half its height down its side", box(470, 0, 490, 500), upright, false},
      {"across an upright picture's bottom", box(20, 970, 480, 980), upright, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(bar_along_an_edge(row.rect, row.picture, kSettings), row.bar);
    EXPECT_EQ(layout_admits(TokenLayout::edge_bar, row.rect, row.picture, kSettings), row.bar);
  }
}

// A seek track lies across the bottom as a bar does, or down an upright
// picture's side as thin as a track; across the top a line of text would pass.
TEST(Layout, TracksAlongAnEdge) {
  const ElementRect upright = box(0, 0, 500, 1000);
  struct Row {
    const char* what;
    ElementRect rect, picture;
    bool track;
  };
  const Row rows[] = {
      {"a bar across the bottom, as thick as a bar may be", box(20, 400, 980, 500), kPicture, true},
      {"across the top, as thin as a line of text", box(20, 10, 980, 34), kPicture, false},
      {"down an upright picture's side, 24 thick", box(466, 20, 490, 980), upright, true},
      {"down its side, 25 thick", box(465, 20, 490, 980), upright, false},
      {"across the middle", box(20, 240, 980, 250), kPicture, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(layout_admits(TokenLayout::edge_track, row.rect, row.picture, kSettings), row.track);
  }
}

// A picture that plays inside a link a level or two above its own is a
// card's preview; a link that is the picture's own level is a player's play
// layer, and one that only holds it among more is a page's.
TEST(Layout, PicturesInsideALink) {
  const ElementRect picture = box(100, 100, 541, 350);
  const ChainBox video{false, picture}, wrapper{false, picture}, link{true, picture};
  const ChainBox control{false, box(120, 300, 160, 340)}, column{true, box(0, 0, 1000, 2000)};
  const ChainBox title{true, box(120, 110, 400, 130)}, page{false, box(0, 0, 1000, 2000)};
  struct Row {
    const char* what;
    std::vector<ChainBox> chain;
    bool inside;
  };
  const Row rows[] = {
      {"the link just above the video", {video, link}, true},
      {"a wrapper, then the link", {video, wrapper, link}, true},
      {"a wrapper, then the link, the page above", {video, wrapper, link, page}, true},
      {"the pointer on a title link over the video, the card's link above", {title, video, link}, true},
      {"the pointer on a control over the video, the link above", {control, video, link}, true},
      {"two wrappers, then the link", {video, wrapper, wrapper, link}, false},
      {"the link is the picture's own level", {link, wrapper}, false},
      {"a play layer's link, and a link around the player", {link, wrapper, link}, false},
      {"a link as large as the page's column", {video, column}, false},
      {"no level the picture fills", {control, column}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(picture_inside_link(row.chain, picture), row.inside);
  }
}

// Off the picture, the pointer is on the player only inside the first level
// that holds the picture, and only when that level is the picture with a strip
// of controls along its edges (a fifth of its height or width at most, 4 px of
// slack): a column holds the headline and the text beside the player too.
TEST(Layout, PointerOnThePlayer) {
  const ElementRect picture = box(100, 100, 1060, 640);  // strips up to 108 tall, 192 wide
  const ChainBox column{false, box(80, 100, 1080, 2000)}, headline{false, box(100, 650, 900, 700)};
  const ChainBox control{false, box(480, 660, 520, 700)}, player{false, box(100, 100, 1060, 700)};
  const ChainBox docked_bar{false, box(1500, 880, 1900, 940)}, dock{false, box(1500, 700, 1900, 940)};
  struct Row {
    const char* what;
    std::vector<ChainBox> chain;
    std::int32_t x, y;
    bool on;
  };
  const Row rows[] = {
      {"over the picture, in a column", {column}, 500, 300, true},
      {"on the picture's bottom edge", {headline, column}, 500, 640, true},
      {"on its top edge", {headline, column}, 500, 100, true},
      {"a pixel above it", {headline, column}, 500, 99, false},
      {"on its left edge", {headline, column}, 100, 300, true},
      {"a pixel left of it", {headline, column}, 99, 300, false},
      {"a pixel right of it", {headline, column}, 1061, 300, true},
      {"two pixels right of it", {headline, column}, 1062, 300, false},
      {"a pixel below it", {headline, column}, 500, 641, true},
      {"two pixels below it, on the headline in the column", {headline, column}, 500, 642, false},
      {"on a control in the strip below the picture", {control, player}, 500, 680, true},
      {"a strip as tall as a fifth of the picture and the slack",
       {control, {false, box(100, 100, 1060, 752)}},
       500,
       745,
       true},
      {"a pixel taller", {control, {false, box(100, 100, 1060, 753)}}, 500, 745, false},
      {"strips as wide as a fifth of the picture and the slack", {{false, box(100, 100, 1256, 640)}}, 1200, 300, true},
      {"a pixel wider", {{false, box(100, 100, 1257, 640)}}, 1200, 300, false},
      {"inside the player's box but off its own point", {control, player}, 500, 720, false},
      {"a player docked out of the box that holds its picture", {docked_bar, dock, player}, 1600, 900, true},
      {"a menu of the headline drawn out of the column: the headline's level decides",
       {docked_bar, headline, column},
       1600,
       900,
       false},
      {"no level read holds the picture", {headline}, 500, 680, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(pointer_on_player(row.chain, picture, row.x, row.y, kSettings).value_or(true), row.on);
  }
}

// The element the browser's hit test answers decides the rows a box beyond
// the picture's edge shares with it (boxes rounded out to whole pixels): a
// headline flush under the picture (100, 100)-(1060, 640) in a column is off
// the player there. An element reaching more than 4 px into the picture lies
// on it, and a control in the player's strip is on the player.
TEST(Layout, AnElementBeyondThePicturesEdgeTakesTheRowsItShares) {
  const ElementRect picture = box(100, 100, 1060, 640);
  const ChainBox column{false, box(0, 0, 1400, 2000)}, player{false, box(100, 100, 1060, 700)};
  struct Row {
    const char* what;
    ElementRect own;
    std::int32_t x, y;
    bool on;
  };
  const Row rows[] = {
      {"a headline on the picture's last row", box(100, 640, 900, 690), 500, 640, false},
      {"a pixel below the picture, on the headline", box(100, 640, 900, 690), 500, 641, false},
      {"a headline reaching 4 px into the picture", box(100, 636, 900, 690), 500, 637, false},
      {"a headline reaching 5 px: on the picture", box(100, 635, 900, 690), 500, 637, true},
      {"an element reaching 4 px below the picture: on it", box(480, 638, 520, 644), 500, 640, true},
      {"one reaching 5 px below: beyond it", box(480, 638, 520, 645), 500, 640, false},
      {"a caption on the picture's top row", box(100, 60, 900, 100), 500, 100, false},
      {"a caption reaching 4 px into it", box(100, 60, 900, 104), 500, 102, false},
      {"a caption reaching 5 px: on the picture", box(100, 60, 900, 105), 500, 102, true},
      {"an element reaching 4 px above it", box(100, 96, 900, 104), 500, 100, true},
      {"one reaching 5 px above: beyond it", box(100, 95, 900, 104), 500, 100, false},
      {"a rail on its right column", box(1060, 100, 1300, 640), 1060, 300, false},
      {"a right rail reaching 4 px into it", box(1056, 100, 1300, 640), 1058, 300, false},
      {"a right rail reaching 5 px: on the picture", box(1055, 100, 1300, 640), 1058, 300, true},
      {"an element reaching 4 px right of it", box(1056, 100, 1064, 640), 1060, 300, true},
      {"one reaching 5 px right: beyond it", box(1056, 100, 1065, 640), 1060, 300, false},
      {"a rail on its left column", box(0, 100, 100, 640), 100, 300, false},
      {"a left rail reaching 4 px into it", box(0, 100, 104, 640), 102, 300, false},
      {"a left rail reaching 5 px: on the picture", box(0, 100, 105, 640), 102, 300, true},
      {"an element reaching 4 px left of it", box(96, 100, 104, 640), 100, 300, true},
      {"one reaching 5 px left: beyond it", box(95, 100, 104, 640), 100, 300, false},
      {"the headline not under the pointer", box(100, 650, 900, 700), 500, 640, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(pointer_on_player({{false, row.own}, column}, picture, row.x, row.y, kSettings).value_or(true), row.on);
  }
  EXPECT_TRUE(
      pointer_on_player({{false, box(480, 640, 520, 700)}, player}, picture, 500, 640, kSettings).value_or(false))
      << "a control in the player's strip";
}

// A column with no player's box in it (Firefox leaves the unnamed wrapper
// out): the hit's bar in a strip right under the picture, across it, bounds
// the player down to the bar's bottom; the headline under the strip is off it.
TEST(Layout, ABarUnderThePictureBoundsThePlayerInAColumn) {
  const ElementRect picture = box(100, 100, 1060, 640);  // strips up to 108 tall, 4 px of slack
  const std::vector<ChainBox> column{{false, box(80, 100, 1080, 2000)}};
  struct Row {
    const char* what;
    ElementRect bar;
    std::int32_t x, y;
    bool on;
  };
  const Row rows[] = {
      {"left of the bar, in its strip", box(200, 660, 900, 670), 130, 665, true},
      {"a pixel below the bar", box(200, 660, 900, 670), 500, 671, true},
      {"two pixels below it, on the headline", box(200, 660, 900, 670), 500, 672, false},
      {"a bar ending a strip's height and the slack under the picture", box(200, 740, 900, 752), 500, 700, true},
      {"a pixel lower: the page's, not the player's", box(200, 741, 900, 753), 500, 700, false},
      {"a bar starting the slack above the picture's bottom", box(200, 636, 900, 650), 500, 645, true},
      {"a pixel higher: across the picture, not under it", box(200, 635, 900, 650), 500, 645, false},
      {"a bar as wide as the picture and the slack", box(96, 660, 1064, 670), 500, 665, true},
      {"a pixel wider on the left", box(95, 660, 1064, 670), 500, 665, false},
      {"a pixel wider on the right", box(96, 660, 1065, 670), 500, 665, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(pointer_on_player(column, picture, row.x, row.y, kSettings, row.bar).value_or(true), row.on);
  }
  EXPECT_FALSE(pointer_on_player(column, picture, 130, 665, kSettings).value_or(true)) << "no bar";
}

TEST(Layout, CentredOnThePicture) {
  const ElementRect picture = box(0, 0, 900, 600);  // middle third: 300 to 600 across, 200 to 400 down
  struct Row {
    const char* what;
    ElementRect rect;
    bool centred;
  };
  const Row rows[] = {
      {"a big play button", box(400, 250, 500, 350), true},
      {"its centre on the first third", box(250, 250, 350, 350), false},
      {"just inside it", box(251, 251, 351, 351), true},
      {"its centre on the second third", box(550, 350, 650, 450), false},
      {"half the picture wide", box(225, 250, 675, 350), false},
      {"just under half", box(226, 250, 675, 350), true},
      {"a play button in the control bar", box(10, 560, 50, 590), false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(centred_on(row.rect, picture), row.centred);
  }
}

TEST(Layout, TokensAskForTheirPlace) {
  struct Row {
    const char* token;
    TokenLayout layout;
  };
  const Row rows[] = {{R"({"layout": "picture"})", TokenLayout::picture},
                      {R"({"layout": "bottom-band"})", TokenLayout::bottom_band},
                      {R"({"layout": "bottom-bar"})", TokenLayout::bottom_bar},
                      {R"({"layout": "edge-bar"})", TokenLayout::edge_bar},
                      {R"({"layout": "edge-track"})", TokenLayout::edge_track},
                      {R"({"layout": "centre"})", TokenLayout::centre},
                      {R"({"layout": "frame"})", TokenLayout::frame},
                      {R"({"layout": "picture-box"})", TokenLayout::picture_box},
                      {R"({"layout": "player-box"})", TokenLayout::player_box},
                      {R"({"layout": "in-bottom-band"})", TokenLayout::in_bottom_band},
                      {R"({"layout": "in-edge-band"})", TokenLayout::in_edge_band},
                      {R"({"layout": "Picture"})", TokenLayout::none},
                      {R"({"layout": 1})", TokenLayout::none},
                      {R"({})", TokenLayout::none}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.token);
    EXPECT_EQ(token_layout(Json::parse(row.token)), row.layout);
  }
  const ElementRect bar = box(20, 470, 980, 480);
  EXPECT_TRUE(layout_admits(TokenLayout::none, std::nullopt, std::nullopt, kSettings));
  EXPECT_FALSE(layout_admits(TokenLayout::picture, std::nullopt, std::nullopt, kSettings)) << "no rectangle";
  EXPECT_TRUE(layout_admits(TokenLayout::picture, kPicture, std::nullopt, kSettings));
  EXPECT_FALSE(layout_admits(TokenLayout::bottom_bar, bar, std::nullopt, kSettings)) << "no picture in the pass";
  EXPECT_TRUE(layout_admits(TokenLayout::bottom_bar, bar, kPicture, kSettings));
  EXPECT_TRUE(layout_admits(TokenLayout::bottom_band, kPicture, kPicture, kSettings));
  EXPECT_FALSE(layout_admits(TokenLayout::centre, bar, kPicture, kSettings));
  EXPECT_TRUE(layout_admits(TokenLayout::frame, box(0, 0, 960, 540), std::nullopt, kSettings)) << "on its own";
  EXPECT_TRUE(layout_admits(TokenLayout::frame, box(0, 0, 540, 960), std::nullopt, kSettings)) << "a reel, upright";
  EXPECT_TRUE(layout_admits(TokenLayout::frame, box(0, 0, 400, 1000), std::nullopt, kSettings)) << "as tall as it goes";
  EXPECT_FALSE(layout_admits(TokenLayout::frame, box(0, 0, 400, 1001), std::nullopt, kSettings)) << "a column";
  EXPECT_FALSE(layout_admits(TokenLayout::frame, box(0, 0, 600, 719), std::nullopt, kSettings)) << "near square";
  EXPECT_TRUE(layout_admits(TokenLayout::frame, box(0, 0, 600, 720), std::nullopt, kSettings));
  EXPECT_TRUE(layout_admits(TokenLayout::frame, box(0, 0, 1000, 400), std::nullopt, kSettings)) << "as wide as it goes";
  EXPECT_FALSE(layout_admits(TokenLayout::frame, box(0, 0, 1001, 400), std::nullopt, kSettings)) << "a banner";
  EXPECT_TRUE(layout_admits(TokenLayout::frame, box(0, 0, 720, 600), std::nullopt, kSettings));
  EXPECT_FALSE(layout_admits(TokenLayout::frame, box(0, 0, 719, 600), std::nullopt, kSettings)) << "near square";
  EXPECT_FALSE(layout_admits(TokenLayout::frame, box(0, 0, 360, 200), std::nullopt, kSettings)) << "a thumbnail";
  EXPECT_TRUE(layout_admits(TokenLayout::picture_box, box(-4, 4, 1004, 504), kPicture, kSettings)) << "its own box";
  EXPECT_FALSE(layout_admits(TokenLayout::picture_box, box(-5, 0, 1000, 500), kPicture, kSettings));
  EXPECT_TRUE(layout_admits(TokenLayout::picture_box, box(0, 0, 1000, 600), kPicture, kSettings)) << "with its strip";
  EXPECT_FALSE(layout_admits(TokenLayout::picture_box, box(0, 0, 1000, 601), kPicture, kSettings));
  EXPECT_FALSE(layout_admits(TokenLayout::picture_box, kPicture, std::nullopt, kSettings)) << "no picture";
  EXPECT_FALSE(layout_admits(TokenLayout::picture_box, ElementRect{false, 0, 0, 1000, 600}, kPicture, kSettings))
      << "an unreadable box";
  EXPECT_FALSE(
      layout_admits(TokenLayout::picture_box, box(0, 0, 1000, 600), ElementRect{false, 0, 0, 1000, 500}, kSettings))
      << "an unreadable picture";
  // A player's box is also shaped like one: a page-wide band around its background video is not.
  const ElementRect band = box(0, 0, 1001, 400);
  EXPECT_TRUE(layout_admits(TokenLayout::player_box, box(0, 0, 1000, 604), kPicture, kSettings)) << "with its strip";
  EXPECT_FALSE(layout_admits(TokenLayout::player_box, box(0, 0, 1000, 605), kPicture, kSettings));
  EXPECT_TRUE(layout_admits(TokenLayout::player_box, box(0, 0, 470, 720), box(0, 0, 405, 720), kSettings))
      << "a rail beside an upright picture";
  EXPECT_TRUE(layout_admits(TokenLayout::picture_box, band, band, kSettings));
  EXPECT_FALSE(layout_admits(TokenLayout::player_box, band, band, kSettings)) << "a band";
  struct Shape {
    ElementRect box;
    bool admitted;
  };
  const Shape shapes[] = {
      {box(0, 0, 950, 500), true},                                // 1.9, a little past 16:9
      {box(0, 0, 951, 500), false},                               // a hero band
      {box(0, 0, 625, 500), true},                                // 1.25, about 4:3
      {box(0, 0, 624, 500), false}, {box(0, 0, 500, 950), true},  // upright, a short's 9:16 and a little past
      {box(0, 0, 500, 951), false},
  };
  for (const Shape& row : shapes)
    EXPECT_EQ(layout_admits(TokenLayout::player_box, row.box, row.box, kSettings), row.admitted)
        << row.box.right << "x" << row.box.bottom;
}

TEST(Layout, SmallThingsInsideTheBottomOrTopBand) {
  struct Row {
    const char* what;
    ElementRect rect;
    bool inside;  // the bottom band
    bool edge;    // the bottom band or the top one
  };
  const Row rows[] = {
      {"a clock over the picture's bottom", box(120, 460, 170, 480), true, true},
      {"a clock in the strip under it", box(120, 600, 170, 620), true, true},  // centre 610: a band of 125 below 500
      {"its centre a band above the bottom", box(120, 365, 170, 385), false, false},
      {"just inside", box(120, 366, 170, 386), true, true},
      {"its centre a band below", box(120, 615, 170, 635), true, true},
      {"just past it", box(120, 616, 170, 636), false, false},
      {"left of the picture", box(-1, 460, 49, 480), false, false},
      {"half the picture wide", box(0, 460, 500, 480), false, false},
      {"just under half", box(0, 460, 499, 480), true, true},
      {"a bar's height tall", box(0, 400, 100, 500), true, true},
      {"taller", box(0, 399, 100, 500), false, false},
      {"a sound toggle at the top", box(20, 10, 60, 50), false, true},
      {"its centre on the top edge", box(20, -20, 60, 20), false, true},
      {"above the picture", box(20, -22, 60, 18), false, false},
      {"its centre a band below the top", box(20, 115, 60, 135), false, false},
      {"just inside the top band", box(20, 114, 60, 134), false, true},
      {"half the picture wide at the top", box(0, 10, 500, 50), false, false},
      {"flush with the right edge", box(960, 10, 1000, 50), false, true},
      {"past the right edge", box(961, 10, 1001, 50), false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(inside_bottom_band(row.rect, kPicture, kSettings), row.inside);
    EXPECT_EQ(inside_edge_band(row.rect, kPicture, kSettings), row.edge);
  }
  EXPECT_FALSE(inside_bottom_band(box(0, 460, 10, 480), box(0, 0, 1000, 0), kSettings)) << "a picture without height";
  EXPECT_FALSE(inside_edge_band(box(0, 0, 10, 20), box(0, 0, 1000, 0), kSettings)) << "a picture without height";
  EXPECT_FALSE(inside_bottom_band(ElementRect{false, 120, 460, 170, 480}, kPicture, kSettings)) << "unreadable";
  EXPECT_TRUE(layout_admits(TokenLayout::in_edge_band, box(20, 10, 60, 50), kPicture, kSettings));
  EXPECT_FALSE(layout_admits(TokenLayout::in_edge_band, box(20, 10, 60, 50), std::nullopt, kSettings)) << "no picture";
}

// The buttons of a player's bottom controls: about square and between a
// fortieth and an eighth of the picture's width, in the bottom band.
TEST(Layout, IconsOfTheBottomControls) {
  struct Row {
    const char* what;
    ElementRect rect;
    bool icon;
  };
  const Row rows[] = {
      {"a button in the strip under the picture", box(40, 510, 80, 550), true},
      {"a fortieth of the picture wide", box(40, 510, 65, 535), true},
      {"narrower", box(40, 510, 64, 534), false},
      {"an eighth of it wide", box(40, 450, 165, 520), true},
      {"wider", box(40, 450, 166, 520), false},
      {"twice as wide as tall", box(40, 510, 120, 550), true},
      {"wider still: a clock or a caption", box(40, 510, 121, 550), false},
      {"twice as tall as wide", box(40, 480, 70, 540), true},
      {"taller still", box(40, 479, 70, 540), false},
      {"a button in the middle of the picture", box(480, 230, 520, 270), false},
      {"a control bar across the bottom", box(0, 460, 1000, 500), false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(icon_in_bottom_band(row.rect, kPicture, kSettings), row.icon);
    EXPECT_EQ(layout_admits(TokenLayout::band_icon, row.rect, kPicture, kSettings), row.icon);
  }
  EXPECT_FALSE(icon_in_bottom_band(box(40, 510, 80, 510), kPicture, kSettings)) << "no height";
  EXPECT_FALSE(icon_in_bottom_band(box(40, 510, 65, 535), box(0, 0, 1025, 500), kSettings))
      << "just under a fortieth of a wider picture";
  EXPECT_FALSE(layout_admits(TokenLayout::band_icon, box(40, 510, 80, 550), std::nullopt, kSettings)) << "no picture";
}

// A button no token counted, on the picture away from its edge bands and its
// centre, is the page's; an upright reel's bands are measured on its width.
TEST(Layout, ForeignControlsLieOnThePictureAwayFromItsBandsAndCentre) {
  const ElementRect reel = box(0, 0, 400, 712);  // bands of 100 above and below 712, and below 0
  struct Row {
    const char* what;
    const char* type;
    bool counted;
    ElementRect rect;
    bool foreign;
  };
  const Row rows[] = {
      {"a like button down a landscape picture's side", "button", false, box(950, 200, 990, 240), true},
      {"its centre a band above the bottom", "button", false, box(950, 355, 990, 395), true},
      {"just inside the bottom band", "button", false, box(950, 356, 990, 396), false},
      {"a button of the bottom bar", "button", false, box(20, 460, 60, 490), false},
      {"a sound toggle at the top", "button", false, box(950, 10, 990, 50), false},
      {"a big play button", "button", false, box(480, 230, 520, 270), false},
      {"a counted button", "button", true, box(950, 200, 990, 240), false},
      {"a slider", "slider", false, box(950, 200, 990, 240), false},
      {"a button beside the picture", "button", false, box(1001, 200, 1041, 240), false},
      {"unreadable", "button", false, ElementRect{false, 950, 200, 990, 240}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(foreign_control_on_picture(row.type, row.counted, row.rect, kPicture, kSettings), row.foreign);
  }
  const Row upright[] = {
      {"a reel's share button a width's band above the bottom", "button", false, box(370, 600, 394, 624), true},
      {"just inside it", "button", false, box(370, 601, 394, 625), false},
      {"within a quarter of the height: no bar's place", "button", false, box(370, 520, 394, 544), true},
      {"its sound toggle at the top", "button", false, box(350, 10, 390, 50), false},
  };
  for (const Row& row : upright) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(foreign_control_on_picture(row.type, row.counted, row.rect, reel, kSettings), row.foreign);
  }
}

// Across the bottom, a seek track of plain elements is at most
// Rect.TrackMaxThickness tall; a strip of controls is taller.
TEST(Layout, ThinTracksAndStripsOfControlsAcrossTheBottom) {
  struct Row {
    const char* what;
    ElementRect rect;
    bool track, strip;
  };
  const Row rows[] = {
      {"a 4 px track over the bottom", box(0, 480, 1000, 484), true, false},
      {"a track as thick as a track may be", box(0, 476, 1000, 500), true, false},
      {"a pixel thicker: a strip", box(0, 475, 1000, 500), false, true},
      {"a strip of controls over the bottom", box(0, 452, 1000, 500), false, true},
      {"a strip taller than a bar", box(0, 399, 1000, 500), false, false},
      {"half the picture wide", box(0, 480, 500, 484), false, false},
      {"across the top", box(0, 0, 1000, 4), false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(layout_admits(TokenLayout::bottom_track, row.rect, kPicture, kSettings), row.track);
    EXPECT_EQ(layout_admits(TokenLayout::bottom_strip, row.rect, kPicture, kSettings), row.strip);
  }
  EXPECT_FALSE(layout_admits(TokenLayout::bottom_strip, box(0, 452, 1000, 500), std::nullopt, kSettings))
      << "no picture";
}

// A player's box: the picture and strips of controls along its edges, at most
// a fifth of its size (and 4 pixels) each way; an element meeting the picture
// within such strips lies on the player; a still is as large as a cover.
TEST(Layout, APlayersBoxAndWhatLiesOnItsPicture) {
  struct BoxRow {
    const char* what;
    ElementRect outer;
    bool holds;
  };
  const BoxRow boxes[] = {
      {"the picture itself", kPicture, true},
      {"a strip under it, exactly a fifth of its height and 4 pixels", box(0, 0, 1000, 604), true},
      {"a pixel more", box(0, 0, 1000, 605), false},
      {"a rail beside it, a fifth of its width", box(0, 0, 1204, 500), true},
      {"a column with a headline", box(0, 0, 1000, 900), false},
      {"cut off at the right", box(0, 0, 990, 500), false},
  };
  for (const BoxRow& row : boxes) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(box_holds_picture(row.outer, kPicture, kSettings), row.holds);
  }
  struct BesideRow {
    const char* what;
    ElementRect element;
    bool beside;
  };
  const BesideRow elements[] = {
      {"on the picture", box(100, 100, 200, 150), true},
      {"a rail flush with its right edge", box(1000, 0, 1065, 500), true},
      {"4 pixels off its edge", box(1004, 0, 1069, 500), true},
      {"5 pixels off: a column beside the player", box(1005, 0, 1070, 500), false},
      {"touching it but reaching too far", box(1000, 0, 1300, 500), false},
      {"a bar under it", box(0, 500, 1000, 540), true},
  };
  for (const BesideRow& row : elements) {
    SCOPED_TRACE(row.what);
    EXPECT_EQ(beside_picture(row.element, kPicture, kSettings), row.beside);
  }
  // The picture's shorter side is 500: a still has both sides at least a third of it.
  EXPECT_TRUE(still_on_picture(box(10, 10, 177, 177), kPicture)) << "167 by 167: a cover";
  EXPECT_FALSE(still_on_picture(box(10, 10, 176, 176), kPicture)) << "166: an icon";
  EXPECT_FALSE(still_on_picture(box(0, 470, 1000, 494), kPicture)) << "a canvas bar is thin";
  EXPECT_FALSE(still_on_picture(box(900, 10, 1100, 300), kPicture)) << "off the picture";
}

TEST(Layout, TheFirstPlayerSizedAncestorDecidesTheSlider) {
  const ElementRect slider = box(40, 470, 960, 480);
  const ElementRect control_bar = box(0, 460, 1000, 500);  // 40 tall: no player
  const ElementRect column = box(0, 0, 1200, 2000);
  EXPECT_EQ(player_of_seek_bar(slider, {control_bar, kPicture, column}, kSettings), 1u);
  EXPECT_FALSE(player_of_seek_bar(slider, {control_bar, column, kPicture}, kSettings)) << "a page column is no player";
  EXPECT_FALSE(player_of_seek_bar(slider, {control_bar}, kSettings)) << "no player-sized ancestor";
  EXPECT_FALSE(player_of_seek_bar(box(300, 300, 700, 320), {kPicture}, kSettings)) << "a range in a panel";
  EXPECT_EQ(player_of_seek_bar(slider, {ElementRect{}, kPicture}, kSettings), 1u)
      << "an unreadable level is passed over";
}

}  // namespace
}  // namespace kv::test
