// The seek bar of a player built of plain elements. Such a player has no
// slider role and nothing that takes the keys, but a click on its bar seeks.
// The bar is told by where it lies, as detection tells a player's bars: across
// the bottom of the picture, thin, and holding no control of its own (a
// control bar holds buttons, a caption words). A bar the page paints on a
// canvas lies there the same way, but shows nothing of where playback stands:
// the player's clock of the time and the length says it. The click goes one
// step from where playback stands and only where the bar then stands
// (press_by_pointer); where no position can be read nothing is clicked, since
// a click beside a guessed playhead may jump far or the wrong way.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "base/text.h"
#include "config/debug.h"
#include "config/profiles.h"
#include "platform/clock.h"
#include "rules/layout.h"
#include "rules/match.h"
#include "rules/bar_edges.h"
#include "seek/engine.h"
#include "seek/target_check.h"
#include "uia/uia.h"

namespace kv {
namespace {

// The last type is a drawn bar's: a canvas the page paints its bar on, which
// a browser shows as an image with nothing inside.
constexpr std::string_view kBarTypes[] = {"Group", "Custom", "ProgressBar", "Slider", "Image"};
constexpr std::size_t kDrawnType = std::size(kBarTypes) - 1;
// Libraries wrap their bar in a few layers inside the player.
constexpr std::uint64_t kBarDepth = 8;
// At least this many times as wide as it is high: a seek bar, not a control
// bar or a caption line.
constexpr std::int64_t kThinAspect = 16;
// What lies inside a bar: its played and loaded parts, its handle and a
// preview of the time under the pointer. Any of these is something else's.
constexpr std::string_view kForeignTypes[] = {"Button",   "Hyperlink", "Edit", "CheckBox",
                                              "ComboBox", "Image",     "List", "MenuItem"};
constexpr std::uint64_t kInsideDepth = 3;
// Nearly all of a bar lies within the picture's sides (the share the target
// check asks of a bar). A layer a player slides along its bar (a handle's
// track, moved to the playhead) reaches past them: Firefox gives its whole
// box, where Chromium's is clipped to the bar.
constexpr double kInsideShare = 0.9;
// A player shows its time in a few texts; thousands are a page's.
constexpr std::size_t kMaxTimeTexts = 64;

// Words, unlike a time, are a caption's or a label's.
bool named_in_words(const UiaElement& e) {
  const std::string name = text::trim(node_properties(e).name);
  return !name.empty() && clock_times(name).empty();
}

bool holds_controls(const UiaElement& bar) {
  const auto foreign = walk_find_by_control_types(bar, kForeignTypes, kInsideDepth);
  if (std::any_of(foreign.begin(), foreign.end(), [](const auto& found) { return !found.empty(); })) return true;
  const auto texts = walk_find_by_control_type(bar, "Text", kInsideDepth);
  return std::any_of(texts.begin(), texts.end(), named_in_words);
}

struct Bar {
  UiaElement element;
  ElementRect rect;
  // Painted on a canvas: it shows no played part and no value of its own,
  // so only the player's clock of the time and the length tells where
  // playback stands on it.
  bool drawn = false;
};

// The thinnest of the bars along one edge that holds no control; of equal
// ones the first found. A bar's played and loaded parts lie inside it, from
// its start to short of its end: pressed as the bar, a step from the playhead
// would be measured on the wrong length. A layer inside it from end to end
// may take no pointer events: pressed, the hit test finds the bar around
// it. A strip named in words (a caption line along the top of the controls)
// may be thinner than the bar, whose hit area then takes a press on it: one
// so named is taken only when no other is (a lone bar may carry a label).
std::optional<Bar> thinnest_bar(const std::vector<Bar>& bars) {
  // From the other's start (a pixel of rounding aside) to short of its end,
  // or a layer drawn inside it from end to end (the track a bar paints in
  // its taller hit area, which takes the press) when that other is a bar
  // itself: a box of controls around a track is no bar to press.
  auto part_of_another = [&](const Bar& b) {
    return std::any_of(bars.begin(), bars.end(), [&](const Bar& o) {
      if (!encloses(o.rect, b.rect) || same_rect(o.rect, b.rect) || b.rect.left - o.rect.left > 1) return false;
      return o.rect.right - b.rect.right > 1 || !holds_controls(o.element);
    });
  };
  std::optional<Bar> best, named;
  for (const Bar& b : bars) {
    std::optional<Bar>& slot = named_in_words(b.element) ? named : best;
    if (slot && b.rect.height() >= slot->rect.height()) continue;
    if (part_of_another(b) || holds_controls(b.element)) continue;
    slot = b;
  }
  return best ? best : named;
}

bool has_children(const UiaElement& e) {
  const auto children = find_all(e, UiaCondition::truth(), TreeScope::children);
  return !children || !children->empty();
}

// A link's image (a banner, a card's picture) below the element up to the
// player: a press there would follow the link.
bool inside_link(const UiaElement& e, const UiaElement& player) {
  const std::string stop = runtime_id_key(player);
  UiaElement at = parent(e);
  for (std::uint64_t k = 0; at && k < kBarDepth && !stop.empty() && runtime_id_key(at) != stop; ++k, at = parent(at))
    if (node_properties(at).control_type_name == "hyperlink") return true;
  return false;
}

// Within the sides of the player's or the video's rectangle, but for a
// sliver.
bool lies_within_sides(const ElementRect& bar, const ElementRect& frame, const ElementRect& video) {
  const auto within = [&](const ElementRect& box) {
    const std::int64_t inside =
        std::min<std::int64_t>(bar.right, box.right) - std::max<std::int64_t>(bar.left, box.left);
    return box.ok && static_cast<double>(inside) >= kInsideShare * static_cast<double>(bar.width());
  };
  return within(frame) || within(video);
}

// The thinnest bar of the player across the bottom of the player's or the
// video's rectangle (controls may lie over the picture or below it), else
// across their top (a strip of controls above the picture). A bar drawn on a
// canvas is taken only where no bar of elements lies there: an image is more
// often a picture's than a bar's.
std::optional<Bar> find_bar(const UiaElement& player, const ElementRect& video) {
  const ElementRect frame = element_rect(player);
  const LayoutSettings layout = read_layout_settings();
  std::vector<Bar> thin, drawn;
  const auto found = walk_find_by_control_types(player, kBarTypes, kBarDepth);
  for (std::size_t type = 0; type < found.size(); ++type) {
    for (const FoundControl& candidate : found[type]) {
      const ElementRect r = element_rect(candidate.element);
      if (!r.ok || !rect_size_in_range(r) || r.height() <= 0 || r.width() < kThinAspect * r.height()) continue;
      if (type != kDrawnType)
        thin.push_back({candidate.element, r});
      else if (!has_children(candidate.element) && !inside_link(candidate.element, player))  // no figure's, no link's
        drawn.push_back({candidate.element, r, true});
    }
  }
  for (const std::vector<Bar>* kind : {&thin, &drawn}) {
    for (const PictureEdge edge : kBarEdges) {
      std::vector<Bar> bars;
      for (const Bar& b : *kind) {
        const ElementRect r = seen_from(edge, b.rect);
        if (lies_within_sides(b.rect, frame, video) && (bar_across_bottom(r, seen_from(edge, frame), layout) ||
                                                        bar_across_bottom(r, seen_from(edge, video), layout)))
          bars.push_back(b);
      }
      if (std::optional<Bar> bar = thinnest_bar(bars)) return bar;
    }
  }
  return std::nullopt;
}

// A player whose controls stand in a strip below its picture, in Firefox:
// it leaves the wrapper around the two out of its tree (a div without a
// role), so the strip's controls stand beside the video in the page's
// column, which then stands for the player (the clock among them is the
// strip's). The bar is looked for in the column's children that lie in the
// strip: from the picture's bottom to a bar's share of its height below it,
// within its sides. There a bar must hold its played part or handle: a page's
// rule between the player and its headline is as thin and holds nothing.
struct BarBelow {
  Bar bar;
  UiaElement column;
};
std::optional<BarBelow> bar_below(const UiaElement& player, const ElementRect& video) {
  const UiaElement column = parent(player);
  if (!column || node_properties(column).control_type_name == "document") return std::nullopt;
  const LayoutSettings layout = read_layout_settings();
  const double strip = layout.bar_max_height * static_cast<double>(video.height());
  const auto in_strip = [&](const ElementRect& r) {
    return r.ok && rect_size_in_range(r) && r.top >= video.bottom - kEdgeSlack &&
           static_cast<double>(std::int64_t{r.bottom} - video.bottom) <= strip && r.left >= video.left - kEdgeSlack &&
           r.right <= video.right + kEdgeSlack;
  };
  const std::string own = runtime_id_key(player);
  std::vector<Bar> bars;
  for (const UiaElement& child :
       find_all(column, UiaCondition::truth(), TreeScope::children).value_or(std::vector<UiaElement>{})) {
    if (runtime_id_key(child) == own || !in_strip(element_rect(child))) continue;
    // The child itself, when of a bar's type, and the bars inside it.
    std::vector<UiaElement> candidates;
    const std::string type = node_properties(child).control_type_name;
    if (std::any_of(std::begin(kBarTypes), std::begin(kBarTypes) + kDrawnType,
                    [&](std::string_view t) { return text::ascii_lower(t) == type; }))
      candidates.push_back(child);
    const auto found = walk_find_by_control_types(child, kBarTypes, kInsideDepth);
    for (std::size_t kind = 0; kind < found.size() && kind < kDrawnType; ++kind)
      for (const FoundControl& f : found[kind]) candidates.push_back(f.element);
    for (const UiaElement& e : candidates) {
      const ElementRect r = element_rect(e);
      if (in_strip(r) && r.height() > 0 && r.width() >= kThinAspect * r.height() &&
          static_cast<double>(r.width()) > layout.bar_min_span * static_cast<double>(video.width()) && has_children(e))
        bars.push_back({e, r});
    }
  }
  std::optional<Bar> bar = thinnest_bar(bars);
  if (!bar) return std::nullopt;
  return BarBelow{*bar, column};
}

// The bar's ancestors up to the player, the player last (when reached).
std::vector<UiaElement> holders_of(const Bar& bar, const UiaElement& player) {
  const std::string stop = runtime_id_key(player);
  std::vector<UiaElement> out;
  UiaElement at = bar.element;
  for (int k = 0; k < static_cast<int>(kBarDepth) && at && !stop.empty() && runtime_id_key(at) != stop; ++k) {
    at = parent(at);
    if (at) out.push_back(at);
  }
  return out;
}

// The row of the bar to press on: the middle of the part of the bar that
// lies inside each of its holders. A bar may reach out of the box of
// controls that holds it, and a box clips what reaches out of it. A holder
// that shares only the bar's edge row merely meets it: rectangles are
// rounded out to whole pixels, so boxes that meet share a row.
std::int32_t press_row(const Bar& bar, const std::vector<UiaElement>& holders) {
  std::int64_t top = bar.rect.top, bottom = bar.rect.bottom;
  for (const UiaElement& at : holders) {
    const ElementRect r = element_rect(at);
    if (!r.ok || r.bottom <= top || r.top >= bottom) continue;
    top = std::max<std::int64_t>(top, r.top);
    bottom = std::min<std::int64_t>(bottom, r.bottom);
  }
  return static_cast<std::int32_t>(top + (bottom - top + 1) / 2);
}

void refuse(std::string_view reason) { held_back("SeekBarRefused", "reason=" + std::string(reason)); }

// The clock beside a bar of plain elements that shows no length: the time
// left ("-2:53": a text that starts with a minus and holds one time), else
// the time alone ("0:54": the one text that holds one time). Two texts of one
// time each may be the time and the length apart: which is which, nothing
// tells.
struct BarClock {
  std::uint64_t ms = 0;
  bool left = false;

