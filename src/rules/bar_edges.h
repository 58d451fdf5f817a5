// The edges a player's seek bar runs along. Most players lay it across the
// bottom of the picture; some put their strip of controls along the top (or
// just above it), and an upright player may stand its controls, the seek
// slider among them, down one side. The checks of where a bar lies are written
// for the bottom edge; `seen_from` turns a rectangle so that the edge asked for
// becomes the bottom one, and the same check looks at it.
//
// Threads: any; pure functions.
#pragma once

#include <cstdint>
#include <limits>

#include "platform/uia_types.h"

namespace kv {

enum class PictureEdge { bottom, top, right, left };

inline constexpr PictureEdge kBarEdges[] = {PictureEdge::bottom, PictureEdge::top};
inline constexpr PictureEdge kSideEdges[] = {PictureEdge::right, PictureEdge::left};

namespace bar_edges_detail {
// -v, saturated: the lowest 32-bit number has no negative.
inline std::int32_t flipped(std::int32_t v) {
  return v == std::numeric_limits<std::int32_t>::min() ? std::numeric_limits<std::int32_t>::max() : -v;
}
}  // namespace bar_edges_detail

// The rectangle turned so that `edge` of anything becomes its bottom edge:
// mirrored top to bottom for the top edge, with x and y swapped for the
// right one (its right edge becomes the bottom), and both for the left one.
// Widths become lengths along that edge, heights the depth away from it.
inline ElementRect seen_from(PictureEdge edge, const ElementRect& r) {
  using bar_edges_detail::flipped;
  ElementRect out = r;
  switch (edge) {
    case PictureEdge::bottom:
      break;
    case PictureEdge::top:
      out.top = flipped(r.bottom);
      out.bottom = flipped(r.top);
      break;
    case PictureEdge::right:
      out = {r.ok, r.top, r.left, r.bottom, r.right};
      break;
    case PictureEdge::left:
      out = {r.ok, r.top, flipped(r.right), r.bottom, flipped(r.left)};
      break;
  }
  return out;
}

// Upright: taller than it is wide, as a slider down a side stands.
inline bool upright(const ElementRect& r) { return r.height() > r.width(); }

}  // namespace kv
