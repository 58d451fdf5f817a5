// Spatial checks of the pointer against the seek slider and the video container.
#include "detect/spatial.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "config/config.h"
#include "rules/layout.h"
#include "uia/uia.h"

namespace kv {
namespace {

constexpr std::int64_t kMaxSpan = std::numeric_limits<std::int32_t>::max();
constexpr char kLeftOfSlider[] = "reject:mouse-left-of-slider";

// A rectangle an ancestor may be judged by: its size fits a signed 32-bit number.
std::optional<ScreenBox> fitting(std::optional<ScreenBox> box) {
  if (!box || box->r - box->l >= kMaxSpan || box->b - box->t >= kMaxSpan) return std::nullopt;
  return box;
}

std::int32_t truncate_to_int32(double v) {
  if (std::isnan(v)) return 0;
  const double t = std::trunc(v);
  if (t <= std::numeric_limits<std::int32_t>::min()) return std::numeric_limits<std::int32_t>::min();
  if (t >= std::numeric_limits<std::int32_t>::max()) return std::numeric_limits<std::int32_t>::max();
  return static_cast<std::int32_t>(t);
}

// The sides of the container that the pointer lies beyond; the right and bottom
// edges allow one pixel.
std::string outside_sides(const ScreenBox& c, std::int32_t x, std::int32_t y) {
  std::string sides;
  if (x < c.l) sides += "left,";
  if (x > c.r + 1) sides += "right,";
  if (y < c.t) sides += "top,";
  if (y > c.b + 1) sides += "bottom,";
  return sides;
}

struct Container {
  ScreenBox box;
  std::uint64_t level = 0;  // 0 for the parent of the element the climb starts from
};

// What a climb found: the first ancestor within the climb limit (a negative
// limit sets none) whose rectangle can be read and that `qualifies`, below
// the first web document met. A document is the page around the player,
// never the player; it ends the climb and bounds the player (a frame's page
// holds the whole of a player embedded in it). `page_root`: the container is
// the box of the page itself (see find_container).
struct Found {
  std::optional<Container> container;
  std::optional<ScreenBox> document;
  bool page_root = false;
};

ScreenBox box_of(const ElementRect& r) { return {r.left, r.top, r.right, r.bottom}; }
// A box that fits a signed 32-bit number as an element's rectangle.
ElementRect rect_of(const ScreenBox& b) {
  return {true, static_cast<std::int32_t>(b.l), static_cast<std::int32_t>(b.t), static_cast<std::int32_t>(b.r),
          static_cast<std::int32_t>(b.b)};
}

bool apart(const ScreenBox& a, const ScreenBox& b) { return a.r < b.l || b.r < a.l || a.b < b.t || b.b < a.t; }

bool same_box(const ScreenBox& a, const ScreenBox& b) {
  return std::abs(a.l - b.l) <= kEdgeSlack && std::abs(a.t - b.t) <= kEdgeSlack && std::abs(a.r - b.r) <= kEdgeSlack &&
         std::abs(a.b - b.b) <= kEdgeSlack;
}

// With the box of the element the climb starts from, `start`: a climb that
// passed an ancestor lying wholly apart from it (a player the page docked out
// of its place, its own boxes left out of the tree) and that then qualifies a
// box as large as the document above it has found the page's root, which
// holds the element only because it holds the whole page: marked
// `page_root`, with the document. The parent is read only then. A player
// filling a frame's page or the screen lies inside each of its ancestors, and
// a wrapper beside its bar is never the size of the page. `qualifies` is
// also told whether the climb passed such an ancestor.
template <class Qualifies>
Found find_container(SpatialClimb& climb, const std::optional<ScreenBox>& start, std::int64_t max_climb,
                     Qualifies qualifies) {
  bool passed_apart = false;
  for (std::uint64_t k = 0; k < static_cast<std::uint64_t>(max_climb) && climb.up(); ++k) {
    const auto box = fitting(climb.box());
    if (climb.is_document()) return {std::nullopt, box};
    if (box && qualifies(*box, passed_apart)) {
      Found found{Container{*box, k}, std::nullopt};
      if (passed_apart && climb.up() && climb.is_document()) {
        const auto document = fitting(climb.box());
        found.page_root = document && same_box(*box, *document);
        if (found.page_root) found.document = document;
      }
      return found;
    }
    passed_apart = passed_apart || (start && box && apart(*box, *start));
  }
  return {};
}

std::string container_result(const ScreenBox& c, std::int32_t x, std::int32_t y) {
  const std::string sides = outside_sides(c, x, y);
  return sides.empty() ? "pass" : "reject:mouse-outside-video-container:" + sides;
}

// The player around a strip of controls along its top, in a container that
// reaches the strip's top: the strip with the picture under it (the pass's
// picture, when it lies there: across from the slider, reaching below it,
// starting at most `strip` pixels under it, inside the container); else the
// container when it is no taller than a wide picture of its width with a
// bar's share more (a player's box: a column that goes on with a headline and
// text under the player is taller); else the strip alone, down to the
// slider's effective bottom.
ScreenBox below_top_strip(const ScreenBox& container, const ScreenBox& slider,
                          const std::optional<ElementRect>& picture, std::int64_t strip, double effective_bottom) {
  const double bar_share = read_layout_settings().bar_max_height;
  if (picture && picture->ok) {
    const ScreenBox p{picture->left, picture->top, picture->right, picture->bottom};
    const bool under = p.l <= slider.r && p.r >= slider.l && p.b > slider.b && p.t <= slider.b + strip &&
                       p.l >= container.l - kEdgeSlack && p.r <= container.r + kEdgeSlack &&
                       p.b <= container.b + kEdgeSlack;
    if (under) return {std::min(p.l, slider.l), std::min(p.t, container.t), std::max(p.r, slider.r), p.b};
  }
  if (static_cast<double>(container.h()) <= static_cast<double>(container.w()) * 9 / 16 * (1 + bar_share) + kEdgeSlack)
    return container;
  return {container.l, container.t, container.r, static_cast<std::int64_t>(std::floor(effective_bottom)) - 1};
}

// The pass's picture with a bar along its bottom (across it, or in a strip
// just below it): the box around the two, when the picture lies there.
std::optional<ScreenBox> picture_with_bar(const ScreenBox& slider, const std::optional<ElementRect>& picture,
                                          std::int64_t strip) {
  if (!picture || !picture->ok) return std::nullopt;
  const ScreenBox p{picture->left, picture->top, picture->right, picture->bottom};
  const bool along =
      slider.l >= p.l - kEdgeSlack && slider.r <= p.r + kEdgeSlack && slider.t >= p.t && slider.t <= p.b + strip;
  if (!along) return std::nullopt;
  return ScreenBox{std::min(p.l, slider.l), p.t, std::max(p.r, slider.r), std::max(p.b, slider.b)};
}

// A live element; the access layer remembers what a probe has read of it.
class LiveClimb final : public SpatialClimb {
 public:
  explicit LiveClimb(const UiaElement& start) : at_(start) {}
  std::optional<ScreenBox> box() override {
    const ElementRect r = element_rect(at_);
    if (!r.ok) return std::nullopt;
    return box_of(r);
  }
  bool is_group() override { return node_properties(at_).control_type_name == "group"; }
  bool is_document() override { return node_properties(at_).control_type_name == "document"; }
  bool up() override {
    UiaElement next = parent(at_);
    if (!next) return false;
    at_ = std::move(next);
    return true;
  }

