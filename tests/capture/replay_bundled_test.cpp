// The bundled cases (samples/, placed beside the programs) with the built-in
// rules document: every video case is a hit and every other case a miss,
// except the video cases the rules leave to the wheel on purpose.
#include "capture/replay_test_fixture.h"
#include "capture/wheel_left_cases.h"
#include "rules/score_test_fixture.h"

namespace kv::test {
namespace {

class BundledCases : public ReplayTest {};

TEST_F(BundledCases, BuiltInDocumentGetsEveryCaseRight) {
  KV_NEEDS_REGEX();
  apply_document(parse_json(load_rules_json()).value());
  for (const auto& [folder, expected] : {std::pair{"video-cases", true}, std::pair{"non-video-cases", false}}) {
    const std::string root = std::string(KV_SAMPLES_DIR) + "/" + folder;
    std::vector<std::string> files;
    collect_json_files(root, files);
    sort_sample_paths(files);
    EXPECT_GE(files.size(), 20u) << folder;
    for (const std::string& file : files) {
      SCOPED_TRACE(file);
      const std::optional<ReplayTree> tree = read_sample_file(file);
      ASSERT_TRUE(tree);
      const ReplayRow row = replay_row(*tree, path_below(file, root).value_or(file));
      EXPECT_EQ(row.hit, expected && !left_to_the_wheel(file)) << row.reason;
    }
  }
}

}  // namespace
}  // namespace kv::test
