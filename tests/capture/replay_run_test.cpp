// The "--replay" run: collection, outcomes, ordering, statistics and the two
// report files (checked against expectation files; KV_REGENERATE=1 rewrites them).

#include "capture/replay_test_fixture.h"
#include "rules/score_test_fixture.h"
#include "support/expectation.h"

namespace kv::test {
namespace {

// Compares a produced text with its expectation file, or rewrites the file.
void expect_file(const std::string& expected_name, const std::string& actual) {
  SCOPED_TRACE(expected_name);
  check_expectation(actual, replay_fixture("expected/" + expected_name));
}

std::string replace_all(std::string text, std::string_view from, std::string_view to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
  return text;
}

class ReplayRun : public ReplayTest {
 protected:
  // Runs "--replay" in debug mode; the console text with the program folder as "<exe>".
  std::string run() {
    DEBUG_LOGGING = true;
    testing::internal::CaptureStdout();
    run_replay();
    // Paths print with the platform's separators; the expectations use "/".
    return replace_all(replace_all(testing::internal::GetCapturedStdout(), program_dir(), "<exe>"), "\\", "/");
  }
  static std::string report_path() { return replay_report_path(); }
};

TEST_F(ReplayRun, ReportsMatchTheirExpectations) {
  KV_NEEDS_REGEX();
  install_folder("cases/video-cases", "video-cases");
  install_folder("cases/non-video-cases", "non-video-cases");
  // Not samples: an upper-case extension and a name that is only the extension.
  write_text(in_program("video-cases/A.Json"), "{}");
  write_text(in_program("video-cases/.json"), "{}");
  expect_file("console.txt", run());
  expect_file("replay_report.md", read_text(report_path()));
  const std::string csv = read_text(in_program("replay_stats.csv"));
  expect_file("replay_stats.csv", csv);
  EXPECT_NE(csv.find("\n\"video-cases/site/nested.json\",HIT,gate,"), std::string::npos);
}

TEST_F(ReplayRun, NothingToReplay) {
  EXPECT_EQ(run(),
            "[replay] no video dir at <exe>/video-cases\n"
            "[replay] no non-video dir at <exe>/non-video-cases\n"
            "[replay] no samples found in video-cases/ or non-video-cases/\n");
  EXPECT_FALSE(std::filesystem::exists(in_program("replay_stats.csv")));
  EXPECT_FALSE(std::filesystem::exists(report_path()));
  DEBUG_LOGGING = false;
  testing::internal::CaptureStdout();
  run_replay();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST_F(ReplayRun, UnreadableSamplesAreReportedAndLeftOut) {
  const std::string sample = read_text(replay_fixture("cases/video-cases/video-score-gate.json"));
  write_text(in_program("video-cases/bom.json"), "\xEF\xBB\xBF" + sample);
  write_text(in_program("video-cases/trailing-text.json"), sample + "\nx");
  write_text(in_program("video-cases/trailing-lines.json"), sample + "\r\n\n \t\n");
  write_text(in_program("video-cases/latin1.json"), "{\"window\": {\"title\": \"caf\xE9\"}}");
  const std::string console = run();
  for (const char* line : {"[replay] parse fail <exe>/video-cases/bom.json: ",
                           "[replay] parse fail <exe>/video-cases/trailing-text.json: ",
                           "[replay] read fail <exe>/video-cases/latin1.json: "})
    EXPECT_NE(console.find(line), std::string::npos) << line;
  EXPECT_NE(console.find("[replay] HIT=1 MISS=0 total=1\n"), std::string::npos) << console;
}

// Folder links are followed, but no folder is listed twice: a link to "."
// would repeat the folder down to the system's link limit, and two such links
// would never end.
TEST_F(ReplayRun, FolderLinksAreFollowedOnce) {
  write_text(in_program("video-cases/a.json"), "{}");
  write_text(in_program("shared/b.json"), "{}");
  std::error_code ec;
  std::filesystem::create_directory_symlink(".", fs::path_from_utf8(in_program("video-cases/self")), ec);
  if (ec) GTEST_SKIP() << "no folder links here: " << ec.message();
  for (const char* link : {"video-cases/linked", "video-cases/linked-again"})
    std::filesystem::create_directory_symlink(fs::path_from_utf8(in_program("shared")),
                                              fs::path_from_utf8(in_program(link)));
  std::vector<std::string> files;
  collect_json_files(in_program("video-cases"), files);
  sort_sample_paths(files);
  ASSERT_EQ(files.size(), 2u) << testing::PrintToString(files);
  EXPECT_EQ(files[0], in_program("video-cases/a.json"));
  EXPECT_TRUE(files[1].ends_with("b.json")) << files[1];
}

// A browser or player the document lists decides as the live route does;
// player words count only for a program it does not list.
TEST_F(ReplayRun, LocalPlayerTest) {
  apply_rules(
      {{"Process", {{"BrowserList", Json::array({"chrome.exe"})}, {"LocalPlayerList", Json::array({"theatre.exe"})}}}});
  struct Row {
    const char* path;
    const char* process;
    bool local;
  };
  const Row rows[] = {
      {"site/a.json", "MPC-HC64.exe", true},
      {"mpc/a.json", "browser.exe", false},
      {"vlc/a.json", "browser.exe", true},
      {"LLPlayer/a.json", "", true},
      {"site/a.json", "VLC.EXE", true},
      {"site/a.json", "browser.exe", false},
      {"recorded/plyr-player-picture.json", "chrome.exe", false},
      {"recorded/plyr-player-picture.json", "Chrome.exe", false},
      {"vlc/a.json", "chrome.exe", false},
      {"site/a.json", "theatre.exe", true},
      {"site/a.json", "videoplayer.exe", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.path) + " " + row.process);
    EXPECT_EQ(is_local_player_sample(row.path, row.process), row.local);
  }
}

// The program folder's own name never makes a sample local: only the path
// below the case folder and the recorded process count.
TEST_F(ReplayRun, InstallFolderNamedLikeAPlayerDecidesNothing) {
  const std::string program = fs::join(exe_dir(), "VLC Tools/bin");
  std::filesystem::create_directories(fs::path_from_utf8(program));
  system_.set_exe_path(fs::join(program, "Kelvorant.exe"));
  write_text(program + "/video-cases/a.json", read_text(replay_fixture("cases/video-cases/video-score-gate.json")));
  const std::string console = run();
  EXPECT_NE(console.find("  [HIT ] Big player | browser.exe | video-score-gate:"), std::string::npos) << console;
}

TEST_F(ReplayRun, OutcomeStages) {
  struct Row {
    bool hit;
    const char* reason;
    const char* stage;
  };
  const Row rows[] = {
      {true, "self-probe seek slider", "self-probe"},
      {true, "video-score-gate: x", "gate"},
      {true, "oneshot-direct: x", "oneshot-findfirst"},
      {true, "oneshot-findall: x", "oneshot-findall"},
      {true, "ancestor-walk: depth=1", "ancestor-walk"},
      {true, "[local] local-surface-hit (accept-type)", "other"},
      {true, "ancestor-walk: no threshold", "other"},
      {false, "no-p0", "no-p0"},
      {false, "no-p0 ", "other"},
      {false, "detect-block:DetectBlock | x", "detect-block(gate)"},
      {false, "one-shot detect-block:slider-spatial-denied", "detect-block(oneshot)"},
      {false, "gate-rejected (no positive gate token in chain P0..Pn)", "gate-rejected"},
      {false, "no-one-shot-root (x)", "no-one-shot-root"},
      {false, "x spatial denied", "slider-spatial-denied"},
      {false, "a; findall also under threshold; b", "oneshot-findall-under"},
      {false, "FindAll scored 1 < 2; ancestor-walk: no threshold reached", "oneshot-findall-under"},
      {false, "ancestor-walk: no threshold reached after 2 levels", "ancestor-walk-exhausted"},
      {false, "FindAll scored 1 < 2; ancestor-walk-skipped (gate not positive)", "oneshot-findall-under"},
      {false, "FindAll scored 1 < 2", "other"},
      {false, "[local] local-reject", "other"},
      {false, "Gate-rejected", "other"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reason);
    const ReplayOutcome outcome = classify_replay_outcome(row.hit, row.reason);
    EXPECT_EQ(outcome.outcome, row.hit ? "hit" : "miss");
    EXPECT_EQ(outcome.stage, row.stage);
  }
}

TEST_F(ReplayRun, NumbersOfTheStatistics) {
  struct Timing {
    std::vector<std::uint64_t> values;
    TimingStats expected;
  };
  const Timing timings[] = {
      {{5}, {5, 5, 5, 5}},
      {{10, 2, 3, 1}, {1, 2.5, 4, 10}},
      {{}, {0, 0, 0, 0}},
      {{18446744073709551615ull, 3}, {3, 1, 1, 18446744073709551615ull}},  // sums wrap
  };
  for (const Timing& t : timings) {
    const TimingStats s = timing_stats(t.values);
    EXPECT_EQ(s.min, t.expected.min);
    EXPECT_EQ(s.median, t.expected.median);
    EXPECT_EQ(s.mean, t.expected.mean);
    EXPECT_EQ(s.max, t.expected.max);
  }
  const std::pair<double, std::int64_t> keys[] = {{2.25, 23},
                                                  {-0.25, -3},
                                                  {0.04, 0},
                                                  {0.05, 1},
                                                  {std::nan(""), 0},
                                                  {1e300, std::numeric_limits<std::int64_t>::max()},
                                                  {-1e300, std::numeric_limits<std::int64_t>::min()}};
  for (const auto& [score, key] : keys) EXPECT_EQ(gate_bucket_key(score), key) << score;
}

TEST_F(ReplayRun, OrderPutsWrongVerdictsFirstAndKeepsTies) {
  auto row = [](const char* label, bool hit, const char* name) {
    ReplayRow r;
    r.label = label;
    r.hit = hit;
    r.name = name;
    return r;
  };
  const std::vector<ReplayRow> rows = {row("video", true, "v-hit-1"),   row("non-video", false, "n-miss"),
                                       row("video", false, "v-miss"),   row("other", true, "o-hit"),
                                       row("non-video", true, "n-hit"), row("video", true, "v-hit-2"),
                                       row("other", false, "o-miss")};
  std::vector<const ReplayRow*> sorted;
  for (const ReplayRow& r : rows) sorted.push_back(&r);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const ReplayRow* a, const ReplayRow* b) { return replay_result_order(*a, *b); });
  std::vector<std::string> names;
  for (const ReplayRow* r : sorted) names.push_back(r->name);
  EXPECT_EQ(names, (std::vector<std::string>{"n-hit", "v-miss", "n-miss", "o-miss", "o-hit", "v-hit-1", "v-hit-2"}));
}

