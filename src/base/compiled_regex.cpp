#include "base/compiled_regex.h"

#include <algorithm>
#include <atomic>
#include <cctype>

#include "platform/icu.h"
#include "base/text.h"

namespace kv {

namespace icu = platform::icu;

namespace {
// ICU counts in match-engine steps, roughly milliseconds on current machines.
constexpr std::int32_t kMatchTimeLimit = 100;
}  // namespace

struct Regex::Impl {
  const icu::Api* api = nullptr;
  // Words, lower-cased, one of which every match holds when the text is
  // ASCII (see required_words); none when the pattern is not that simple.
  std::optional<std::vector<std::string>> required;
  icu::URegularExpression* prototype = nullptr;
  // One idle matcher kept for reuse; a concurrent user clones another.
  mutable std::atomic<icu::URegularExpression*> spare{nullptr};
  std::string pattern;

  ~Impl() {
    if (auto* m = spare.exchange(nullptr)) api->regex_close(m);
    if (prototype) api->regex_close(prototype);
  }

  icu::URegularExpression* take() const {
    if (auto* m = spare.exchange(nullptr)) return m;
    icu::UErrorCode status = icu::U_ZERO_ERROR;
    auto* m = api->regex_clone(prototype, &status);
    if (icu::failed(status)) return nullptr;
    api->regex_set_time_limit(m, kMatchTimeLimit, &status);
    return m;
  }

