// Test base of the rules-and-scoring tests: a memory desktop, a rules document
// applied to STATE, and helpers that build element texts and find elements.
#pragma once

#include <string>
#include <string_view>

#include "base/compiled_regex.h"
#include "config/apply.h"
#include "rules/match.h"
#include "rules/score.h"
#include "support/needs_regex.h"
#include "uia/test_fixture.h"

namespace kv::test {

class ScoringTest : public UiaTest {
 protected:
  // Element type names come from the document: a document without its own
  // table gets the few that the tests use.
  void apply_doc(const Json& doc) {
    auto state = STATE.lock();
    state->config = doc;
    if (!doc.contains("ControlTypeNames"))
      state->config["ControlTypeNames"] = {{"50000", "button"}, {"50015", "slider"},   {"50020", "text"},
                                           {"50026", "group"},  {"50030", "document"}, {"50032", "window"},
                                           {"50033", "pane"},   {"50025", "custom"}};
    apply_config(*state);
  }
  void apply_doc(std::string_view text) { apply_doc(Json::parse(text)); }

  static NodeTexts texts(std::string_view cls, std::string_view id, std::string_view name, std::string_view type,
                         std::string_view value = "", std::string_view title = "", std::string_view process = "") {
    return make_node_texts(cls, id, name, type, value, title, process);
  }

  // A desktop whose window 1 holds the given nodes as children of one pane.
  void start_nodes(const Json& children) {
    start(Json{{"tree", {{"type", "pane"}, {"rid", "1"}, {"hwnd", 1}, {"children", children}}}});
  }
  UiaElement find(const std::string& rid) {
    const auto all = find_all(element_from_handle(1), UiaCondition::truth(), TreeScope::subtree);
    for (const auto& e : all.value_or(std::vector<UiaElement>{}))
      if (runtime_id_key(e) == rid) return e;
    ADD_FAILURE() << "no element " << rid;
    return {};
  }
};

}  // namespace kv::test
