// Input goes only to the video's own controls. Detection can take a photo
// carousel, a settings form or a price filter for a player, so every road asks
// here whether its target belongs to the video the notch seeks, before it
// brings a window forward, moves the focus or the pointer, clicks, presses a
// key or writes a value. A target refused gets nothing, and the notch goes
// back to the wheel.
//
// Threads: the thread that owns UI Automation (the seek's). Takes STATE only
// for short reads of the keyword lists and settings.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/uia_types.h"

namespace kv {

// The video a notch seeks, as found from the element under the pointer (or
// the detection's video): its picture, the first element from there up as
// large as a video container, and the player that frames it (none when
// nothing does).
struct SeekVideo {
  ElementRect picture;
  UiaElement player;
};
std::optional<SeekVideo> seek_video_of(const UiaElement& from);

// Accepted when `refusal` is empty. `foreign`: the target is another thing's
// control (a photo's, a price's, a setting's), so nothing around it is a
// video's and no other road should try either.
struct TargetVerdict {
  std::string refusal;
  bool foreign = false;
  explicit operator bool() const { return refusal.empty(); }
};

// A slider that is clicked, written or given keys: it reads as a media
// position (its value text or name reads as a time, or it reads as a share
// of the length the player shows and its range matches that length), it lies
// along the bottom band of a picture-sized element over the video, and no
// word of its texts or of its holders up to that element names a photo,
// page, price, zoom, volume or settings control.
TargetVerdict check_seek_slider(const UiaElement& slider, const SeekVideo& video);
// A seek bar of plain elements, told by where it lies: the same words and
// reading as a slider's.
TargetVerdict check_seek_bar(const UiaElement& bar, const SeekVideo& video);
// A seek button: inside the player around the video, named for nothing else.
TargetVerdict check_seek_button(const UiaElement& button, const SeekVideo& video);
// An element that takes the arrow keys: it holds the video's picture and is
// named for nothing else (a gallery's or a slideshow's frame turns a page on
// a key).
TargetVerdict check_key_target(const UiaElement& target, const SeekVideo& video);

// An element about to take the keyboard focus: it meets the box of each of
// its holders up to the page's document. The browser scrolls a holder to
// bring the focused element into view, so one that lies wholly outside a
// holder (a player docked in a corner once the page scrolled past its place)
// would scroll the page under the pointer. A carousel's track, moved aside
// by whole slides within a carousel that holds the element, scrolls nothing.
TargetVerdict check_focus_in_view(const UiaElement& target);

// True when accepted; otherwise the refusal becomes one note of the batch's
// warning ("SeekTargetRefused") and false is returned.
bool target_accepted(const TargetVerdict& verdict, std::string_view road, const UiaElement& target);

// A control of the player in its tree, shown or faded (a play or pause
// control, a slider, a clock, a sound or full-screen control), none when it
// holds none: a player whose controls faded shows them again when the
// pointer moves on it; a background video that never had any does not.
UiaElement player_control_in(const UiaElement& player);

// Whether one of the element's children is the picture-in-picture toggle
// Firefox draws in every video element of some length: the element is Firefox's video.
bool holds_video_toggle(const UiaElement& e);

// Whether the control is one of the browser's own video controls: its
// holder is the video element itself (Firefox's is a group that holds the
// picture-in-picture toggle). The browser seeks on a write of its slider's
// value, as it does on a press.
bool in_browsers_own_controls(const UiaElement& control);

// A live stream's badge ("LIVE", in the languages of the Keywords list) among
// the player's texts and buttons: its seek range is the window of the last
// minutes, and its end the live edge.
bool shows_live_badge(const UiaElement& player);

// An element as a refusal's log line names it: its type, class and runtime id.
std::string element_text(const UiaElement& e);

// The text readings the check makes, exposed for tests.
// A clock time ("0:54") or a number of a time unit ("54 seconds").
bool reads_as_time(std::string_view text);
// Two whole numbers and nothing of a time or a share ("2 / 4", "Photo 4 of
// 18"): a page or item count.
bool reads_as_count(std::string_view text);
// Whether a word or phrase of the Keywords list occurs in the text as whole
// words (class words split at '-', '_' and case changes: "photoGallery"
// holds "photo", "xgplayer" does not hold "player").
bool has_listed_word(std::string_view text, std::string_view list);

}  // namespace kv
