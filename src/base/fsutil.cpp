#include "base/fsutil.h"

namespace kv::fs {

std::filesystem::path path_from_utf8(std::string_view utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string path_to_utf8(const std::filesystem::path& path) {
  const std::u8string s = path.u8string();
  return std::string(s.begin(), s.end());
}

std::string join(std::string_view dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  return path_to_utf8(path_from_utf8(dir) / path_from_utf8(name));
}

bool exists(std::string_view utf8_path) {
  std::error_code ec;
  return std::filesystem::exists(path_from_utf8(utf8_path), ec);
}

}  // namespace kv::fs
