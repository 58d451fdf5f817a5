// "--replay-files" and "--replay-new", and hostile sample files.
#include <algorithm>
#include <chrono>

#include "capture/heap_meter.h"
#include "capture/offline_replay.h"
#include "platform/memory/memory_desktop.h"
#include "capture/replay_test_fixture.h"
#include "rules/score_test_fixture.h"
#include "support/sandbox.h"

namespace kv::test {
namespace {

class ListedReplay : public ReplayTest {
 protected:
  std::string run_files(const std::vector<std::string>& paths) {
    DEBUG_LOGGING = true;
    testing::internal::CaptureStdout();
    run_replay_files(paths);
    return testing::internal::GetCapturedStdout();
  }
  std::string run_new() {
    DEBUG_LOGGING = true;
    testing::internal::CaptureStdout();
    run_replay_new();
    return testing::internal::GetCapturedStdout();
  }
  std::string case_file(const std::string& name) { return replay_fixture("cases/" + name); }
  std::string report() { return read_text(in_program("replay_files_report.md")); }
};

TEST_F(ListedReplay, ArgumentsStopAtTheNextOption) {
  write_text(in_program("sites/a.json"), "{}");
  write_text(in_program("b.json"), "{}");
  const std::string absolute = in_program("b.json");
  struct Row {
    std::vector<std::string> args;
    std::vector<std::string> paths;
  };
  const Row rows[] = {
      {{"--replay-files", "sites/a.json", "--x", "b.json"}, {in_program("sites/a.json")}},
      {{"--replay-files", " ", "", "missing.json"}, {}},
      {{"--replay-files", absolute, " b.json "}, {absolute, in_program("b.json")}},
      {{"--replay-files", "-", "b.json"}, {in_program("b.json")}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.args[1]);
    EXPECT_EQ(replay_files_args(row.args, 1), row.paths);
  }
}

TEST_F(ListedReplay, ReportOfListedSamples) {
  KV_NEEDS_REGEX();
  const std::string console =
      run_files({case_file("video-cases/oneshot-direct.json"), case_file("non-video-cases/local-no-accept.json"),
                 case_file("non-video-cases/no-p0.json"), in_program("missing.json")});
  EXPECT_EQ(report(),
            "# 指定样本回放报告\n\n样本数: 3 | HIT: 1 | MISS: 2\n\n"
            "### 1 — Watch clip\n\n文件: `oneshot-direct.json`\n结论: **HIT**\n"
            "- oneshot-direct: found seek slider seek bar | class=progress-bar | score=14\n\n"
            "### 2 — Movie.mkv - media player\n\n文件: `local-no-accept.json`\n结论: **MISS**\n"
            "- p0: type=text class= id= name=subtitles\n- ancestors=1 depth_limit=10\n"
            "- local-no-accept (none of LocalAcceptTypes matched on climb)\n\n"
            "### 3 — Blank\n\n文件: `no-p0.json`\n结论: **MISS**\n- no-p0\n\n");
  const std::string read_fail = "[replay] read fail " + in_program("missing.json") + ": ";
  ASSERT_TRUE(console.starts_with(read_fail)) << console;
  EXPECT_EQ(console.substr(console.find('\n') + 1),
            "[replay-files] 3 sample(s): HIT=1 MISS=2\n"
            "  [HIT ] Watch clip | browser.exe | oneshot-direct: found seek slider seek bar | "
            "class=progress-bar | score=14\n"
            "      - oneshot-direct: found seek slider seek bar | class=progress-bar | score=14\n"
            "  [MISS] Movie.mkv - media player | vlc.exe | [local] local-no-accept\n"
            "      - p0: type=text class= id= name=subtitles\n"
            "      - ancestors=1 depth_limit=10\n"
            "      - local-no-accept (none of LocalAcceptTypes matched on climb)\n"
            "  [MISS] Blank | browser.exe | no-p0\n"
            "      - no-p0\n"
            "[replay-files] report written to " +
                in_program("replay_files_report.md") + "\n");
}

TEST_F(ListedReplay, NothingValidWritesNothing) {
  write_text(in_program("replay_files_report.md"), "older");
  EXPECT_NE(run_files({in_program("missing.json")}).find("[replay-files] no valid samples to test\n"),
            std::string::npos);
  EXPECT_EQ(run_files({}), "[replay-files] no valid samples to test\n");
  EXPECT_EQ(report(), "older");
}

TEST_F(ListedReplay, UnwritableReportSaysWhy) {
  write_text(in_program("sites/a.json"), sample_doc({node("group")}).dump());
  const std::string report_path = in_program("replay_files_report.md");
  std::filesystem::create_directories(fs::path_from_utf8(report_path + "/blocked"));
  testing::internal::CaptureStderr();
  const std::string console = run_files({in_program("sites/a.json")});
  const std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_TRUE(errors.starts_with("[replay] cannot write " + report_path + ": ")) << errors;
  EXPECT_GT(errors.size(), ("[replay] cannot write " + report_path + ": \n").size());
  EXPECT_TRUE(console.ends_with("[replay-files] report written to " + report_path + "\n")) << console;
}

// Both runs hand the web decision the same lower-cased process name.
TEST_F(ListedReplay, ProcessIsLowerCasedLikeTheFullRun) {
  KV_NEEDS_REGEX();
  // A case-sensitive pattern sees the process name as the decision receives it.
  apply_rules(Json::parse(R"({"MatchTokens": {"ByProcess": {"score": 12, "match": {"mode": "all", "conditions": [
    {"field": "type", "op": "equals", "value": "group"},
    {"field": "process", "op": "regexAny", "regexValues": ["(?-i)^browser\\.exe$"]}]}}}})"));
  Json doc = sample_doc({node("group")});
  doc["window"]["process"] = "Browser.EXE";
  write_text(in_program("sites/upper.json"), doc.dump());
  write_text(in_program("video-cases/upper.json"), doc.dump());
  run_files({in_program("sites/upper.json")});
  EXPECT_NE(report().find("结论: **HIT**"), std::string::npos) << report();
  DEBUG_LOGGING = false;
  run_replay();
  EXPECT_NE(read_text(in_program("replay_stats.csv")).find("\"video-cases/upper.json\",HIT,gate,"), std::string::npos);
}

