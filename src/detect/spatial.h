// Spatial checks: the pointer against the seek slider and the video container,
// so that a hit is trusted only where a user who wants to seek holds the
// pointer. A verdict is an ordered JSON object; one whose "result" begins with
// "reject:" denies the hit, anything else (and no verdict) denies nothing.
//
// Threads: the caller's; STATE is taken only to read settings, so the caller
// must not hold it.
#pragma once

#include <cstdint>
#include <optional>

#include "base/json.h"
#include "platform/uia_types.h"

namespace kv {

using SpatialVerdict = Json;

// How far below the seek slider's bottom a player's own bottom edge may lie
// (a row of buttons and the time texts): a container that reaches further is
// a page column, not the player.
inline constexpr std::int64_t kPlayerBelowSliderMaxPx = 150;

// None when the slider's rectangle cannot be read.
std::optional<SpatialVerdict> slider_spatial_check(const UiaElement& slider, std::int32_t x, std::int32_t y);
std::optional<SpatialVerdict> slider_spatial_check_if_rect(const UiaElement& slider, std::int32_t x, std::int32_t y);
// At least Rect.SliderSpatialMinWidth by Rect.SliderSpatialMinHeight.
bool slider_large_enough(const UiaElement& slider);
// None when the element's rectangle cannot be read.
std::optional<SpatialVerdict> container_spatial_check(const UiaElement& element, std::int32_t x, std::int32_t y);

}  // namespace kv
