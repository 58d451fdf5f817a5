// A rival in a shared folder: once the file at `path` has been written and is
// opened again to be read, another file is renamed over its name while that
// reader still holds it. On Linux (inotify) only; `available()` says whether
// it watches.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace kv::test {

class SwapOnRead {
 public:
  SwapOnRead(std::string path, std::string_view replacement);
  ~SwapOnRead();
  SwapOnRead(const SwapOnRead&) = delete;
  SwapOnRead& operator=(const SwapOnRead&) = delete;

  bool available() const;
  // The other file now stands at the path.
  bool swapped() const;
  // It came while the reader still held the file it had opened: the reader
  // was still at it (a swap after the reader let go tests nothing).
  bool swapped_while_held() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace kv::test
