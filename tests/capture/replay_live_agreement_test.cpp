// The live detect pass and the offline decision agree on the bundled cases:
// each sample is loaded as an in-memory desktop, the pass runs with the
// pointer where the capture had it, and the replay judges the same file.
// A few cases differ by design of the two decisions; they are pinned below, so
// that a change on either side shows up here.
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

struct KnownDifference {
  const char* sample;
  bool live;
  const char* why;
};

// The live one-shot search climbs to the control row above the element and
// finds the seek slider there, which the spatial rule refuses for a pointer
// left of or below it; the replay searches only below the element and scores
// the player instead. A slider under the pointer is a live hit on its own
// texts; the replay needs the threshold from it.
constexpr KnownDifference kKnownDifferences[] = {
    {"video-cases/chromium-native-video-time.json", false, "pointer below the slider"},
    {"video-cases/japanese-video-site-buttons.json", false, "pointer left of the slider"},
    {"video-cases/vjs-course-lesson-controls.json", false, "pointer left of the slider"},
    {"non-video-cases/podcast-episode-progress.json", true, "seek slider under the pointer"},
};

const KnownDifference* known_difference(const std::string& sample) {
  for (const KnownDifference& d : kKnownDifferences)
    if (sample == d.sample) return &d;
  return nullptr;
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
  if (const KnownDifference* known = known_difference(GetParam())) {
    SCOPED_TRACE(known->why);
    EXPECT_EQ(live, known->live) << verdict();
    EXPECT_NE(live, row.hit) << row.reason;
    return;
  }
  EXPECT_EQ(live, row.hit) << "live " << verdict() << "; replay: " << row.reason;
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
