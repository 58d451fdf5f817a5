// Pass-meta rules of the web probe and the token-load diagnostic line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/json.h"

namespace kv {

struct AppState;

// Matching entry with the lowest priority gives the element's control profile
// (passMeta.controlProfileKey); among equal priorities the earlier one wins.
struct PassMetaRule {
  std::string name;
  Json match;     // a ConditionGroup (document entries: always an object)
  Json passMeta;  // always an object
  std::int64_t priority = 100;
};

// The document's WebProbe.PassMetaRules, put in front of the site-override
// entries already in the table. The caller holds STATE.
void fill_pass_meta_rules(AppState& state);

// Debug mode only, after the match tokens were compiled from an object MatchTokens.
void write_token_load_line(const AppState& state);

}  // namespace kv
