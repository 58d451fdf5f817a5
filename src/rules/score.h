// Scoring: score tokens and the video score, bonus rules, the gate bonus, the
// classification of seek controls, and the gate walk over an element's
// ancestors (live) or over the recorded levels of a UI-tree sample (replay).
//
// Threads: the caller's (the UI Automation worker for detection, the main
// thread for the replay). Every operation takes STATE itself for short reads:
// never call one while holding it. A context or record belongs to one thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "config/detect_context.h"
#include "config/tokens.h"
#include "base/json.h"
#include "rules/layout.h"
#include "rules/match.h"
#include "platform/uia_types.h"

namespace kv {

// ---- Records of the offline replay --------------------------------------------

// One recorded level of a UI-tree sample.
struct LevelSnapshot {
  std::string runtime_key;
  std::string class_name;
  std::string automation_id;
  std::string name;
  std::string control_type;
  std::string value;
  std::string localized;
  std::optional<ElementRect> rect;
};

// The gate and scoring fields of the replay's decision record, under the names
// the detection context uses for the same roles.
struct ReplayScoringRecord : GateFields {
  std::vector<std::array<std::string, 4>> gate_levels;  // class, automation id, name, type

  double video_score = 0;
  std::vector<std::string> score_lines;
  std::string scored_token;
  // By the element's key (recorded_score_key); looked up for every token tried.
  std::map<std::string, bool, std::less<>> counted_elements;
  UsedTermSet used_terms;
  std::set<std::string> hit_categories;
  std::set<std::string> dedupe_categories;
  std::set<std::string> score_flags;
  PassPicture picture;
  std::optional<ElementRect> framed_video;  // as DetectContext's
};

// ---- Score tokens and the video score -------------------------------------------

struct TokenHit {
  bool hit = false;
  std::string detail;
};

struct ScoreDelta {
  std::string op;  // "set" or "add"
  double delta = 0;
  double total = 0;
};

// "=N" sets the total, any other number adds; unreadable and non-finite numbers count as 0.
ScoreDelta parse_score_expr(std::string_view score_text, double total);

// Shortest decimal that reads back as the same value; no exponent, no fraction for whole numbers.
std::string format_score_number(double value);

TokenHit score_token_on_element(DetectContext& context, const Json& token, const UiaElement& element,
                                std::int32_t depth, std::string_view title, std::string_view process);
// The same with the element's node_properties already read (a walk reads each level once).
TokenHit score_token_on_properties(DetectContext& context, const Json& token, const UiaElement& element,
                                   const NodeProperties& properties, std::int32_t depth, std::string_view title,
                                   std::string_view process);
TokenHit score_token_on_level(ReplayScoringRecord& record, const Json& token, std::string_view level_key,
                              const LevelSnapshot& level, std::int32_t depth, std::string_view title,
                              std::string_view process);
// The first token of the bucket that hits, tried in bucket order, with its hit
// (no token when none hits). The element's texts are read once for the whole
// bucket; `tried` sees every token tried.
struct BucketHit {
  const CompiledToken* token = nullptr;
  TokenHit hit;
};
using TokenTried = std::function<void(const CompiledToken&, const TokenHit&)>;
BucketHit score_bucket_on_properties(DetectContext& context, const TokenBucket& bucket, const UiaElement& element,
                                     const NodeProperties& properties, std::int32_t depth, std::string_view title,
                                     std::string_view process, const TokenTried& tried = {});
BucketHit score_bucket_on_level(ReplayScoringRecord& record, const TokenBucket& bucket, std::string_view level_key,
                                const LevelSnapshot& level, std::int32_t depth, std::string_view title,
                                std::string_view process);
bool score_element_type_bucket(DetectContext& context, const UiaElement& element, std::int32_t depth,
                               std::string_view title, std::string_view process);
void apply_score_line(DetectContext& context, std::string_view label, std::string_view score_text,
                      std::string_view detail, const UiaElement& element);
std::string element_score_key(const UiaElement& element);
// The same key for a recorded element: an element met again through another
// search (the FindAll meets the levels the gate scored) is the same element.
std::string recorded_score_key(const LevelSnapshot& level);
// Whether a hit of the token is a video's own control, whose holder (the
// element above it) is the video; the replay then takes that holder as the
// picture, as the live pass does in its scoring.
bool token_names_its_holder(const CompiledToken& token);
// Whether a hit of the token (by its name or the token its match refers to)
// makes its element the pass's strict seek slider: a slider named as one, or
// one that reads the media position.
bool names_strict_seek_slider(std::string_view token);
void take_recorded_holder_as_picture(ReplayScoringRecord& record, const LevelSnapshot& holder);
bool element_score_excluded(const DetectContext& context, const UiaElement& element);
void push_score_category(DetectContext& context, std::string_view category);
bool video_score_hit(DetectContext& context);

// One level of the chain from the element under the pointer upward.
struct ChainLevel {
  NodeTexts texts;
  std::optional<ElementRect> rect;
};
// The picture under the pointer: the nearest level that a token with the
// "picture" layout admits (the video element, or a layer over it named as the
// picture). Scoring measures the bottom and centre layouts against it from the
// start, wherever in the pass their elements come up. When no level is
// admitted, the nearest player-shaped group (player-sized, 1.2 to 2.5 times as
// wide as tall: no page column, no page) frames those layouts instead, until
// the pass admits a picture: a player whose picture carries no word of its own
// still has its bar across the bottom. A group just above the frame with its
// top and sides, reaching below it by no more than a bar, takes its place: the
// player's box around a layer over the picture and the strip of controls under
// it. A frame that fills the document above it is the page's body: no frame.
// A mini-player docked in the viewport's bottom corner, out of the box that
// holds it, frames them though smaller than a player's picture.
struct PictureUnderPointer {
  std::optional<ElementRect> rect;
  bool frame = false;   // a player-shaped group, not an admitted picture
  bool docked = false;  // that group is a mini-player docked in the viewport's corner
  bool layer = false;   // the pointer's own element is that group's picture (box_holds_picture)
};
// The search level by level, nearest first, so that a climb reading the page
// stops at the first admitted picture, and at the page's window (a web
// host's, named by the WebHost keywords): the browser's own panes above it
// hold no picture of the page. Takes STATE when made and to tell that window.
// How many levels above the element the chain reaches for a picture; without
// a frame among them it goes on, where libraries nest the pointer's control
// deep inside the player.
inline constexpr int kPictureClimbNear = 6;
inline constexpr int kPictureClimb = 10;
class PictureSearch {
 public:
  PictureSearch();
  // Adds the next level up; true once a picture token admitted it (nothing above counts).
  bool add(const ChainLevel& level);
  // Whether the levels read so far settle the search: a picture admitted, the
  // page's window reached, or a frame among the first kPictureClimbNear + 1
  // levels, unless a docked player's box waits for the page's document to
  // place it.
  bool settled(int levels_read) const {
    return picture_ || page_window_ || (frame_ && levels_read > kPictureClimbNear && !awaits_document_);
  }
  PictureUnderPointer result() const;