TEST_F(ListedReplay, LocalPlayerFolderAndUpperCaseProcess) {
  Json doc = parse_json(read_text(case_file("video-cases/local-accept.json"))).value();
  doc["window"]["process"] = "browser.exe";
  write_text(in_program("local-player/a.json"), doc.dump());  // local by its folder
  doc["window"]["process"] = "VLC.EXE";
  write_text(in_program("sites/b.json"), doc.dump());  // local by its process
  doc["window"]["process"] = "browser.exe";
  write_text(in_program("sites/c.json"), doc.dump());  // web
  const std::string console =
      run_files({in_program("local-player/a.json"), in_program("sites/b.json"), in_program("sites/c.json")});
  EXPECT_NE(console.find("| browser.exe | [local] local-surface-hit (accept-type)"), std::string::npos) << console;
  EXPECT_NE(console.find("| VLC.EXE | [local] local-surface-hit (accept-type)"), std::string::npos);
  EXPECT_NE(console.find("| browser.exe | gate-rejected"), std::string::npos);
}

TEST_F(ListedReplay, NewSamplesSinceTheLastReport) {
  const std::string baseline = replay_report_path();
  const auto set_time = [](const std::string& path, std::filesystem::file_time_type t) {
    std::filesystem::last_write_time(fs::path_from_utf8(path), t);
  };
  const Json doc = sample_doc({node("group")});
  for (const char* name : {"sites/old.json", "sites/same.json", "sites/new.json", "sites/deep/a.b.json", "sites/x.JSON",
                           "sites/.json", "local-player/new.json"})
    write_text(in_program(name), doc.dump());

  // No report yet: every sample.
  EXPECT_NE(run_new().find("[replay-new] 5 new/modified sample(s) since last report\n"), std::string::npos);

  write_text(baseline, "report");
  const auto t0 = std::filesystem::last_write_time(fs::path_from_utf8(baseline));
  set_time(in_program("sites/old.json"), t0 - std::chrono::seconds(5));
  set_time(in_program("sites/same.json"), t0);
  for (const char* name : {"sites/new.json", "sites/deep/a.b.json", "local-player/new.json"})
    set_time(in_program(name), t0 + std::chrono::seconds(5));
  const std::string console = run_new();
  EXPECT_NE(console.find("[replay-new] 3 new/modified sample(s) since last report\n"), std::string::npos) << console;
  EXPECT_NE(report().find("文件: `a.b.json`"), std::string::npos);

  for (const char* name : {"sites/new.json", "sites/deep/a.b.json", "local-player/new.json"})
    set_time(in_program(name), t0);
  EXPECT_EQ(run_new(), "[replay-new] no samples newer than " + baseline +
                           " — run `--replay` once to set the baseline, or all samples already tested\n");
}

