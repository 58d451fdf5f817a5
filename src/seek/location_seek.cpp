// The location seek: a click one step beside where playback stands on the
// slider. For the tracking-seek rule the step is corrected by the history of
// the last seeks, because that player reports its position late and the
// position it reports falls back behind the one just sought to.
#include <cmath>

#include "config/debug.h"
#include "platform/clock.h"
#include "seek/engine.h"
#include "uia/uia.h"

namespace kv {
namespace {

// The history fields one direction reads and writes.
struct DirectionFields {
  std::optional<double> SeekHistory::*regress_ratio;
  std::optional<std::uint32_t> SeekHistory::*regress_tick;
  std::optional<double> SeekHistory::*recent_ratio;
  std::optional<std::uint32_t> SeekHistory::*recent_tick;
  std::optional<std::int32_t> SeekHistory::*last_x;
  std::optional<std::uint32_t> SeekHistory::*last_x_tick;
};
constexpr DirectionFields kForwardFields{&SeekHistory::fwd_regress_ratio, &SeekHistory::fwd_regress_tick,
                                         &SeekHistory::recent_max_ratio,  &SeekHistory::recent_max_tick,
                                         &SeekHistory::last_fwd_x,        &SeekHistory::last_fwd_x_tick};
constexpr DirectionFields kBackwardFields{&SeekHistory::bwd_regress_ratio, &SeekHistory::bwd_regress_tick,
                                          &SeekHistory::recent_min_ratio,  &SeekHistory::recent_min_tick,
                                          &SeekHistory::last_bwd_x,        &SeekHistory::last_bwd_x_tick};

// One direction of the compensation: forward moves toward ratio 1 and larger
// x, backward toward 0 and smaller x. Its limits are maxima forward, minima
// backward.
struct Way {
  const DriftDirection& d;
  const DirectionFields& f;
  double sign;  // +1 forward, -1 backward

