// Recorded video cases that the built-in rules leave to the wheel on purpose.
#pragma once

#include <string_view>

namespace kv::test {

// Reels of a short-video feed whose video the page keeps out of the tree (an
// unnamed <video> is no control of the page, so no search of the page's
// controls finds it), with only a pause and a sound toggle over them: nothing
// in the tree tells them from a photo story with sound, which must not take
// the wheel. Nothing on them seeks either.
inline bool left_to_the_wheel(std::string_view sample_path) {
  return sample_path.find("video-cases/recorded/short-feed-") != std::string_view::npos;
}

}  // namespace kv::test
