// Recorded video cases that the built-in rules leave to the wheel on purpose.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>

namespace kv::test {

// They show nothing a page without a seekable video does not: reels of a
// short-video feed whose video the page keeps out of the tree (an unnamed
// <video> is no control of the page, so no search of the page's controls finds
// it), with only a pause and a sound toggle over them, as a photo story with
// sound has.
inline bool left_to_the_wheel(std::string_view sample_path) {
  // Folders are listed with Windows's own separator there.
  std::string path(sample_path);
  std::replace(path.begin(), path.end(), '\\', '/');
  return path.find("video-cases/recorded/short-feed-") != std::string::npos;
}

}  // namespace kv::test
