// Test base of the offline replay: a sandbox with the replay's rules document
// (tests/fixtures/replay/rules.json, patched per test) applied to STATE.
#pragma once

#include <filesystem>
#include <string>

#include "base/compiled_regex.h"
#include "capture/replay_decision.h"
#include "capture/replay_run.h"
#include "config/apply.h"
#include "base/fsutil.h"
#include "config/debug.h"
#include "support/sandbox.h"

namespace kv::test {

inline std::string replay_fixture(const std::string& relative) {
  return std::string(KV_FIXTURES_DIR) + "/replay/" + relative;
}

// A recorded node: type, class, automation id, name and further keys.
inline Json node(std::string_view type, std::string_view cls = "", std::string_view id = "", std::string_view name = "",
                 const Json& extra = Json::object()) {
  Json n = {{"type", type}, {"class", cls}, {"id", id}, {"name", name}, {"value", ""}};
  n.update(extra);
  return n;
}
inline Json rect(std::int64_t l, std::int64_t t, std::int64_t w, std::int64_t h) {
  return {{"l", l}, {"t", t}, {"w", w}, {"h", h}};
}

// "{prefix}{n}" (built by append: GCC 12 warns falsely on "text" + std::string).
inline std::string numbered(std::string prefix, std::size_t n) {
  prefix += std::to_string(n);
  return prefix;
}

// A sample whose levels are the given nodes, level 0 first (a node without
// "rid" gets "L{depth}"), with descendants below level 0.
inline Json sample_doc(const std::vector<Json>& levels, const Json& descendants = Json::array(),
                       std::string_view title = "Watch clip", std::int64_t x = 400, std::int64_t y = 300) {
  Json doc = {{"cursor", {{"x", x}, {"y", y}}},
              {"window", {{"title", title}, {"process", "browser.exe"}, {"url", ""}}},
              {"levels", Json::array()},
              {"descendants", descendants}};
  for (std::size_t i = 0; i < levels.size(); ++i) {
    Json n = levels[i];
    if (!n.contains("rid")) n["rid"] = numbered("L", i);
    doc["levels"].push_back({{"depth", i}, {"node", n}, {"children", Json::array()}});
  }
  return doc;
}

// A descendant with its runtime id and children.
inline Json desc(std::string_view rid, Json n, const Json& children = Json::array()) {
  n["rid"] = rid;
  n["children"] = children;
  return n;
}

// Descendants that link the node "S#dup1" under itself, with `children`
// children of its own: the suffix given to a repeated runtime id is not tested
// against the tree again, so the repeat of "S" inside "S#dup1" takes its id.
inline Json self_linked_descendants(std::size_t children) {
  Json below = Json::array();
  for (std::size_t i = 0; i < children; ++i) below.push_back(desc(numbered("C", i), node("group")));
  return Json::array(
      {desc("S", node("group")), desc("S#dup1", node("group"), Json::array({desc("S", node("group"), below)}))});
}

class ReplayTest : public Sandbox {
 protected:
  // The program sits two folders below the sandbox's own, so that the report
  // written two folders above it stays inside the sandbox.
  ReplayTest() : program_(fs::join(exe_dir(), "app/bin")) {
    std::filesystem::create_directories(fs::path_from_utf8(program_));
    system_.set_exe_path(fs::join(program_, "Kelvorant.exe"));
    apply_rules();
  }
  const std::string& program_dir() const { return program_; }
  std::string in_program(std::string_view name) const { return fs::join(program_, name); }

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
  static ReplayResult evaluate(const Json& doc, std::string_view title = "") {
    const ReplayTree t = read_ui_tree_sample(doc);
    return evaluate_sample(t, title.empty() ? t.title : title, "browser.exe");
  }

  // Copies a fixture folder into the program folder.
  void install_folder(const std::string& relative, const std::string& as) {
    std::filesystem::copy(fs::path_from_utf8(replay_fixture(relative)), fs::path_from_utf8(in_program(as)),
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
  }

 private:
  std::string program_;
};

}  // namespace kv::test
