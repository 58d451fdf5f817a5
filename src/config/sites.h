// Site overrides of the web probe: per-page settings selected by a rule group.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "base/json.h"

namespace kv {

struct AppState;

// One of three kinds: one-shot (minHitScore, oneShotParentLevels and the two
// flags), gate (gateMinLevel only) or fallback (fallbackParentLevels only).
struct SiteRule {
  std::optional<double> minHitScore;
  Json match;
  std::optional<std::int32_t> oneShotParentLevels;
  std::optional<std::int32_t> gateMinLevel;
  std::optional<std::int32_t> fallbackParentLevels;
  bool forceFindFirst = false;
  bool skipFindFirst = false;
};

// Never changed once stored; an application puts a new list in place.
using SharedSiteRules = std::shared_ptr<const std::vector<SiteRule>>;

// Rebuilds site_rules and starts find_first_conditions and pass_meta_rules
// afresh with the entries the overrides generate. The caller holds STATE.
void expand_site_overrides(AppState& state);

}  // namespace kv
