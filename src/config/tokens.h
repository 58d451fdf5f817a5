// Named match tokens of the rules document, grouped by the control types their
// rules test so that the gate evaluates only one bucket per ancestor level.
#pragma once

#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "config/match_rules.h"

namespace kv {

struct AppState;

// The "layout" a token asks of its element.
enum class TokenLayout {
  none,
  picture,
  frame,
  picture_box,
  player_box,
  bottom_band,
  bottom_bar,
  edge_bar,
  edge_track,
  bottom_track,
  bottom_strip,
  in_bottom_band,
  in_edge_band,
  band_icon,
  centre,
  centre_icon
};
TokenLayout token_layout(const Json& token);
// A layout by its name in the document; none for an unknown one.
TokenLayout layout_named(std::string_view layout);

// The depths a "DepthProfile" of VideoScore.DepthProfiles admits: DepthMin to
// DepthMax, each -9999 or 9999 when absent (or the profile is unknown).
struct DepthBounds {
  std::int64_t min = -9999;
  std::int64_t max = 9999;
  bool admits(std::int64_t depth) const { return min <= depth && depth <= max; }
};
DepthBounds depth_profile_bounds(const Json& document, std::string_view profile);

// What scoring reads of an entry besides its rule, read once with the
// document: scoring an element then looks nothing up.
struct TokenFields {
  std::string name = "unnamed-token";  // "name": score lines, used terms and logs carry it
  std::string referred;                // the "token" text of its "match"
  Json score;                          // "score" as written; null when absent
  std::string category;                // "categoryKey"
  std::vector<std::string> set_flags;  // the texts of "setFlags"
  DepthBounds depth{std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()};
  TokenLayout layout = TokenLayout::none;
  // "layoutFlags": flags a hit sets only when its element also lies as that
  // layout asks (a seek slider across the bottom of the picture).
  std::vector<std::pair<TokenLayout, std::vector<std::string>>> layout_flags;
  // "needsFlags": the token counts only after another token set one of these
  // (a box scores as a player's only around an element that is a video).
  std::vector<std::string> needs_flags;
  bool tried = false;  // an object, not disabled, whose "match" is an object
  bool pass_only = false;
  bool dedupe_by_category = false;
};
// The fields of an entry of MatchTokens; the document gives the depth profiles.
TokenFields token_fields(const Json& entry, const Json& document);

struct CompiledToken {
  std::string name;                        // member name in MatchTokens
  std::vector<std::string> control_types;  // as written, no repeats; ["group"] when none
  Json entry;                              // the whole entry object
  double score = 0;
  TokenFields fields;
  // The entry's "match" member compiled; none until the document's rules are
  // compiled (compile_match_program), or when the entry has none.
  MatchRuleRef match;
};

// Highest score first, equal scores in document order. Never changes once stored.
using TokenBucket = std::shared_ptr<const std::vector<CompiledToken>>;
// Control-type text (as written in the rules) to its bucket; "group" holds the
// tokens that test no control type.
using GateTokenBuckets = std::map<std::string, TokenBucket, std::less<>>;

// Rule references deeper than this end the walk (and any reference cycle).
inline constexpr int kMaxMatchRuleDepth = 16;

// The rule a token name stands for: its "match" value, else the entry itself
// when it holds "op", "conditions", "token" or "tokens"; none otherwise.
std::optional<Json> resolve_match_token(const Json& document, std::string_view name);
// The same for one entry of MatchTokens, without copying it.
const Json* match_token_rule(const Json& entry);

// Appends the control types that the rule tests (leaves with field "type"),
// following token references and skipping everything below a deny group.
void walk_match_rule(const Json& rule, std::vector<std::string>& control_types, bool in_deny, const Json& document,
                     int depth);

// A token's score: a number, or a text holding a decimal number after one
// optional "="; 0 otherwise.
double parse_token_score(const Json& score);

// Replaces state.gate_token_buckets from the document's MatchTokens. The caller holds STATE.
void compile_match_tokens(AppState& state);

}  // namespace kv
