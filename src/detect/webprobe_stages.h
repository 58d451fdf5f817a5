// The stages of check_web_video that live in their own files: the child probe
// and the ancestor walk. Internal to the web probe.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "config/detect_context.h"
#include "detect/webprobe.h"

namespace kv::webprobe_detail {

// What check_web_video reads once per call.
struct ProbeSettings {
  bool oneshot_find_first = true;
  bool oneshot_find_all = true;  // the one-shot stage runs: FindFirst or FindAll is on
  bool find_all = true;          // WebProbe.EnableOneShotFindAll
  bool probe_child = false;
  bool ancestor_detect = true;
  std::int32_t ancestor_max_depth = 35;
  std::int32_t ancestor_no_score_exit = 5;
  std::int32_t child_max_depth = 7;
  std::int32_t child_max_nodes = 50;
};

struct ProbeInput {
  const UiaElement& element;
  const std::string& title;
  const std::string& process;
  const ProbeSettings& settings;
};

// Each ends the probe with the result of finalize_video_hit, or gives nothing.
std::optional<WebCheckResult> run_child_probe(DetectContext& ctx, const ProbeInput& in);
std::optional<WebCheckResult> run_ancestor_walk(DetectContext& ctx, const ProbeInput& in);

}  // namespace kv::webprobe_detail
