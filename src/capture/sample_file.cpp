#include "capture/sample_file.h"

#include <algorithm>
#include <array>

#include "base/fsutil.h"
#include "base/text.h"
#include "platform/files.h"

namespace kv {

namespace {

// A name keeps its number suffix short and the search bounded.
constexpr int kMaxSuffix = 9999;

bool dropped(char32_t c) {
  return c == 0xFFFD || c <= 0x1F || (c >= 0x7F && c <= 0x9F) || (c >= 0x200B && c <= 0x200F) || c == 0x2028 ||
         c == 0x2029 || (c >= 0x202A && c <= 0x202E) || c == 0x2060 || c == 0xFEFF || (c >= 0xFE00 && c <= 0xFE0F);
}

bool refused_by_windows(char32_t c) {
  constexpr std::u32string_view kRefused = U"\"*/:<>?\\|";
  return kRefused.find(c) != std::u32string_view::npos;
}

void trim_trailing_dots_and_spaces(std::string& name) {
  while (!name.empty() && (name.back() == '.' || name.back() == ' ')) name.pop_back();
}

std::string cap_chars(const std::string& name, std::size_t max_chars) {
  std::size_t pos = 0;
  for (std::size_t n = 0; n < max_chars && pos < name.size(); ++n) text::decode_utf8(name, pos);
  return name.substr(0, pos);
}

// Windows opens the device instead of a file for these names, whatever follows
// the first dot.
bool reserved_device_name(std::string_view name) {
  std::string base = text::ascii_lower(name.substr(0, name.find('.')));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  if (base == "con" || base == "prn" || base == "aux" || base == "nul") return true;
  return base.size() == 4 && (base.starts_with("com") || base.starts_with("lpt")) && base[3] >= '1' && base[3] <= '9';
}

}  // namespace

std::string sanitize_file_name(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const char32_t c = text::decode_utf8(text, pos);
    if (dropped(c)) continue;
    text::append_utf8(out, refused_by_windows(c) ? U'_' : c);
  }
  trim_trailing_dots_and_spaces(out);
  return out.empty() ? "untitled" : out;
}

std::string sample_file_stem(std::string_view title, std::string_view process, std::uint64_t unix_seconds) {
  std::string stem = sanitize_file_name(title);
  if (stem == "untitled" && !process.empty()) {
    stem = sanitize_file_name(process) + "_" + std::to_string(unix_seconds);
  }
  stem = cap_chars(stem, SAMPLE_STEM_MAX_CHARS);
  trim_trailing_dots_and_spaces(stem);  // the cut may end on one
  if (reserved_device_name(stem)) stem = "_" + stem;
  return stem;
}

std::optional<std::string> write_new_sample(const std::string& folder, const std::string& stem,
                                            std::string_view bytes) {
  for (int n = 1; n <= kMaxSuffix; ++n) {
    const std::string name = n == 1 ? stem + ".json" : stem + "_" + std::to_string(n) + ".json";
    const std::string path = fs::join(folder, name);
    switch (platform::create_new_file(path, bytes)) {
      case platform::CreateResult::created:
        return path;
      case platform::CreateResult::exists:
        continue;
      case platform::CreateResult::failed:
        return std::nullopt;
    }
  }
  return std::nullopt;
}

}  // namespace kv
