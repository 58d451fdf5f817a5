#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "config/state.h"
#include "config/debug.h"
#include "base/fsutil.h"
#include "support/sandbox.h"

namespace kv {
namespace {

class Logs : public test::Sandbox {
 protected:
  std::string log(const std::string& name) { return test::read_text(path_in_exe_dir("logs/" + name)); }
  void enable_error_log(const std::string& level) {
    auto state = STATE.lock();
    state->log_enabled = true;
    state->log_level = level;
  }
};

TEST(LogTimestamp, IsUtcPlusEightWhateverTheClockSays) {
  EXPECT_EQ(format_log_timestamp(-5), "1970-01-01 08:00:00");
  EXPECT_EQ(format_log_timestamp(16 * 3600), "1970-01-02 00:00:00");
  EXPECT_EQ(format_log_timestamp(951'782'400), "2000-02-29 08:00:00");  // leap day
  EXPECT_EQ(format_log_timestamp(4'102'444'799), "2100-01-01 07:59:59");
}

TEST(PerfMs, ShortestDecimalWithoutExponent) {
  EXPECT_EQ(format_perf_ms(0), "0");
  EXPECT_EQ(format_perf_ms(1.5), "1.5");
  EXPECT_EQ(format_perf_ms(12.0), "12");
  EXPECT_EQ(format_perf_ms(0.1), "0.1");
  EXPECT_EQ(format_perf_ms(1e-7), "0.0000001");
}

TEST_F(Logs, NothingIsWrittenWithDefaultSettings) {
  app_log("a", "ERROR");
  forensics_log("b");
  debug_log("kelvorant_detect_ms.log", "c");
  perf_log("detect.enter", 1, "d");
  EXPECT_FALSE(std::filesystem::exists(fs::path_from_utf8(path_in_exe_dir("logs"))) &&
               !std::filesystem::is_empty(fs::path_from_utf8(path_in_exe_dir("logs"))));
}

TEST_F(Logs, LineFormatsOfEachLog) {
  clock_.set_system_time_us(0);  // 1970-01-01 08:00:00 at UTC+8
  enable_error_log("info");
  DEBUG_LOGGING = true;
  system_.set_env("KELVORANT_PERF", "1");
  app_log("VideoLost|reason=x", "WARNING");
  forensics_log("watchdog|recovered=true");
  debug_log("kelvorant_seek_diag.log", "topic line");
  perf_log("uia.find_all", 12.5, "n=3");
  EXPECT_EQ(log("error.log"), "1970-01-01 08:00:00 - WARNING - VideoLost|reason=x\n");
  EXPECT_EQ(log("forensics.log"), "1970-01-01 08:00:00 - watchdog|recovered=true\n");
  EXPECT_EQ(log("kelvorant_seek_diag.log"), "1970-01-01 08:00:00 topic line\n");
  EXPECT_EQ(log("perf.log"), "1970-01-01 08:00:00 [uia.find_all] 12.5ms |n=3\n");
  clock_.advance_ms(1000);
  forensics_log("a second later");
  EXPECT_EQ(log("forensics.log"),
            "1970-01-01 08:00:00 - watchdog|recovered=true\n1970-01-01 08:00:01 - a second later\n");
}

TEST_F(Logs, StartupBuildAndSendControlSpanPerfLines) {
  system_.set_env("KELVORANT_PERF", "1");
  log_startup_build();
  SendControlSpan span{"dir=forward"};
  end_send_control_span(span);
  EXPECT_TRUE(span.text.empty());
  const std::string perf = log("perf.log");
  EXPECT_NE(perf.find("[startup.build] 0ms |ver=5.31.0 profile="), std::string::npos) << perf;
  EXPECT_NE(perf.find("+08:00\n"), std::string::npos);
  EXPECT_NE(perf.find(" commit="), std::string::npos);
  EXPECT_NE(perf.find("[seek.send_control.exit] "), std::string::npos);
  EXPECT_NE(perf.find("ms |dir=forward\n"), std::string::npos);
}

TEST_F(Logs, ErrorLevelKeepsOnlyExactErrorLines) {
  enable_error_log("error");
  app_log("kept", "ERROR");
  app_log("dropped", "error");
  app_log("dropped too", "WARNING");
  EXPECT_EQ(log("error.log").find("dropped"), std::string::npos);
  EXPECT_NE(log("error.log").find("ERROR - kept"), std::string::npos);
}

TEST_F(Logs, ErrorLineIsDroppedWhenTheLockCannotBeHadWithinItsBudget) {
  enable_error_log("info");
  std::atomic<bool> held{false}, done{false};
  std::thread holder([&] {
    auto guard = STATE.lock();
    held = true;
    while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  while (!held) std::this_thread::yield();
  const auto start = std::chrono::steady_clock::now();
  app_log("lost", "ERROR");
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(100));
  // Gave up rather than waited for the holder; the bound leaves a busy
  // machine's scheduler room.
  EXPECT_LT(waited, std::chrono::seconds(10));
  done = true;
  holder.join();
  EXPECT_EQ(log("error.log"), "");
}

TEST_F(Logs, PerfSwitchIsExactlyOne) {
  const struct {
    const char* value;
    bool on;
  } cases[] = {{"1", true}, {" 1", false}, {"true", false}, {"01", false}, {"1 ", false}, {"\xFF", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    system_.set_env("KELVORANT_PERF", c.value);
    reset_perf_enabled_for_tests();
    EXPECT_EQ(perf_enabled(), c.on);
  }
  system_.unset_env("KELVORANT_PERF");
  reset_perf_enabled_for_tests();
  EXPECT_FALSE(perf_enabled());
}

TEST_F(Logs, DebugSwitchIsAVariableAFileOrAFolder) {
  EXPECT_FALSE(debug_switch_present());
  std::filesystem::create_directory(fs::path_from_utf8(path_in_exe_dir("KELVORANT_DEBUG_457085")));
  EXPECT_TRUE(debug_switch_present());
  std::filesystem::remove(fs::path_from_utf8(path_in_exe_dir("KELVORANT_DEBUG_457085")));
  test::write_text(path_in_exe_dir("KELVORANT_DEBUG_457085"), "");
  EXPECT_TRUE(debug_switch_present());
  std::filesystem::remove(fs::path_from_utf8(path_in_exe_dir("KELVORANT_DEBUG_457085")));
  system_.set_env("KELVORANT_DEBUG_457085", "");
  EXPECT_TRUE(debug_switch_present());
}

TEST_F(Logs, SizeLimitDeletesOnlyFilesLargerThanTwoMebibytes) {
  DEBUG_LOGGING = true;
  const std::string path = path_in_exe_dir("logs/forensics.log");
  for (const std::size_t size : {std::size_t{2'097'152}, std::size_t{2'097'153}}) {
    SCOPED_TRACE(size);
    test::write_text(path, std::string(size, 'x'));
    clock_.advance_ms(1000);  // the next line looks at the file again
    forensics_log("next");
    const auto now = std::filesystem::file_size(fs::path_from_utf8(path));
    if (size == 2'097'152)
      EXPECT_GT(now, size);
    else
      EXPECT_LT(now, 100u);
  }
}

TEST_F(Logs, SizeIsLookedAtOncePerSecondPerFileUnlessFilesAlternate) {
  DEBUG_LOGGING = true;
  const std::string big = std::string(2'097'153, 'x');
  const std::string forensics = path_in_exe_dir("logs/forensics.log");
  clock_.advance_ms(1000);
  forensics_log("first");  // looked at: small
  test::write_text(forensics, big);
  clock_.advance_ms(500);
  forensics_log("same file 500 ms later");  // not looked at
  EXPECT_GT(std::filesystem::file_size(fs::path_from_utf8(forensics)), big.size());

  debug_log("kelvorant_detect_ms.log", "other file");
  forensics_log("after another file");  // looked at again: deleted first
  EXPECT_EQ(log("forensics.log").find('x'), std::string::npos);
}

}  // namespace
}  // namespace kv
