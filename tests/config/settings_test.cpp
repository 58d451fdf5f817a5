#include <gtest/gtest.h>

#include <chrono>

#include "config/settings.h"
#include "support/sandbox.h"

namespace kv {
namespace {

class UserSettingsTest : public test::Sandbox {
 protected:
  std::string ini_path() const { return path_in_app_data("config.ini"); }
  void write_ini(std::string_view text) { test::write_text(ini_path(), text); }
  void install_document(const char* json) { STATE.lock()->config = *parse_json(json); }
};

TEST(IniFormat, ParsesSectionsKeysAndComments) {
  const IniDocument ini = parse_ini(
      "orphan=1\r\n"
      "[Config]\r\n"
      "# comment\n"
      "; another\n"
      "  StepsPerScroll = 5 \n"
      "StepsPerScroll=6\n"
      "Note=a;b = c\n"
      "no equals sign\n"
      "[ Config ]\n"
      "Spaced=1\n"
      "[Empty]\n");
  EXPECT_EQ(ini.at("").at("orphan"), "1");
  EXPECT_EQ(ini.at("Config").at("StepsPerScroll"), "6");
  EXPECT_EQ(ini.at("Config").at("Note"), "a;b = c");
  EXPECT_EQ(ini.at(" Config ").at("Spaced"), "1");
  EXPECT_EQ(ini.count("Empty"), 0u);
  EXPECT_EQ(ini.at("Config").size(), 2u);
}

TEST_F(UserSettingsTest, IniGetReadsAfreshAndFallsBack) {
  EXPECT_EQ(ini_get("Config", "AutoCheckUpdates", "dflt"), "dflt");  // no file
  write_ini("Key=before\n[Config]\nAutoCheckUpdates=\n");
  EXPECT_EQ(ini_get("Config", "Key", "dflt"), "dflt");  // key before any section
  EXPECT_EQ(ini_get("Config", "AutoCheckUpdates", "dflt"), "");
  EXPECT_FALSE(auto_check_updates_enabled());
  write_ini("[Config]\nAutoCheckUpdates= 0 \n");
  EXPECT_FALSE(auto_check_updates_enabled());
  write_ini("[Config]\nAutoCheckUpdates=yes\n");
  EXPECT_TRUE(auto_check_updates_enabled());
  write_ini("[Config]\nStepsPerScroll=\xE9\n");  // legacy code page
  EXPECT_EQ(ini_get("Config", "StepsPerScroll", "dflt"), "dflt");
}

TEST_F(UserSettingsTest, IniSetRewritesTheWholeFileWithoutCommentsOrDuplicates) {
  write_ini("# mine\n[Config]\nA=1\nA=2\n[Meta]\n\n[Gone]\n");
  ASSERT_TRUE(ini_set("Meta", "AdminNagShown", "1"));
  EXPECT_EQ(parse_ini(test::read_text(ini_path())),
            (IniDocument{{"Config", {{"A", "2"}}}, {"Meta", {{"AdminNagShown", "1"}}}}));
  const std::string written = test::read_text(ini_path());
  EXPECT_EQ(written.find('#'), std::string::npos);
  EXPECT_EQ(written.find('\r'), std::string::npos);
  EXPECT_NE(written.find("[Meta]\nAdminNagShown=1\n\n"), std::string::npos);
}

TEST_F(UserSettingsTest, IniSetCreatesTheFileAndNeverWritesLineBreaks) {
  ASSERT_TRUE(ini_set("Config", "StepsPerScroll", "3\r\n[Config]\nRunAsAdmin=1"));
  const IniDocument ini = parse_ini(test::read_text(ini_path()));
  EXPECT_EQ(ini.at("Config").size(), 1u);
  EXPECT_EQ(ini.at("Config").at("StepsPerScroll"), "3[Config]RunAsAdmin=1");
}

TEST_F(UserSettingsTest, UndecodableIniIsNeverOverwritten) {
  const std::string legacy = "[Config]\nStepsPerScroll=\xE9\n";
  write_ini(legacy);
  EXPECT_FALSE(ini_set("Config", "AutoCheckUpdates", "1"));
  EXPECT_EQ(test::read_text(ini_path()), legacy);
}

TEST_F(UserSettingsTest, UnreadableIniIsNeverReplaced) {
  const std::string kept = "[Config]\nStepsPerScroll=4\n";
  write_ini(kept);
  {
    const test::UnreadableFile unreadable(ini_path());
    EXPECT_FALSE(ini_set("Config", "AutoCheckUpdates", "0"));
    EXPECT_EQ(ini_get("Config", "StepsPerScroll", "dflt"), "dflt");
    EXPECT_TRUE(unreadable.untouched());
  }
  EXPECT_EQ(test::read_text(ini_path()), kept);
}

TEST_F(UserSettingsTest, ByteOrderMarkIsSkippedOnReadAndKeptOnWrite) {
  write_ini("\xEF\xBB\xBF[Config]\r\nStepsPerScroll=5\r\n");
  EXPECT_EQ(ini_get("Config", "StepsPerScroll", "dflt"), "5");
  overlay_user_settings();
  EXPECT_EQ(settings_get(*STATE.lock(), "StepsPerScroll"), 5);
  ASSERT_TRUE(ini_set("Config", "RunAsAdmin", "1"));
  const std::string written = test::read_text(ini_path());
  ASSERT_TRUE(written.starts_with("\xEF\xBB\xBF["));
  EXPECT_EQ(parse_ini(std::string_view(written).substr(3)),
            (IniDocument{{"Config", {{"StepsPerScroll", "5"}, {"RunAsAdmin", "1"}}}}));
}

TEST_F(UserSettingsTest, StartUpReadsALargeIniInLinearTime) {
  // Many key lines and one huge value, as a damaged or hostile file may hold.
  std::string text = "[Config]\n";
  for (int i = 0; text.size() < (2u << 20); ++i) text += "Key" + std::to_string(i) + " = value\n";
  text += "StepsPerScroll=" + std::string(2u << 20, '7') + "x\n[Meta]\nAdminNagShown=1\n";
  write_ini(text);
  const auto start = test::thread_cpu_time();
  overlay_user_settings();
  EXPECT_TRUE(auto_check_updates_enabled());
  EXPECT_EQ(ini_get("Meta", "AdminNagShown", ""), "1");
  EXPECT_LT(test::thread_cpu_time() - start, std::chrono::seconds(2));
  EXPECT_EQ(settings_get(*STATE.lock(), "StepsPerScroll").get_ref<const std::string&>().size(), (2u << 20) + 1);
}

TEST_F(UserSettingsTest, SettingsSetMirrorsIntoTheWheelSection) {
  install_document(R"({"Wheel":{"StepsPerScroll":1,"Direction":0,"Other":true}})");
  {
    auto state = STATE.lock();
    settings_set(*state, "WheelDirection", 1);
    settings_set(*state, "AccelMaxStep", 4);
    settings_set(*state, "wheeldirection", 7);  // names are case-sensitive
    settings_set(*state, "Unknown", 7);
    EXPECT_EQ(state->config["Wheel"].dump(), R"({"StepsPerScroll":1,"Direction":1,"Other":true,"AccelMaxStep":4})");
    EXPECT_EQ(settings_get(*state, "WheelDirection"), 1);
    EXPECT_TRUE(settings_get(*state, "Unknown").is_null());
    EXPECT_EQ(state->user_settings.size(), 2u);
  }
  install_document(R"({"Other":{}})");
  auto state = STATE.lock();
  settings_set(*state, "RunAsAdmin", 1);
  EXPECT_FALSE(state->config.contains("Wheel"));
  EXPECT_EQ(settings_get(*state, "RunAsAdmin"), 1);
}

TEST_F(UserSettingsTest, OverlayTurnsIniTextIntoValues) {
  const struct {
    const char* name;
    const char* text;
    Json expected;
  } cases[] = {
      {"WheelDirection", "Normal", 0},
      {"WheelDirection", "0", 0},
      {"WheelDirection", "reverse", 1},
      {"WheelDirection", "2", 1},
      {"WheelDirection", "false", 1},
      {"RunAsAdmin", "true", 1},
      {"RunAsAdmin", "True", "True"},
      {"RunAsAdmin", "false", 0},
      {"StepsPerScroll", "-3", -3},
      {"StepsPerScroll", "+4", 4},
      {"StepsPerScroll", "2.5", "2.5"},
      {"StepsPerScroll", "1; fast", "1; fast"},
      {"AccelThreshold", "12345678901234567890", "12345678901234567890"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + "=" + c.text);
    write_ini(std::string("[Config]\n") + c.name + "=" + c.text + "\n");
    STATE.lock()->user_settings[c.name] = "untouched";
    overlay_user_settings();
    EXPECT_EQ(settings_get(*STATE.lock(), c.name), c.expected);
  }
  write_ini("[Config]\nStepsPerScroll=\n");
  STATE.lock()->user_settings["StepsPerScroll"] = 9;
  overlay_user_settings();
  EXPECT_EQ(settings_get(*STATE.lock(), "StepsPerScroll"), 9);
}

TEST_F(UserSettingsTest, SaveWritesTextFormsRebuildsSetsAndClearsWindowTypes) {
  install_document(R"({"Process":{"BrowserList":["Web.EXE"]}})");
  {
    auto state = STATE.lock();
    state->user_settings = {{"StepsPerScroll", 2u},   {"AccelThreshold", -5},     {"AccelMaxStep", 2.0},
                            {"WheelDirection", true}, {"VideoRequireShift", "x"}, {"RunAsAdmin", nullptr}};
    state->window_type_cache[42] = {"browser", 1};
  }
  ASSERT_TRUE(save_user_settings());
  const auto ini = parse_ini(test::read_text(ini_path())).at("Config");
  EXPECT_EQ(ini, (std::map<std::string, std::string>{{"StepsPerScroll", "2"},
                                                     {"AccelThreshold", "-5"},
                                                     {"AccelMaxStep", "2.0"},
                                                     {"WheelDirection", "1"},
                                                     {"VideoRequireShift", "x"},
                                                     {"RunAsAdmin", "null"}}));
  auto state = STATE.lock();
  EXPECT_TRUE(state->window_type_cache.empty());
  EXPECT_EQ(state->browser_processes, (std::unordered_set<std::string>{"web.exe"}));
}

TEST_F(UserSettingsTest, SaveReportsAFailedWrite) {
  write_ini("[Config]\nStepsPerScroll=\xE9\n");
  EXPECT_FALSE(save_user_settings());
}

TEST_F(UserSettingsTest, ProcessSetsFollowEachListsRules) {
  install_document(R"({"Process":{
      "BrowserList":["  Browser.EXE ", "browser", "", 5, null, {"a":1}],
      "LocalPlayerList":["\u00c9Player.exe"],
      "MediaAppList":"PlayerA; playerb.exe | Player-C\r\nPlayerD,,;| ,player.exe.bak",
      "SystemPlayerList":["\u00c9Sys.exe", "  "]}})");
  auto state = STATE.lock();
  rebuild_process_sets(*state);
  EXPECT_EQ(state->browser_processes, (std::unordered_set<std::string>{"browser.exe", "browser"}));
  EXPECT_EQ(state->local_player_processes,
            (std::unordered_set<std::string>{"\xC3\x89player.exe", "playera.exe", "playerb.exe", "player-c.exe",
                                             "playerd.exe", "player.exe.bak", "\xC3\xA9sys.exe"}));
  state->config = *parse_json(R"({"Process":{"MediaAppList":["a"]}})");
  rebuild_process_sets(*state);
  EXPECT_TRUE(state->local_player_processes.empty());
}

}  // namespace
}  // namespace kv