  // The time behind the playhead, of a clip that long.
  double behind(double length) const { return left ? length - static_cast<double>(ms) : static_cast<double>(ms); }
};
std::optional<BarClock> bar_clock(const UiaElement& player, const UiaElement& bar) {
  const auto texts = find_all_by_control_type(player, "Text").value_or(std::vector<UiaElement>{});
  if (texts.size() > kMaxTimeTexts) return std::nullopt;
  std::vector<std::string> inside;  // a preview of the time under the pointer
  for (const UiaElement& e : find_all_by_control_type(bar, "Text").value_or(std::vector<UiaElement>{}))
    inside.push_back(runtime_id_key(e));
  std::optional<BarClock> alone;
  int alones = 0;
  for (const UiaElement& t : texts) {
    if (std::find(inside.begin(), inside.end(), runtime_id_key(t)) != inside.end()) continue;
    const std::string name = text::trim(node_properties(t).name);
    const std::vector<std::uint64_t> times = clock_times(name);
    if (times.size() != 1) continue;
    if (name.starts_with('-') || name.starts_with("\u2212")) return BarClock{times.front(), true};
    alone = BarClock{times.front(), false};
    ++alones;
  }
  return alones == 1 ? alone : std::nullopt;
}

// A slider of the player's that is no volume slider: its controls are up.
bool shows_a_slider(const UiaElement& player, const ElementRect& video) {
  return static_cast<bool>(position_slider(player, video));
}

}  // namespace

bool bar_seek_would_play(const std::vector<UiaElement>& holders) {
  return std::any_of(holders.begin(), holders.end(), [](const UiaElement& e) {
    return keyword_list_matches(node_properties(e).class_name, "BarSeekPlaysPaused");
  });
}

std::optional<PlayedPart> played_part(const UiaElement& bar, const UiaElement& player) {
  const ElementRect b = element_rect(bar);
  if (!b.ok || !rect_size_in_range(b) || b.width() <= 0 || b.height() <= 0) return std::nullopt;
  // The parts that start at the bar's start, no taller than the bar and
  // short of its end (played, loaded), and any handle: a bar holds nothing
  // else. Beside a row's first button lie more buttons and a clock.
  std::vector<ElementRect> parts, others;
  for (const UiaElement& child :
       find_all(bar, UiaCondition::truth(), TreeScope::children).value_or(std::vector<UiaElement>{})) {
    const ElementRect r = element_rect(child);
    if (!r.ok || !rect_size_in_range(r) || node_properties(child).control_type_name == "text") return std::nullopt;
    const bool from_start = std::llabs(static_cast<std::int64_t>(r.left) - b.left) <= 1;
    const bool within = r.top >= b.top && r.bottom <= b.bottom;
    // From the bar's start to its end (its track, or a part all loaded): it
    // tells nothing of the playhead, and is no handle.
    if (from_start && within && r.width() >= b.width()) continue;
    (from_start && within ? parts : others).push_back(r);
  }
  // A handle stands across the end of the played part: it tells the played
  // part from the loaded one, which alone reads the same. No handle, no
  // played part.
  auto handles = [](const ElementRect& part, const ElementRect& h) {
    const std::int64_t middle = (static_cast<std::int64_t>(h.left) + h.right) / 2;
    return std::llabs(middle - part.right) <= h.width() / 2 + 1;
  };
  std::optional<ElementRect> played;
  for (const ElementRect& part : parts) {
    const bool handled =
        std::all_of(others.begin(), others.end(), [&](const ElementRect& h) { return handles(part, h); });
    if (!handled || others.empty()) continue;
    if (played) return std::nullopt;
    played = part;
  }
  const std::optional<BarClock> clock = played ? bar_clock(player, bar) : std::nullopt;
  if (!clock) return std::nullopt;
  // f of the length is behind the playhead: the time t = f L, the time left
  // r = (1 - f) L.
  const double f = static_cast<double>(played->width() + 1) / static_cast<double>(b.width() + 1);
  const double length = static_cast<double>(clock->ms) / (clock->left ? 1 - f : f);
  if (!(f > 0 && f < 1) || !std::isfinite(length) || length <= 0 ||
      length > static_cast<double>(std::numeric_limits<std::uint64_t>::max() / 2))
    return std::nullopt;
  return PlayedPart{clock->behind(length) / length, static_cast<std::uint64_t>(std::llround(length))};
}

std::optional<SliderPosition> played_part_by_clock(const UiaElement& bar, const UiaElement& player,
                                                   std::uint64_t length_ms) {
  const std::optional<BarClock> clock = length_ms ? bar_clock(player, bar) : std::nullopt;
  if (!clock || clock->ms > length_ms) return std::nullopt;
  const auto length = static_cast<double>(length_ms);
  return SliderPosition{clock->behind(length) / length, "played-part", {}, length_ms};
}

EngineRun run_plain_bar(const UiaElement& from, const std::string& direction, std::int64_t steps,
                        const std::string& rule, WindowHandle video_window) {
  EngineRun run;
  const std::optional<SeekVideo> seen = seek_video_of(from);
  const std::optional<ElementRect> video = seen ? std::optional(seen->picture) : std::nullopt;
  if (seen) run.container = seen->player;
  std::optional<Bar> bar = run.container ? find_bar(run.container, *video) : std::nullopt;
  if (!bar && run.container) {
    if (std::optional<BarBelow> below = bar_below(run.container, *video)) {
      bar = below->bar;
      run.container = below->column;
    }
  }
  // A player that says it would start playing is refused before its
  // controls are woken: a refusal leaves the pointer alone.
  if (!bar && run.container && bar_seek_would_play({run.container})) {
    refuse("paused-bar-seek-plays");
    return run;
  }
  // Some players take their faded controls out of the tree, bar and clock
  // with them, until the pointer moves on the player; what stays in the
  // tree (a play button, a sound toggle, a clock, hidden or not) shows that
  // it has controls. One whose buttons show has its controls up and no bar to
  // wake (a feed's reel, a live stream), and a video that holds no control at
  // all (a page's muted background) has none to wake: their notches go back
  // to the wheel at once, the pointer left alone. So does one whose slider
  // stands in the tree (its controls are up, and its bar was the engine's),
  // and a picture that is an image (an audio player's cover or preview).
  // The pointer wakes them only where it rests on the player that holds them.
  if (!bar && run.container && !batch_at_poster() && !shows_buttons_over(run.container, *video) &&
      !shows_a_slider(run.container, *video) && !picture_is_image(from)) {
    if (const UiaElement control = player_control_in(run.container)) {
      const std::optional<ElementRect> holder = video_box(control);
      wake_controls_until(video_window, holder.value_or(ElementRect{}),
                          [&] { return (bar = find_bar(run.container, *video)).has_value(); });
    }
  }
  if (!bar) {
    refuse("no-bar");
    return run;
  }
  if (!target_accepted(check_seek_bar(bar->element, SeekVideo{seen->picture, run.container}), "plain-bar",
                       bar->element))
    return run;
  run.slider = bar->element;
  const std::vector<UiaElement> holders = holders_of(*bar, run.container);
  if (bar_seek_would_play(holders)) {
    refuse("paused-bar-seek-plays");
    return run;
  }
  run.read_ms = platform::clock().tick_ms();
  run.start =
      bar->drawn ? bar_position(run.slider, run.container, "time-text") : bar_position(run.slider, run.container);
  if (!run.start) {
    refuse(bar->drawn ? "drawn-bar-no-clock-with-length" : "no-position");
    return run;
  }
  const SeekEngineSettings s = read_seek_engine_settings(seek_profile_for_rule(rule), rule, direction);
  const ElementRect& r = bar->rect;
  const double left = r.left;
  const double width = static_cast<double>(r.width()) + 1;
  const double step =
      s.location_seek_step_px > 0 ? s.location_seek_step_px : std::fmax(s.location_seek_step_ratio * width, 1.0);
  const double playhead = std::round(run.start->ratio * width + left);
  const double moved = static_cast<double>(std::max<std::int64_t>(steps, 1)) * step;
  const bool forward = is_forward(direction);
  const double x =
      std::min(left + width - s.location_seek_edge_padding_px,
               std::max(left + s.location_seek_edge_padding_px, forward ? playhead + moved : playhead - moved));
  const std::int32_t tx = round_to_int32(x);
  const std::int32_t ty = press_row(*bar, holders);
  if (DEBUG_LOGGING) {
    debug_log(SEEK_TARGET_LOG, "PLAIN-BAR|dir=" + direction + "|ratio=" + fixed_text(run.start->ratio, 4) + "|source=" +
                                   run.start->source + "|tx=" + std::to_string(tx) + "|ty=" + std::to_string(ty) +
                                   "|lx=" + shortest_text(left) + "|lw=" + shortest_text(width));
  }
  // A step clamped at the bar's end would land on or behind the playhead.
  if (!moves_the_notch_way(tx, playhead, forward)) {
    refuse("at-end");
    return run;
  }
  run.delivered = press_by_pointer({run.slider, {tx, ty}, r}, video_window);
  return run;
}

}  // namespace kv