  void give_back(icu::URegularExpression* m) const {
    icu::URegularExpression* expected = nullptr;
    if (!spare.compare_exchange_strong(expected, m)) api->regex_close(m);
  }
};

namespace {

// Runs a callback with a matcher bound to the text; the matcher returns to the pool.
template <class F>
auto with_matcher(const Regex::Impl& impl, const std::u16string& text, F&& f) -> decltype(f(nullptr)) {
  auto* m = impl.take();
  if (!m) return decltype(f(nullptr)){};
  icu::UErrorCode status = icu::U_ZERO_ERROR;
  impl.api->regex_set_text(m, text.data(), static_cast<std::int32_t>(text.size()), &status);
  auto result = icu::failed(status) ? decltype(f(nullptr)){} : f(m);
  // Drop the reference to the caller's text before the matcher is reused.
  status = icu::U_ZERO_ERROR;
  impl.api->regex_set_text(m, u"", 0, &status);
  impl.give_back(m);
  return result;
}

// Characters whose case folding is ASCII (CaseFolding.txt): a pattern that
// writes one may match an ASCII text, case-insensitively, without it.
bool folds_to_ascii(char32_t c) {
  return c == 0xDF || c == 0x17F || c == 0x1E9E || c == 0x212A || (c >= 0xFB00 && c <= 0xFB06);
}

bool is_plain(char c) { return std::string_view("\\^$.|?*+()[]{}").find(c) == std::string_view::npos; }
bool is_optional_quantifier(char c) { return c == '?' || c == '*' || c == '{'; }

// The index of the "]" that closes the character class opening at `i`, or
// npos; also npos for a class that starts with a bracket, which is left alone.
std::size_t class_end(std::string_view p, std::size_t i) {
  if (++i < p.size() && p[i] == '^') ++i;
  if (i < p.size() && p[i] == ']') return std::string_view::npos;
  for (; i < p.size(); ++i) {
    if (p[i] == '\\') {
      ++i;
    } else if (p[i] == '[') {
      if ((i = class_end(p, i)) == std::string_view::npos) return i;
    } else if (p[i] == ']') {
      return i;
    }
  }
  return std::string_view::npos;
}

// The index of the ")" that closes the group opening at `i`, or npos.
std::size_t group_end(std::string_view p, std::size_t i) {
  int depth = 0;
  for (; i < p.size(); ++i) {
    if (p[i] == '\\') {
      ++i;
    } else if (p[i] == '[') {
      if ((i = class_end(p, i)) == std::string_view::npos) return i;
    } else if (p[i] == '(') {
      ++depth;
    } else if (p[i] == ')' && --depth == 0) {
      return i;
    }
  }
  return std::string_view::npos;
}

// The plain text an alternative starts with, less a last character that a
// quantifier makes optional; empty when it starts otherwise.
std::string_view leading_literal(std::string_view alternative) {
  std::size_t n = 0;
  while (n < alternative.size() && is_plain(alternative[n])) ++n;
  if (n < alternative.size() && is_optional_quantifier(alternative[n]) && n > 0) {
    --n;
    while (n > 0 && (static_cast<unsigned char>(alternative[n]) & 0xC0) == 0x80) --n;  // the whole code point
  }
  return alternative.substr(0, n);
}

// The alternatives of a pattern or of a group's body, split at the bars
// outside groups and classes; none when a group or a class does not close.
std::optional<std::vector<std::string_view>> alternatives_of(std::string_view p) {
  std::vector<std::string_view> out;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= p.size(); ++i) {
    if (i < p.size() && p[i] != '|') {
      if (p[i] == '\\')
        ++i;
      else if (p[i] == '(')
        i = group_end(p, i);
      else if (p[i] == '[')
        i = class_end(p, i);
      if (i == std::string_view::npos) return std::nullopt;
      continue;
    }
    out.push_back(p.substr(start, i - start));
    start = i + 1;
  }
  return out;
}

// The words of a group's alternatives that an ASCII text can hold, or none
// when some alternative starts with no plain text or with a character that
// folds to ASCII.
std::optional<std::vector<std::string>> alternative_words(std::string_view group) {
  const auto alternatives = alternatives_of(group);
  if (!alternatives) return std::nullopt;
  std::vector<std::string> words;
  for (const std::string_view alternative : *alternatives) {
    const std::string_view word = leading_literal(alternative);
    if (word.empty()) return std::nullopt;
    bool ascii = true;
    for (std::size_t at = 0; at < word.size();) {
      const char32_t c = text::decode_utf8(word, at);
      if (folds_to_ascii(c)) return std::nullopt;
      ascii = ascii && c < 0x80;
    }
    // Any other character folds to a character outside ASCII, which an ASCII text lacks.
    if (ascii) words.push_back(text::ascii_lower(word));
  }
  return words;
}

// Words of which one is in every match of one top-level alternative, when
// the text is ASCII: those of its first group of plain alternatives, or its
// first plain run, that it cannot skip. None when it has no such part.
std::optional<std::vector<std::string>> branch_words(std::string_view p) {
  std::optional<std::vector<std::string>> words;
  for (std::size_t i = 0; i < p.size(); ++i) {
    const char c = p[i];
    if (c == '\\') {
      // Escapes that stand for a character (\x41, \u0041, \101, \cA) or a
      // back reference would be read as text after them.
      if (++i == p.size() || (std::isalnum(static_cast<unsigned char>(p[i])) &&
                              std::string_view("bBdDsSwW").find(p[i]) == std::string_view::npos))
        return std::nullopt;
    } else if (c == '[') {
      if ((i = class_end(p, i)) == std::string_view::npos) return std::nullopt;
    } else if (c == '{') {
      // A quantifier's bounds are no text.
      if ((i = p.find('}', i)) == std::string_view::npos) return std::nullopt;
    } else if (c == '(') {
      const std::size_t end = group_end(p, i);
      if (end == std::string_view::npos) return std::nullopt;
      const bool required = end + 1 == p.size() || !is_optional_quantifier(p[end + 1]);
      std::string_view inner = p.substr(i + 1, end - i - 1);
      const bool plain_group = !inner.starts_with("?") || inner.starts_with("?:");
      if (inner.starts_with("?:")) inner.remove_prefix(2);
      if (required && plain_group && !words) words = alternative_words(inner);
      i = end;
    } else if (is_plain(c) && !words) {
      if (const std::string_view run = leading_literal(p.substr(i)); !run.empty()) {
        words = alternative_words(run);
        i += run.size() - 1;
      }
    }
  }
  return words;
}

// Words of which every match holds one, when the text is ASCII: those that
// each top-level alternative needs, together. None when the pattern has other
// inline options or quoting, or an alternative that needs none.
std::optional<std::vector<std::string>> required_words(std::string_view p) {
  for (const std::string_view options : {"(?i)", "(?m)", "(?s)", "(?im)", "(?mi)"})
    if (p.starts_with(options)) {
      p.remove_prefix(options.size());
      break;
    }
  for (std::size_t i = p.find("(?"); i != std::string_view::npos; i = p.find("(?", i + 1))
    if (i + 2 < p.size() && std::string_view(":=!<").find(p[i + 2]) == std::string_view::npos) return std::nullopt;
  if (p.find("\\Q") != std::string_view::npos) return std::nullopt;
  const auto alternatives = alternatives_of(p);
  if (!alternatives) return std::nullopt;
  std::vector<std::string> words;
  for (const std::string_view alternative : *alternatives) {
    const auto branch = branch_words(alternative);
    if (!branch) return std::nullopt;
    // Alternatives often list the same words (a class word after a space or after a dash).
    for (const std::string& word : *branch)
      if (std::find(words.begin(), words.end(), word) == words.end()) words.push_back(word);
  }
  return words;
}

bool is_ascii(std::string_view text) {
  return std::none_of(text.begin(), text.end(), [](char c) { return (c & 0x80) != 0; });
}

// Whether the lower-cased form of an ASCII text holds none of the words.
bool lacks_words(const std::vector<std::string>& words, std::string_view lowered) {
  return std::none_of(words.begin(), words.end(),
                      [&](const std::string& word) { return lowered.find(word) != std::string_view::npos; });
}

// Whether an ASCII text holds none of the words, so that no match is possible.
bool lacks_required(const Regex::Impl& impl, std::string_view text) {
  if (!impl.required || !is_ascii(text)) return false;
  // Most texts are element names and classes: lower-cased on the stack, they cost no allocation.
  char small[256];
  std::string large;
  std::string_view lowered;
  if (text.size() <= sizeof small) {
    std::transform(text.begin(), text.end(), small,
                   [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; });
    lowered = std::string_view(small, text.size());
  } else {
    large = text::ascii_lower(text);
    lowered = large;
  }
  return lacks_words(*impl.required, lowered);
}

}  // namespace

