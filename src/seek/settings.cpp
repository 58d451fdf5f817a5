// The settings of one seek-engine call, read from the rule's seek profile with
// strict types: a key of another type gives its default.
#include <algorithm>
#include <string>

#include "base/text.h"
#include "config/config.h"
#include "seek/engine.h"

namespace kv {
namespace {

bool read_bool(const Json& profile, std::string_view key, bool fallback) {
  const Json* v = json_member(profile, key);
  return v && v->is_boolean() ? v->get<bool>() : fallback;
}

double read_number(const Json& profile, std::string_view key, double fallback) {
  const Json* v = json_member(profile, key);
  return v && v->is_number() ? v->get<double>() : fallback;
}

std::optional<std::string> read_text(const Json& profile, std::string_view key) {
  const Json* v = json_member(profile, key);
  if (!v || !v->is_string()) return std::nullopt;
  return v->get<std::string>();
}

// A non-negative JSON integer, of which the low 32 bits count.
std::uint32_t read_window(const Json& profile, std::string_view key, std::uint32_t fallback) {
  const Json* v = json_member(profile, key);
  if (!v) return fallback;
  if (v->is_number_unsigned()) return static_cast<std::uint32_t>(v->get<std::uint64_t>());
  if (v->is_number_integer() && v->get<std::int64_t>() >= 0) return static_cast<std::uint32_t>(v->get<std::int64_t>());
  return fallback;
}

ClassList read_class_list(const Json& profile, std::string_view key) {
  ClassList list;
  const Json* v = json_member(profile, key);
  if (!v) return list;
  list.value = *v;
  if (v->is_array())
    for (const Json& item : *v)
      if (item.is_string()) list.items.push_back(item.get<std::string>());
  return list;
}

// The key names of one direction's drift compensation with their defaults.
struct DriftKeys {
  std::string_view regress_enabled, regress_window, regress_limit, regress_epsilon, regress_multiplier,
      regress_min_extra;
  double regress_limit_default;
  std::string_view anchor_enabled, anchor_window, anchor_limit, anchor_epsilon;
  double anchor_limit_default;
  std::string_view boost_enabled, boost_limit, boost_multiplier;
  double boost_limit_default;
  std::string_view guard_enabled, guard_window, guard_limit, guard_tolerance;
  double guard_limit_default;
  std::string_view push_enabled, push_window, push_limit, push_min_delta, push_extra;
  double push_limit_default;
};

constexpr DriftKeys kForwardKeys{"ForwardRegressCompensationEnabled",
                                 "ForwardRegressCompensationWindowMs",
                                 "ForwardRegressCompensationMaxRatio",
                                 "ForwardRegressCompensationRatioEpsilon",
                                 "ForwardRegressCompensationStepMultiplier",
                                 "ForwardRegressCompensationMinExtraPx",
                                 0.1,
                                 "ForwardRecentMaxAnchorEnabled",
                                 "ForwardRecentMaxAnchorWindowMs",
                                 "ForwardRecentMaxAnchorMaxRatio",
                                 "ForwardRecentMaxAnchorRatioEpsilon",
                                 0.2,
                                 "ForwardEarlyBoostEnabled",
                                 "ForwardEarlyBoostMaxRatio",
                                 "ForwardEarlyBoostStepMultiplier",
                                 0.1,
                                 "ForwardMonotonicGuardEnabled",
                                 "ForwardMonotonicGuardWindowMs",
                                 "ForwardMonotonicGuardMaxRatio",
                                 "ForwardMonotonicGuardRetreatTolerancePx",
                                 0.1,
                                 "ForwardPlateauPushEnabled",
                                 "ForwardPlateauPushWindowMs",
                                 "ForwardPlateauPushMaxRatio",
                                 "ForwardPlateauPushMinDeltaPx",
                                 "ForwardPlateauPushExtraPx",
                                 0.25};

constexpr DriftKeys kBackwardKeys{"BackwardRegressCompensationEnabled",
                                  "BackwardRegressCompensationWindowMs",
                                  "BackwardRegressCompensationMinRatio",
                                  "BackwardRegressCompensationRatioEpsilon",
                                  "BackwardRegressCompensationStepMultiplier",
                                  "BackwardRegressCompensationMinExtraPx",
                                  0.85,
                                  "BackwardRecentMinAnchorEnabled",
                                  "BackwardRecentMinAnchorWindowMs",
                                  "BackwardRecentMinAnchorMinRatio",
                                  "BackwardRecentMinAnchorRatioEpsilon",
                                  0.8,
                                  "BackwardLateBoostEnabled",
                                  "BackwardLateBoostMinRatio",
                                  "BackwardLateBoostStepMultiplier",
                                  0.85,
                                  "BackwardMonotonicGuardEnabled",
                                  "BackwardMonotonicGuardWindowMs",
                                  "BackwardMonotonicGuardMinRatio",
                                  "BackwardMonotonicGuardAdvanceTolerancePx",
                                  0.9,
                                  "BackwardPlateauPushEnabled",
                                  "BackwardPlateauPushWindowMs",
                                  "BackwardPlateauPushMinRatio",
                                  "BackwardPlateauPushMinDeltaPx",
                                  "BackwardPlateauPushExtraPx",
                                  0.75};

DriftDirection read_drift(const Json& p, const DriftKeys& k) {
  DriftDirection d;
  d.regress_enabled = json_is_true(p, k.regress_enabled);
  d.regress_window_ms = read_window(p, k.regress_window, 1200);
  d.regress_limit = read_number(p, k.regress_limit, k.regress_limit_default);
  d.regress_epsilon = read_number(p, k.regress_epsilon, 0.0005);
  d.regress_extra_multiplier = std::max(read_number(p, k.regress_multiplier, 1.5) - 1.0, 0.0);
  d.regress_min_extra_px = read_number(p, k.regress_min_extra, 8);
  d.anchor_enabled = json_is_true(p, k.anchor_enabled);
  d.anchor_window_ms = read_window(p, k.anchor_window, 1500);
  d.anchor_limit = read_number(p, k.anchor_limit, k.anchor_limit_default);
  d.anchor_epsilon = read_number(p, k.anchor_epsilon, 0.0005);
  d.boost_enabled = json_is_true(p, k.boost_enabled);
  d.boost_limit = read_number(p, k.boost_limit, k.boost_limit_default);
  d.boost_multiplier = read_number(p, k.boost_multiplier, 2);
  d.guard_enabled = json_is_true(p, k.guard_enabled);
  d.guard_window_ms = read_window(p, k.guard_window, 1200);
  d.guard_limit = read_number(p, k.guard_limit, k.guard_limit_default);
  d.guard_tolerance_px = read_number(p, k.guard_tolerance, 0);
  d.push_enabled = json_is_true(p, k.push_enabled);
  d.push_window_ms = read_window(p, k.push_window, 1500);
  d.push_limit = read_number(p, k.push_limit, k.push_limit_default);
  d.push_min_delta_px = read_number(p, k.push_min_delta, 2);
  d.push_extra_px = read_number(p, k.push_extra, 8);
  return d;
}

}  // namespace

SeekEngineSettings read_seek_engine_settings(const Json& p, std::string_view rule, std::string_view direction) {
  SeekEngineSettings s;
  s.rule = rule;
  s.direction = direction;
  const Json* seek_fallback = json_member(p, "AllowSeekFallback");
  s.allow_seek_fallback =
      seek_fallback && seek_fallback->is_boolean() ? seek_fallback->get<bool>() : read_bool(p, "AllowFallback", true);
  s.allow_click_fallback = read_bool(p, "AllowClickFallback", true);
  s.mode = read_text(p, "Mode").value_or("location-value-first");
  s.value_step_ratio = read_number(p, "ValueStepRatio", 0.02);
  s.legacy_step_ratio = read_number(p, "LegacyStepRatio", s.value_step_ratio);
  s.enable_legacy_value_write = read_bool(p, "EnableLegacyValueWrite", true);
  s.use_location_value_seek = read_bool(p, "UseLocationValueSeek", true);
  s.location_seek_step_ratio = read_number(p, "LocationSeekStepRatio", 0.03);
  s.location_seek_step_px = read_number(p, "LocationSeekStepPx", 0);
  s.location_seek_edge_padding_px = read_number(p, "LocationSeekEdgePaddingPx", 6);
  s.click_mode = text::ascii_lower(read_text(p, "ClickMode").value_or("controlclick"));
  s.message_target = text::ascii_lower(read_text(p, "MessageTarget").value_or("self"));
  s.message_fallback_target = text::ascii_lower(read_text(p, "MessageFallbackTarget").value_or(""));
  s.step_ratio = read_number(p, "StepRatio", 0.05);
  s.edge_padding_px = read_number(p, "EdgePaddingPx", 6);
  s.center_y_ratio = read_number(p, "CenterYRatio", 0.5);
  s.class_hints = read_class_list(p, "ClassHints");
  s.primary_classes = read_class_list(p, "PrimaryClasses");
  s.fallback_classes = read_class_list(p, "FallbackClasses");
  if (auto media = read_text(p, "MediaSliderClass"); media && !media->empty())
    s.media_slider_class = text::ascii_lower(*media);
  s.prefer_widest_slider = json_is_true(p, "PreferWidestSlider");
  s.enable_seek_cache = read_bool(p, "EnableSeekCache", true);
  s.seek_cache_ttl_ms = read_window(p, "SeekCacheTtlMs", 180);
  s.drift.forward = read_drift(p, kForwardKeys);
  s.drift.backward = read_drift(p, kBackwardKeys);
  {
    auto state = STATE.lock();
    s.container_lookup_depth = config_get_int(*state, {"Depth", "VideoContainerLookup"}, 10);
    s.video_window = state->video.target_window;
  }
  if (rule == TRACKING_SEEK_RULE) {
    // This player tracks only its own host window.
    s.message_target = "self-only";
    s.message_fallback_target.clear();
    s.click_options["forceSingleHwnd"] = true;
  }
  return s;
}

}  // namespace kv
