#include "seek/gauge.h"

#include "base/text.h"

namespace kv::roads {
namespace {

// The length in a value text that spells it ("54 seconds of 3 minutes",
// "54 sec out of 3 min"): the hours, minutes and seconds after "of".
std::optional<std::uint64_t> spelled_length_ms(std::string_view text) {
  std::size_t at = text.rfind(" of ");
  if (at == std::string_view::npos) return std::nullopt;
  std::uint64_t ms = 0;
  while (const std::optional<std::uint64_t> n = next_count(text, at)) {
    const std::string unit = text::trim(text.substr(at));
    if (unit.starts_with('h')) {
      ms += *n * 3'600'000;
    } else if (unit.starts_with('m')) {
      ms += *n * 60'000;
    } else if (unit.starts_with('s')) {
      ms += *n * 1'000;
    } else {
      return std::nullopt;
    }
  }
  return ms > 0 ? std::optional<std::uint64_t>(ms) : std::nullopt;
}

}  // namespace

std::optional<std::uint64_t> next_count(std::string_view text, std::size_t& at) {
  constexpr std::uint64_t kMaxCount = 1'000'000;
  const std::optional<std::uint64_t> n = next_number(text, at);
  return n ? std::optional(std::min(*n, kMaxCount)) : std::nullopt;
}

// The video's length: the player's clock, else its seek slider's value text.
std::optional<std::uint64_t> video_length_ms(const UiaElement& slider, const UiaElement& player) {
  if (const auto shown = shown_length_ms(player, slider)) return shown;
  if (!slider) return std::nullopt;
  for (platform::PatternRead what : {platform::PatternRead::value_text, platform::PatternRead::legacy_value}) {
    const std::optional<std::string> text = pattern_text(slider, what);
    if (!text) continue;
    if (const auto length = length_in(*text)) return length;
    if (const auto spelled = spelled_length_ms(text::ascii_lower(*text))) return spelled;
  }
  return std::nullopt;
}

std::optional<std::uint64_t> counted_back_ms(const UiaElement& slider) {
  if (!slider) return std::nullopt;
  for (platform::PatternRead what : {platform::PatternRead::value_text, platform::PatternRead::legacy_value}) {
    const std::optional<std::string> text = pattern_text(slider, what);
    if (!text || !text::trim(*text).starts_with('-')) continue;
    if (const std::vector<std::uint64_t> times = clock_times(*text); !times.empty()) return times.front();
  }
  return std::nullopt;
}

}  // namespace kv::roads
