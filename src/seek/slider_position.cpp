// Where playback stands on a seek slider, as a ratio from 0 to 1: the slider's
// own percentage text (media sliders), its RangeValue, or a percentage shown
// near the video.
#include <algorithm>
#include <charconv>
#include <cmath>

#include "base/compiled_regex.h"
#include "base/text.h"
#include "config/config.h"
#include "config/profiles.h"
#include "seek/engine.h"
#include "uia/uia.h"

namespace kv {
namespace {

using platform::PatternRead;

std::optional<double> range_ratio(const UiaElement& slider) {
  const auto value = pattern_number(slider, PatternRead::range_value);
  const auto minimum = pattern_number(slider, PatternRead::range_minimum);
  const auto maximum = pattern_number(slider, PatternRead::range_maximum);
  if (!value || !minimum || !maximum || !(*maximum > *minimum)) return std::nullopt;
  const double ratio = (*value - *minimum) / (*maximum - *minimum);
  // A NaN value gives no position rather than an undefined clamp.
  if (std::isnan(ratio)) return std::nullopt;
  return std::clamp(ratio, 0.0, 1.0);
}

std::optional<std::string> media_slider_class(const Json& profile) {
  const Json* v = json_member(profile, "MediaSliderClass");
  if (!v || !v->is_string() || v->get_ref<const std::string&>().empty()) return std::nullopt;
  return text::ascii_lower(v->get<std::string>());
}

std::optional<SliderPosition> own_percent_text(const UiaElement& slider) {
  for (auto [what, source] : {std::pair{PatternRead::value_text, "valuepattern-percent"},
                              std::pair{PatternRead::legacy_value, "legacy-percent"}}) {
    if (const auto text = pattern_text(slider, what))
      if (const auto ratio = percent_from_text(*text)) return SliderPosition{*ratio, source};
  }
  return std::nullopt;
}

UiaElement find_viewer_root(const UiaElement& container, const Json& profile) {
  const Json* classes = json_member(profile, "ViewerRootClasses");
  const Json* names = json_member(profile, "ViewerRootNameContainsAny");
  const bool need_name = names && names->is_array() && !names->empty();
  std::int64_t depth = 0;
  {
    auto state = STATE.lock();
    depth = config_get_int(*state, {"Depth", "VideoContainerLookup"}, 10);
  }
  UiaElement at = container;
  for (std::int64_t i = 0; i < depth && at; ++i, at = parent(at)) {
    const NodeProperties p = node_properties(at);
    if (classes && name_contains_any(p.class_name, *classes) && (!need_name || name_contains_any(p.name, *names)))
      return at;
  }
  return {};
}

std::optional<SliderPosition> percent_near(const UiaElement& container, const Json& profile) {
  std::vector<UiaElement> candidates;
  if (json_is_true(profile, "PreferViewerRoot"))
    if (UiaElement root = find_viewer_root(container, profile)) candidates.push_back(std::move(root));
  candidates.push_back(container);
  if (candidates.size() == 2) {
    // The container may be its own viewer root: search it once. Elements
    // without a runtime id cannot be told apart and are both searched.
    const std::string key = runtime_id_key(candidates[0]);
    if (!key.empty() && key == runtime_id_key(candidates[1])) candidates.pop_back();
  }
  for (const UiaElement& candidate : candidates) {
    for (std::string_view type : {"Text", "Slider", "Group"}) {
      for (const UiaElement& e : find_all_by_control_type(candidate, type).value_or(std::vector<UiaElement>{})) {
        const std::string name = text::trim(node_properties(e).name);
        if (name.empty()) continue;
        if (const auto ratio = percent_from_text(name)) return SliderPosition{*ratio, "percent:" + std::string(type)};
      }
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> pattern_text(const UiaElement& e, PatternRead what) {
  const auto v = read_pattern(e, what);
  if (!v) return std::nullopt;
  if (const auto* s = std::get_if<std::string>(&*v)) return *s;
  return std::nullopt;
}

std::optional<double> pattern_number(const UiaElement& e, PatternRead what) {
  const auto v = read_pattern(e, what);
  if (!v) return std::nullopt;
  if (const auto* d = std::get_if<double>(&*v)) return *d;
  return std::nullopt;
}

const Regex* percent_text_regex() {
  static const std::optional<Regex> PERCENT_TEXT_REGEX = Regex::compile(R"((\d{1,3})\s*%)");
  return PERCENT_TEXT_REGEX ? &*PERCENT_TEXT_REGEX : nullptr;
}

std::optional<double> percent_from_text(std::string_view text) {
  const Regex* regex = percent_text_regex();
  if (!regex) return std::nullopt;
  const auto groups = regex->captures(text::trim(text));
  if (!groups || groups->size() < 2 || !(*groups)[1]) return std::nullopt;
  const std::string& digits = *(*groups)[1];
  // The engine's digit class admits other scripts' digits; only ASCII counts.
  std::int32_t value = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return std::clamp(value, 0, 100) / 100.0;
}

bool name_contains_any(std::string_view text, const Json& items) {
  if (!items.is_array()) return false;
  for (const Json& item : items) {
    const std::string part = item.is_string() ? text::ascii_lower(text::trim(item.get<std::string>())) : "";
    if (!part.empty() && text.find(part) != std::string_view::npos) return true;
  }
  return false;
}

std::optional<SliderPosition> slider_position(std::string_view rule, const UiaElement& slider,
                                              const UiaElement& container) {
  const SeekProfile profile = seek_profile_for_rule(rule);
  if (slider) {
    const auto media = media_slider_class(profile);
    if (json_is_true(profile, "PreferPercentTextRatio") && media &&
        node_properties(slider).class_name.find(*media) != std::string::npos) {
      // A media slider's RangeValue is not trusted: its own text or nothing.
      if (auto own = own_percent_text(slider)) return own;
    } else if (const auto ratio = range_ratio(slider)) {
      return SliderPosition{*ratio, "range"};
    }
  }
  return percent_near(container, profile);
}

}  // namespace kv
