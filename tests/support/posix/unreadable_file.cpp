#include <filesystem>

#include "support/sandbox.h"

namespace kv::test {

// A link to itself: it exists, but opening it fails with too many levels of links.
UnreadableFile::UnreadableFile(std::string path) : path_(std::move(path)) {
  std::filesystem::rename(path_, path_ + ".aside");
  std::filesystem::create_symlink(std::filesystem::path(path_).filename(), path_);
}

UnreadableFile::~UnreadableFile() {
  std::error_code ec;
  std::filesystem::remove(path_, ec);
  std::filesystem::rename(path_ + ".aside", path_, ec);
}

bool UnreadableFile::untouched() const { return std::filesystem::is_symlink(path_); }

}  // namespace kv::test
