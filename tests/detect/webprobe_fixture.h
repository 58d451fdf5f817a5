// Test base of the web probe: a rules document applied to STATE, an in-memory
// desktop, and a probe run at a screen point the way the detection pass runs it.
#pragma once

#include <string>

#include "detect/webprobe.h"
#include "rules/score_test_fixture.h"
#include "uia/uia.h"

namespace kv::test {

class WebProbeTest : public ScoringTest {
 protected:
  void apply_built_in_rules() { apply_doc(Json::parse(load_rules_json())); }

  // The context the detection pass builds for the element under a point.
  DetectContext context_at(std::int32_t x, std::int32_t y, const std::string& process = "chrome.exe") {
    desktop_->set_cursor({x, y});
    DetectContext ctx;
    ctx.x = x;
    ctx.y = y;
    ctx.mouse_element = element_from_point(x, y);
    ctx.process_name = process;
    return ctx;
  }

  WebCheckResult probe_at(DetectContext& ctx) { return run_web_probe(ctx.mouse_element, ctx); }

  static std::string name_of(const UiaElement& e) { return e ? node_properties(e).name : std::string("<none>"); }
};

}  // namespace kv::test
