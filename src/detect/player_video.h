// The video of the player around the pointer, found by the player's box, and
// whether a picture shows a still: the evidence a hit needs besides its score.
//
// Threads: the detect thread. Each takes STATE only to copy a keyword list,
// so the caller must not hold it.
#pragma once

#include <optional>
#include <string>

#include "config/detect_context.h"
#include "platform/uia_types.h"
#include "rules/score.h"

namespace kv {

// A player-sized video and the player's box that holds it.
struct PlayerVideo {
  ElementRect video;
  ElementRect box;
  std::string key;    // the video element's runtime id (the replay: its node)
  UiaElement holder;  // the level whose box holds the video (the replay keeps `holder_id`)
  std::string holder_id;
  std::int32_t level = 0;
  bool framed = false;  // Firefox's video element known by its frame alone, no toggle met
};

// The video the player's box holds: the nearest ancestor of the element whose
// box holds both the element and a player-sized video (Chromium's video
// element, or Firefox's: the holder of its picture-in-picture toggle, or the
// focusable holder of the frame it draws), wherever the
// player's markup keeps it, when that box, or the box around the element and
// the video (Firefox leaves the player's own box out of its tree), is no more
// than the video with strips of controls along its edges. A video beside the
// element in a column or a page is no player's: the search ends there. It makes
// at most kPlayerVideoSearches FindAll calls, each below a level large enough
// to hold a picture, up to the page's document; a box searched within
// kPlayerVideoMemoryMs with the same rectangle is not searched again, what
// was found there counts. `why` says why none was found. A `seek_bar` in a
// strip right under a video (bar_in_strip_under) is that video's too.
std::optional<PlayerVideo> find_player_video(const UiaElement& element, std::string* why = nullptr,
                                             bool seek_bar = false);
inline constexpr int kPlayerVideoSearches = 3;
// The pass takes the video as its picture (over a frame taken for one) and
// as evidence that it stands on a player.
void adopt_player_video(DetectContext& ctx, const PlayerVideo& video);
// At most this many elements of one FindAll are looked at (its unnamed images
// smaller than a picture, read from what the FindAll brought, are not counted).
inline constexpr std::size_t kPlayerVideoCandidates = 24;
// How long what a search found below a box stands: the passes of a pointer
// moving beside a player read the page's columns around it once, and a video
// added to a box that kept its place is found within a second.
inline constexpr std::uint32_t kPlayerVideoMemoryMs = 1000;
// Forgets what the searches found (tests, and the detection state's reset).
void forget_player_videos();

// What lies on the pass's picture, below the first of the element and its
// ancestors whose box holds the picture (that level itself included), read
// with one FindAll: a named image as large as a cover or a slide (a still;
// Firefox's video element holds an unnamed one of its own size), any image
// that large (`covered`), and a bar across an edge of the picture (a slider, a
// progress bar, a plain box or a canvas: the seek bar or the control bar).
// Without a still or a bar there, one more FindAll looks for the bar in the
// player's box (the outermost level above that is the picture with its strips).
PictureContents inspect_pass_picture(const UiaElement& element, const ElementRect& picture);
// At most this many elements of that FindAll are looked at.
inline constexpr std::size_t kPictureContentsLimit = 400;

// The player's box around a pass's frame that shows no image as large as a
// still and has a bar across it: a video the tree leaves out, as the player's
// box search would give it (an end screen's cards over it, say). Empty when
// the frame is an admitted picture or shows an image.
std::optional<PlayerVideo> bare_player_box(const UiaElement& element, const PassPicture& picture);

}  // namespace kv
