#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "base/fsutil.h"
#include "config/debug.h"
#include "platform/clock.h"
#include "platform/memory/memory_desktop.h"
#include "shell/cells.h"
#include "shell/cmdline.h"
#include "support/sandbox.h"

namespace kv {
namespace {

Args line(std::initializer_list<const char*> items) {
  Args args{"Kelvorant.exe"};
  for (const char* item : items) args.emplace_back(item);
  return args;
}

TEST(CommandLine, ModePrecedenceIgnoresTheOrder) {
  struct Row {
    Args args;
    CommandMode mode;
  };
  const Row rows[] = {
      {line({}), CommandMode::none},
      {line({"--dump-delay", "2"}), CommandMode::none},
      {line({"--Replay"}), CommandMode::none},
      {line({"--replay=1"}), CommandMode::none},
      {line({"--replay", "--replay-files", "a.json"}), CommandMode::replay_files},
      {line({"--replay-files", "--replay", "--replay-new"}), CommandMode::replay_new},
      {line({"--replay", "--dump-once"}), CommandMode::dump_once},
      {line({"--dump-once", "--dump-tree", "5"}), CommandMode::dump_tree},
      {line({"--dump-tree", "5", "--dump-browsers"}), CommandMode::dump_browsers},
      {line({"--replay", "--dump-browsers", "--bench-detect"}), CommandMode::bench_detect},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.args));
    EXPECT_EQ(select_mode(row.args), row.mode);
    EXPECT_EQ(any_mode_option(row.args), row.mode != CommandMode::none);
  }
}

TEST(CommandLine, BenchSecondsAndDumpDelay) {
  struct Row {
    Args args;
    double bench;
    double delay;
  };
  const Row rows[] = {
      {line({"--bench-detect"}), 3.0, 4.0},
      {line({"--bench-detect", "abc"}), 3.0, 4.0},
      {line({"--bench-detect", "--dump-once"}), 3.0, 4.0},
      {line({"--bench-detect", "0.1"}), 0.5, 4.0},
      {line({"--bench-detect", "-2"}), 0.5, 4.0},
      {line({"--bench-detect", "10"}), 10.0, 4.0},
      {line({"--bench-detect", "nan", "--dump-delay", "nan"}), 0.5, 0.0},
      {line({"--dump-once", "--dump-delay", "-3"}), 3.0, 0.0},
      {line({"--dump-once", "--dump-delay", "0"}), 3.0, 0.0},
      {line({"--dump-once", "--dump-delay", "1.5"}), 3.0, 1.5},
      {line({"--dump-once", "--dump-delay", "soon"}), 3.0, 4.0},
      {line({"--dump-once", "--dump-delay"}), 3.0, 4.0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.args));
    EXPECT_EQ(bench_detect_seconds(row.args), row.bench);
    EXPECT_EQ(dump_once_delay(row.args), row.delay);
  }
}

TEST(CommandLine, DumpTreeHandle) {
  struct Row {
    Args args;
    std::optional<std::int64_t> handle;
  };
  const Row rows[] = {
      {line({"--dump-tree", "65608"}), 65608},       {line({"--dump-tree", "+12"}), 12},
      {line({"--dump-tree", "-12"}), -12},           {line({"--dump-tree", "0"}), std::nullopt},
      {line({"--dump-tree", "0x10"}), std::nullopt}, {line({"--dump-tree", "12a"}), std::nullopt},
      {line({"--dump-tree", "+-5"}), std::nullopt},  {line({"--dump-tree", "99999999999999999999"}), std::nullopt},
      {line({"--dump-tree"}), std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.args));
    EXPECT_EQ(dump_tree_handle(row.args), row.handle);
  }
  EXPECT_EQ(run_command_line_mode(line({"--dump-tree", "x"})), 2);
}

}  // namespace
}  // namespace kv

namespace kv {
namespace {

class DumpOnceMode : public test::Sandbox {
 protected:
  DumpOnceMode() { reset_shell_cells(); }  // a fresh process has captured nothing yet
};

TEST_F(DumpOnceMode, PrintsItsLinesOnlyInDebugMode) {
  const Args args = line({"--dump-once", "--dump-delay", "0"});
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(run_command_line_mode(args), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(capture_cells().capture_epoch.load(), platform::unix_time_ms());

  DEBUG_LOGGING = true;
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(run_command_line_mode(args), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "[dump-once] capture returned None (likely dedupe-skip, lost UIA session, or no element under cursor). "
            "No file written.\n[dump-once] done.\n");
}

TEST_F(DumpOnceMode, WritesASampleOfTheDesktopAndReportsItsWindow) {
  auto desktop = platform::MemoryDesktop::from_file(std::string(KV_FIXTURES_DIR) + "/capture/browser_page.json");
  ASSERT_TRUE(desktop.ok());
  platform::ScopedDesktop scope(**desktop);
  DEBUG_LOGGING = true;
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(run_command_line_mode(line({"--dump-once", "--dump-delay", "-3"})), 0);
  const std::string path = fs::join(path_in_exe_dir("sites"), "Lecture _1_ _ notes \u2013 Browser.json");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "[dump-once] capture OK -> " + path +
                "\n[dump-once] window: process=chrome.exe title.len=31 url.len=25\n"
                "[dump-once] URL = www.example.com/watch?v=1\n[dump-once] done.\n");
  EXPECT_TRUE(std::filesystem::exists(fs::path_from_utf8(path)));
  DEBUG_LOGGING = false;
}

TEST_F(DumpOnceMode, DumpTreeWithoutAUsableHandleEndsWithTwo) {
  for (const bool debug : {false, true}) {
    DEBUG_LOGGING = debug;
    for (const Args& args : {line({"--dump-tree"}), line({"--dump-tree", "0"}), line({"--dump-tree", "abc"})}) {
      SCOPED_TRACE(::testing::PrintToString(args));
      ::testing::internal::CaptureStderr();
      EXPECT_EQ(run_command_line_mode(args), 2);
      EXPECT_EQ(::testing::internal::GetCapturedStderr(),
                debug ? "[dump-tree] usage: kelvorant.exe --dump-tree <decimal_hwnd>\n" : "");
    }
  }
  DEBUG_LOGGING = false;
}

}  // namespace
}  // namespace kv
