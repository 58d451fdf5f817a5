// Each rules document under fixtures/rules compiles to the tables recorded in
// its .expected.json. KV_REGENERATE=1 rewrites the expectation files instead.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "base/compiled_regex.h"
#include "support/sandbox.h"
#include "support/table_dump.h"

namespace kv {
namespace {

class ConfigApplyDumpTest : public test::Sandbox {};

bool regenerating() {
  const char* value = std::getenv("KV_REGENERATE");
  return value && std::string_view(value) == "1";
}

TEST_F(ConfigApplyDumpTest, FixtureDocumentsCompileToTheirExpectations) {
  // Compiled patterns are part of the dump: without an engine they would all be null.
  if (!Regex::engine_available()) GTEST_SKIP() << "no regex engine";
  const std::filesystem::path folder = std::filesystem::path(KV_FIXTURES_DIR) / "rules";
  int compared = 0;
  for (const auto& file : std::filesystem::directory_iterator(folder)) {
    const std::string name = file.path().filename().string();
    if (file.path().extension() != ".json" || name.ends_with(".expected.json")) continue;
    SCOPED_TRACE(name);
    const Json dump = test::compile_and_dump(Json::parse(test::read_text(file.path().string())));
    const std::string actual = dump.dump(2) + "\n";
    const std::filesystem::path expected_path = folder / (file.path().stem().string() + ".expected.json");
    if (regenerating()) {
      test::write_text(expected_path.string(), actual);
      continue;
    }
    ASSERT_TRUE(std::filesystem::exists(expected_path)) << "run with KV_REGENERATE=1 to create " << expected_path;
    EXPECT_EQ(actual, test::read_text(expected_path.string()));
    ++compared;
  }
  if (!regenerating()) {
    EXPECT_GE(compared, 3);
  }
}

}  // namespace
}  // namespace kv
