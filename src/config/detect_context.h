// The working record of one detection pass. A plain value: a copy is deep and
// every element field of the copy holds a reference of its own; dropping a
// context releases its references.
//
// Threads: a context in flight belongs to the thread of its pass. The two
// contexts held in AppState are read, copied and replaced only under STATE.
// It sits with the state record, below the rules and detection code that fill
// it, because AppState holds two of them.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <unordered_set>
#include <vector>

#include "base/json.h"
#include "platform/uia_types.h"

namespace kv {

// Keys of terms already used for a hit in one scoring pass.
using UsedTermSet = std::unordered_set<std::string>;

// The field, key and term of the leaf behind a gate hit; all empty when none.
struct GateLeafRef {
  std::string field;
  std::string key;
  std::string term;
  friend bool operator==(const GateLeafRef&, const GateLeafRef&) = default;
};

// What a gate walk writes, under the same names in the detection context and in
// the offline replay's decision record.
// The picture the pass measures its layouts against: the first player-sized
// picture it scored, or only a player-shaped group so far (`frame`); and the
// picture's own element (its runtime id in the live pass, its node in the
// replay) when that element is no box around itself.
struct PassPicture {
  std::optional<ElementRect> rect;
  bool frame = false;
  std::string element;
  bool docked = false;        // the frame is a mini-player docked in the viewport's corner
  bool player_video = false;  // a player-sized video lies in the player's box around the pointer
  bool layer = false;         // the pointer's own element is the frame's picture (the frame, or a box it holds)
};

struct GateFields {
  double gate_score = 0;
  std::int32_t gate_level = 0;
  std::string gate_bucket;
  std::string gate_detail;
  std::string gate_matched_token;
  GateLeafRef gate_leaf;
  bool gate_hit = false;
  bool gate_extra_level = false;
  bool blocked = false;
  std::string block_rule;
  std::string block_detail;
  std::int32_t block_level = 0;
};

struct DetectContext : GateFields {
  // Set-up of the pass.
  std::string process_name;
  std::int32_t x = 0;
  std::int32_t y = 0;
  WindowHandle hwnd = 0;
  WindowHandle root = 0;
  UiaElement mouse_element;
  bool is_local = false;

  // Progress and outcome of the web probe.
  std::string stage = "none";
  UiaElement probe_element;
  std::string hit_origin;
  std::int32_t oneshot_parent_levels = 0;
  bool force_find_first = false;
  UiaElement video_node;
  UiaElement video_hit_node;
  std::int32_t child_hit_depth = 0;
  std::int32_t child_visit_count = 0;
  std::int32_t ancestor_hit_level = 0;
  std::optional<Json> spatial_verdict;
  bool hit = false;
  std::uint32_t hit_tick = 0;
  std::string hit_kind;
  std::string hit_reference;
  bool reprobe_done = false;

  // Gate (the shared fields are in GateFields).
  UiaElement gate_hit_element;
  std::string gate_hit_marker;
  std::vector<NodeProperties> gate_levels;

  // Scoring.
  double video_score = 0;
  double min_hit_score = 0;
  bool video_hit = false;
  std::vector<std::string> score_lines;
  std::string scored_token;
  UiaElement scored_element;
  std::map<std::string, bool> counted_elements;
  std::map<std::string, double> score_contributions;
  UsedTermSet used_terms;
  std::set<std::string> hit_categories;
  std::set<std::string> dedupe_categories;
  std::set<std::string> score_flags;
  std::set<std::string> applied_bonus_rules;
  std::string special_seek_action;
  UiaElement seek_slider;
  std::string seek_slider_reason = "None";
  std::string seek_slider_token;
  UiaElement loose_slider;
  std::string loose_slider_source;
  std::string loose_slider_kind;
  std::string loose_slider_token;
  UiaElement forward_action;
  UiaElement backward_action;
  PassPicture picture;
  // The player's video's box when it is Firefox's video element known by its
  // frame alone: a FindAll below a box that holds it scores it as its toggle.
  std::optional<ElementRect> framed_video;

  // Control profile.
  std::optional<Json> control_profile_meta;  // always an object when present
  Json control_profile;                      // null by default
  std::string selected_control_key;
  std::string control_rule;
};

// Puts a default context in place. With `release` false the element references
// of the old context are abandoned rather than released: the watchdog resets a
// context whose elements may belong to a hung thread's apartment.
void reset_detect_context(DetectContext& context, bool release);

}  // namespace kv
