#include "base/compiled_regex.h"

#include <atomic>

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
  return Regex(std::move(impl));
}

const std::string& Regex::pattern() const { return impl_->pattern; }

bool Regex::is_match(std::string_view s) const {
  const std::u16string wide = text::utf8_to_utf16(s);
  return with_matcher(*impl_, wide, [&](icu::URegularExpression* m) {
    icu::UErrorCode status = icu::U_ZERO_ERROR;
    const bool found = impl_->api->regex_find(m, 0, &status) != 0;
    return found && !icu::failed(status);
  });
}

std::optional<Regex::Groups> Regex::captures(std::string_view s) const {
  const std::u16string wide = text::utf8_to_utf16(s);
  return with_matcher(*impl_, wide, [&](icu::URegularExpression* m) -> std::optional<Groups> {
    const auto* api = impl_->api;
    icu::UErrorCode status = icu::U_ZERO_ERROR;
    if (!api->regex_find(m, 0, &status) || icu::failed(status)) return std::nullopt;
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
