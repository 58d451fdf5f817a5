#include "rules/layout.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "config/config.h"
#include "config/state.h"
#include "rules/bar_edges.h"

namespace kv {

namespace {

// Edges as 64-bit numbers: rectangles left of or above the primary monitor are negative.
std::int64_t width_of(const ElementRect& r) { return static_cast<std::int64_t>(r.right) - r.left; }
std::int64_t height_of(const ElementRect& r) { return static_cast<std::int64_t>(r.bottom) - r.top; }

}  // namespace

LayoutSettings read_layout_settings() {
  LayoutSettings s;
  auto state = STATE.lock();
  // The section is looked up once: scoring reads these for every placed token it tries.
  const Json* rect = json_member(state->config, "Rect");
  if (!rect) return s;
  for (const auto& [key, value] : {std::pair{"PictureMinWidth", &s.picture_min_width},
                                   {"PictureMinHeight", &s.picture_min_height},
                                   {"PictureMinArea", &s.picture_min_area},
                                   {"BarMinSpan", &s.bar_min_span},
                                   {"BottomBand", &s.bottom_band},
                                   {"BarMaxHeight", &s.bar_max_height},
                                   {"TrackMaxThickness", &s.track_max_thickness}})
    if (const Json* v = json_member(*rect, key); v && v->is_number()) *value = v->get<double>();
  return s;
}

bool picture_sized(const ElementRect& rect, const LayoutSettings& settings) {
  const double w = static_cast<double>(width_of(rect)), h = static_cast<double>(height_of(rect));
  return rect.ok && w >= settings.picture_min_width && h >= settings.picture_min_height &&
         w * h >= settings.picture_min_area;
}

bool across_bottom_band(const ElementRect& rect, const ElementRect& picture, const LayoutSettings& settings) {
  if (!rect.ok || !picture.ok || width_of(picture) <= 0 || height_of(picture) <= 0) return false;
  const std::int64_t covered =
      std::min<std::int64_t>(rect.right, picture.right) - std::max<std::int64_t>(rect.left, picture.left);
  // It reaches into the band above the picture's bottom edge and ends not far below it.
  const double band = settings.bottom_band * static_cast<double>(height_of(picture));
  const double below = static_cast<double>(static_cast<std::int64_t>(rect.bottom) - picture.bottom);
  return static_cast<double>(covered) > settings.bar_min_span * static_cast<double>(width_of(picture)) &&
         rect.top < picture.bottom && below > -band && below <= band;
}

bool bar_across_bottom(const ElementRect& rect, const ElementRect& picture, const LayoutSettings& settings) {
  return across_bottom_band(rect, picture, settings) &&
         static_cast<double>(height_of(rect)) <= settings.bar_max_height * static_cast<double>(height_of(picture));
}

bool bar_along_an_edge(const ElementRect& rect, const ElementRect& picture, const LayoutSettings& settings) {
  const std::span<const PictureEdge> edges =
      upright(rect) && upright(picture) ? std::span(kSideEdges) : std::span(kBarEdges);
  return std::any_of(edges.begin(), edges.end(), [&](PictureEdge edge) {
    return bar_across_bottom(seen_from(edge, rect), seen_from(edge, picture), settings);
  });
}

bool track_along_an_edge(const ElementRect& rect, const ElementRect& picture, const LayoutSettings& settings) {
  const double thickness = static_cast<double>(std::min(width_of(rect), height_of(rect)));
  return bar_across_bottom(rect, picture, settings) || (thickness <= settings.track_max_thickness && upright(rect) &&
                                                        upright(picture) && bar_along_an_edge(rect, picture, settings));
}

bool player_shaped(const ElementRect& rect) {
  const double w = static_cast<double>(width_of(rect)), h = static_cast<double>(height_of(rect));
  return h > 0 && ((w >= 1.2 * h && w <= 2.5 * h) || (h >= 1.2 * w && h <= 2.5 * w));
}

namespace {
// A player's box around its video is shaped as a video, from 4:3 to a little
// past 16:9, landscape or upright (a short's 9:16). Hero bands run wider.
bool player_box_shaped(const ElementRect& rect) {
  const double w = static_cast<double>(width_of(rect)), h = static_cast<double>(height_of(rect));
  return h > 0 && w > 0 && ((w >= 1.25 * h && w <= 1.9 * h) || (h >= 1.25 * w && h <= 1.9 * w));
}

// A mini-player docked in a corner is landscape.
bool landscape_player_box(const ElementRect& rect) {
  const double w = static_cast<double>(width_of(rect)), h = static_cast<double>(height_of(rect));
  return h > 0 && w >= 1.25 * h && w <= 1.9 * h;
}

// Edges that differ by a few pixels of rounding are one edge.
bool near(std::int64_t a, std::int64_t b) { return a - b <= kEdgeSlack && b - a <= kEdgeSlack; }
}  // namespace

bool fills(const ElementRect& box, const ElementRect& page) {
  return box.ok && page.ok && near(box.left, page.left) && near(box.top, page.top) && near(box.right, page.right) &&
         near(box.bottom, page.bottom);
}

bool picture_inside_link(const std::vector<ChainBox>& chain, const ElementRect& picture) {
  const auto own = std::find_if(chain.begin(), chain.end(),
                                [&](const ChainBox& level) { return level.rect && fills(picture, *level.rect); });
  if (own == chain.end() || own->link) return false;
  const auto above = own + 1;
  const auto end = above + std::min<std::ptrdiff_t>(kLinkAbovePicture, chain.end() - above);
  return std::any_of(above, end,
                     [&](const ChainBox& level) { return level.link && level.rect && fills(picture, *level.rect); });
}

bool holds_point(const ElementRect& box, std::int32_t x, std::int32_t y) {
  // A pixel past the right and bottom edges, as the spatial check allows.
  return box.ok && x >= box.left && std::int64_t{x} <= std::int64_t{box.right} + 1 && y >= box.top &&
         std::int64_t{y} <= std::int64_t{box.bottom} + 1;
}

namespace {
// Whether the element lies beyond one of the picture's edges, sharing at most
// the few rows or columns that rounding out to whole pixels gives both boxes:
// a headline flush under the player, not a control on the picture.
bool beyond_edge(const ElementRect& e, const ElementRect& picture) {
  const std::int64_t l = e.left, t = e.top, r = e.right, b = e.bottom;
  return e.ok && ((t >= picture.bottom - kEdgeSlack && b > picture.bottom + kEdgeSlack) ||
                  (b <= picture.top + kEdgeSlack && t < picture.top - kEdgeSlack) ||
                  (l >= picture.right - kEdgeSlack && r > picture.right + kEdgeSlack) ||
                  (r <= picture.left + kEdgeSlack && l < picture.left - kEdgeSlack));
}
}  // namespace

std::optional<bool> pointer_on_player(const std::vector<ChainBox>& chain, const ElementRect& picture, std::int32_t x,
                                      std::int32_t y, const LayoutSettings& settings,
                                      const std::optional<ElementRect>& bar) {
  if (!picture.ok) return std::nullopt;
  // The browser's hit test answers the element under the pointer: one beyond
  // the picture's edge keeps the pointer off the picture in the rows the two
  // boxes share.
  const std::optional<ElementRect>& own = chain.empty() ? std::nullopt : chain.front().rect;
  const bool beside = own && holds_point(*own, x, y) && beyond_edge(*own, picture);
  if (!beside && holds_point(picture, x, y)) return true;
  const auto holder = std::find_if(chain.begin(), chain.end(), [&](const ChainBox& level) {
    return level.rect && level.rect->ok && !outside_of(picture, *level.rect);
  });
  if (holder == chain.end()) return std::nullopt;
  const ElementRect& box = *holder->rect;
  // The pointer's branch standing out of the box that holds it: a player the
  // page docked out of its place, whose picture's box stayed behind.
  if (holder != chain.begin()) {
    const ChainBox& branch = *(holder - 1);
    if (branch.rect && outside_of(*branch.rect, box)) return std::nullopt;
  }
  if (box_holds_picture(box, picture, settings)) return holds_point(box, x, y);
  // A column around the picture: a bar in a strip right under the picture,
  // across it, bounds the player down to the bar's bottom; the headline and
  // text under the strip stay off it.
  if (bar && bar_in_strip_under(*bar, picture, settings)) {
    ElementRect player = picture;
    player.bottom = bar->bottom;
    return holds_point(player, x, y);
  }
  return false;
}

bool bar_in_strip_under(const ElementRect& bar, const ElementRect& picture, const LayoutSettings& settings) {
  return bar.ok && picture.ok && std::int64_t{bar.left} >= std::int64_t{picture.left} - kEdgeSlack &&
         std::int64_t{bar.right} <= std::int64_t{picture.right} + kEdgeSlack &&
         std::int64_t{bar.top} >= std::int64_t{picture.bottom} - kEdgeSlack &&
         static_cast<double>(std::int64_t{bar.bottom} - picture.bottom) <=
             settings.bar_max_height * static_cast<double>(height_of(picture)) + kEdgeSlack;
}

bool box_holds_picture(const ElementRect& box, const ElementRect& picture, const LayoutSettings& settings) {
  const auto strips_fit = [&](std::int64_t outer, std::int64_t inner) {
    return static_cast<double>(outer - inner) <= settings.bar_max_height * static_cast<double>(inner) + kEdgeSlack;
  };
  return box.ok && picture.ok && !outside_of(picture, box) && strips_fit(height_of(box), height_of(picture)) &&
         strips_fit(width_of(box), width_of(picture));
}

bool beside_picture(const ElementRect& element, const ElementRect& picture, const LayoutSettings& settings) {
  // It meets the picture: a strip of controls touches it, a column beside the player does not.
  if (!element.ok || !picture.ok || std::int64_t{element.left} > std::int64_t{picture.right} + kEdgeSlack ||
      std::int64_t{element.right} < std::int64_t{picture.left} - kEdgeSlack ||
      std::int64_t{element.top} > std::int64_t{picture.bottom} + kEdgeSlack ||
      std::int64_t{element.bottom} < std::int64_t{picture.top} - kEdgeSlack)
    return false;
  ElementRect both = picture;
  both.left = std::min(both.left, element.left);
  both.top = std::min(both.top, element.top);
  both.right = std::max(both.right, element.right);
  both.bottom = std::max(both.bottom, element.bottom);
  return box_holds_picture(both, picture, settings);
}

bool still_on_picture(const ElementRect& image, const ElementRect& picture) {
  const std::int64_t side = std::min(width_of(picture), height_of(picture));
  if (!image.ok || !picture.ok || side <= 0 || outside_of(image, picture)) return false;
  return 3 * std::min(width_of(image), height_of(image)) >= side;
}

PictureVerdict judge_picture(const std::vector<ChainBox>& chain, const ElementRect& picture, std::int32_t x,
                             std::int32_t y, const LayoutSettings& settings, const std::optional<ElementRect>& bar) {
  PictureVerdict verdict;
  verdict.on_player = pointer_on_player(chain, picture, x, y, settings, bar);
  if (picture_inside_link(chain, picture)) {
    verdict.rule = kLinkPreviewRule;
    verdict.detail = "the picture fills a link above it: a card's preview";
  } else if (verdict.on_player == false) {
    verdict.rule = kOffPlayerRule;
    verdict.detail = "the pointer is beside the player, in a box that holds more than the player";
  }
  return verdict;
}

bool docked_player_shaped(const ElementRect& rect) {
  // The smallest mini-players sites dock are 320 by 180; smaller is a thumbnail's.
  return rect.ok && width_of(rect) >= 320 && height_of(rect) >= 180 && landscape_player_box(rect);
}

bool outside_of(const ElementRect& box, const ElementRect& holder) {
  return box.ok && holder.ok &&
         (box.left < holder.left - kEdgeSlack || box.top < holder.top - kEdgeSlack ||
          std::int64_t{box.right} > holder.right + kEdgeSlack || std::int64_t{box.bottom} > holder.bottom + kEdgeSlack);
}

bool docked_in_corner(const ElementRect& box, const ElementRect& page) {
  // Sites dock a mini-player a few dozen pixels from the viewport's edges.
  constexpr std::int64_t kDockEdgeSlack = 64;
  if (!box.ok || !page.ok || outside_of(box, page) || fills(box, page)) return false;
  const auto gap = [](std::int64_t inner, std::int64_t outer) { return inner > outer ? inner - outer : outer - inner; };
  const bool at_side = gap(box.left, page.left) <= kDockEdgeSlack || gap(box.right, page.right) <= kDockEdgeSlack;
  return at_side && gap(box.bottom, page.bottom) <= kDockEdgeSlack;
}

bool holds_controls_strip(const ElementRect& box, const ElementRect& frame, const LayoutSettings& settings) {
  const std::int64_t h = height_of(frame);
  if (!box.ok || !frame.ok || h <= 0) return false;
  const std::int64_t strip = static_cast<std::int64_t>(box.bottom) - frame.bottom;
  return near(box.left, frame.left) && near(box.right, frame.right) && near(box.top, frame.top) && strip > 0 &&
         static_cast<double>(strip) <= settings.bar_max_height * static_cast<double>(h);
}

namespace {
// Small beside the picture, within its width, its centre in the band around
// the bottom edge or, with `or_top`, in the band below the top edge.
bool inside_band(const ElementRect& rect, const ElementRect& picture, const LayoutSettings& settings, bool or_top) {
  const std::int64_t w = width_of(picture), h = height_of(picture);
  if (!rect.ok || !picture.ok || w <= 0 || h <= 0) return false;
  if (rect.left < picture.left || rect.right > picture.right || 2 * width_of(rect) >= w ||
      static_cast<double>(height_of(rect)) > settings.bar_max_height * static_cast<double>(h))
    return false;
  const double band = settings.bottom_band * static_cast<double>(h);
  const double centre = (static_cast<double>(rect.top) + static_cast<double>(rect.bottom)) / 2;
  const double below_bottom = centre - static_cast<double>(picture.bottom);
  const double below_top = centre - static_cast<double>(picture.top);
  return (below_bottom > -band && below_bottom <= band) || (or_top && below_top >= 0 && below_top < band);
}
}  // namespace

bool inside_bottom_band(const ElementRect& rect, const ElementRect& picture, const LayoutSettings& settings) {
  return inside_band(rect, picture, settings, false);
}

bool inside_edge_band(const ElementRect& rect, const ElementRect& picture, const LayoutSettings& settings) {
  return inside_band(rect, picture, settings, true);
}

bool centred_on(const ElementRect& rect, const ElementRect& picture) {
  const std::int64_t w = width_of(picture), h = height_of(picture);
  if (!rect.ok || !picture.ok || w <= 0 || h <= 0) return false;
  const std::int64_t cx2 = static_cast<std::int64_t>(rect.left) + rect.right;  // twice the centre
  const std::int64_t cy2 = static_cast<std::int64_t>(rect.top) + rect.bottom;
  auto in_middle_third = [](std::int64_t centre2, std::int64_t start, std::int64_t extent) {
    return 3 * (centre2 - 2 * start) > 2 * extent && 3 * (centre2 - 2 * start) < 4 * extent;
  };
  return 2 * width_of(rect) < w && 2 * height_of(rect) < h && in_middle_third(cx2, picture.left, w) &&
         in_middle_third(cy2, picture.top, h);
}

bool icon_centred_on(const ElementRect& rect, const ElementRect& picture) {
  const std::int64_t w = width_of(rect), h = height_of(rect), span = width_of(picture);
  return centred_on(rect, picture) && h > 0 && 2 * w >= h && w <= 2 * h && 40 * w >= span && 4 * w <= span;
}

bool icon_in_bottom_band(const ElementRect& rect, const ElementRect& picture, const LayoutSettings& settings) {
  const std::int64_t w = width_of(rect), h = height_of(rect), span = width_of(picture);
  return inside_bottom_band(rect, picture, settings) && 2 * w >= h && w <= 2 * h && 40 * w >= span && 8 * w <= span;
}

bool foreign_control_on_picture(std::string_view type, bool counted, const ElementRect& rect,
                                const ElementRect& picture, const LayoutSettings& settings) {
  if (type != "button" || counted || !rect.ok || !picture.ok || outside_of(rect, picture)) return false;
  // An upright picture's bars are as thick as a landscape one's: its bands
  // are measured on its width.
  LayoutSettings bands = settings;
  const std::int64_t w = width_of(picture), h = height_of(picture);
  if (h > w && h > 0) bands.bottom_band = settings.bottom_band * static_cast<double>(w) / static_cast<double>(h);
  return !inside_edge_band(rect, picture, bands) && !centred_on(rect, picture);
}

bool layout_admits(TokenLayout layout, const std::optional<ElementRect>& rect,
                   const std::optional<ElementRect>& picture, const LayoutSettings& settings) {
  if (layout == TokenLayout::none) return true;
  if (!rect) return false;
  if (layout == TokenLayout::picture) return picture_sized(*rect, settings);
  if (layout == TokenLayout::frame) return picture_sized(*rect, settings) && player_shaped(*rect);
  if (!picture) return false;
  if (layout == TokenLayout::centre) return centred_on(*rect, *picture);
  if (layout == TokenLayout::centre_icon) return icon_centred_on(*rect, *picture);
  if (layout == TokenLayout::picture_box)
    return fills(*picture, *rect) || holds_controls_strip(*rect, *picture, settings);
  // A player's box may hold a rail of controls beside an upright picture too.
  if (layout == TokenLayout::player_box)
    return box_holds_picture(*rect, *picture, settings) && player_box_shaped(*rect);
  if (layout == TokenLayout::in_bottom_band) return inside_bottom_band(*rect, *picture, settings);
  if (layout == TokenLayout::in_edge_band) return inside_edge_band(*rect, *picture, settings);
  if (layout == TokenLayout::band_icon) return icon_in_bottom_band(*rect, *picture, settings);
  if (layout == TokenLayout::edge_bar) return bar_along_an_edge(*rect, *picture, settings);
  if (layout == TokenLayout::edge_track) return track_along_an_edge(*rect, *picture, settings);
  // A seek track of plain elements is thin; a strip of controls is as tall as its buttons.
  if (layout == TokenLayout::bottom_track || layout == TokenLayout::bottom_strip) {
    const bool thin = static_cast<double>(height_of(*rect)) <= settings.track_max_thickness;
    return bar_across_bottom(*rect, *picture, settings) && thin == (layout == TokenLayout::bottom_track);
  }
  return layout == TokenLayout::bottom_band ? across_bottom_band(*rect, *picture, settings)
                                            : bar_across_bottom(*rect, *picture, settings);
}

std::optional<std::size_t> player_of_seek_bar(const ElementRect& slider, const std::vector<ElementRect>& ancestors,
                                              const LayoutSettings& settings) {
  const auto frame = std::find_if(ancestors.begin(), ancestors.end(),
                                  [&](const ElementRect& r) { return picture_sized(r, settings); });
  if (frame == ancestors.end() || !bar_across_bottom(slider, *frame, settings)) return std::nullopt;
  return static_cast<std::size_t>(frame - ancestors.begin());
}

}  // namespace kv