TEST_F(ReplayRun, TableCellsAndCsvFieldsStayInTheirColumns) {
  ReplayRow row;
  row.name = R"(video-cases/say "hi".json)";
  row.title = std::string(50, 'a') + "|tail";
  row.process = "odd|app.exe";
  row.reason = "gate-rejected | detail";
  row.label = "video";
  row.gate_score = 0.25;
  row.video_score = 2.25;
  const std::vector<ReplayRow> rows = {row};
  const std::string csv = replay_stats_text(rows);
  EXPECT_NE(csv.find("\n\"video-cases/say \"\"hi\"\".json\",MISS,gate-rejected,0.2,0,2.2,0,"), std::string::npos)
      << csv;
  const std::string report = replay_report_text(rows, {&rows[0]}, replay_statistics(rows));
  const std::string cells = "| 1 | " + std::string(48, 'a') + " | odd&#124;app.exe | (0,0) | ";
  EXPECT_NE(report.find(cells + "<span style=\"color:red\">**MISS**</span> | gate-rejected &#124; detail |"),
            std::string::npos);
  EXPECT_NE(report.find("### 1  — " + std::string(48, 'a') + "\n"), std::string::npos);
  EXPECT_NE(report.find("| 0.3 | 1 | 0 | 1 |"), std::string::npos);  // 2.5 rounds away from zero to 3
}

// A report that cannot be written leaves a clear line with its reason; the run
// carries on and its console lines stand whatever the outcome of the writes.
TEST_F(ReplayRun, UnwritableReportsSayWhy) {
  install_folder("cases/video-cases", "video-cases");
  std::filesystem::create_directories(fs::path_from_utf8(report_path() + "/blocked"));
  std::filesystem::create_directories(fs::path_from_utf8(in_program("replay_stats.csv/blocked")));
  testing::internal::CaptureStderr();
  const std::string console = run();
  const std::string errors = testing::internal::GetCapturedStderr();
  for (const std::string& path : {report_path(), replay_stats_path()}) {
    SCOPED_TRACE(path);
    const std::string line = "[replay] cannot write " + path + ": ";
    const std::size_t at = errors.find(line);
    ASSERT_NE(at, std::string::npos) << errors;
    EXPECT_NE(errors[at + line.size()], '\n') << "no reason: " << errors;
  }
  for (const char* line : {"[replay] report written to <exe>/../../replay_report.md\n",
                           "[replay] stats written to <exe>/replay_stats.csv\n[replay] HIT="})
    EXPECT_NE(console.find(line), std::string::npos) << console;
}

}  // namespace
}  // namespace kv::test
