// Detection rules of Rule.Detect and the lists of the gate score.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/json.h"

namespace kv {

struct AppState;

// One FindFirst search for a video's slider below a root element.
struct FindFirstCondition {
  std::string ruleName;
  std::string condName;
  std::string condType = "Slider";
  std::string condClass;
  std::string matchScope = "root";
  std::vector<std::string> excludeFields;
  std::string excludeValue;
  std::vector<Json> conditions;
  Json match;  // a ConditionGroup; site-override entries may hold any JSON type
};

// Site-override entries first, then the document's. Never changed once stored.
using SharedFindFirstConditions = std::shared_ptr<const std::vector<FindFirstCondition>>;

// A MatchTokens entry marked directPass: tested on a level before it is scored.
struct DirectPassToken {
  std::string name;
  Json match;
};

// Appends the document's find-first conditions and sets the detect block rule.
// The caller holds STATE.
void compile_detect_rules(AppState& state);
// gate_allowed_types, direct_pass_tokens, scoreable_document_id_keywords.
void compile_gate_lists(AppState& state);

}  // namespace kv
