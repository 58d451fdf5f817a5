// The detection decision re-run on a recorded tree: the web decision with its
// gate chain, one-shot root, FindFirst, FindAll and ancestor walk, the token
// scoring of recorded nodes, and the surface check for desktop players. No
// UI Automation call is made; the live rules and scoring are used.
//
// Threads: the replay's. Every operation takes STATE itself for short reads
// (except keyword_list_terms_locked): never call one while holding it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "capture/replay_tree.h"
#include "config/state.h"
#include "rules/score.h"

namespace kv {

// The traversal counters of one decision: the columns of replay_stats.csv.
struct ReplayCounters {
  std::uint64_t gate_chain = 0;
  std::uint64_t ff_scan = 0;
  std::uint64_t ff_matched = 0;
  std::uint64_t ff_vol_rej = 0;
  bool ff_survivor = false;
  std::uint64_t fa_visit = 0;
  std::uint64_t fa_scored = 0;
  std::uint64_t aw_iter = 0;
  std::uint64_t aw_skip = 0;
  std::uint64_t aw_noscore = 0;
  bool noscore_exit = false;
};

// The decision record of one replayed sample. The gate and scoring fields come
// from the scoring subsystem under the names the detection context uses
// (gate_matched_token, gate_bucket, block_rule, score_flags, ...).
struct ReplayRecord : ReplayScoringRecord, ReplayCounters {
  // Copies of the levels the gate chain looked at, from level 0 upward.
  std::vector<ReplayNode> chain_nodes;
  std::optional<std::string> gate_level_id;

  double min_hit_score = 0;
  std::optional<std::string> matched_seek_slider;
  std::optional<std::string> detected_loose_seek_slider;
  std::optional<std::string> forward_button;
  std::optional<std::string> backward_button;
  std::map<std::string, double> element_contributions;
  std::set<std::string> applied_bonus_rules;
};

struct ReplayResult {
  ReplayRecord record;
  std::string reason;
  bool hit = false;
};

// ---- the web decision -------------------------------------------------------------

// The process name is the sample's, lower-cased by the caller.
ReplayResult evaluate_sample(const ReplayTree& tree, std::string_view title, std::string_view process);
// Gate over the levels from `start_id` upward; fills the record's gate fields,
// gate_chain, chain_nodes and gate_level_id.
bool replay_gate_chain(const ReplayTree& tree, ReplayRecord& record, std::string_view title, std::string_view process,
                       const std::string& start_id);
// The gate passed, or was decided by a pass-only token.
bool replay_gate_positive(const ReplayRecord& record);
// max(record.min_hit_score, VideoScore.HitThreshold).
double effective_hit_threshold(const ReplayRecord& record);
// The record's score reaches that threshold and its flags hold one the hit needs, as in the live pass.
bool replay_reaches_hit(const ReplayRecord& record);

// KV_REPLAY_FINDALL_MIN_SUBTREE as an optional "+" and decimal digits.
std::optional<std::uint64_t> findall_min_subtree();
// The ids whose node's control-type name is one of the types (ASCII case ignored).
std::vector<std::string> node_type_in_list(const ReplayTree& tree, const std::vector<std::string>& ids,
                                           const std::vector<std::string>& types);

// ---- the ancestor walk and its helpers ----------------------------------------------

ReplayResult replay_ancestor_walk(const ReplayTree& tree, ReplayRecord& record, const std::string& start_id,
                                  std::string_view title, std::string_view process);
// Scores the ids in order until the record reaches the threshold.
std::pair<bool, std::optional<std::string>> first_scoring_candidate(const ReplayTree& tree, ReplayRecord& record,
                                                                    const std::vector<std::string>& ids,
                                                                    std::string_view title, std::string_view process);
// The subtree in pre-order, root first, at most `limit` ids.
std::vector<std::string> collect_subtree_ids(const ReplayTree& tree, const std::string& root_id, std::size_t limit);
void replay_apply_bonus_rules(ReplayRecord& record);
// The types of WebProbe.FindAllDescendantTypes, each entry's in its order; slider, button, group when none remain.
std::vector<std::string> findall_descendant_types();

// ---- token scoring and slider classes --------------------------------------------------

// Scores one node with the gate tokens of its control type; the first hit ends
// it and fills the seek-control slot the token stands for.
bool score_token_groups(const ReplayTree& tree, ReplayRecord& record, const std::string& node_id, std::int32_t depth,
                        std::string_view title, std::string_view process);
// The seek buttons and sliders a scored token names, as the live scoring takes
// them for its candidates: `reference` is the token it refers to, or empty.
void note_scored_control(ReplayRecord& record, const std::string& node_id, const ReplayNode& node,
                         std::string_view name, std::string_view reference);
// "volume", "seek" or "unknown".
std::string replay_classify_slider(const ReplayNode& node);
// The text terms of a keyword list in document order (AND-groups left out).
std::vector<std::string> keyword_list_terms(std::string_view list_name);
std::vector<std::string> keyword_list_terms_locked(const AppState& state, std::string_view list_name);

// ---- desktop players -------------------------------------------------------------------

struct LocalCheckResult {
  std::string reason;
  bool hit = false;
  std::vector<std::string> trace;
};

LocalCheckResult replay_local_surface_check(const ReplayTree& tree);

// ---- shared by the stages ----------------------------------------------------------------

// A replay switch counts as set when present with a value that is valid Unicode.
bool replay_switch_set(std::string_view name);
// "SCORETRACE kelvorant: {text}" on standard error while KV_REPLAY_DEBUG is set.
void replay_trace(std::string_view text);
// A real with exactly `decimals` digits after the point, ties to even.
std::string fixed_decimals(double value, int decimals);
// Equal ignoring ASCII letter case.
bool equals_ascii_nocase(std::string_view a, std::string_view b);

}  // namespace kv
