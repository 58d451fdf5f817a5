// The live detect pass and the offline decision agree on every bundled case,
// and both get it right: each sample is loaded as an in-memory desktop, the
// pass runs with the pointer where the capture had it, and the replay judges
// the same file.
#include <algorithm>

#include "capture/replay_run.h"
#include "detect/detect_fixture.h"

namespace kv::test {
namespace {

// Bundled sample paths below samples/, "video-cases/..." and "non-video-cases/...".
std::vector<std::string> bundled_samples() {
  std::vector<std::string> out;
  for (const char* folder : {"video-cases", "non-video-cases"}) {
    const std::string root = std::string(KV_SAMPLES_DIR) + "/" + folder;
    std::vector<std::string> files;
    collect_json_files(root, files);
    sort_sample_paths(files);
    for (const std::string& file : files) out.push_back(std::string(folder) + "/" + path_below(file, root).value());
  }
  return out;
}

class LiveAndReplay : public DetectTest, public testing::WithParamInterface<std::string> {};

TEST_P(LiveAndReplay, GiveTheSameVerdict) {
  KV_NEEDS_REGEX();
  const std::string file = std::string(KV_SAMPLES_DIR) + "/" + GetParam();
  {
    auto state = STATE.lock();
    state->config = parse_json(load_rules_json()).value();
    apply_config(*state);
  }
  platform::MemoryDesktop& desktop = start(parse_json(read_text(file)).value());
  tick_at(desktop.sample_cursor().x, desktop.sample_cursor().y);
  const bool live = active();

  const std::optional<ReplayTree> tree = read_sample_file(file);
  ASSERT_TRUE(tree);
  const std::string below_case_folder = GetParam().substr(GetParam().find('/') + 1);
  const ReplayRow row = replay_row(*tree, below_case_folder);
  EXPECT_EQ(live, row.hit) << "live " << verdict() << "; replay: " << row.reason;
  // The built-in rules get every bundled case right: a video case hits, any other misses.
  EXPECT_EQ(live, GetParam().starts_with("video-cases/")) << "live " << verdict() << "; replay: " << row.reason;
}

INSTANTIATE_TEST_SUITE_P(Bundled, LiveAndReplay, testing::ValuesIn(bundled_samples()),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param.substr(0, info.param.size() - 5);  // without ".json"
                           std::replace_if(
                               name.begin(), name.end(),
                               [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
                           return name;
                         });

}  // namespace
}  // namespace kv::test
