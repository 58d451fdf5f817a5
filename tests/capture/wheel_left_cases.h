// Recorded video cases that the built-in rules leave to the wheel on purpose.
#pragma once

#include <string_view>

namespace kv::test {

// Each shows nothing a page without a seekable video does not:
// - reels of a short-video feed whose video the page keeps out of the tree (an
//   unnamed <video> is no control of the page, so no search of the page's
//   controls finds it), with only a pause and a sound toggle over them, as a
//   photo story with sound has;
// - a player whose controls left the tree once they faded: a bare video in its
//   wrappers, as a muted background video is.
inline bool left_to_the_wheel(std::string_view sample_path) {
  for (std::string_view name :
       {"video-cases/recorded/short-feed-", "video-cases/recorded/ovenplayer-picture-controls-hidden"})
    if (sample_path.find(name) != std::string_view::npos) return true;
  return false;
}

}  // namespace kv::test
