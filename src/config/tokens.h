// Named match tokens of the rules document, grouped by the control types their
// rules test so that the gate evaluates only one bucket per ancestor level.
#pragma once

#include <functional>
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

struct CompiledToken {
  std::string name;                        // member name in MatchTokens
  std::vector<std::string> control_types;  // as written, no repeats; ["group"] when none
  Json entry;                              // the whole entry object
  double score = 0;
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
