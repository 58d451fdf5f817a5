// The geometry of a player, from rectangles the pass already holds: a picture
// large enough to be a player's, and the bars that lie across its bottom. Pure
// functions over rectangles, so that the live pass and the replay decide alike.
//
// Threads: any. read_layout_settings takes STATE; the rest takes no lock.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "config/tokens.h"
#include "platform/uia_types.h"

namespace kv {

// Rect.PictureMinWidth, Rect.PictureMinHeight, Rect.PictureMinArea, Rect.BarMinSpan,
// Rect.BottomBand, Rect.BarMaxHeight, Rect.TrackMaxThickness.
struct LayoutSettings {
  double picture_min_width = 200;
  double picture_min_height = 200;
  double picture_min_area = 100000;  // a 16:9 thumbnail of 420 by 236 is below, a 426 by 240 player above

  double bar_min_span = 0.5;        // a bar covers more than this share of the picture's width
  double bottom_band = 0.25;        // share of the picture's height above and below its bottom edge
  double bar_max_height = 0.2;      // share of the picture's height a bar may take
  double track_max_thickness = 24;  // pixels a seek track down a side may be thick
};
LayoutSettings read_layout_settings();

// Large enough to be a player's picture (thumbnails and icons are not).
bool picture_sized(const ElementRect& rect, const LayoutSettings& settings);
// Covers more than the bar span of the picture's width, reaches into the band
// above the picture's bottom edge and ends at most that band below it.
bool across_bottom_band(const ElementRect& rect, const ElementRect& picture, const LayoutSettings& settings);
// The same, no taller than a bar: a seek bar or a control bar.
bool bar_across_bottom(const ElementRect& rect, const ElementRect& picture, const LayoutSettings& settings);
// A bar across the bottom or the top of the picture (a strip of controls laid
// over its top), or, upright beside an upright picture, down one of its sides.
bool bar_along_an_edge(const ElementRect& rect, const ElementRect& picture, const LayoutSettings& settings);
// A seek track: a bar across the bottom, or, upright beside an upright picture,
// one down its side no thicker than a track. Across the top a line of text is
// as thin as a track and as wide: an article's first lines under its heading.
bool track_along_an_edge(const ElementRect& rect, const ElementRect& picture, const LayoutSettings& settings);

// Shaped like a video, 4:3 to 21:9 with room: a page column is taller, a
// page's body is as wide as the window and as tall as its content.
bool player_shaped(const ElementRect& rect);

// Whether the box covers the page to a few pixels at every edge.
bool fills(const ElementRect& box, const ElementRect& page);

// Pixels by which two boxes of one edge may differ: browsers round boxes to
// whole pixels each in their own way (Firefox rounds them out).
inline constexpr std::int64_t kEdgeSlack = 4;

// One level of the pointer's chain, nearest first: whether it is a link, and its box.
struct ChainBox {
  bool link = false;
  std::optional<ElementRect> rect;
};
// Levels read above the picture's own for a link around it: the link, or a
// wrapper and the link.
inline constexpr int kLinkAbovePicture = 2;
// Whether the picture plays inside a link: a card's preview, played on hover
// in the link to its page, not a player. The picture's own level is the first
// that the picture fills (a link there is a player's own play layer over its
// video); a link the picture fills within kLinkAbovePicture levels above it
// holds the picture.
bool picture_inside_link(const std::vector<ChainBox>& chain, const ElementRect& picture);
// The block rule a hit refused by picture_inside_link is named by.
inline constexpr const char* kLinkPreviewRule = "LinkPreview";

// Whether the point lies in the box, or a pixel past its right or bottom edge.
bool holds_point(const ElementRect& box, std::int32_t x, std::int32_t y);
// Whether the pointer at (x, y) is on the player of the picture a hit
// scored, with `chain` the boxes of the pointer's element and the levels
// above it: over the picture, or inside the first level holding the picture
// when that level is the player's box, the picture with at most a strip of
// controls along its edges. A column or a page holding the player beside its
// headline and text is none: a point there is off the player. Undecided
// (none) when no level read holds the picture, or when the pointer's branch
// below that level stands out of it (a player docked out of its place, its
// picture's box left behind). `bar`, the seek bar the hit found, in a strip
// right under the picture bounds the player below it where the tree holds no
// box around the picture and its strip (Firefox leaves unnamed wrappers out).
std::optional<bool> pointer_on_player(const std::vector<ChainBox>& chain, const ElementRect& picture, std::int32_t x,
                                      std::int32_t y, const LayoutSettings& settings,
                                      const std::optional<ElementRect>& bar = std::nullopt);
// The block rule a hit refused by pointer_on_player is named by.
inline constexpr const char* kOffPlayerRule = "PointerOffPlayer";

// Whether the box holds the picture with at most a strip of controls along
// its edges (a bar's share of the picture's height, or of its width for a
// rail beside it): a player's own box, not a column that holds its headline too.
bool box_holds_picture(const ElementRect& box, const ElementRect& picture, const LayoutSettings& settings);

// Whether a bar lies in a strip right under the picture, within its sides:
// in a tree without a box around the picture and its strip (Firefox leaves
// unnamed wrappers out) it marks the player's bottom.
bool bar_in_strip_under(const ElementRect& bar, const ElementRect& picture, const LayoutSettings& settings);

// Whether the element lies on the picture or in a strip of controls along
// its edges: it meets the picture, and the box around both is the picture
// with at most such strips.
// Firefox's tree has no box of the player's own (it leaves out plain
// wrappers), so the player's box is measured around the two.
bool beside_picture(const ElementRect& element, const ElementRect& picture, const LayoutSettings& settings);

// Whether an image lying on the picture shows a still: both its sides a
// third of the picture's shorter side or more (a cover, a slide, a photo). A
// control's icon, a big play button, a channel's avatar, a card's thumbnail
// or a bar drawn on a canvas is smaller one way.
bool still_on_picture(const ElementRect& image, const ElementRect& picture);

// What a hit's picture says of the hit, for the live pass and the replay
// alike: refused (`rule` and `detail` set) when the picture plays inside a
// link (a card's preview) or the pointer is off the player; else whether the
// player's box decided that the pointer is on the player.
struct PictureVerdict {
  const char* rule = nullptr;
  const char* detail = nullptr;
  std::optional<bool> on_player;
};
PictureVerdict judge_picture(const std::vector<ChainBox>& chain, const ElementRect& picture, std::int32_t x,
                             std::int32_t y, const LayoutSettings& settings,
                             const std::optional<ElementRect>& bar = std::nullopt);

// A mini-player docked in a corner of the page's viewport once its player
// left the view: landscape, at least 320 by 180 (a player's picture is larger),
// out of the box of the element that holds it (the page fixed it to the
// viewport), in the viewport's bottom corner. A thumbnail of a grid lies
// inside its card and its list.
bool docked_player_shaped(const ElementRect& rect);
// Whether the box reaches out of the holder's (by more than a few pixels).
bool outside_of(const ElementRect& box, const ElementRect& holder);
// Inside the page (not filling it), its bottom and one side near the page's.
bool docked_in_corner(const ElementRect& box, const ElementRect& page);

// A box with the frame's top and sides (to a few pixels) that reaches below
// it by no more than a bar: a player's picture with its strip of controls under it.
bool holds_controls_strip(const ElementRect& box, const ElementRect& frame, const LayoutSettings& settings);

// Small beside the picture (at most a bar's height), within its width, its
// centre in the band around its bottom edge: a clock or a button of the
// player's bottom controls.
bool inside_bottom_band(const ElementRect& rect, const ElementRect& picture, const LayoutSettings& settings);

// As inside_bottom_band, or with its centre in the band below the top edge:
// where players put their sound toggle, an upright reel's at the top.
bool inside_edge_band(const ElementRect& rect, const ElementRect& picture, const LayoutSettings& settings);

// Smaller than half the picture each way, its centre in the picture's middle
// third each way: where a player puts its big play button.
bool centred_on(const ElementRect& rect, const ElementRect& picture);

// As centred_on, and shaped like an icon: about square, between a fortieth
// and a quarter of the picture's width. A player's big play or start button
// is one; a tile of a grid, a line of text or a dot is not.
bool icon_centred_on(const ElementRect& rect, const ElementRect& picture);

// As inside_bottom_band, and shaped like a control's icon: about square,
// between a fortieth and an eighth of the picture's width. The buttons of a
// player's bottom controls are; its control bar, its track and a caption are not.
bool icon_in_bottom_band(const ElementRect& rect, const ElementRect& picture, const LayoutSettings& settings);

// Whether a button under the pointer that no token counted is a control of
// the page over the picture rather than the player's: it lies on the picture
// and away from where players keep theirs (the bands along the bottom and top
// edges, the centre). A feed's like or share column over a reel is one; its
// notch is not the video's.
bool foreign_control_on_picture(std::string_view type, bool counted, const ElementRect& rect,
                                const ElementRect& picture, const LayoutSettings& settings);

// Whether an element with that rectangle fits the layout; the bottom and
// centre layouts need the picture the pass found before.
bool layout_admits(TokenLayout layout, const std::optional<ElementRect>& rect,
                   const std::optional<ElementRect>& picture, const LayoutSettings& settings);

// The player a slider is the seek bar of: the index of the first
// picture-sized rectangle among its ancestors' (nearest first), when the
// slider lies across its bottom. None for a range on a page or in a settings panel.
std::optional<std::size_t> player_of_seek_bar(const ElementRect& slider, const std::vector<ElementRect>& ancestors,
                                              const LayoutSettings& settings);
// How many ancestors of a slider are looked at for that player: libraries wrap
// their range in a few layers inside the player.
inline constexpr int kSeekBarPlayerClimb = 10;

}  // namespace kv