 private:
  UiaElement at_;
};

}  // namespace

bool slider_box_large_enough(const ScreenBox& slider) {
  auto state = STATE.lock();
  return static_cast<double>(slider.w()) >= config_get_number(*state, {"Rect", "SliderSpatialMinWidth"}, 150) &&
         static_cast<double>(slider.h()) >= config_get_number(*state, {"Rect", "SliderSpatialMinHeight"}, 5);
}

std::optional<SpatialVerdict> slider_spatial_verdict(SpatialClimb& slider, std::int32_t x, std::int32_t y,
                                                     const std::optional<ElementRect>& picture) {
  const auto s = slider.box();
  if (!s) return std::nullopt;
  std::int64_t max_climb = 0;
  double min_above_px = 0, max_effective_height = 0, min_container_height = 0;
  {
    auto state = STATE.lock();
    max_climb = config_get_int(*state, {"Depth", "SliderSpatialMaxClimb"}, 5);
    min_above_px = config_get_number(*state, {"Rect", "SliderAncestorMinAboveSliderPx"}, 50);
    max_effective_height = config_get_number(*state, {"Rect", "SliderMaxEffectiveHeight"}, 30);
    min_container_height = config_get_number(*state, {"Rect", "VideoContainerMinHeight"}, 200);
  }
  // A tall slider (a whole control bar) counts only with its top part.
  const double effective_bottom = max_effective_height > 0 && max_effective_height < static_cast<double>(s->h())
                                      ? static_cast<double>(s->t) + max_effective_height
                                      : static_cast<double>(s->b + 1);
  SpatialVerdict v = Json::object();
  v["sliderX"] = s->l;
  v["sliderY"] = s->t;
  v["sliderW"] = s->w();
  v["sliderH"] = s->h();
  v["sliderBottom"] = s->b + 1;
  v["effectiveBottom"] = effective_bottom;
  v["mouseX"] = x;
  v["mouseY"] = y;
  const std::int64_t min_above = truncate_to_int32(min_above_px);
  // It holds the slider (a bar may sit on the player's bottom or top edge), is
  // as tall as a video and reaches well beyond the slider: above it for a bar
  // across the picture's bottom, below it for a strip of controls over its top.
  // Or, below any ancestor apart from the slider, it crosses the slider's
  // row and holds part of it, with the bar along its bottom: Firefox keeps a
  // translated slider's box where the player first laid it out, so a player
  // docked narrower in a corner holds its slider's box only in part. Above
  // an ancestor apart, a page column may cross it so too.
  auto [container, document, page_root] =
      find_container(slider, *s, max_climb, [&](const ScreenBox& a, bool passed_apart) {
        if (a.w() < s->w() || a.b < s->b || a.t > s->t || static_cast<double>(a.h()) < min_container_height)
          return false;
        if (a.l <= s->l && a.r >= s->r) return s->t - a.t >= min_above || a.b - s->b >= min_above;
        return !passed_apart && a.l <= s->r && a.r >= s->l && s->t - a.t >= min_above &&
               a.b - s->b <= kPlayerBelowSliderMaxPx;
      });
  // A container whose bottom is close below the slider is the player: the
  // play button beside the bar and the time text by it are on it, so its
  // bounds decide. One that does not rise well above the slider holds a strip
  // over the player's top, but may be a page column that starts with the
  // player and goes on with its headline and text: there the picture under
  // the strip bounds the player below it (below_top_strip). A taller one (a
  // page column) tells nothing about the player's edges but where the pass's
  // picture lies with the bar along it; without one (the page's document is
  // none) only the slider and the page's edges do. Nor does the page's root:
  // there the picture with the bar along it is the player, else it counts as none.
  std::optional<ScreenBox> player;
  bool in_column = false;
  if (page_root) {
    player = picture_with_bar(*s, picture, min_above);
    if (!player) container.reset();
  } else if (container && container->box.b - s->b <= kPlayerBelowSliderMaxPx) {
    player = container->box;
  } else if (container && s->t - container->box.t < min_above) {
    player = below_top_strip(container->box, *s, picture, min_above, effective_bottom);
  } else if (container) {
    // A page column around the picture and its bar: Firefox leaves the
    // player's own box out of its tree, so that its strip of controls stands
    // in the column beside the headline and text. The picture with the bar
    // along it bounds the player, the play button left of the bar included;
    // below, the slider's own refusal holds.
    player = picture_with_bar(*s, picture, min_above);
    in_column = true;
  }
  if ((!player || in_column) && static_cast<double>(y) > effective_bottom) {
    v["result"] = "reject:mouse-below-slider";
    return v;
  }
  if (!player) {
    if (x < s->l) {
      v["result"] = kLeftOfSlider;
      return v;
    }
    if (!container) {
      v["result"] = document ? container_result(*document, x, y) : "pass:no-suitable-ancestor";
      return v;
    }
  }
  // A column that leaves the slider's refusals bounds the player at its edges.
  const ScreenBox a = player ? *player : container->box;
  v["ancestorX"] = a.l;
  v["ancestorY"] = a.t;
  v["ancestorW"] = a.w();
  v["ancestorH"] = a.h();
  v["ancestorBottom"] = a.b + 1;
  v["climbLevel"] = container->level;
  v["result"] = container_result(a, x, y);
  return v;
}

std::optional<SpatialVerdict> container_spatial_verdict(SpatialClimb& element, std::int32_t x, std::int32_t y,
                                                        const std::optional<ElementRect>& picture) {
  const auto e = element.box();
  if (!e) return std::nullopt;
  std::int64_t max_climb = 0;
  double min_width = 0, min_height = 0, min_above_px = 0;
  {
    auto state = STATE.lock();
    max_climb = config_get_int(*state, {"Depth", "SliderSpatialMaxClimb"}, 5);
    min_width = config_get_number(*state, {"Rect", "VideoContainerMinWidth"}, 200);
    min_height = config_get_number(*state, {"Rect", "VideoContainerMinHeight"}, 200);
    min_above_px = config_get_number(*state, {"Rect", "SliderAncestorMinAboveSliderPx"}, 50);
  }
  const auto qualifies = [&](const ScreenBox& a, bool = false) {
    return static_cast<double>(a.w()) >= min_width && static_cast<double>(a.h()) >= min_height && element.is_group();
  };
  // A hit found by a search below another element can be the player itself:
  // then its own bounds are the player's, not those of the page around it.
  Found found;
  if (const auto own = fitting(e); own && qualifies(*own)) found.container = Container{*own, 0};
  const bool climbed = !found.container;
  if (climbed) found = find_container(element, std::nullopt, max_climb, qualifies);
  std::optional<ScreenBox> bound = found.container ? found.container->box : found.document;
  // A control in a strip along the top of the box around it may sit in a page
  // column that starts with the player and goes on with its headline and text:
  // as for a seek slider there, a box taller than a picture of its width
  // bounds only the strip.
  const std::int64_t min_above = truncate_to_int32(min_above_px);
  if (climbed && found.container && e->t - bound->t < min_above)
    bound = below_top_strip(*bound, *e, std::nullopt, min_above, static_cast<double>(e->b + 1));
  // A box that is the picture's own (the video element, a hit on Firefox's
  // toggle over it) leaves out the strip of controls along or below it: the
  // player's box is the outermost one above it that holds no more than the
  // picture and such strips.
  if (found.container && picture && picture->ok && same_box(*bound, box_of(*picture))) {
    const LayoutSettings settings = read_layout_settings();
    for (std::int64_t k = 0; k < max_climb && element.up() && !element.is_document(); ++k) {
      const auto box = fitting(element.box());
      if (!box || !box_holds_picture(rect_of(*box), *picture, settings)) break;
      bound = box;
    }
  }
  SpatialVerdict v = Json::object();
  v["result"] = bound ? container_result(*bound, x, y) : "pass:no-suitable-ancestor";
  v["mouseX"] = x;
  v["mouseY"] = y;
  v["containerX"] = e->l;
  v["containerY"] = e->t;
  v["containerW"] = e->w();
  v["containerH"] = e->h();
  v["stage"] = "container";
  return v;
}

std::optional<SpatialVerdict> slider_spatial_check(const UiaElement& slider, std::int32_t x, std::int32_t y,
                                                   const std::optional<ElementRect>& picture) {
  LiveClimb climb(slider);
  return slider_spatial_verdict(climb, x, y, picture);
}

std::optional<SpatialVerdict> slider_spatial_check_if_rect(const UiaElement& slider, std::int32_t x, std::int32_t y,
                                                           const std::optional<ElementRect>& picture) {
  return slider_spatial_check(slider, x, y, picture);
}

bool slider_large_enough(const UiaElement& slider) {
  const auto s = LiveClimb(slider).box();
  return s && slider_box_large_enough(*s);
}

std::optional<SpatialVerdict> container_spatial_check(const UiaElement& element, std::int32_t x, std::int32_t y,
                                                      const std::optional<ElementRect>& picture) {
  LiveClimb climb(element);
  return container_spatial_verdict(climb, x, y, picture);
}

bool spatial_verdict_rejects(const std::optional<SpatialVerdict>& verdict) {
  if (!verdict) return false;
  const Json* result = json_member(*verdict, "result");
  return result && result->is_string() && result->get_ref<const std::string&>().starts_with("reject:");
}

bool picture_may_lift(const std::optional<SpatialVerdict>& verdict) {
  if (!verdict) return false;
  const Json* result = json_member(*verdict, "result");
  return result && result->is_string() && result->get_ref<const std::string&>() == kLeftOfSlider;
}

}  // namespace kv