 private:
  GateTokenBuckets buckets_;
  LayoutSettings settings_;
  std::optional<ElementRect> picture_;
  std::optional<ElementRect> frame_;
  std::optional<ElementRect> document_below_;  // the nearest document read so far
  std::optional<ElementRect> shaped_below_;    // the level below, when shaped as a docked player
  std::optional<ElementRect> docked_;          // a docked player's box, until a document places it
  bool awaits_document_ = false;               // a docked player's box found, no document read since
  bool page_window_ = false;                   // the page's window read
  bool pointer_read_ = false;                  // the first level, the pointer's own element, read
  std::optional<ElementRect> pointer_box_;     // its box, when it is unnamed and of a picture's size
  // True when the level below, shaped as a docked player, lies out of this one.
  bool note_docked(const ChainLevel& level);
};
PictureUnderPointer picture_among(const std::vector<ChainLevel>& levels);
// The pass's picture as the search found it, before any token named it.
inline PassPicture pass_picture(const PictureUnderPointer& found) {
  return {found.rect, found.frame, {}, found.docked, false, found.layer};
}
// What marks an element as a video: Chromium's video element (a group of
// the localized type "video"), or a control a browser draws inside a video
// element only (Firefox's picture-in-picture toggle: its id, or its name in
// Keywords.VideoElementToggle), whose holder is the video.
enum class VideoMark { none, video, toggle };
VideoMark video_mark(std::string_view type, std::string_view localized, std::string_view id, std::string_view name);
// The toggle's id as Firefox's own provider gives it.
inline constexpr std::string_view kVideoToggleId = "pictureinpicturetoggle";

// One side of a frame test: an element's type, name, focusability and box.
struct FrameSide {
  std::string_view type, name;
  bool focusable = false;
  ElementRect rect;
};
// Whether `holder` is Firefox's video element as the image it holds shows it,
// also when its toggle is missing: Firefox gives the video no type of its own,
// but makes it focusable and draws the picture as an unnamed image of the
// video's own box. A poster or a canvas in a plain box is not focusable; an
// audio element draws no picture.
bool frames_video_element(const FrameSide& holder, const FrameSide& image);
// A FindAll below `root` scores the player's video the pass found by its frame
// alone (`framed_video`) once, as the toggle Firefox draws in every
// video would there (MatchTokens.VideoElementToggleToken): a video whose
// toggle is hidden or gone scores as one that shows it.
void score_framed_video(DetectContext& context, const ElementRect& root);
void score_framed_video(ReplayScoringRecord& record, const ElementRect& root);

// What one element says of the picture it lies on: a still (a named image
// whose part on the picture is as large as a cover or a slide; a figure's
// image may reach past the figure's box) or a bar across one of its edges (a slider,
// a progress bar, a plain box or an unnamed image: a canvas).
struct PictureContents {
  bool still = false;
  bool bar = false;
  bool covered = false;  // an image as large as a still lies on it, named or not
};
PictureContents picture_contents_of(std::string_view type, std::string_view name, const ElementRect& rect,
                                    const ElementRect& picture, const LayoutSettings& settings);
inline constexpr const char* kPictureContentTypes[] = {"image", "slider", "progressbar", "group", "pane", "custom"};

// Why a hit has no picture, or null when it has one: a video in the player's
// box around the pointer, or else a picture (admitted, or a box of a
// picture's size and shape with a bar across it, `bar` or the flag "bar", or
// with a big play layer over it or a control only a video has: full screen,
// captions, picture-in-picture, a region named as a video player) that shows
// no still (`still`: a named image on it as large as a cover or a slide). A
// slider with a clock, skip buttons and a play toggle is a sound player's as
// much as a video's: without a picture they decide nothing.
// `bar`: the pass's seek slider lies across the picture's edge.
const char* picture_missing(const PassPicture& picture, const PictureContents& contents,
                            const std::set<std::string>& flags);
// VideoScore.HitNeedsPicture (default false): whether the pass looks for the
// player's video and a hit needs a picture (picture_missing).
bool hit_needs_picture();
// The block rule a hit refused for want of a picture is named by.
inline constexpr const char* kNoPictureRule = "NoPicture";
// A hit refused because the pointer is on a page's button over the picture.
inline constexpr const char* kForeignControlRule = "ForeignControl";
inline constexpr const char* kForeignControlDetail =
    "the pointer is on a button over the picture that is no control of the player (away from its bars and centre)";

// Whether the pass set one of the flags of VideoScore.HitNeedsFlags (none listed: yes):
// the evidence that makes a player a video's and not a sound's or a page's.
bool hit_flags_present(const std::set<std::string>& flags);
bool token_is_pass_only(std::string_view token_name);

// ---- Bonus rules and the special seek action ------------------------------------

void apply_bonus_rules(DetectContext& context);
void apply_special_seek_action_score(DetectContext& context, const UiaElement& element);

// ---- Gate bonus ------------------------------------------------------------------

struct GateBonusResult {
  double bonus = 0;
  std::string detail;
};
GateBonusResult gate_bonus(double base, double threshold, std::string_view text);

// ---- Seek controls -----------------------------------------------------------------

struct SeekControlClass {
  bool is_seek = false;
  std::string reason;
};
struct SeekButtonMatch {
  std::string direction;  // "backward", "forward" or empty
  std::string detail;
};
struct StrictSliderMatch {
  bool matched = false;
  std::string detail;
};

// A slider's own texts: seek words without volume words; the strict seek-slider
// tokens. Recorded nodes are judged through their properties.
SeekControlClass classify_seek_control(const UiaElement& element);
SeekControlClass classify_seek_control(const NodeProperties& properties);
StrictSliderMatch strict_seek_slider_match(const UiaElement& element);
StrictSliderMatch strict_seek_slider_match(const NodeProperties& properties);
SeekButtonMatch classify_seek_button(const UiaElement& element);
bool is_play_pause_control(const UiaElement& element);
bool record_slider_candidate(DetectContext& context, const UiaElement& element, std::string_view mode,
                             std::string_view kind, std::string_view source, std::string_view token);
bool set_seek_action_slot(DetectContext& context, const UiaElement& element, std::string_view direction);

// ---- Gate walk ---------------------------------------------------------------------

struct GateResult {
  std::string trace;  // empty while neither debug logging nor perf is on
  bool passed = false;
  std::int32_t level = 0;
};

// Live: the element and its parents; writes the context's gate fields.
GateResult gate_check(DetectContext& context, const UiaElement& element, std::string_view title,
                      std::string_view process);
// Replay: P0 (the element) and its recorded ancestors, in order.
GateResult gate_check_levels(ReplayScoringRecord& record, const std::vector<LevelSnapshot>& levels,
                             std::string_view title, std::string_view process);
bool gate_passed(const DetectContext& context);
bool replay_gate_passed(const ReplayScoringRecord& record);
std::int64_t blank_shell_pass_levels();

}  // namespace kv
