// Where playback stands on a seek slider, as a ratio from 0 to 1: the slider's
// own percentage text (media sliders), its RangeValue, or a percentage shown
// near the video.
#include <algorithm>
#include <charconv>
#include <cctype>
#include <cmath>
#include <limits>
#include <set>

#include "base/compiled_regex.h"
#include "base/text.h"
#include "config/config.h"
#include "config/debug.h"
#include "config/profiles.h"
#include "seek/engine.h"
#include "uia/uia.h"

namespace kv {
namespace {

using platform::PatternRead;

constexpr std::size_t kMaxTimeTexts = 64;

std::optional<SliderPosition> range_position(const UiaElement& slider) {
  const auto value = pattern_number(slider, PatternRead::range_value);
  const auto minimum = pattern_number(slider, PatternRead::range_minimum);
  const auto maximum = pattern_number(slider, PatternRead::range_maximum);
  if (!value || !minimum || !maximum || !(*maximum > *minimum)) return std::nullopt;
  const double span = *maximum - *minimum;
  const double ratio = (*value - *minimum) / span;
  // A value outside its range (or NaN) says nothing of where playback
  // stands: a step from the clamped end could land anywhere.
  if (!(ratio >= 0 && ratio <= 1)) return std::nullopt;
  SliderPosition at{ratio, "range", {}};
  // Whole numbers move by whole units: a range of seconds shows playback as
  // coarsely as a clock does.
  const auto whole = [](double x) { return x == std::floor(x); };
  if (whole(*value) && whole(*minimum) && whole(*maximum)) at.grain = 1 / span;
  return at;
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
      if (const auto ratio = percent_from_text(*text)) return SliderPosition{*ratio, source, {}};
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

// Where playback stands in a text: a percentage, or a time followed by the
// length ("0:18 / 1:00", "0:18 of 1:00").
std::optional<double> ratio_in_text(std::string_view text) {
  if (const auto ratio = percent_from_text(text)) return ratio;
  const std::vector<std::uint64_t> times = clock_times(text);
  if (times.size() != 2 || times[1] == 0 || times[0] > times[1]) return std::nullopt;
  return static_cast<double>(times[0]) / static_cast<double>(times[1]);
}

// The slider's own value text: its Value pattern, else its LegacyIAccessible value.
std::optional<SliderPosition> own_value_text(const UiaElement& slider) {
  for (PatternRead what : {PatternRead::value_text, PatternRead::legacy_value}) {
    const auto text = pattern_text(slider, what);
    const auto ratio = text ? ratio_in_text(*text) : std::nullopt;
    if (!ratio) continue;
    SliderPosition at{*ratio, "value-text", {}};
    // A time and its length move by whole seconds, as a clock does.
    if (const std::vector<std::uint64_t> times = clock_times(*text); times.size() == 2 && times[1] > 0)
      at.grain = static_cast<double>(kClockGrainMs) / static_cast<double>(times[1]);
    return at;
  }
  return std::nullopt;
}

// What a text element shows: its name, else its value where only that holds a time.
std::string shown_text(const NodeProperties& p) {
  return clock_times(p.name).empty() && !clock_times(p.value).empty() ? p.value : p.name;
}

bool is_digit_at(std::string_view text, bool last) {
  return !text.empty() && std::isdigit(static_cast<unsigned char>(last ? text.back() : text.front()));
}

// Where a player holds thousands of texts, its clock stands beside its bar:
// the texts of the largest holder of `bar` that holds at most kMaxTimeTexts,
// and the texts among the children of the first that holds more (`root` at
// the most) where they are few too. None without a bar.
std::vector<UiaElement> texts_beside(const UiaElement& bar, const UiaElement& root) {
  constexpr int kMostLevels = 10;
  const std::string stop = runtime_id_key(root);
  std::vector<UiaElement> few;
  UiaElement at = bar ? parent(bar) : UiaElement{};
  for (int k = 0; at && k < kMostLevels && !stop.empty(); ++k, at = parent(at)) {
    std::vector<UiaElement> texts = find_all_by_control_type(at, "Text").value_or(std::vector<UiaElement>{});
    if (texts.size() <= kMaxTimeTexts && runtime_id_key(at) != stop) {
      few = std::move(texts);
      continue;
    }
    std::vector<UiaElement> beside;
    for (const UiaElement& child :
         find_all(at, UiaCondition::truth(), TreeScope::children).value_or(std::vector<UiaElement>{})) {
      if (node_properties(child).control_type_name == "text") beside.push_back(child);
    }
    if (few.size() + beside.size() <= kMaxTimeTexts) few.insert(few.end(), beside.begin(), beside.end());
    break;
  }
  return few;
}

// The texts below `root` as they read on screen: texts side by side on one
// row are one text, since a player may split its time into "00", ":" and
// "54". A text without a rectangle stands alone. The texts inside `skip` are
// left out: a bar's preview of the time under the pointer is not where
// playback stands.
std::vector<std::string> text_runs(const UiaElement& root, const UiaElement& skip) {
  std::vector<UiaElement> texts = find_all_by_control_type(root, "Text").value_or(std::vector<UiaElement>{});
  // A player shows its time in a few texts. Thousands are a page's (a list
  // of chapters or comments held in the player), not a clock's: reading each
  // on every look of the move check would stall the batch. The clock then
  // stands beside the bar: in the largest holder of `skip` below `root` that
  // holds few.
  if (texts.size() > kMaxTimeTexts) texts = texts_beside(skip, root);
  std::set<std::string> skipped;
  if (skip) {
    for (const UiaElement& e : find_all_by_control_type(skip, "Text").value_or(std::vector<UiaElement>{}))
      skipped.insert(runtime_id_key(e));
  }
  std::vector<std::string> runs;
  ElementRect last;  // the rectangle of the run's last text; not ok: nothing joins it
  for (const UiaElement& e : texts) {
    if (!skipped.empty() && skipped.count(runtime_id_key(e))) continue;
    const std::string text = shown_text(node_properties(e));
    const ElementRect r = element_rect(e);
    const std::int64_t height = static_cast<std::int64_t>(r.bottom) - r.top;
    const std::int64_t gap = static_cast<std::int64_t>(r.left) - last.right;
    // On the line of the run's last text, from a letter's height before its
    // start (a separator a browser boxes with the number before it lies over
    // that number) to a letter's height past its end.
    const bool beside = r.ok && last.ok && r.top < last.bottom && r.bottom > last.top &&
                        std::int64_t{r.left} + height >= last.left && gap <= height;
    if (beside && !runs.empty()) {
      // Two numbers that touch stay two numbers.
      runs.back() += (is_digit_at(runs.back(), true) && is_digit_at(text, false) ? " " : "") + text;
    } else {
      runs.push_back(text);
    }
    last = r;
  }
  return runs;
}

// Where playback stands and the length, as a player's time texts show them:
// one text with the time and the length, else a time and then the length in
// two texts of their own. A remaining time ("-0:42") is neither. `texts`
// says which of the texts that show a time were read, and the length.
struct ShownTime {
  std::uint64_t at = 0;
  std::uint64_t length = 0;
  std::string texts;
};
std::optional<ShownTime> shown_time(const std::vector<std::string>& runs) {
  std::vector<std::pair<std::vector<std::uint64_t>, bool>> timed;  // each text's times, and whether it is a time left
  for (const std::string& text : runs) {
    std::vector<std::uint64_t> times = clock_times(text);
    if (!times.empty()) timed.emplace_back(std::move(times), text::trim(text).starts_with('-'));
  }
  const auto shown = [&](std::uint64_t at, std::uint64_t length, std::size_t at_text, std::size_t length_text) {
    return ShownTime{at, length,
                     std::to_string(at_text) + "-" + std::to_string(length_text) + "/" + std::to_string(length)};
  };
  std::vector<std::pair<std::uint64_t, std::size_t>> lone;  // the single times of the texts, and which
  for (std::size_t i = 0; i < timed.size(); ++i) {
    const auto& [times, left] = timed[i];
    if (times.size() == 2 && times[1] > 0 && times[0] <= times[1]) return shown(times[0], times[1], i, i);
    if (times.size() == 1 && !left) lone.emplace_back(times[0], i);
  }
  // Apart, the length is the longest time (the last such), and the time the
  // nearest before it: a preview of the time under the pointer may come
  // before the clock, and is no length.
  std::size_t longest = 0;
  for (std::size_t i = 1; i < lone.size(); ++i)
    if (lone[i].first >= lone[longest].first) longest = i;
  if (longest > 0 && lone[longest - 1].first > 0 && lone[longest - 1].first < lone[longest].first)
    return shown(lone[longest - 1].first, lone[longest].first, lone[longest - 1].second, lone[longest].second);
  // A time of nothing before the length, and no other time: playback stands
  // at the start (a poster). Among more times it may be a placeholder or a
  // preview before the real time, which is read instead.
  if (lone.size() == 2 && lone[0].first == 0 && lone[1].first > 0)
    return shown(0, lone[1].first, lone[0].second, lone[1].second);
  return std::nullopt;
}

SliderPosition time_text_position(const ShownTime& shown) {
  return SliderPosition{static_cast<double>(shown.at) / static_cast<double>(shown.length), "time-text", shown.texts,
                        shown.length};
}

std::optional<SliderPosition> time_text_near(const std::vector<UiaElement>& candidates, const UiaElement& skip) {
  for (const UiaElement& candidate : candidates) {
    if (const auto shown = shown_time(text_runs(candidate, skip))) return time_text_position(*shown);
  }
  return std::nullopt;
}

// Some pages copy playback's position into their slider now and then (on a
// timer while playing, never on a pause or a seek), others their clock, and
// some hold a range of something else entirely (590 of 600 beside a clock at
// 1:23). Of a slider and a clock more than half a step apart, a slider
// behind is a copy that lags: the step starts from the clock. A slider ahead
// may be a copy not refreshed on a seek back, a range of something else or
// the live one beside a clock that lags; nothing tells which, and a press
// from the wrong one jumps far (to the video's end): neither is a place to
// step from. Without a clock the slider is taken as it reads.
SliderReading checked_by_clock(const SliderPosition& own, const UiaElement& slider, const UiaElement& player,
                               const Json& profile) {
  SliderReading reading{own, std::nullopt, false, own};
  // Only a clock that shows the length too: a lone time may be the time
  // left, a chapter's or a preview's.
  const std::optional<ShownTime> clock = shown_time(text_runs(player, slider));
  if (!clock) return reading;
  reading.clock = time_text_position(*clock);
  // A step from a slider half a step behind still moves forward by half a
  // step; a clock's second is coarser than that on a short video.
  const double tolerance = std::max(step_share(profile, slider) / 2,
                                    static_cast<double>(kClockGrainMs) / static_cast<double>(clock->length));
  const double ahead = reading.position->ratio - reading.clock->ratio;
  if (std::fabs(ahead) > tolerance) {
    if (DEBUG_LOGGING) {
      debug_log(SEEK_TARGET_LOG, "NSEEK|stale-slider|slider=" + fixed_text(reading.position->ratio, 4) +
                                     "|clock=" + fixed_text(reading.clock->ratio, 4));
    }
    if (ahead > 0) {
      reading.position.reset();
    } else {
      reading.position = reading.clock;
    }
    reading.stale = true;
  }
  return reading;
}

std::vector<UiaElement> text_candidates(const UiaElement& container, const Json& profile) {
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
  return candidates;
}

std::optional<SliderPosition> percent_near(const std::vector<UiaElement>& candidates) {
  for (const UiaElement& candidate : candidates) {
    for (std::string_view type : {"Text", "Slider", "Group"}) {
      const auto found = find_all_by_control_type(candidate, type).value_or(std::vector<UiaElement>{});
      // Thousands are a page's, read on every look of the move check.
      if (found.size() > kMaxTimeTexts) continue;
      for (const UiaElement& e : found) {
        const std::string name = text::trim(node_properties(e).name);
        if (name.empty()) continue;
        if (const auto ratio = percent_from_text(name))
          return SliderPosition{*ratio, "percent:" + std::string(type), {}};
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

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::uint64_t saturating_mul_add(std::uint64_t a, std::uint64_t mul, std::uint64_t add) {
  constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
  if (a != 0 && mul > kMax / a) return kMax;
  const std::uint64_t product = a * mul;
  return product > kMax - add ? kMax : product + add;
}

// A run of ASCII digits from pos; its value saturates instead of wrapping.
std::uint64_t read_digits(std::string_view text, std::size_t& pos) {
  std::uint64_t value = 0;
  for (; pos < text.size() && is_digit(text[pos]); ++pos)
    value = saturating_mul_add(value, 10, static_cast<std::uint64_t>(text[pos] - '0'));
  return value;
}

}  // namespace

std::optional<std::uint64_t> next_clock_time(std::string_view text, std::size_t& pos) {
  while (pos < text.size()) {
    if (!is_digit(text[pos])) {
      ++pos;
      continue;
    }
    const std::uint64_t a = read_digits(text, pos);
    if (pos == text.size()) return std::nullopt;
    if (text[pos] != ':') continue;
    const std::size_t colon = pos++;
    const std::size_t b_start = pos;
    const std::uint64_t b = read_digits(text, pos);
    if (pos - b_start < 2 || b > 59) {
      // The digits after the colon may start the next time.
      pos = colon + 1;
      continue;
    }
    if (pos < text.size() && text[pos] == ':') {
      std::size_t c_pos = pos + 1;
      const std::uint64_t c = read_digits(text, c_pos);
      if (c_pos - pos - 1 >= 2 && c <= 59) {
        pos = c_pos;
        return saturating_mul_add(saturating_mul_add(a, 3600, b * 60 + c), 1000, 0);
      }
    }
    return saturating_mul_add(saturating_mul_add(a, 60, b), 1000, 0);
  }
  return std::nullopt;
}

std::optional<std::uint64_t> next_number(std::string_view text, std::size_t& pos) {
  pos = text.find_first_of("0123456789", pos);
  if (pos == std::string_view::npos) return std::nullopt;
  return read_digits(text, pos);
}

std::vector<std::uint64_t> clock_times(std::string_view text) {
  std::vector<std::uint64_t> times;
  std::size_t pos = 0;
  while (const auto ms = next_clock_time(text, pos)) times.push_back(*ms);
  return times;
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

double step_share(const Json& profile, const UiaElement& slider) {
  const Json* px = json_member(profile, "LocationSeekStepPx");
  if (px && px->is_number() && px->get<double>() > 0 && slider) {
    const ElementRect r = element_rect(slider);
    const double width = static_cast<double>(r.right) - r.left + 1;
    if (r.ok && width > 0) return px->get<double>() / width;
  }
  const Json* ratio = json_member(profile, "LocationSeekStepRatio");
  return ratio && ratio->is_number() && ratio->get<double>() > 0 ? ratio->get<double>() : kDefaultStepShare;
}

SliderReading read_slider(std::string_view rule, const UiaElement& slider, const UiaElement& container,
                          const UiaElement& player) {
  const SeekProfile profile = seek_profile_for_rule(rule);
  if (slider) {
    std::optional<SliderPosition> own;
    std::optional<SliderPosition> spoken;
    const auto media = media_slider_class(profile);
    if (json_is_true(profile, "PreferPercentTextRatio") && media &&
        node_properties(slider).class_name.find(*media) != std::string::npos) {
      // A media slider's RangeValue is not trusted: its own text or nothing.
      own = own_percent_text(slider);
    } else if (const auto range = range_position(slider)) {
      own = range;
      spoken = own_value_text(slider);
    } else {
      own = own_value_text(slider);
    }
    if (own) {
      SliderReading reading =
          player ? checked_by_clock(*own, slider, player, profile) : SliderReading{own, std::nullopt, false, own};
      reading.spoken = std::move(spoken);
      return reading;
    }
  }
  const std::vector<UiaElement> candidates = text_candidates(container, profile);
  if (auto percent = percent_near(candidates))
    return SliderReading{std::move(percent), std::nullopt, false, std::nullopt};
  std::optional<SliderPosition> shown = time_text_near(candidates, slider);
  return SliderReading{shown, shown, false, std::nullopt};
}

std::optional<SliderPosition> slider_position(std::string_view rule, const UiaElement& slider,
                                              const UiaElement& container) {
  return read_slider(rule, slider, container, {}).position;
}

std::optional<std::uint64_t> length_in(std::string_view text) {
  const std::vector<std::uint64_t> times = clock_times(text);
  if (times.size() == 2 && times[0] <= times[1] && times[1] > 0) return times[1];
  return std::nullopt;
}

bool clock_stands_at_zero(const UiaElement& player) {
  if (!player) return false;
  // A clock's own text: its times and what parts them, nothing else (a date
  // and time of day in a page's text is no clock).
  const auto clock_only = [](std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || c == ':' || c == '/' || c == ' ' || c == '\t'; });
  };
  bool shown = false;
  for (const std::string& text : text_runs(player, {})) {
    if (!clock_only(text)) continue;
    for (const std::uint64_t t : clock_times(text)) {
      if (t > 0) return false;
      shown = true;
    }
  }
  return shown;
}

std::optional<std::uint64_t> shown_length_ms(const UiaElement& player, const UiaElement& skip) {
  if (!player) return std::nullopt;
  if (const auto shown = shown_time(text_runs(player, skip))) return shown->length;
  // Some players show their clock on a button that toggles it to the time left.
  for (const UiaElement& b : find_all_by_control_type(player, "Button").value_or(std::vector<UiaElement>{}))
    if (const auto length = length_in(node_properties(b).name)) return length;
  return std::nullopt;
}

std::optional<SliderPosition> bar_position(const UiaElement& bar, const UiaElement& player, std::string_view source) {
  // Asked for one source, the others are not read: the move check reads the
  // bar on every poll.
  const auto wanted = [source](std::string_view s) { return source.empty() || source == s; };
  if (wanted("range")) {
    if (const auto own = range_position(bar)) {
      if (!source.empty()) return own;
      // As a seek slider's: a range that disagrees with the clock is not stepped from.
      return checked_by_clock(*own, bar, player, Json::object()).position;
    }
  }
  if (wanted("value-text"))
    if (auto own = own_value_text(bar)) return own;
  if (wanted("time-text"))
    if (auto shown = time_text_near({player}, bar)) return shown;
  if (wanted("played-part"))
    if (const auto played = played_part(bar, player))
      return SliderPosition{played->ratio, "played-part", {}, played->length_ms};
  return std::nullopt;
}

}  // namespace kv
