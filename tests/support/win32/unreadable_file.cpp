#include <windows.h>

#include "base/fsutil.h"
#include "support/sandbox.h"

namespace kv::test {

// Held open without any sharing, as another program may hold it.
UnreadableFile::UnreadableFile(std::string path) : path_(std::move(path)) {
  const HANDLE h = CreateFileW(fs::path_from_utf8(path_).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr);
  handle_ = h == INVALID_HANDLE_VALUE ? nullptr : h;
}

UnreadableFile::~UnreadableFile() {
  if (handle_) CloseHandle(handle_);
}

// Nothing can replace a file held without sharing.
bool UnreadableFile::untouched() const { return handle_ != nullptr; }

}  // namespace kv::test
