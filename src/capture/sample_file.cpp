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
// Where names are counted in bytes (255 at most), the stem leaves room for
// the longest suffix and the extension, "_9999.json".
constexpr std::size_t kMaxStemBytes = 255 - 10;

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
// the first dot. The port numbers include 0 and the superscripts one to three.
bool reserved_device_name(std::string_view name) {
  std::string base = text::ascii_lower(name.substr(0, name.find('.')));
  while (!base.empty() && base.back() == ' ') base.pop_back();
  for (std::string_view device : {"con", "prn", "aux", "nul", "conin$", "conout$"})
    if (base == device) return true;
  if (!base.starts_with("com") && !base.starts_with("lpt")) return false;
  const std::string_view port = std::string_view(base).substr(3);
  if (port.size() == 1) return port[0] >= '0' && port[0] <= '9';
  return port == "\u00B9" || port == "\u00B2" || port == "\u00B3";
}

// The name cut to what the file system takes, without the dots and spaces
// that a cut may leave at its end.
std::string fitted(std::string name) {
  name = cap_chars(name, SAMPLE_STEM_MAX_CHARS);
  if (platform::file_names_count_bytes()) name = std::string(text::utf8_prefix(name, kMaxStemBytes));
  trim_trailing_dots_and_spaces(name);
  return name;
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
  const auto process_form = [&] { return fitted(sanitize_file_name(process) + "_" + std::to_string(unix_seconds)); };
  std::string stem = sanitize_file_name(title);
  if (stem == "untitled" && !process.empty()) {
    stem = process_form();
  } else {
    stem = fitted(std::move(stem));
    // A long title of dots and spaces up to the cut leaves nothing.
    if (stem.empty()) stem = process.empty() ? "window" : process_form();
  }
  if (reserved_device_name(stem)) stem = "_" + stem;
  return stem;
}

Result<std::string> write_new_sample(const std::string& folder, const std::string& stem, std::string_view bytes) {
  for (int n = 1; n <= kMaxSuffix; ++n) {
    const std::string name = n == 1 ? stem + ".json" : stem + "_" + std::to_string(n) + ".json";
    const std::string path = fs::join(folder, name);
    std::string reason;
    switch (platform::create_new_file(path, bytes, &reason)) {
      case platform::CreateResult::created:
        return path;
      case platform::CreateResult::exists:
        continue;
      case platform::CreateResult::failed:
        return Error{"cannot write " + path + ": " + reason};
    }
  }
  return Error{"no free name for " + fs::join(folder, stem + ".json") + " after " + std::to_string(kMaxSuffix) +
               " tries"};
}

}  // namespace kv
