// The engine's means after the location seek: moving the slider through its
// RangeValue, Value or LegacyIAccessible pattern, and a plain click on the
// slider computed from its rectangle.
#include <algorithm>
#include <charconv>
#include <cmath>

#include "config/debug.h"
#include "seek/engine.h"
#include "uia/uia.h"

namespace kv {
namespace {

using platform::PatternAction;
using platform::PatternRead;

// A range narrower than this is written in fractions: the whole-unit minimum
// step would move such a slider (a 0..1 ratio slider) to its end in one notch.
constexpr double kWholeUnitRange = 10;

struct RangeBounds {
  double minimum = 0;
  double maximum = 0;
};

// The RangeValue write; the range it read is remembered for the legacy write,
// also when the write fails.
bool range_value_write(const UiaElement& slider, const SeekEngineSettings& s, std::optional<RangeBounds>& memory) {
  const auto value = pattern_number(slider, PatternRead::range_value);
  const auto minimum = pattern_number(slider, PatternRead::range_minimum);
  const auto maximum = pattern_number(slider, PatternRead::range_maximum);
  if (!value || !minimum || !maximum) return false;
  memory = RangeBounds{*minimum, *maximum};
  // A reversed range or a value that is not a number has no sound target.
  if (!std::isfinite(*value) || !std::isfinite(*minimum) || !std::isfinite(*maximum) || *maximum < *minimum) {
    return false;
  }
  const double range = *maximum - *minimum;
  const double ratio_step = s.value_step_ratio * range;
  const double step = range >= kWholeUnitRange ? std::max(std::round(ratio_step), 1.0) : ratio_step;
  const double target = std::clamp(is_forward(s.direction) ? *value + step : *value - step, *minimum, *maximum);
  // At the end already: a write of the same value moves nothing.
  if (target == *value) return false;
  return pattern_action(slider, PatternAction::range_set_value, target);
}

// A number in the text: the digits before a percent sign, else the whole
// text as a decimal or exponent number (surrounding blanks make it fail).
std::optional<double> legacy_number(const std::string& text) {
  double n = 0;
  if (const Regex* regex = percent_text_regex()) {
    if (const auto groups = regex->captures(text); groups && groups->size() > 1 && (*groups)[1]) {
      const std::string& digits = *(*groups)[1];
      const auto r = std::from_chars(digits.data(), digits.data() + digits.size(), n);
      if (r.ec == std::errc() && r.ptr == digits.data() + digits.size()) return n;
    }
  }
  std::string_view whole = text;
  if (whole.starts_with('+') && !whole.substr(1).starts_with('-')) whole.remove_prefix(1);
  const auto r = std::from_chars(whole.data(), whole.data() + whole.size(), n);
  if (whole.empty() || r.ec != std::errc() || r.ptr != whole.data() + whole.size() || !std::isfinite(n)) {
    return std::nullopt;
  }
  return n;
}

bool legacy_value_write(const UiaElement& slider, const SeekEngineSettings& s,
                        const std::optional<RangeBounds>& memory) {
  const auto text = pattern_text(slider, PatternRead::legacy_value);
  if (!text) return false;
  // Some players take a write of the unchanged text as the cue to refresh.
  pattern_action(slider, PatternAction::legacy_set_value, *text);
  if (!s.enable_legacy_value_write) return false;
  const auto n = legacy_number(*text);
  if (!n) return false;
  const double base = memory && memory->maximum - memory->minimum > 0 ? memory->maximum - memory->minimum : *n;
  const double step = std::max(std::round(s.legacy_step_ratio * base), 1.0);
  const double target = std::max(is_forward(s.direction) ? *n + step : *n - step, 0.0);
  return pattern_action(slider, PatternAction::legacy_set_value, shortest_text(target));
}

}  // namespace

bool try_value_writes(const UiaElement& slider, const SeekEngineSettings& s) {
  std::optional<RangeBounds> memory;
  bool written = range_value_write(slider, s, memory);
  if (!written) {
    if (const auto text = pattern_text(slider, PatternRead::value_text); text && !text->empty()) {
      pattern_action(slider, PatternAction::value_set_value, *text);
    }
    written = legacy_value_write(slider, s, memory);
  }
  if (written) batch_input_sent();
  return written;
}

bool try_range_value_write(const UiaElement& slider, const SeekEngineSettings& s) {
  std::optional<RangeBounds> memory;
  const bool written = range_value_write(slider, s, memory);
  if (written) batch_input_sent();
  return written;
}

bool click_fallback(const UiaElement& element, const SeekSliders& sliders, const SeekEngineSettings& s,
                    EngineRun& used) {
  UiaElement target;
  if (sliders.primary && element_rect(sliders.primary).ok) {
    target = sliders.primary;
  } else if (sliders.alternative && s.allow_seek_fallback) {
    target = sliders.alternative;
  } else {
    return false;
  }
  const ElementRect rect = element_rect(target);
  if (!rect.ok || !rect_size_in_range(rect)) return false;
  // The step starts where playback stands: a click beside the middle or
  // beside the pointer moves it by an unknown amount, either way.
  if (!(target == used.slider)) {
    const SliderReading reading = read_slider(s.rule, target, element, {});
    used = EngineRun{false, target, element, reading.position, std::nullopt, {}};
  }
  if (!used.start) return false;
  const double left = rect.left;
  const double top = rect.top;
  const double width = static_cast<double>(rect.right) - rect.left + 1;
  const double height = static_cast<double>(rect.bottom) - rect.top + 1;
  const double lo = left + s.edge_padding_px;
  const double hi = left + width - s.edge_padding_px;
  const double base_x = left + used.start->ratio * width;
  const double delta = s.step_ratio * width;
  double x = is_forward(s.direction) ? base_x + delta : base_x - delta;
  // A slider narrower than its two margins has no room to step: its middle.
  x = lo <= hi ? std::clamp(x, lo, hi) : left + 0.5 * width;
  const double y = s.center_y_ratio * height + top;
  if (DEBUG_LOGGING) {
    debug_log(SEEK_TARGET_LOG, "NSEEK|click-fallback|dir=" + s.direction + "|rule=" + s.rule +
                                   "|cls=" + log_field(node_properties(target).class_name) +
                                   "|rx=" + fixed_text(left, 0) + "|ry=" + fixed_text(top, 0) +
                                   "|rw=" + fixed_text(width, 0) + "|rh=" + fixed_text(height, 0) +
                                   "|base_x=" + fixed_text(base_x, 0) + "|target_x=" + fixed_text(x, 0) +
                                   "|target_y=" + fixed_text(y, 0) + "|step_ratio=" + shortest_text(s.step_ratio) +
                                   "|center_y_ratio=" + shortest_text(s.center_y_ratio));
  }
  const platform::Point32 point{truncate_to_int32(x), truncate_to_int32(y)};
  if (!moves_the_notch_way(point.x, std::trunc(base_x), is_forward(s.direction))) return false;
  return post_click({s.click_mode,
                     target,
                     point,
                     s.message_target,
                     s.message_fallback_target,
                     {},
                     s.click_options,
                     s.video_window,
                     rect});
}

}  // namespace kv
