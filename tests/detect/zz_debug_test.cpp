#include <fstream>
#include <iostream>
#include "detect/webprobe_fixture.h"
#include "detect/oneshot.h"
namespace kv::test {
class DebugPages : public WebProbeTest {};
TEST_F(DebugPages, Show) {
  const char* spec = std::getenv("KV_PAGE");
  if (!spec) GTEST_SKIP();
  std::string s = spec; auto at = s.find('@');
  const std::string path = std::string(KV_FIXTURES_DIR) + "/desktops/pages/" + s.substr(0, at) + ".json";
  const Json doc = Json::parse(std::ifstream(path));
  start(doc);
  apply_built_in_rules();
  const Json& p = doc.at("points").at(s.substr(at + 1));
  DetectContext ctx = context_at(p.at("x").get<int>(), p.at("y").get<int>(), doc.at("windows").at(0).at("process").get<std::string>());
  std::cout << "P0=" << node_properties(ctx.mouse_element).control_type_name << "/" << name_of(ctx.mouse_element) << "/" << node_properties(ctx.mouse_element).class_name << "\n";
  const WebCheckResult r = probe(ctx);
  std::cout << "hit=" << r.hit << " stage=" << ctx.stage << " kind=" << ctx.hit_kind << " blocked=" << ctx.blocked << " " << ctx.block_rule << " " << ctx.block_detail << "\n";
  std::cout << "gate score=" << ctx.gate_score << " token=" << ctx.gate_matched_token << " level=" << ctx.gate_level << " video=" << ctx.video_score << " min=" << ctx.min_hit_score << "\n";
  for (auto& l : ctx.score_lines) std::cout << "  " << l << "\n";
  std::cout << "seek=" << name_of(ctx.seek_slider) << " reason=" << ctx.seek_slider_reason << " loose=" << name_of(ctx.loose_slider) << " videonode=" << name_of(ctx.video_node) << " fwd=" << name_of(ctx.forward_action) << " back=" << name_of(ctx.backward_action) << "\n";
  if (ctx.spatial_verdict) std::cout << ctx.spatial_verdict->dump() << "\n";
}
}
namespace kv::test {
TEST_F(DebugPages, FF) {
  start(Json::parse(kPlayerPage));
  apply_probe_rules();
  enable_logs();
  DetectContext ctx = context_on("surface");
  auto r = oneshot_probe(find("player"), ctx, "t", "chrome.exe", "p0");
  std::cout << r.hit << " " << log("kelvorant_oneshot.log") << "\n";
  UiaCondition c = UiaCondition::property(platform::prop::kControlType, control_type_id_from_name("Slider"));
  for (auto& l : ctx.score_lines) std::cout << "L " << l << "\n";
  std::cout << "seek " << key_of(ctx.seek_slider) << " blocked " << ctx.blocked << (ctx.spatial_verdict ? ctx.spatial_verdict->dump() : "") << "\n";
  DetectContext c2;
  std::cout << "bucket " << score_element_type_bucket(c2, find("seek"), -1, "", "") << " " << c2.video_score << "\n";
  std::cout << "ctid " << control_type_id_from_name("Slider") << " found=" << (bool)find_first(find("player"), c) << "\n";
}
}
