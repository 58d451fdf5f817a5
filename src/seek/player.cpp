// The player around a video, told by geometry rather than by names: the
// video's own rectangle, the containers that frame it (and so take its keys)
// and the volume sliders that sit among its controls.
#include <algorithm>
#include <cmath>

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

// How far a range may be from the clock: the clock shows whole seconds, and
// a range redrawn on the media's time updates lags it a little.
constexpr double kClockSlackMs = 2000;
constexpr double kClockSlackShare = 0.02;

bool near_ms(double a, double b) {
  return std::fabs(a - b) <= std::max(kClockSlackMs, kClockSlackShare * std::max(a, b));
}

// An upright slider that runs over the video's length, from 0 to the length
// the player's clock shows, its value at the time the clock shows: the seek
// slider of a player whose controls stand down a side. A volume's range is a
// share, and its value no time.
bool runs_the_clock(const UiaElement& slider, const std::optional<ElementRect>& video) {
  const std::optional<double> value = pattern_number(slider, platform::PatternRead::range_value);
  const std::optional<double> lo = pattern_number(slider, platform::PatternRead::range_minimum);
  const std::optional<double> hi = pattern_number(slider, platform::PatternRead::range_maximum);
  if (!video || !value || !lo || !hi || *lo != 0 || !std::isfinite(*hi) || !(*hi > 0) || !std::isfinite(*value))
    return false;
  const UiaElement player = player_box(slider, *video);
  const std::optional<SliderPosition> clock = player ? bar_position(slider, player, "time-text") : std::nullopt;
  if (!clock || clock->length_ms == 0) return false;
  const double length = static_cast<double>(clock->length_ms);
  // In seconds, as a media element's time is, or in milliseconds.
  for (const double to_ms : {1000.0, 1.0})
    if (near_ms(*hi * to_ms, length)) return near_ms(*value * to_ms, clock->ratio * length);
  return false;
}

}  // namespace

// The first element from `from` up as large as a video container, and its rectangle.
std::optional<std::pair<UiaElement, ElementRect>> picture_of(const UiaElement& from) {
  double min_width = 200, min_height = 200;
  {
    auto state = STATE.lock();
    min_width = config_get_number(*state, {"Rect", "VideoContainerMinWidth"}, 200);
    min_height = config_get_number(*state, {"Rect", "VideoContainerMinHeight"}, 200);
  }
  UiaElement at = from;
  for (int k = 0; at && k < kClimbLimit && !is_document(at); ++k, at = parent(at)) {
    const ElementRect r = element_rect(at);
    if (r.ok && rect_size_in_range(r) && inclusive_width(r) >= min_width && inclusive_height(r) >= min_height)
      return std::pair{at, r};
  }
  return std::nullopt;
}

std::optional<ElementRect> video_box(const UiaElement& from) {
  const auto found = picture_of(from);
  return found ? std::optional(found->second) : std::nullopt;
}

bool picture_is_image(const UiaElement& from) {
  const auto found = picture_of(from);
  return found && node_properties(found->first).control_type_name == "image";
}

bool frames_video(const ElementRect& box, const ElementRect& video) {
  if (!box.ok || !video.ok || !rect_size_in_range(box) || !rect_size_in_range(video)) return false;
  return encloses(box, video) && inclusive_width(box) * inclusive_height(box) <=
                                     kPlayerAreaRatio * inclusive_width(video) * inclusive_height(video);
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
           if (!r.ok || !encloses(video, r)) return false;
           // Firefox's picture-in-picture toggle stands over every video of
           // some length, the player's controls up or faded.
           const NodeProperties p = node_properties(b);
           return video_mark(p.control_type_name, p.localized_type, p.automation_id, p.name) != VideoMark::toggle;
         });
}

UiaElement position_slider(const UiaElement& player, const std::optional<ElementRect>& video) {
  const auto sliders = find_all_by_control_type(player, "Slider").value_or(std::vector<UiaElement>{});
  const auto it =
      std::find_if(sliders.begin(), sliders.end(), [&](const UiaElement& e) { return !is_volume_slider(e, video); });
  return it == sliders.end() ? UiaElement{} : *it;
}

bool is_volume_slider(const UiaElement& slider, const std::optional<ElementRect>& video) {
  return keyword_list_matches(text::unicode_lower(node_match_text(slider)), "VideoControlVolume") ||
         volume_shaped(slider, video);
}

bool volume_shaped(const UiaElement& slider, const std::optional<ElementRect>& video) {
  const ElementRect s = element_rect(slider);
  if (!s.ok || !rect_size_in_range(s)) return false;
  if (inclusive_height(s) > inclusive_width(s)) return !runs_the_clock(slider, video);
  return video && inclusive_width(s) < kShortSliderShare * inclusive_width(*video) && beside_a_button(slider, s);
}

}  // namespace kv
