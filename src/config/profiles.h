// Per-rule seek profiles: Rule.Control.NativeEmbeddedClickSeek's Defaults
// overlaid by the rule's entry in Profiles, with the keys every reader expects.
#pragma once

#include <string>
#include <string_view>
#include <unordered_map>

#include "base/json.h"

namespace kv {

struct AppState;

// An ordered JSON object of seek settings.
using SeekProfile = Json;
// Merged profiles by rule name, bounded by Cache.NativeSeekCacheMaxEntries.
using SeekProfileCache = std::unordered_map<std::string, SeekProfile>;

// A copy of Rule.Control.NativeEmbeddedClickSeek, or null. The caller holds STATE.
Json native_seek_profiles(const AppState& state);

// Pure: needs no lock.
SeekProfile merge_seek_profile(const Json& profiles, std::string_view rule_name);

// Cached: takes STATE itself, so the caller must not hold it.
SeekProfile seek_profile_for_rule(std::string_view rule_name);

}  // namespace kv