// Broken and hostile files: each is read or refused without a crash and in
// bounded time and memory.
TEST_F(ListedReplay, HostileSamples) {
  const std::string deep = std::string(10000, '[') + std::string(10000, ']');
  // One long title, cut when it is read; a file one byte over the bound is refused.
  std::string big = R"({"window": {"title": ")" + std::string(50 * 1024 * 1024, 'x') + R"("}, "levels": [])";
  big += "}";
  const Json wrong = Json::parse(R"({"cursor": "x", "window": [1], "levels": [{"depth": {}, "node": [], "children": 5},
    {"depth": "1", "node": {"type": 1, "class": [], "id": {}, "name": null, "value": 2, "rid": 3, "ctltype": "4",
     "rect": {"l": "a", "t": [], "w": null, "h": {}}}}], "descendants": [null, 1, "x", {"rid": 5}]})");
  const Json edges = sample_doc(
      {node("slider", "track", "", "position", {{"rect", rect(4294967295, 2147483648, 4294967295, 2147483647)}}),
       node("group", "player-shell", "", "", {{"rect", rect(2147483647, 4294967295, 2147483647, 4294967295)}})},
      Json::array(), "Watch", -2147483648LL, 2147483647);
  write_text(in_program("sites/not-json.json"), "this is not JSON");
  write_text(in_program("sites/deep.json"), deep);
  write_text(in_program("sites/big.json"), big);
  big.resize(SAMPLE_MAX_FILE_BYTES + 1, ' ');
  write_text(in_program("sites/too-big.json"), big);
  write_text(in_program("sites/wrong.json"), wrong.dump());
  write_text(in_program("sites/edges.json"), edges.dump());
  big.clear();
  big.shrink_to_fit();
  const auto start = test::thread_cpu_time();
  const std::string console =
      run_files({in_program("sites/not-json.json"), in_program("sites/deep.json"), in_program("sites/big.json"),
                 in_program("sites/too-big.json"), in_program("sites/wrong.json"), in_program("sites/edges.json")});
  // A guard against runaway work, not a benchmark: the sanitizer build reads
  // 120 MB here. Processor time, so that a machine busy with the browser check
  // does not fail it.
  EXPECT_LT(test::thread_cpu_time() - start, std::chrono::seconds(300));
  EXPECT_NE(console.find("[replay] parse fail " + in_program("sites/not-json.json") + ": "), std::string::npos);
  EXPECT_NE(console.find("[replay] parse fail " + in_program("sites/deep.json") +
                         ": parse error at line 1, column 128: nesting deeper than"),
            std::string::npos);
  EXPECT_NE(console.find("[replay] read fail " + in_program("sites/too-big.json") + ": larger than 67108864 bytes\n"),
            std::string::npos);
  EXPECT_NE(console.find("[replay-files] 3 sample(s): HIT=0 MISS=3\n"), std::string::npos) << console.substr(0, 2000);
  EXPECT_NE(report().find("### 1 — " + std::string(SAMPLE_MAX_TEXT_BYTES, 'x') + "\n"), std::string::npos);
  EXPECT_NE(report().find("文件: `edges.json`\n结论: **MISS**\n"), std::string::npos);

  // A device is no sample, even one that would end.
  if (fs::exists("/dev/zero")) {
    EXPECT_EQ(run_files({"/dev/zero"}),
              "[replay] read fail /dev/zero: not a regular file\n[replay-files] no valid samples to test\n");
  }
}

