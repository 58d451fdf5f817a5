// The player around a video, told by geometry rather than by names: the
// video's own rectangle, the containers that frame it (and so take its keys)
// and the volume sliders that sit among its controls.
#include <algorithm>

#include "base/text.h"
#include "config/config.h"
#include "rules/layout.h"
#include "rules/match.h"
#include "rules/score.h"
#include "seek/engine.h"
#include "uia/uia.h"

namespace kv {
namespace {

// Climbs stay below the page's document: above it lie the browser's own panes.
constexpr int kClimbLimit = 12;
// A container at most this much larger than the video is the player; a page
// region around a player (a main column, a dialog, a feed item) is larger.
constexpr double kPlayerAreaRatio = 1.5;
// A wrapper this thin (its children laid out over it, absolutely placed) is
// passed over on the climb to the player rather than ending it.
constexpr double kCollapsedSidePx = 1;
// A slider shorter than this share of the video's width is no seek bar...
constexpr double kShortSliderShare = 0.25;
// ...when a button sits this close beside it on its row: a mute button.
constexpr std::int64_t kBesideButtonPx = 48;
constexpr std::uint64_t kButtonSearchDepth = 3;
constexpr int kButtonSearchLevels = 3;

double inclusive_width(const ElementRect& r) { return static_cast<double>(r.right) - r.left + 1; }
double inclusive_height(const ElementRect& r) { return static_cast<double>(r.bottom) - r.top + 1; }

bool is_document(const UiaElement& e) { return node_properties(e).control_type_name == "document"; }

bool beside_a_button(const UiaElement& slider, const ElementRect& s) {
  UiaElement level = parent(slider);
  for (int k = 0; level && k < kButtonSearchLevels && !is_document(level); ++k, level = parent(level)) {
    for (const UiaElement& button : walk_find_by_control_type(level, "Button", kButtonSearchDepth)) {
      const ElementRect b = element_rect(button);
      if (!b.ok) continue;
      const bool same_row = b.top <= s.bottom && b.bottom >= s.top;
      const std::int64_t gap = std::max<std::int64_t>(static_cast<std::int64_t>(b.left) - s.right,
                                                      static_cast<std::int64_t>(s.left) - b.right);
      if (same_row && gap <= kBesideButtonPx) return true;
    }
  }
  return false;
}

}  // namespace

std::optional<ElementRect> video_box(const UiaElement& from) {
  double min_width = 200, min_height = 200;
  {
    auto state = STATE.lock();
    min_width = config_get_number(*state, {"Rect", "VideoContainerMinWidth"}, 200);
    min_height = config_get_number(*state, {"Rect", "VideoContainerMinHeight"}, 200);
  }
  UiaElement at = from;
  for (int k = 0; at && k < kClimbLimit && !is_document(at); ++k, at = parent(at)) {
    const ElementRect r = element_rect(at);
    if (r.ok && rect_size_in_range(r) && inclusive_width(r) >= min_width && inclusive_height(r) >= min_height) return r;
  }
  return std::nullopt;
}

bool frames_video(const ElementRect& box, const ElementRect& video) {
  if (!box.ok || !video.ok || !rect_size_in_range(box) || !rect_size_in_range(video)) return false;
  return encloses(box, video) &&
         inclusive_width(box) * inclusive_height(box) <= kPlayerAreaRatio * inclusive_width(video) * inclusive_height(video);
}

UiaElement player_box(const UiaElement& from, const ElementRect& video) {
  UiaElement found;
  UiaElement at = from;
  for (int k = 0; at && k < kClimbLimit && !is_document(at); ++k, at = parent(at)) {
    const ElementRect r = element_rect(at);
    if (frames_video(r, video)) {
      found = at;
    } else if (r.ok && (inclusive_width(r) <= kCollapsedSidePx || inclusive_height(r) <= kCollapsedSidePx)) {
      continue;
    } else if (found) {
      break;
    }
  }
  return found;
}

bool shows_centred_play(const UiaElement& player, const ElementRect& video) {
  const auto buttons = find_all_by_control_type(player, "Button");
  return buttons && std::any_of(buttons->begin(), buttons->end(), [&](const UiaElement& b) {
           const ElementRect r = element_rect(b);
           return r.ok && centred_on(r, video) && is_play_pause_control(b);
         });
}

bool shows_buttons_over(const UiaElement& player, const ElementRect& video) {
  const auto buttons = find_all_by_control_type(player, "Button");
  return buttons && std::any_of(buttons->begin(), buttons->end(), [&](const UiaElement& b) {
           const ElementRect r = element_rect(b);
           return r.ok && encloses(video, r);
         });
}

bool is_volume_slider(const UiaElement& slider, const std::optional<ElementRect>& video) {
  return keyword_list_matches(text::unicode_lower(node_match_text(slider)), "VideoControlVolume") ||
         volume_shaped(slider, video);
}

bool volume_shaped(const UiaElement& slider, const std::optional<ElementRect>& video) {
  const ElementRect s = element_rect(slider);
  if (!s.ok || !rect_size_in_range(s)) return false;
  if (inclusive_height(s) > inclusive_width(s)) return true;
  return video && inclusive_width(s) < kShortSliderShare * inclusive_width(*video) && beside_a_button(slider, s);
}

}  // namespace kv
