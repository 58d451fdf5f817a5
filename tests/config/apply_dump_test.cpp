// Each rules document under fixtures/rules compiles to the tables recorded in
// its .expected.json. KV_REGENERATE=1 rewrites the expectation files instead.
#include <gtest/gtest.h>

#include <filesystem>
#include <utility>
#include <vector>

#include "base/compiled_regex.h"
#include "support/expectation.h"
#include "support/sandbox.h"
#include "support/table_dump.h"

namespace kv {
namespace {

class ConfigApplyDumpTest : public test::Sandbox {};

TEST_F(ConfigApplyDumpTest, FixtureDocumentsCompileToTheirExpectations) {
  // Compiled patterns are part of the dump: without an engine they would all be null.
  if (!Regex::engine_available()) GTEST_SKIP() << "no regex engine";
  const std::filesystem::path folder = std::filesystem::path(KV_FIXTURES_DIR) / "rules";
  // Each document with its expectation file; the built-in document keeps its own beside the fixtures.
  std::vector<std::pair<std::filesystem::path, std::filesystem::path>> documents = {
      {KV_RULES_JSON, folder / "builtin.expected.json"}};
  for (const auto& file : std::filesystem::directory_iterator(folder)) {
    const std::string name = file.path().filename().string();
    if (file.path().extension() != ".json" || name.ends_with(".expected.json")) continue;
    documents.emplace_back(file.path(), folder / (file.path().stem().string() + ".expected.json"));
  }
  int compared = 0;
  for (const auto& [document, expected_path] : documents) {
    SCOPED_TRACE(document.string());
    const Json dump = test::compile_and_dump(Json::parse(test::read_text(document.string())));
    const std::string actual = dump.dump(2) + "\n";
    if (test::check_expectation(actual, expected_path)) ++compared;
  }
  if (!test::regenerating()) {
    EXPECT_GE(compared, 5);
  }
}

}  // namespace
}  // namespace kv