// "--bench-detect" loads a sample as its desktop: the same bounds hold there.
TEST_F(ListedReplay, DesktopFromASampleKeepsTheSameBounds) {
  const std::string long_name(SAMPLE_MAX_TEXT_BYTES + 10, 'n');
  write_text(in_program("long-name.json"),
             sample_doc({node("group", "", "", long_name, {{"rect", rect(0, 0, 1000, 1000)}})}).dump());
  const auto desktop = platform::MemoryDesktop::from_file(in_program("long-name.json"));
  ASSERT_TRUE(desktop) << desktop.error();
  platform::MemoryDesktop& d = **desktop;
  const auto client = d.create_client();
  ASSERT_TRUE(client);
  const auto request = d.create_cache_request(**client);
  const auto element = d.element_from_point(**client, 400, 300, *request);
  ASSERT_TRUE(element);
  EXPECT_EQ(d.read_property(*element, platform::prop::kName, false),
            platform::PropValue(std::string(SAMPLE_MAX_TEXT_BYTES, 'n')));

  const std::string head = R"({"window": {"title": ")";
  const std::string tail = R"("}})";
  write_text(in_program("too-big.json"),
             head + std::string(SAMPLE_MAX_FILE_BYTES + 1 - head.size() - tail.size(), 'x') + tail);
  const auto refused = platform::MemoryDesktop::from_file(in_program("too-big.json"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "cannot read desktop " + in_program("too-big.json") + ": larger than 67108864 bytes");
}

// A sample with one level of `children` entries {"type": "text"}, written as
// a text at once: a DOM of millions of nodes would cost more than the test.
std::string wide_sample(std::size_t children) {
  std::string text = R"({"cursor": {"x": 400, "y": 300}, "window": {"title": "Watch clip", "process": "browser.exe"},)"
                     R"( "levels": [{"depth": 0, "node": {"type": "group", "class": "player-shell", "rid": "1"},)"
                     R"( "children": [)";
  text.reserve(text.size() + children * 16 + 200);
  for (std::size_t i = 0; i < children; ++i) text += i ? R"(,{"type":"text"})" : R"({"type":"text"})";
  text += R"(]}, {"depth": 1, "node": {"type": "document", "rid": "2"}}]})";
  return text;
}

