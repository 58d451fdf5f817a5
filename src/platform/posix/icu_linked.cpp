// ICU linked at build time; the entry-point table wraps the real functions.
#include <unicode/uchar.h>
#include <unicode/uregex.h>
#include <unicode/ustring.h>

#include "platform/icu.h"

namespace kv::platform::icu {
namespace {

::URegularExpression* real(URegularExpression* re) { return reinterpret_cast<::URegularExpression*>(re); }
::UErrorCode* real(UErrorCode* status) { return reinterpret_cast<::UErrorCode*>(status); }
static_assert(sizeof(::UErrorCode) == sizeof(UErrorCode));
static_assert(sizeof(::UParseError) == sizeof(UParseError));

const Api kApi{
    [](UChar* dest, std::int32_t capacity, const UChar* src, std::int32_t length, const char* locale,
       UErrorCode* status) { return u_strToLower(dest, capacity, src, length, locale, real(status)); },
    [](const UChar* pattern, std::int32_t length, std::uint32_t flags, UParseError* pe, UErrorCode* status) {
      return reinterpret_cast<URegularExpression*>(
          uregex_open(pattern, length, flags, reinterpret_cast<::UParseError*>(pe), real(status)));
    },
    [](const URegularExpression* re, UErrorCode* status) {
      return reinterpret_cast<URegularExpression*>(
          uregex_clone(reinterpret_cast<const ::URegularExpression*>(re), real(status)));
    },
    [](URegularExpression* re) { uregex_close(real(re)); },
    [](URegularExpression* re, const UChar* text, std::int32_t length, UErrorCode* status) {
      uregex_setText(real(re), text, length, real(status));
    },
    [](URegularExpression* re, std::int32_t limit, UErrorCode* status) {
      uregex_setTimeLimit(real(re), limit, real(status));
    },
    [](URegularExpression* re, std::int32_t start, UErrorCode* status) -> UBool {
      return uregex_find(real(re), start, real(status)) ? 1 : 0;
    },
    [](URegularExpression* re, std::int32_t start, std::int32_t limit, UErrorCode* status) {
      uregex_setRegion(real(re), start, limit, real(status));
    },
    [](URegularExpression* re, UErrorCode* status) -> UBool { return uregex_findNext(real(re), real(status)) ? 1 : 0; },
    [](URegularExpression* re, UBool use, UErrorCode* status) {
      uregex_useTransparentBounds(real(re), use != 0, real(status));
    },
    [](URegularExpression* re, UBool use, UErrorCode* status) {
      uregex_useAnchoringBounds(real(re), use != 0, real(status));
    },
    [](URegularExpression* re, UErrorCode* status) { return uregex_groupCount(real(re), real(status)); },
    [](URegularExpression* re, std::int32_t group, UErrorCode* status) {
      return uregex_start(real(re), group, real(status));
    },
    [](URegularExpression* re, std::int32_t group, UErrorCode* status) {
      return uregex_end(real(re), group, real(status));
    },
};

}  // namespace

const Api* api() { return &kApi; }

std::u16string system_lower(std::u16string_view s) {
  // Only reached when ICU fails; C's mapping covers ASCII.
  std::u16string out(s);
  for (char16_t& c : out)
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
  return out;
}

}  // namespace kv::platform::icu