bool Regex::engine_available() { return icu::api() != nullptr; }

std::optional<Regex> Regex::compile(std::string_view pattern) {
  const auto* api = icu::api();
  if (!api) return std::nullopt;
  const std::u16string wide = text::utf8_to_utf16(pattern);
  icu::UParseError parse_error{};
  icu::UErrorCode status = icu::U_ZERO_ERROR;
  auto* re = api->regex_open(wide.data(), static_cast<std::int32_t>(wide.size()), 0, &parse_error, &status);
  if (icu::failed(status) || !re) {
    if (re) api->regex_close(re);
    return std::nullopt;
  }
  auto impl = std::make_shared<Impl>();
  impl->api = api;
  impl->prototype = re;
  impl->pattern = std::string(pattern);
  impl->required = required_words(pattern);
  return Regex(std::move(impl));
}

const std::string& Regex::pattern() const { return impl_->pattern; }

bool Regex::rules_out_ascii(std::string_view lowered) const {
  return impl_->required && lacks_words(*impl_->required, lowered);
}

bool Regex::is_match(std::string_view s) const {
  if (lacks_required(*impl_, s)) return false;
  const std::u16string wide = text::utf8_to_utf16(s);
  return with_matcher(*impl_, wide, [&](icu::URegularExpression* m) {
    icu::UErrorCode status = icu::U_ZERO_ERROR;
    const bool found = impl_->api->regex_find(m, 0, &status) != 0;
    return found && !icu::failed(status);
  });
}

std::optional<Regex::Groups> Regex::captures(std::string_view s, bool* timed_out,
                                             std::optional<std::size_t> within) const {
  if (timed_out) *timed_out = false;
  if (lacks_required(*impl_, s)) return std::nullopt;
  const std::u16string wide = text::utf8_to_utf16(s);
  return with_matcher(*impl_, wide, [&](icu::URegularExpression* m) -> std::optional<Groups> {
    const auto* api = impl_->api;
    icu::UErrorCode status = icu::U_ZERO_ERROR;
    bool found = false;
    if (within && *within < wide.size()) {
      // A surrogate pair is not split.
      std::size_t limit = *within;
      if (limit > 0 && (wide[limit - 1] & 0xFC00) == 0xD800) --limit;
      api->regex_use_transparent_bounds(m, 1, &status);
      api->regex_use_anchoring_bounds(m, 0, &status);
      api->regex_set_region(m, 0, static_cast<std::int32_t>(limit), &status);
      found = !icu::failed(status) && api->regex_find_next(m, &status);
    } else {
      found = api->regex_find(m, 0, &status);
    }
    if (timed_out) *timed_out = status == icu::U_REGEX_TIME_OUT;
    if (!found || icu::failed(status)) return std::nullopt;
    const std::int32_t count = api->regex_group_count(m, &status);
    Groups groups;
    for (std::int32_t g = 0; g <= count && !icu::failed(status); ++g) {
      const std::int32_t begin = api->regex_start(m, g, &status);
      const std::int32_t end = api->regex_end(m, g, &status);
      if (icu::failed(status) || begin < 0 || end < begin) {
        groups.emplace_back();
      } else {
        groups.emplace_back(text::utf16_to_utf8(
            std::u16string_view(wide).substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin))));
      }
    }
    if (icu::failed(status)) return std::nullopt;
    return groups;
  });
}

std::vector<std::string> Regex::find_all(std::string_view s) const {
  if (lacks_required(*impl_, s)) return {};
  const std::u16string wide = text::utf8_to_utf16(s);
  return with_matcher(*impl_, wide, [&](icu::URegularExpression* m) {
    const auto* api = impl_->api;
    std::vector<std::string> found;
    std::int32_t from = 0;
    while (from <= static_cast<std::int32_t>(wide.size())) {
      icu::UErrorCode status = icu::U_ZERO_ERROR;
      if (!api->regex_find(m, from, &status) || icu::failed(status)) break;
      const std::int32_t begin = api->regex_start(m, 0, &status);
      const std::int32_t end = api->regex_end(m, 0, &status);
      if (icu::failed(status)) break;
      found.push_back(text::utf16_to_utf8(
          std::u16string_view(wide).substr(static_cast<std::size_t>(begin), static_cast<std::size_t>(end - begin))));
      from = end > begin ? end : end + 1;
    }
    return found;
  });
}

}  // namespace kv
