// The ICU C functions the text helpers use, as a table of entry points.
// Linux links ICU; Windows resolves the system's icu.dll at run time, and the
// table is absent where that library is missing.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kv::platform::icu {

using UChar = char16_t;
using UErrorCode = int;  // ICU's error enum: > 0 is a failure
using UBool = std::int8_t;
struct URegularExpression;

inline bool failed(UErrorCode code) { return code > 0; }

inline constexpr UErrorCode U_ZERO_ERROR = 0;
inline constexpr UErrorCode U_BUFFER_OVERFLOW_ERROR = 15;
inline constexpr UErrorCode U_REGEX_TIME_OUT = 0x10312;  // 0x10311 is the stack overflow

struct UParseError {
  std::int32_t line;
  std::int32_t offset;
  UChar pre_context[16];
  UChar post_context[16];
};

struct Api {
  std::int32_t (*str_to_lower)(UChar* dest, std::int32_t capacity, const UChar* src, std::int32_t length,
                               const char* locale, UErrorCode* status);
  URegularExpression* (*regex_open)(const UChar* pattern, std::int32_t length, std::uint32_t flags,
                                    UParseError* parse_error, UErrorCode* status);
  URegularExpression* (*regex_clone)(const URegularExpression* re, UErrorCode* status);
  void (*regex_close)(URegularExpression* re);
  void (*regex_set_text)(URegularExpression* re, const UChar* text, std::int32_t length, UErrorCode* status);
  void (*regex_set_time_limit)(URegularExpression* re, std::int32_t limit, UErrorCode* status);
  UBool (*regex_find)(URegularExpression* re, std::int32_t start, UErrorCode* status);
  // A search within a part of the text: the region, the next match in it, and
  // whether anchors and lookarounds see the text around it.
  void (*regex_set_region)(URegularExpression* re, std::int32_t start, std::int32_t limit, UErrorCode* status);
  UBool (*regex_find_next)(URegularExpression* re, UErrorCode* status);
  void (*regex_use_transparent_bounds)(URegularExpression* re, UBool use, UErrorCode* status);
  void (*regex_use_anchoring_bounds)(URegularExpression* re, UBool use, UErrorCode* status);
  std::int32_t (*regex_group_count)(URegularExpression* re, UErrorCode* status);
  std::int32_t (*regex_start)(URegularExpression* re, std::int32_t group, UErrorCode* status);
  std::int32_t (*regex_end)(URegularExpression* re, std::int32_t group, UErrorCode* status);
};

// The entry points, or nullptr when ICU cannot be had on this system.
const Api* api();

// The system's own lower-case mapping, used when ICU is absent.
std::u16string system_lower(std::u16string_view s);

}  // namespace kv::platform::icu
