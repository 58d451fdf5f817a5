#include <gtest/gtest.h>

#include "base/compiled_regex.h"
#include "base/text.h"

namespace kv::text {

TEST(Text, TrimRemovesUnicodeWhiteSpaceOnly) {
  EXPECT_EQ(trim(" \t\r\n abc \xC2\xA0\xE3\x80\x80"), "abc");  // NBSP, ideographic space
  EXPECT_EQ(trim("\xE2\x80\x8B"
                 "abc"),
            "\xE2\x80\x8B"
            "abc");  // zero-width space is not White_Space
  EXPECT_EQ(trim("   "), "");
  EXPECT_EQ(trim("a b"), "a b");
}

TEST(Text, AsciiLowerLeavesOtherLettersAlone) {
  EXPECT_EQ(ascii_lower("Browser.EXE \xC3\x89"), "browser.exe \xC3\x89");
}

TEST(Text, UnicodeLowerUsesTheFullMapping) {
  if (!Regex::engine_available()) GTEST_SKIP() << "no ICU on this system";
  EXPECT_EQ(unicode_lower("\xC3\x89t\xC3\xA9"), "\xC3\xA9t\xC3\xA9");  // Été
  EXPECT_EQ(unicode_lower("\xC4\xB0"), "i\xCC\x87");                   // İ becomes i + combining dot
  EXPECT_EQ(unicode_lower("ABC"), "abc");
}

TEST(Text, IllFormedUtf8BecomesReplacementCharacters) {
  struct Case {
    std::string input, expected;
  } cases[] = {
      {"ok", "ok"},
      {"a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
      {"\xE2\x82", "\xEF\xBF\xBD"},                              // truncated sequence: one replacement
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong: each byte
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // encoded surrogate
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(utf8_lossy(c.input), c.expected);
    EXPECT_EQ(is_valid_utf8(c.input), c.input == c.expected);
  }
}

TEST(Text, Utf16RoundTripAndLoneSurrogates) {
  const std::string s = "a\xF0\x9F\x8E\xAC\xC3\xA9";  // a, clapper board, é
  EXPECT_EQ(utf16_to_utf8(utf8_to_utf16(s)), s);
  EXPECT_EQ(utf8_to_utf16(s).size(), 4u);
  std::u16string lone = u"x";
  lone.push_back(static_cast<char16_t>(0xD800));
  EXPECT_EQ(utf16_to_utf8(lone), "x\xEF\xBF\xBD");
  std::string strict;
  EXPECT_FALSE(utf16_to_utf8_strict(lone, strict));
  EXPECT_EQ(count_scalars(s), 3u);
  EXPECT_EQ(count_scalars("a\xFF"), 2u);
}

TEST(Text, Utf8PrefixCutsAtACharacterBoundary) {
  struct Case {
    std::string input;
    std::size_t max;
    std::string expected;
  } cases[] = {
      {"abc", 3, "abc"},
      {"abcd", 3, "abc"},
      {"ab\u00e9", 3, "ab"},
      {"ab\u00e9", 4, "ab\u00e9"},
      {"\u00e9", 1, ""},
      {"\u20aca", 2, ""},
      {"a\u20ac", 3, "a"},
      {"", 0, ""},
      {"a\xFF"
       "b",
       2, "a\xFF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.input + " " + std::to_string(c.max));
    EXPECT_EQ(utf8_prefix(c.input, c.max), c.expected);
  }
}

}  // namespace kv::text
