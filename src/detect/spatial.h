// Spatial checks: the pointer against the seek slider and the video container,
// so that a hit is trusted only where a user who wants to seek holds the
// pointer. A verdict is an ordered JSON object; one whose "result" begins with
// "reject:" denies the hit, anything else (and no verdict) denies nothing.
//
// The checks climb from an element through a SpatialClimb, so that the live
// pass and the offline replay of a recorded tree decide with the same code.
//
// Threads: the caller's; STATE is taken only to read settings, so the caller
// must not hold it.
#pragma once

#include <cstdint>
#include <optional>

#include "base/json.h"
#include "config/detect_context.h"
#include "platform/uia_types.h"

namespace kv {

using SpatialVerdict = Json;

// How far below the seek slider's bottom a player's own bottom edge may lie
// (a row of buttons and the time texts): a container that reaches further is
// a page column, not the player.
inline constexpr std::int64_t kPlayerBelowSliderMaxPx = 150;

// A rectangle in screen pixels with inclusive edges; coordinates left of or
// above the primary monitor are negative.
struct ScreenBox {
  std::int64_t l = 0, t = 0, r = 0, b = 0;
  std::int64_t w() const { return r - l + 1; }
  std::int64_t h() const { return b - t + 1; }
};

// An element and, one step at a time, its ancestors: a live element or a
// recorded node.
class SpatialClimb {
 public:
  // The rectangle of the element the climb is at, when it can be read.
  virtual std::optional<ScreenBox> box() = 0;
  // Whether that element is a group; asked only of one large enough to be a player.
  virtual bool is_group() = 0;
  // Whether that element is a web page's document: the page around a player
  // (the whole of one in a frame), never the player; the climbs end there.
  virtual bool is_document() = 0;
  // Moves to the parent; false at the top, where the climb stays.
  virtual bool up() = 0;

 protected:
  ~SpatialClimb() = default;
};

// At least Rect.SliderSpatialMinWidth by Rect.SliderSpatialMinHeight: a
// smaller slider is no evidence of where the player is.
bool slider_box_large_enough(const ScreenBox& slider);

// The pointer against the slider the climb starts at and the player around
// it; none when the slider's rectangle cannot be read. The climb is left
// wherever the check stopped. `picture` is the pass's picture, when it has
// one: under a strip of controls along the player's top it bounds the player,
// since the box around such a strip may be a page column that goes on below
// the player with its headline and text.
std::optional<SpatialVerdict> slider_spatial_verdict(SpatialClimb& slider, std::int32_t x, std::int32_t y,
                                                     const std::optional<ElementRect>& picture);
// The pointer against the first large group from the element the climb starts
// at up (only the strip of it, when the element lies along the top of a group
// taller than a picture of its width; the player's box around it, when it is
// the box of `picture`, the pass's picture); none when the element's rectangle
// cannot be read.
std::optional<SpatialVerdict> container_spatial_verdict(SpatialClimb& element, std::int32_t x, std::int32_t y,
                                                        const std::optional<ElementRect>& picture);

// The same checks on live elements.
std::optional<SpatialVerdict> slider_spatial_check(const UiaElement& slider, std::int32_t x, std::int32_t y,
                                                   const std::optional<ElementRect>& picture);
std::optional<SpatialVerdict> slider_spatial_check_if_rect(const UiaElement& slider, std::int32_t x, std::int32_t y,
                                                           const std::optional<ElementRect>& picture);
bool slider_large_enough(const UiaElement& slider);
std::optional<SpatialVerdict> container_spatial_check(const UiaElement& element, std::int32_t x, std::int32_t y,
                                                      const std::optional<ElementRect>& picture);

// The pass's picture that may bound a player: an admitted picture, not a
// frame taken for one (a column or a player's box around the pointer).
inline std::optional<ElementRect> bounding_picture(const PassPicture& picture) {
  return picture.frame ? std::nullopt : picture.rect;
}

// Whether a verdict denies the hit: its "result" begins with "reject:".
bool spatial_verdict_rejects(const std::optional<SpatialVerdict>& verdict);
// Whether a slider's verdict, given without an admitted picture, may pass
// with one: in a page column the picture's side, not the slider's left end,
// bounds a pointer left of the slider. Any other refusal stands.
bool picture_may_lift(const std::optional<SpatialVerdict>& verdict);

}  // namespace kv