  bool ahead(double a, double b) const { return sign > 0 ? a > b : a < b; }
  bool within_limit(double v, double limit) const { return sign > 0 ? v <= limit : v >= limit; }
  // The larger (forward) or smaller (backward) of two ratios; a NaN yields to the other.
  double furthest(double a, double b) const { return sign > 0 ? std::fmax(a, b) : std::fmin(a, b); }
  // The end of the slider a ratio moves away from.
  double start_edge() const { return sign > 0 ? 0.0 : 1.0; }
};

bool within_window(const std::optional<std::uint32_t>& tick, std::uint32_t now, std::uint32_t window_ms) {
  return tick && platform::ticks_since(now, *tick) <= window_ms;
}

struct Target {
  double ratio = 0;
  double eff = 0;
  double step = 0;
  double extra = 0;
  bool regress = false;
  double x = 0;
};

void compensate_ratio(const Way& w, const std::optional<SeekCacheHit>& hit, std::uint32_t now, Target& t) {
  const DriftDirection& d = w.d;
  if (d.regress_enabled && hit && hit->last_eff_ratio) {
    const double a = *hit->last_eff_ratio;
    if (w.ahead(a, w.start_edge()) && within_window(hit->last_eff_tick, now, d.regress_window_ms) &&
        w.within_limit(w.furthest(a, t.ratio), d.regress_limit) && w.ahead(a, t.ratio + w.sign * d.regress_epsilon)) {
      t.eff = a;
      t.regress = true;
      // No extra pixels again while the reported position has not moved since
      // the last compensation that added them.
      const auto& last = (*hit).*w.f.regress_ratio;
      const bool unmoved = last && within_window((*hit).*w.f.regress_tick, now, d.regress_window_ms) &&
                           std::fabs(*last - t.ratio) <= d.regress_epsilon;
      if (!unmoved) t.extra = std::fmax(d.regress_extra_multiplier * t.step, d.regress_min_extra_px);
    }
  }
  if (d.anchor_enabled && hit && (*hit).*w.f.recent_ratio) {
    const double c = *((*hit).*w.f.recent_ratio);
    if (w.ahead(c, w.start_edge()) && within_window((*hit).*w.f.recent_tick, now, d.anchor_window_ms) &&
        w.within_limit(w.furthest(c, t.eff), d.anchor_limit) && w.ahead(c, t.eff + w.sign * d.anchor_epsilon)) {
      t.eff = c;
    }
  }
  if (d.boost_enabled && w.within_limit(t.eff, d.boost_limit)) t.step = std::max(t.step, d.boost_multiplier * t.step);
}

void guard_pixels(const Way& w, const std::optional<SeekCacheHit>& hit, std::uint32_t now, double lo, double hi,
                  Target& t) {
  const DriftDirection& d = w.d;
  const double bound = w.sign > 0 ? hi : lo;
  if (!hit || !((*hit).*w.f.last_x)) return;
  const double previous = *((*hit).*w.f.last_x);
  const auto& previous_tick = (*hit).*w.f.last_x_tick;
  // The target never falls behind the previous target of this direction.
  if (d.guard_enabled && w.within_limit(t.eff, d.guard_limit) && within_window(previous_tick, now, d.guard_window_ms) &&
      w.ahead(previous, t.x + w.sign * d.guard_tolerance_px)) {
    t.x = w.ahead(previous, bound) ? bound : previous;
  }
  // A target that would not move past the previous one is pushed beyond it.
  if (d.push_enabled && w.within_limit(t.eff, d.push_limit) && within_window(previous_tick, now, d.push_window_ms) &&
      !w.ahead(t.x, previous + w.sign * d.push_min_delta_px)) {
    t.x = previous + w.sign * d.push_extra_px;
    if (w.ahead(t.x, bound)) t.x = bound;
  }
}

void store_seek(const std::string& key, const SeekSliders& sliders, const ElementRect& rect, std::uint32_t now,
                const Target& t, std::int32_t tx, const std::optional<Way>& way,
                const std::optional<SeekCacheHit>& hit) {
  SeekCacheEntry entry;
  entry.primary = sliders.primary;
  entry.alternative = sliders.alternative;
  entry.slider_rect = rect;
  entry.stamp = now;
  entry.pressed = true;
  entry.pressed_key = runtime_id_key(sliders.location());  // read for the press
  entry.last_eff_ratio = t.eff;
  entry.last_eff_tick = now;
  if (hit) {
    // The regress fields outlive a seek in the other direction.
    entry.fwd_regress_ratio = hit->fwd_regress_ratio;
    entry.fwd_regress_tick = hit->fwd_regress_tick;
    entry.bwd_regress_ratio = hit->bwd_regress_ratio;
    entry.bwd_regress_tick = hit->bwd_regress_tick;
  }
  if (way) {
    const DirectionFields& f = way->f;
    if (t.regress && t.extra > 0) {
      entry.*f.regress_ratio = t.ratio;
      entry.*f.regress_tick = now;
    }
    const bool recent_live =
        hit && (*hit).*f.recent_ratio && within_window((*hit).*f.recent_tick, now, way->d.anchor_window_ms);
    entry.*f.recent_ratio = recent_live ? way->furthest(*((*hit).*f.recent_ratio), t.eff) : t.eff;
    entry.*f.recent_tick = now;
    entry.*f.last_x = tx;
    entry.*f.last_x_tick = now;
  }
  seek_cache_insert(key, std::move(entry));
}

}  // namespace

bool encloses(const ElementRect& outer, const ElementRect& inner) {
  return inner.left >= outer.left && inner.right <= outer.right && inner.top >= outer.top &&
         inner.bottom <= outer.bottom;
}

bool rects_meet(const ElementRect& a, const ElementRect& b) {
  return a.left <= b.right && a.right >= b.left && a.top <= b.bottom && a.bottom >= b.top;
}

bool same_rect(const ElementRect& a, const ElementRect& b) {
  return a.ok && b.ok && a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool rect_holds(const ElementRect& r, platform::Point32 p) {
  return r.ok && p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

bool rect_size_in_range(const ElementRect& r) {
  constexpr std::uint32_t kLimit = 2'147'483'647;
  return static_cast<std::uint32_t>(r.right) - static_cast<std::uint32_t>(r.left) < kLimit &&
         static_cast<std::uint32_t>(r.bottom) - static_cast<std::uint32_t>(r.top) < kLimit;
}

bool location_seek(const UiaElement& element, const SeekEngineSettings& s, const SeekSliders& sliders,
                   const std::optional<SeekCacheHit>& hit, const std::optional<std::string>& cache_key,
                   const std::optional<SliderPosition>& position) {
  const UiaElement& slider = sliders.location();
  if (!s.use_location_value_seek || !slider) return false;
  const ElementRect rect = hit && hit->slider_rect.ok ? hit->slider_rect : element_rect(slider);
  if (!rect.ok || !rect_size_in_range(rect)) return false;
  const double left = rect.left;
  const double top = rect.top;
  const double width = static_cast<double>(rect.right) - rect.left + 1;
  const double height = static_cast<double>(rect.bottom) - rect.top + 1;

  if (!position) return false;
  Target t;
  t.ratio = t.eff = position->ratio;
  const std::uint32_t now = platform::clock().tick_ms();
  t.step = s.location_seek_step_px > 0 ? s.location_seek_step_px : std::fmax(s.location_seek_step_ratio * width, 1.0);

  // Only the tracking rule compensates, and only for the two exact direction texts.
  std::optional<Way> way;
  if (s.rule == TRACKING_SEEK_RULE) {
    if (s.direction == "forward") way.emplace(Way{s.drift.forward, kForwardFields, 1.0});
    if (s.direction == "backward") way.emplace(Way{s.drift.backward, kBackwardFields, -1.0});
  }
  if (way) compensate_ratio(*way, hit, now, t);

  const double base = std::round(t.eff * width + left);
  t.x = is_forward(s.direction) ? base + t.step + t.extra : base - t.step - t.extra;
  const double lo = left + s.location_seek_edge_padding_px;
  const double hi = left + width - s.location_seek_edge_padding_px;
  t.x = std::min(hi, std::max(lo, t.x));
  if (way) guard_pixels(*way, hit, now, lo, hi, t);

  const std::int32_t tx = round_to_int32(t.x);
  const std::int32_t ty = round_to_int32(height * 0.5 + top);
  if (!moves_the_notch_way(tx, std::round(t.ratio * width + left), is_forward(s.direction))) {
    if (DEBUG_LOGGING) {
      debug_log(SEEK_TARGET_LOG, "NSEEK|at-end|dir=" + s.direction + "|rule=" + s.rule +
                                     "|ratio=" + fixed_text(t.ratio, 4) + "|tx=" + std::to_string(tx));
    }
    return false;
  }
  if (DEBUG_LOGGING) {
    debug_log(SEEK_TARGET_LOG, "NSEEK|target|dir=" + s.direction + "|rule=" + s.rule +
                                   "|ratio=" + fixed_text(t.ratio, 4) + "|eff=" + fixed_text(t.eff, 4) +
                                   "|regress=" + bool_text(t.regress) + "|extra_px=" + fixed_text(t.extra, 1) +
                                   "|tx=" + std::to_string(tx) + "|ty=" + std::to_string(ty) +
                                   "|lx=" + shortest_text(left) + "|lw=" + shortest_text(width));
  }
  ClickRequest click{s.click_mode,    slider,         {tx, ty}, s.message_target, s.message_fallback_target, {},
                     s.click_options, s.video_window, rect};
  for (const UiaElement* e : {&sliders.primary, &sliders.alternative, &element})
    if (*e) click.elements.push_back(*e);
  const bool delivered = post_click(click);
  if (DEBUG_LOGGING) {
    debug_log(SEEK_TARGET_LOG, "NSEEK|dispatch|dir=" + s.direction + "|rule=" + s.rule + "|mode=" + s.click_mode +
                                   "|ok=" + bool_text(delivered));
  }
  if (!delivered) return false;
  if (s.enable_seek_cache && cache_key) store_seek(*cache_key, sliders, rect, now, t, tx, way, hit);
  return true;
}

}  // namespace kv
