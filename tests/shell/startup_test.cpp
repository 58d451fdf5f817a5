#include <gtest/gtest.h>

#include <filesystem>

#include "config/settings.h"
#include "shell/fake_port.h"
#include "shell/startup.h"

namespace kv {
namespace {

TEST(DetectInterval, OnlyNonNegativeIntegersCount) {
  struct Row {
    const char* doc;
    std::uint32_t ms;
  };
  const Row rows[] = {
      {R"({})", 100},
      {R"({"Timer":{}})", 100},
      {R"({"Timer":{"DetectIntervalMs":250}})", 250},
      {R"({"Timer":{"DetectIntervalMs":0}})", 0},
      {R"({"Timer":{"DetectIntervalMs":-5}})", 100},
      {R"({"Timer":{"DetectIntervalMs":12.5}})", 100},
      {R"({"Timer":{"DetectIntervalMs":"50"}})", 100},
      {R"({"Timer":{"DetectIntervalMs":4294967396}})", 100},  // 2^32 + 100: its low 32 bits
      {R"({"Timer":{"DetectIntervalMs":18446744073709551615}})", 0xFFFFFFFFu},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.doc);
    EXPECT_EQ(detect_interval_ms(Json::parse(row.doc)), row.ms);
  }
}

TEST(RunAsAdminSetting, OnlyNonZeroSigned64BitIntegers) {
  EXPECT_TRUE(run_as_admin_set(Json(1)));
  EXPECT_TRUE(run_as_admin_set(Json(-3)));
  EXPECT_FALSE(run_as_admin_set(Json(0)));
  EXPECT_FALSE(run_as_admin_set(Json(true)));
  EXPECT_FALSE(run_as_admin_set(Json(1.0)));
  EXPECT_FALSE(run_as_admin_set(Json("1")));
  EXPECT_FALSE(run_as_admin_set(Json()));
  EXPECT_FALSE(run_as_admin_set(Json(std::uint64_t{1} << 63)));
}

class Startup : public test::ShellSandbox {
 protected:
  void set_run_as_admin(Json value) {
    auto state = STATE.lock();
    settings_set(*state, "RunAsAdmin", value);
  }
};

TEST_F(Startup, ElevatedProcessNeverAsks) {
  port.elevated = true;
  set_run_as_admin(1);
  EXPECT_EQ(check_and_prompt_run_as_admin(), ElevationOutcome::go_on);
  EXPECT_EQ(port.restarts, 0);
  EXPECT_TRUE(port.questions.empty());
}

TEST_F(Startup, RunAsAdminRestartsAtOnce) {
  enable_logs();
  set_run_as_admin(1);
  port.restart_ok = true;
  EXPECT_EQ(check_and_prompt_run_as_admin(), ElevationOutcome::exit_restarted);
  port.restart_ok = false;
  EXPECT_EQ(check_and_prompt_run_as_admin(), ElevationOutcome::go_on);
  EXPECT_TRUE(port.questions.empty());
  const std::string errors = log("error.log");
  EXPECT_NE(errors.find("INFO - ExitApp|RunAsAdmin-auto"), std::string::npos);
  EXPECT_NE(errors.find("ERROR - CheckAndPromptRunAsAdmin|Run *RunAs failed"), std::string::npos);
}

TEST_F(Startup, QuestionIsAskedOncePerUser) {
  EXPECT_EQ(check_and_prompt_run_as_admin(), ElevationOutcome::go_on);
  ASSERT_EQ(port.questions.size(), 1u);
  EXPECT_EQ(port.questions[0].flags, 0x24u);
  EXPECT_EQ(ini_get("Meta", "AdminNagShown", ""), "1");
  check_and_prompt_run_as_admin();
  EXPECT_EQ(port.questions.size(), 1u);
  EXPECT_EQ(port.restarts, 0);
}

TEST_F(Startup, YesToARefusedRestartKeepsRunAsAdmin) {
  port.answer_yes = true;
  EXPECT_EQ(check_and_prompt_run_as_admin(), ElevationOutcome::go_on);
  EXPECT_EQ(port.restarts, 1);
  EXPECT_EQ(ini_get("Config", "RunAsAdmin", ""), "1");
  EXPECT_EQ(ini_get("Meta", "AdminNagShown", ""), "1");
  check_and_prompt_run_as_admin();  // the next start restarts without asking
  EXPECT_EQ(port.restarts, 2);
  EXPECT_EQ(port.questions.size(), 1u);
}

TEST_F(Startup, TraceIsWrittenOnlyInDebugModeOrWithTheSwitch) {
  const std::string file = path_in_exe_dir("logs/startup.log");
  StartupTrace quiet;
  quiet.add("start", "entry");
  EXPECT_FALSE(std::filesystem::exists(file));
  EXPECT_TRUE(quiet.lines().empty());

  // A document that turns logging on starts the trace at the line after its apply.
  test::write_text(path_in_exe_dir("config.json"), R"({"Debug":{"LogLevel":"info"}})");
  ASSERT_TRUE(load_configuration());
  quiet.add("ok", "config");
  EXPECT_EQ(test::read_text(file), "ok | config");

  DEBUG_LOGGING = false;
  system_.set_env("KELVORANT_DEBUG_457085", "1");
  StartupTrace trace;
  trace.add("start", "entry");
  trace.add("ok", "config");
  EXPECT_EQ(test::read_text(file), "start | entry\r\nok | config");
}

TEST_F(Startup, ConfigurationLoadAppliesTheDocumentAndTheSettings) {
  test::write_text(path_in_exe_dir("config.json"), R"({"Wheel":{"StepsPerScroll":2},"Debug":{"LogLevel":"info"}})");
  test::write_text(path_in_app_data("config.ini"), "[Config]\nStepsPerScroll=4\n");
  ASSERT_TRUE(load_configuration());
  auto state = STATE.lock();
  EXPECT_EQ(settings_get(*state, "StepsPerScroll"), Json(4));
  EXPECT_TRUE(state->debug_icon);
}

TEST_F(Startup, BrokenConfigJsonFallsBackToTheBuiltInCopy) {
  // A broken config.json is skipped by the second load; the built-in copy serves.
  test::write_text(path_in_exe_dir("config.json"), "{ broken");
  test::write_text(path_in_app_data("runtime.dat"), "junk");
  ASSERT_TRUE(load_configuration());
  EXPECT_FALSE(std::filesystem::exists(path_in_app_data("runtime.dat")));
  EXPECT_TRUE(std::filesystem::exists(path_in_exe_dir("config.json")));
  EXPECT_TRUE(port.questions.empty());
}

TEST_F(Startup, CrashLogAppendsAndStartsAfreshAboveTheLimit) {
  const std::string file = path_in_exe_dir("Kelvorant_crash.log");
  write_crash_log("no TEMP");
  EXPECT_FALSE(std::filesystem::exists(file));

  system_.set_env("TEMP", exe_dir());
  test::write_text(file, std::string(2097152, 'a'));
  write_crash_log("at the limit");
  EXPECT_EQ(std::filesystem::file_size(file),
            2097152u + std::string("1765500000 - UnhandledPanic | at the limit\r\n").size());
  write_crash_log("above");
  EXPECT_EQ(test::read_text(file), "1765500000 - UnhandledPanic | above\r\n");
}

}  // namespace
}  // namespace kv