// Many real nodes, a node linked under itself (a repeated runtime id inside
// its own suffixed twin) and a level of 300,000 children cost memory in
// proportion to the file; what lies past the node bound is not read.
TEST_F(ListedReplay, LargeTreesInBoundedMemory) {
  Json large = Json::array();
  for (int i = 0; i < 60; ++i) {
    Json leaves = Json::array();
    for (int k = 0; k < 200; ++k)
      leaves.push_back(desc(numbered(numbered("N", i) + ",", k), node("button", "", "", "x")));
    large.push_back(desc(numbered("G", i), node("group"), leaves));
  }
  const Json shell = node("group", "player-shell", "player");
  struct Row {
    const char* name;
    std::string text;
    std::int64_t times_the_file;
    bool cut;
  };
  const Row rows[] = {
      {"large.json", sample_doc({shell}, large).dump(), 20, false},
      {"self-linked.json", sample_doc({shell}, self_linked_descendants(19000)).dump(), 20, false},
      {"wide.json", wide_sample(300000), 10, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    write_text(in_program(row.name), row.text);
    const HeapMeter meter;
    const std::string console = run_files({in_program(row.name)});
    EXPECT_NE(console.find("[replay-files] 1 sample(s)"), std::string::npos) << console.substr(0, 2000);
    EXPECT_EQ(console.find("nodes are read") != std::string::npos, row.cut) << console.substr(0, 2000);
    if (HeapMeter::available()) {
      EXPECT_LT(meter.peak_bytes(), row.times_the_file * static_cast<std::int64_t>(row.text.size()));
    }
  }
}

// The reader keeps the first entries of levels, level children and
// descendants in file order, up to its bound, and reads them as it reads the
// whole document.
TEST_F(ListedReplay, NodeBoundKeepsTheFirstEntries) {
  constexpr std::size_t kBound = 6;
  const Json level = {{"depth", 0}, {"node", node("group")}, {"children", Json::array({node("text"), 5})}};
  struct Row {
    const char* what;
    std::size_t levels, descendants;
    std::vector<std::string> nodes;  // ids in the tree
    bool cut;
  };
  const Row rows[] = {
      // Level 0, its two children (one no object) and level 1 (no object) are four entries.
      {"exactly at the bound", 2, 2, {"D0", "D1", "chain0", "chain0ch1"}, false},
      {"one over: the last descendant", 2, 3, {"D0", "D1", "chain0", "chain0ch1"}, true},
      {"levels count", 5, 0, {"chain0", "chain0ch1"}, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    Json doc = {{"levels", Json::array()}, {"descendants", Json::array()}};
    for (std::size_t i = 0; i < row.levels; ++i) doc["levels"].push_back(i == 0 ? level : Json(7));
    for (std::size_t i = 0; i < row.descendants; ++i)
      doc["descendants"].push_back(desc(numbered("D", i), node("text")));
    const Result<SampleDocument> parsed = parse_sample_text(doc.dump(), kBound);
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(parsed->cut, row.cut);
    std::vector<std::string> ids;
    for (const auto& [id, n] : read_ui_tree_sample(parsed->document).nodes) ids.push_back(id);
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, row.nodes);
  }
}

// A sample or desktop a hundred thousand levels deep is read and walked
// without recursion.
TEST_F(ListedReplay, DeepSamplesAndDesktops) {
  constexpr int kLevels = 100000;
  std::string text = R"({"cursor": {"x": 400, "y": 300}, "window": {"title": "Deep", "hwnd": 5}, "levels": [)";
  for (int i = 0; i < kLevels; ++i)
    text += (i ? "," : "") + std::string(R"({"depth":)") + std::to_string(i) + R"(,"node":{"type":"group","rid":"7,)" +
            std::to_string(i) + R"(","rect":{"l":0,"t":0,"w":1000,"h":1000}}})";
  text += "]}";

  const auto desktop = platform::MemoryDesktop::from_json(parse_json(text).value());
  ASSERT_TRUE(desktop) << desktop.error();
  platform::MemoryDesktop& d = **desktop;
  const auto client = d.create_client();
  ASSERT_TRUE(client);
  const auto request = d.create_cache_request(**client);
  const auto top = d.element_from_handle(**client, 5, *request);
  ASSERT_TRUE(top);
  const auto all = d.find_all(**client, *top, TreeScope::subtree, UiaCondition::truth(), *request);
  ASSERT_TRUE(all);
  EXPECT_EQ(all->size(), static_cast<std::size_t>(kLevels) - 1);  // every level below the desktop

  write_text(in_program("deep.json"), text);
  const std::string console = run_files({in_program("deep.json")});
  EXPECT_NE(console.find("[replay-files] 1 sample(s): HIT=0 MISS=1"), std::string::npos) << console.substr(0, 2000);
}

// A pipe named like a sample is no sample: listing and reading take regular
// files only, so that nothing waits for a writer that never comes.
TEST_F(ListedReplay, PipesNamedLikeSamplesAreLeftAlone) {
  write_text(in_program("sites/a.json"), sample_doc({node("group")}).dump());
  const std::string pipe = in_program("sites/pipe.json");
  if (!make_pipe_at(pipe)) GTEST_SKIP() << "named pipes have no file path here";
  std::vector<std::string> listed;
  collect_json_files(in_program("sites"), listed);
  EXPECT_EQ(listed, std::vector<std::string>{in_program("sites/a.json")});
  EXPECT_EQ(run_files({pipe}),
            "[replay] read fail " + pipe + ": not a regular file\n[replay-files] no valid samples to test\n");
  EXPECT_NE(run_new().find("[replay-new] 1 new/modified sample(s)"), std::string::npos);
  const auto desktop = platform::MemoryDesktop::from_file(pipe);
  ASSERT_FALSE(desktop);
  EXPECT_EQ(desktop.error(), "cannot read desktop " + pipe + ": not a regular file");
}

}  // namespace
}  // namespace kv::test
