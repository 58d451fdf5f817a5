// The live detect pass and the offline decision agree on every bundled case,
// and both get it right: each sample is loaded as an in-memory desktop, the
// pass runs with the pointer where the capture had it, and the replay judges
// the same file. Each case runs as recorded and moved onto a monitor left of
// and above the primary one.
#include <algorithm>
#include <filesystem>

#include "capture/replay_run.h"
#include "capture/wheel_left_cases.h"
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

// Non-video cases waiting in the recorder's pending/ folder (a perturbed form
// of them still fails the generality check), as "pending/non-video-cases/...":
// as recorded, they are no video either.
const std::string kWaitingDir = std::string(KV_SAMPLES_DIR) + "/../tools/record-pages/pending";
std::vector<std::string> pending_non_video_samples() {
  const std::string root = kWaitingDir + "/non-video-cases";
  std::vector<std::string> files, out;
  if (std::filesystem::exists(root)) collect_json_files(root, files);
  sort_sample_paths(files);
  for (const std::string& file : files) out.push_back("pending/non-video-cases/" + path_below(file, root).value());
  return out;
}

// A coordinate moved by d, written as the capture writes it: the unsigned
// number whose 32-bit pattern is the signed coordinate.
Json moved(const Json& coordinate, std::int64_t d) {
  const auto at = static_cast<std::int32_t>(static_cast<std::uint32_t>(json_int64(coordinate).value_or(0)));
  return static_cast<std::uint32_t>(static_cast<std::int32_t>(at + d));
}

// The sample as if captured on a monitor at (dx, dy) from the primary one:
// the pointer and every rectangle moved, the window's with them.
Json moved_sample(Json doc, std::int64_t dx, std::int64_t dy) {
  std::vector<Json*> open{&doc};
  while (!open.empty()) {
    Json& value = *open.back();
    open.pop_back();
    if (value.is_object()) {
      if (Json* r = value.contains("rect") ? &value["rect"] : nullptr; r && r->is_object()) {
        (*r)["l"] = moved((*r)["l"], dx);
        (*r)["t"] = moved((*r)["t"], dy);
      }
    }
    if (value.is_structured())
      for (Json& item : value) open.push_back(&item);
  }
  doc["cursor"]["x"] = static_cast<std::int64_t>(doc["cursor"]["x"].get<std::int32_t>()) + dx;
  doc["cursor"]["y"] = static_cast<std::int64_t>(doc["cursor"]["y"].get<std::int32_t>()) + dy;
  return doc;
}

struct Placement {
  const char* name;
  std::int64_t dx, dy;
};
void PrintTo(const Placement& placement, std::ostream* out) { *out << placement.name; }
constexpr Placement kPlacements[] = {{"Primary", 0, 0}, {"LeftMonitor", -1920, 0}, {"MonitorAbove", 0, -1080}};

class LiveAndReplay : public DetectTest, public testing::WithParamInterface<std::tuple<std::string, Placement>> {};

// On any monitor, also one left of or above the primary one where screen
// coordinates are negative.
TEST_P(LiveAndReplay, GiveTheSameVerdict) {
  KV_NEEDS_REGEX();
  const auto& [listed, placement] = GetParam();
  const bool waits = listed.starts_with("pending/");
  const std::string sample = waits ? listed.substr(8) : listed;
  {
    auto state = STATE.lock();
    state->config = parse_json(load_rules_json()).value();
    apply_config(*state);
  }
  const std::string file = (waits ? kWaitingDir : std::string(KV_SAMPLES_DIR)) + "/" + sample;
  const Json doc = moved_sample(parse_json(read_text(file)).value(), placement.dx, placement.dy);
  platform::MemoryDesktop& desktop = start(doc);
  tick_at(desktop.sample_cursor().x, desktop.sample_cursor().y);
  const bool live = active();

  const Result<SampleDocument> parsed = parse_sample_text(doc.dump());
  ASSERT_TRUE(parsed);
  const std::string below_case_folder = sample.substr(sample.find('/') + 1);
  const ReplayRow row = replay_row(read_ui_tree_sample(parsed->document), below_case_folder);
  EXPECT_EQ(live, row.hit) << "live " << verdict() << "; replay: " << row.reason;
  // The built-in rules get every bundled case right: a video case hits, any
  // other misses, and those left to the wheel on purpose miss.
  EXPECT_EQ(live, sample.starts_with("video-cases/") && !left_to_the_wheel(sample))
      << "live " << verdict() << "; replay: " << row.reason;
}

std::string case_name(const testing::TestParamInfo<LiveAndReplay::ParamType>& info) {
  const std::string& sample = std::get<0>(info.param);
  std::string name = sample.substr(0, sample.size() - 5);  // without ".json"
  std::replace_if(
      name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
  return name + "_" + std::get<1>(info.param).name;
}

INSTANTIATE_TEST_SUITE_P(Bundled, LiveAndReplay,
                         testing::Combine(testing::ValuesIn(bundled_samples()), testing::ValuesIn(kPlacements)),
                         case_name);
INSTANTIATE_TEST_SUITE_P(PendingOthers, LiveAndReplay,
                         testing::Combine(testing::ValuesIn(pending_non_video_samples()),
                                          testing::Values(kPlacements[0])),
                         case_name);

}  // namespace
}  // namespace kv::test
