#include "base/text.h"

#include <array>
#include <cctype>
#include <utility>

#include "platform/icu.h"

namespace kv::text {

bool is_white_space(char32_t c) {
  switch (c) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out.push_back(static_cast<char>(c));
  } else if (c < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (c >> 6)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else if (c < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (c >> 12)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (c >> 18)));
    out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
  }
}

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Decodes one well-formed sequence at pos; on an ill-formed one returns
// kReplacement and advances past its maximal subpart (at least one byte).
char32_t decode_one(std::string_view s, std::size_t& pos, bool& ok) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char b0 = byte(pos);
  ok = true;
  if (b0 < 0x80) {
    ++pos;
    return b0;
  }
  int need = 0;
  char32_t c = 0;
  unsigned char lo = 0x80, hi = 0xBF;
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    need = 1;
    c = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    need = 2;
    c = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;
    if (b0 == 0xED) hi = 0x9F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    need = 3;
    c = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;
  } else {
    ok = false;
    ++pos;
    return kReplacement;
  }
  std::size_t i = pos + 1;
  for (int k = 0; k < need; ++k, ++i) {
    if (i >= s.size() || byte(i) < lo || byte(i) > hi) {
      ok = false;
      pos = i;
      return kReplacement;
    }
    c = (c << 6) | (byte(i) & 0x3F);
    lo = 0x80;
    hi = 0xBF;
  }
  pos = i;
  return c;
}

}  // namespace

char32_t decode_utf8(std::string_view s, std::size_t& pos) {
  bool ok = true;
  return decode_one(s, pos, ok);
}

std::string_view utf8_prefix(std::string_view s, std::size_t max_bytes) {
  if (s.size() <= max_bytes) return s;
  std::size_t end = 0;
  for (std::size_t next = 0; next < s.size(); end = next) {
    decode_utf8(s, next);
    if (next > max_bytes) break;
  }
  return s.substr(0, end);
}

std::string_view trim_view(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size()) {
    std::size_t next = begin;
    if (!is_white_space(decode_utf8(s, next))) break;
    begin = next;
  }
  std::size_t end = s.size();
  while (end > begin) {
    // Step back to the start of the last character.
    std::size_t start = end - 1;
    while (start > begin && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80 && end - start < 4) --start;
    std::size_t probe = start;
    const char32_t c = decode_utf8(s, probe);
    if (probe != end || !is_white_space(c)) break;
    end = start;
  }
  return s.substr(begin, end - begin);
}

std::string trim(std::string_view s) { return std::string(trim_view(s)); }

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& ch : out)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  return out;
}

std::vector<std::string> words(std::string_view s) {
  std::vector<std::string> out;
  std::string word;
  const auto end_word = [&] {
    if (!word.empty()) out.push_back(unicode_lower(std::exchange(word, std::string())));
  };
  const auto kind = [](unsigned char c) {
    return c >= 0x80 ? 2 : (c >= '0' && c <= '9') ? 1 : std::isalpha(c) ? 0 : -1;
  };
  int last = -1;
  unsigned char previous = 0;
  for (const char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    const int k = kind(c);
    if (k < 0 || k != last || (std::isupper(c) && std::islower(previous))) end_word();
    if (k >= 0) word += ch;
    last = k;
    previous = c;
  }
  end_word();
  return out;
}

bool is_valid_utf8(std::string_view bytes) {
  std::size_t pos = 0;
  bool ok = true;
  while (pos < bytes.size()) {
    decode_one(bytes, pos, ok);
    if (!ok) return false;
  }
  return true;
}

std::string utf8_lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t pos = 0;
  bool ok = true;
  while (pos < bytes.size()) {
    const std::size_t start = pos;
    const char32_t c = decode_one(bytes, pos, ok);
    if (ok)
      out.append(bytes.substr(start, pos - start));
    else
      append_utf8(out, c);
  }
  return out;
}

std::u16string utf8_to_utf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  std::size_t pos = 0;
  while (pos < s.size()) {
    const char32_t c = decode_utf8(s, pos);
    if (c >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}

namespace {
bool convert_utf16(std::u16string_view s, std::string& out, bool strict) {
  out.clear();
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      if (strict) return false;
      c = kReplacement;
    }
    append_utf8(out, c);
  }
  return true;
}
}  // namespace

std::string utf16_to_utf8(std::u16string_view s) {
  std::string out;
  convert_utf16(s, out, false);
  return out;
}

bool utf16_to_utf8_strict(std::u16string_view s, std::string& out) { return convert_utf16(s, out, true); }

std::size_t count_scalars(std::string_view s) {
  std::size_t n = 0;
  std::size_t pos = 0;
  while (pos < s.size()) {
    decode_utf8(s, pos);
    ++n;
  }
  return n;
}

std::string unicode_lower(std::string_view s) {
  bool ascii = true;
  for (char ch : s)
    if (static_cast<unsigned char>(ch) >= 0x80) {
      ascii = false;
      break;
    }
  if (ascii) return ascii_lower(s);

  const std::u16string wide = utf8_to_utf16(s);
  const auto* icu = platform::icu::api();
  if (!icu) return utf16_to_utf8(platform::icu::system_lower(wide));

  // Full mapping can grow a text (U+0130 becomes two code units).
  std::u16string lowered(wide.size() + 8, u'\0');
  for (int attempt = 0; attempt < 2; ++attempt) {
    platform::icu::UErrorCode status = platform::icu::U_ZERO_ERROR;
    const std::int32_t n = icu->str_to_lower(lowered.data(), static_cast<std::int32_t>(lowered.size()), wide.data(),
                                             static_cast<std::int32_t>(wide.size()), "", &status);
    if (status == platform::icu::U_BUFFER_OVERFLOW_ERROR && n > 0) {
      lowered.assign(static_cast<std::size_t>(n), u'\0');
      continue;
    }
    if (platform::icu::failed(status) || n < 0) break;
    lowered.resize(static_cast<std::size_t>(n));
    return utf16_to_utf8(lowered);
  }
  return utf16_to_utf8(platform::icu::system_lower(wide));
}

}  // namespace kv::text
