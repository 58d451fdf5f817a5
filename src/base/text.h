// Text helpers: UTF-8 is the program's text form; UTF-16 only at the platform edge.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kv::text {

// Unicode White_Space property.
bool is_white_space(char32_t c);

// Removes Unicode white space at both ends.
std::string_view trim_view(std::string_view s);
std::string trim(std::string_view s);

// Lower-cases only the ASCII letters A to Z.
std::string ascii_lower(std::string_view s);

// Full Unicode lower-case mapping (one character may become several).
std::string unicode_lower(std::string_view s);

// The words of a text, lower-cased: runs of ASCII letters, of ASCII digits,
// or of other characters than ASCII. A lower-case letter followed by a
// capital ends a word ("photoGallery" holds "photo" and "gallery").
std::vector<std::string> words(std::string_view s);

bool is_valid_utf8(std::string_view bytes);

// Replaces every ill-formed UTF-8 sequence by U+FFFD (maximal subparts).
std::string utf8_lossy(std::string_view bytes);

// Conversions that replace what cannot be converted by U+FFFD.
std::u16string utf8_to_utf16(std::string_view s);
std::string utf16_to_utf8(std::u16string_view s);

// Strict UTF-16 to UTF-8: false when a lone surrogate occurs.
bool utf16_to_utf8_strict(std::u16string_view s, std::string& out);

// Number of Unicode scalar values in a UTF-8 text (ill-formed sequences count
// as one each, as U+FFFD would).
std::size_t count_scalars(std::string_view s);

// The longest prefix of at most `max_bytes` bytes that ends on a character
// boundary, so that a cut text stays valid UTF-8.
std::string_view utf8_prefix(std::string_view s, std::size_t max_bytes);

// Appends the UTF-8 form of a scalar value.
void append_utf8(std::string& out, char32_t c);

// Decodes one scalar at pos (advancing pos); U+FFFD for an ill-formed sequence.
char32_t decode_utf8(std::string_view s, std::size_t& pos);

}  // namespace kv::text
