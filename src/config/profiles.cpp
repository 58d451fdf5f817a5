#include "config/profiles.h"

#include "config/config.h"
#include "config/json_util.h"
#include "config/state.h"

namespace kv {

Json native_seek_profiles(const AppState& state) {
  const Json* profiles = config_lookup(state.config, {"Rule", "Control", "NativeEmbeddedClickSeek"});
  return profiles ? *profiles : Json(nullptr);
}

SeekProfile merge_seek_profile(const Json& profiles, std::string_view rule_name) {
  SeekProfile profile = Json::object();
  if (const Json* defaults = json_member(profiles, "Defaults"); defaults && defaults->is_object()) profile = *defaults;
  if (!rule_name.empty()) {
    const Json* by_rule = json_member(profiles, "Profiles");
    const Json* entry = by_rule ? json_member(*by_rule, rule_name) : nullptr;
    if (entry && entry->is_object())
      for (const auto& [key, value] : entry->items()) profile[key] = value;
  }
  static constexpr std::string_view kArrays[] = {"ClassHints",         "PrimaryClasses",
                                                 "FallbackClasses",    "VideoEvidenceClasses",
                                                 "VideoEvidenceTypes", "VideoEvidenceNameRegex"};
  for (std::string_view key : kArrays)
    if (!profile.contains(key)) profile[std::string(key)] = Json::array();
  for (std::string_view key : {"SessionRootAffinity", "DetectionCachePolicy"})
    if (!profile.contains(key)) profile[std::string(key)] = Json::object();
  return profile;
}

SeekProfile seek_profile_for_rule(std::string_view rule_name) {
  auto state = STATE.lock();
  // Keyed by the rule name itself, so that a rule really named "__default__"
  // does not share the entry of the unnamed defaults.
  const std::string key(rule_name);
  if (const auto it = state->seek_profile_cache.find(key); it != state->seek_profile_cache.end()) return it->second;
  const Json profiles = native_seek_profiles(*state);
  const std::int64_t capacity = config_get_int(*state, ConfigKey{"Cache", "NativeSeekCacheMaxEntries"}, 50);
  SeekProfileCache& cache = state->seek_profile_cache;
  if (!cache.empty() && cache.size() >= static_cast<std::uint64_t>(capacity)) cache.erase(cache.begin());
  SeekProfile profile = merge_seek_profile(profiles, rule_name);
  cache.emplace(key, profile);
  return profile;
}

}  // namespace kv
