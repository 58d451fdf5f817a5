// Test base of the offline replay: a sandbox with the replay's rules document
// (tests/fixtures/replay/rules.json, patched per test) applied to STATE.
#pragma once

#include <filesystem>
#include <string>

#include "base/compiled_regex.h"
#include "capture/replay_decision.h"
#include "capture/replay_run.h"
#include "config/apply.h"
#include "config/debug.h"
#include "support/sandbox.h"

namespace kv::test {

inline std::string replay_fixture(const std::string& relative) {
  return std::string(KV_FIXTURES_DIR) + "/replay/" + relative;
}

class ReplayTest : public Sandbox {
 protected:
  ReplayTest() { apply_rules(); }

  // The fixture's rules with a merge patch on top.
  void apply_rules(const Json& patch = Json::object()) {
    Json doc = parse_json(read_text(replay_fixture("rules.json"))).value();
    doc.merge_patch(patch);
    apply_document(doc);
  }
  void apply_document(const Json& doc) {
    auto state = STATE.lock();
    state->config = doc;
    apply_config(*state);
  }

  static ReplayTree sample(const std::string& relative) {
    return read_ui_tree_sample(parse_json(read_text(replay_fixture(relative))).value());
  }
  static ReplayTree tree(std::string_view json) { return read_ui_tree_sample(parse_json(json).value()); }

  // Copies a fixture folder into the program folder.
  void install_folder(const std::string& relative, const std::string& as) {
    std::filesystem::copy(replay_fixture(relative), path_in_exe_dir(as),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  }
};

}  // namespace kv::test
