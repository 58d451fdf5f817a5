// The dark windows' arithmetic, the tray's decisions and the configuration
// window's SAVE, without a desktop.
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>
#include <thread>
#include <vector>

#include "config/settings.h"
#include "shell/gui_config.h"
#include "shell/gui_layout.h"
#include "shell/gui_tray.h"
#include "shell/cells.h"
#include "support/sandbox.h"

namespace kv {
namespace {

TEST(GuiLayout, DpiScaleRoundsHalvesAwayFromZeroAndSaturates) {
  struct Row {
    double value;
    std::uint32_t dpi;
    std::int32_t expected;
  } rows[] = {
      {13, 96, 13},
      {13, 144, 20},
      {18, 144, 27},
      {-13, 144, -20},
      {0, 192, 0},
      {536, 120, 670},
      {3e9, 96, std::numeric_limits<std::int32_t>::max()},
      {-3e9, 96, std::numeric_limits<std::int32_t>::min()},
      {std::numeric_limits<double>::quiet_NaN(), 96, 0},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.value) + " at " + std::to_string(r.dpi));
    EXPECT_EQ(dpi_scale_at(r.value, r.dpi), r.expected);
  }
}

TEST(GuiLayout, FontHeightTruncatesTowardZero) {
  EXPECT_EQ(font_height(9, 96), -12);
  EXPECT_EQ(font_height(10, 96), -13);
  EXPECT_EQ(font_height(8, 96), -11);
  EXPECT_EQ(font_height(10, 144), -20);
}

TEST(GuiLayout, MessageBoxRowsCountFiftyFiveCharactersARow) {
  struct Row {
    std::string text;
    std::int32_t rows;
  } rows[] = {
      {"", 1},
      {std::string(55, 'a'), 1},
      {std::string(56, 'a'), 2},
      {std::string(111, 'a'), 3},
      {"one\n\ntwo", 3},
      {"ends with a line feed\n", 2},
      {"\n", 2},
      // Characters, not bytes: 55 two-byte letters still fit one row.
      {[] {
         std::string s;
         for (int i = 0; i < 55; ++i) s += "\xC3\xA9";
         return s;
       }(),
       1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(message_box_rows(r.text), r.rows);
  }
}

TEST(GuiLayout, MessageBoxAndToastSizes) {
  EXPECT_EQ(message_box_height(1, 23), 99);
  EXPECT_EQ(message_box_height(1, 12), 99);
  EXPECT_EQ(message_box_height(1, 11), 100);
  EXPECT_EQ(message_box_height(4, 23), 136);
  EXPECT_EQ(message_box_button_y(1), 42);
  EXPECT_EQ(message_box_height(std::numeric_limits<std::int32_t>::max(), 23), std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(toast_width(0), 200);
  EXPECT_EQ(toast_width(167), 200);
  EXPECT_EQ(toast_width(300), 332);
  EXPECT_EQ(toast_width(700), 640);
}

// The widths the texts need, and where the controls and the window end up,
// with a gap of 8, a margin of 13 and the configuration window's 536.
struct FitRow {
  const char* name;
  std::vector<std::int32_t> needed;
  std::vector<std::int32_t> xs, widths;
  std::int32_t client_width;
};

void expect_fitted(std::vector<ControlBox> boxes, const FitRow& r) {
  SCOPED_TRACE(r.name);
  for (std::size_t i = 0; i < boxes.size(); ++i) boxes[i].needed_width = r.needed[i];
  EXPECT_EQ(fit_controls_to_texts(boxes, 8, 13, 536), r.client_width);
  std::vector<std::int32_t> xs, widths;
  for (const ControlBox& b : boxes) {
    xs.push_back(b.x);
    widths.push_back(b.width);
  }
  EXPECT_EQ(xs, r.xs);
  EXPECT_EQ(widths, r.widths);
}

TEST(GuiLayout, ControlsWidenToTheirTextsAndPushTheirRowsRight) {
  // Two rows as the configuration window lays them out: a label, an edit field
  // 15 to its right and a hint 8 right of that; a lone label just above the
  // first row and one just below the second (touching is not sharing a row).
  const std::vector<ControlBox> table = {
      {13, 298, 142, 18, 0}, {170, 298, 80, 26, 0},  {258, 301, 265, 18, 0}, {13, 331, 95, 18, 0},
      {170, 328, 80, 26, 0}, {258, 330, 176, 18, 0}, {13, 272, 246, 26, 0},  {13, 354, 246, 18, 0},
  };
  const std::vector<std::int32_t> laid_out_xs = {13, 170, 258, 13, 170, 258, 13, 13};
  const FitRow rows[] = {
      {"texts that fit change nothing",
       {142, 0, 265, 95, 0, 176, 246, 246},
       laid_out_xs,
       {142, 80, 265, 95, 80, 176, 246, 246},
       536},
      // The label keeps the 15 it had while that is more than the gap of 8.
      {"a label up to the gap moves nothing",
       {149, 0, 0, 0, 0, 0, 0, 0},
       laid_out_xs,
       {149, 80, 265, 95, 80, 176, 246, 246},
       536},
      {"one more pixel moves its column, the column after it and the window",
       {150, 0, 0, 0, 0, 0, 0, 0},
       {13, 171, 259, 13, 171, 259, 13, 13},
       {150, 80, 265, 95, 80, 176, 246, 246},
       537},
      {"a wide hint widens the window only",
       {0, 0, 300, 0, 0, 0, 0, 0},
       laid_out_xs,
       {142, 80, 300, 95, 80, 176, 246, 246},
       571},
      {"labels on the rows above and below push no column",
       {0, 0, 0, 0, 0, 0, 520, 520},
       laid_out_xs,
       {142, 80, 265, 95, 80, 176, 520, 520},
       546},
  };
  for (const FitRow& r : rows) expect_fitted(table, r);
}

TEST(GuiLayout, SeparatorsAndTheButtonRowFollowTheWindow) {
  // The configuration window's frame: a hint that sets the window's width, a
  // separator, and SAVE and CANCEL 10 apart in the bottom-right row.
  const std::vector<ControlBox> table = {
      {258, 301, 265, 18, 0},
      {13, 154, 420, 1, 0, Anchor::stretch},
      {253, 395, 80, 30, 0, Anchor::right},
      {343, 395, 80, 30, 0, Anchor::right},
  };
  const FitRow rows[] = {
      {"texts that fit move nothing", {265, 0, 80, 80}, {258, 13, 253, 343}, {265, 420, 80, 80}, 536},
      {"one pixel wider, all follow by one", {266, 0, 0, 0}, {258, 13, 254, 344}, {266, 421, 80, 80}, 537},
      {"a wide text: the separator widens and the row moves by as much",
       {400, 0, 0, 0},
       {258, 13, 388, 478},
       {400, 555, 80, 80},
       671},
      {"a wider button pushes its neighbour within the window",
       {0, 0, 90, 0},
       {258, 13, 253, 351},
       {265, 420, 90, 80},
       536},
      {"a button past the window's edge widens it, and the separator with it",
       {0, 0, 0, 200},
       {258, 13, 253, 343},
       {265, 440, 80, 200},
       556},
  };
  for (const FitRow& r : rows) expect_fitted(table, r);
}

TEST(GuiLayout, LabelAndVersionTexts) {
  EXPECT_EQ(label_text("two\nlines"), "two\r\nlines");
  EXPECT_EQ(label_text("plain"), "plain");
  EXPECT_EQ(version_line("5.31.0", "5.31.0-2"), "5.31.0 (5.31.0-2)");
  EXPECT_EQ(version_line("", ""), " ()");
}

TEST(GuiConfig, ParseIntField) {
  struct Row {
    std::string text;
    std::int64_t fallback, minimum, maximum, expected;
  } rows[] = {
      {"25", 1, 1, 20, 20},
      {"0", 1, 1, 20, 1},
      {"", 1, 1, 20, 1},
      {"  ", 1, 1, 20, 1},
      {"+5", 1, 1, 20, 5},
      {" 7 ", 1, 1, 20, 7},
      {"-3", 60, 0, 1000, 0},
      {"abc", 60, 0, 1000, 60},
      {"12x", 60, 0, 1000, 60},
      {"+", 60, 0, 1000, 60},
      {"+-5", 60, 0, 1000, 60},  // one sign only: not clamped -5
      {"-", 60, 0, 1000, 60},
      {"12345678901234567890", 60, 0, 1000, 60},
      {"9223372036854775807", 60, 0, 1000, 1000},
      {"-9223372036854775808", 60, 0, 1000, 0},
      {"9223372036854775808", 60, 0, 1000, 60},
      {"0", 8, 1, 100, 1},
      {"100", 8, 1, 100, 100},
      {"101", 8, 1, 100, 100},
      {"\xEF\xBC\x95", 8, 1, 100, 8},  // a full-width digit is no ASCII digit
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(parse_int_field(r.text, r.fallback, r.minimum, r.maximum), r.expected);
  }
}

class GuiTray : public test::Sandbox {
 protected:
  GuiTray() {
    reset_shell_cells();
    last_tray_click_tick().store(0);
  }
  void install_document(const char* json) { STATE.lock()->config = *parse_json(json); }
};

TEST_F(GuiTray, ResolveAppPath) {
  const std::string dir = exe_dir();
  struct Row {
    std::string configured, fallback, expected;
  } rows[] = {
      {"C:/icons/a.ico", "x", "C:/icons/a.ico"},
      {"d:\\icons\\a.ico", "x", "d:\\icons\\a.ico"},
      {"\\\\server\\share\\a.ico", "x", "\\\\server\\share\\a.ico"},
      {"ico/custom/a.ico", "x", dir + "\\ico\\custom\\a.ico"},
      {"  ", "ico/kv_paused.ico", dir + "\\ico\\kv_paused.ico"},
      {" C:\\a.ico ", "x", "C:\\a.ico"},
      {"1:/a.ico", "x", dir + "\\1:\\a.ico"},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.configured);
    EXPECT_EQ(resolve_app_path(r.configured, r.fallback), r.expected);
  }
}

TEST_F(GuiTray, IconStateAndFiles) {
  EXPECT_EQ(tray_icon_state(true, false), "enabled");
  EXPECT_EQ(tray_icon_state(true, true), "debug-log");
  EXPECT_EQ(tray_icon_state(false, true), "paused");
  EXPECT_EQ(tray_icon_resource_id("enabled"), 101);
  EXPECT_EQ(tray_icon_resource_id("paused"), 102);
  EXPECT_EQ(tray_icon_resource_id("debug-log"), 103);
  EXPECT_EQ(tray_icon_resource_id("anything"), 101);

  install_document(R"({"Ui": {"TrayIcons": {"Paused": "D:/p.ico", "DebugLog": 5, "Enabled": " "}}})");
  EXPECT_EQ(tray_icon_file("paused"), "D:/p.ico");
  EXPECT_EQ(tray_icon_file("debug-log"), exe_dir() + "\\ico\\kv_logger.ico");
  EXPECT_EQ(tray_icon_file("enabled"), exe_dir() + "\\ico\\kv_orig.ico");

  // Without the lock the enabled state's default file serves every state.
  auto held = STATE.lock();
  std::string file;
  std::thread([&] { file = tray_icon_file("paused"); }).join();
  EXPECT_EQ(file, exe_dir() + "\\ico\\kv_orig.ico");
}

TEST_F(GuiTray, TooltipFollowsTheEnabledFlagAndFitsTheRecord) {
  EXPECT_EQ(tray_tooltip_text(), "Kelvorant \u00B7 Left-click: disable. Right-click: menu");
  STATE.lock()->enabled = false;
  EXPECT_EQ(tray_tooltip_text(), "Kelvorant \u00B7 Left-click: Enable. Right-click: menu");
  {
    auto held = STATE.lock();
    std::string tip;
    std::thread([&] { tip = tray_tooltip_text(); }).join();
    EXPECT_EQ(tip, "Kelvorant");
  }
  EXPECT_EQ(tray_tip_units(tray_tooltip_text()).size(), 49u);  // the middle dot is one unit
  EXPECT_EQ(tray_tip_units(std::string(300, 'x')).size(), 127u);
}

TEST_F(GuiTray, ClickTiming) {
  // Each row: a series of left clicks (tick), what each does, and which armed
  // ticks still toggle when their delay ends.
  struct Row {
    const char* name;
    std::vector<std::uint32_t> clicks;
    std::vector<TrayClick> actions;
    std::vector<std::uint32_t> toggles;  // armed ticks that fire
  } rows[] = {
      {"single", {10'000}, {TrayClick::arm_toggle}, {10'000}},
      {"double", {10'000, 10'299}, {TrayClick::arm_toggle, TrayClick::open_config}, {}},
      {"slow double", {10'000, 10'300}, {TrayClick::arm_toggle, TrayClick::arm_toggle}, {10'300}},
      {"three quick",
       {10'000, 10'100, 10'200},
       {TrayClick::arm_toggle, TrayClick::open_config, TrayClick::arm_toggle},
       {10'200}},
      {"across the wrap", {0xFFFF'FF00u, 0x0000'0010u}, {TrayClick::arm_toggle, TrayClick::open_config}, {}},
      {"at tick zero", {0}, {TrayClick::arm_toggle}, {0}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    last_tray_click_tick().store(0);
    std::vector<std::uint32_t> armed;
    for (std::size_t i = 0; i < r.clicks.size(); ++i) {
      EXPECT_EQ(tray_left_click(r.clicks[i]), r.actions[i]) << "click " << i;
      if (r.actions[i] == TrayClick::arm_toggle) armed.push_back(r.clicks[i]);
    }
    std::vector<std::uint32_t> fired;
    for (std::uint32_t tick : armed) {
      if (tray_toggle_due(tick)) fired.push_back(tick);
    }
    EXPECT_EQ(fired, r.toggles);
  }
}

TEST_F(GuiTray, FlipEnabledCopiesTheGate) {
  ASSERT_EQ(flip_enabled(), std::optional<bool>(false));
  EXPECT_FALSE(STATE.lock()->enabled);
  EXPECT_FALSE(hook_flags().gate.load());
  ASSERT_EQ(flip_enabled(), std::optional<bool>(true));
  EXPECT_TRUE(hook_flags().gate.load());
  auto held = STATE.lock();
  std::optional<bool> result{true};
  std::thread([&] { result = flip_enabled(); }).join();
  EXPECT_EQ(result, std::nullopt);
  EXPECT_TRUE(held->enabled);
}

struct FakeUpdate {
  std::optional<VersionInfo> answer;
  bool runtime_replaced = false;
  bool user_says_yes = false;
  std::vector<std::string> boxes;
  int installs = 0;

  CheckUpdateServices services() {
    CheckUpdateServices s;
    s.fetch_version_info = [this] { return answer; };
    s.compare_versions = [](std::string_view a, std::string_view b) { return a == b ? 0 : (a > b ? 1 : -1); };
    s.install_update = [this](const VersionInfo&) { ++installs; };
    s.update_runtime_config = [this](const VersionInfo&) { return runtime_replaced; };
    s.show_message_box = [this](const std::string& title, const std::string& text, bool yes_no, const std::string& yes,
                                const std::string& no) {
      boxes.push_back(title + "|" + text + "|" + (yes_no ? "yes_no:" + yes + "/" + no : "ok"));
      return user_says_yes;
    };
    return s;
  }
};

TEST_F(GuiTray, CheckUpdate) {
  STATE.lock()->app_version = "5.31.0";
  struct Row {
    const char* name;
    std::optional<std::string> server_version;  // none: no answer
    bool runtime_replaced;
    bool yes;
    std::vector<std::string> boxes;
    int installs;
  } rows[] = {
      {"no answer", std::nullopt, false, false, {"Check Update|Update check failed.|ok"}, 0},
      {"same version", "5.31.0", false, false, {"Check Update|You are using the latest version.|ok"}, 0},
      {"newer rules only", "5.31.0", true, false, {}, 0},
      {"empty version", "", false, false, {"Check Update|You are using the latest version.|ok"}, 0},
      {"newer, declined",
       "5.32.0",
       false,
       false,
       {"Update Available|A new Kelvorant version (5.32.0) is available.|yes_no:Update/Cancel"},
       0},
      {"newer, accepted",
       "5.32.0",
       false,
       true,
       {"Update Available|A new Kelvorant version (5.32.0) is available.|yes_no:Update/Cancel"},
       1},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    FakeUpdate fake;
    if (r.server_version) {
      fake.answer = VersionInfo();
      fake.answer->version = *r.server_version;
    }
    fake.runtime_replaced = r.runtime_replaced;
    fake.user_says_yes = r.yes;
    run_check_update(fake.services());
    EXPECT_EQ(fake.boxes, r.boxes);
    EXPECT_EQ(fake.installs, r.installs);
  }
}

class FakeSaveSink : public ConfigSaveSink {
 public:
  RunKey set_run_value(const std::string& command) override {
    calls.push_back("set " + command);
    return set_result;
  }
  RunKey delete_run_value() override {
    calls.push_back("delete");
    return delete_result;
  }
  void show_toast(const std::string& text) override { toasts.push_back(text); }
  bool save_user_settings() override { return !settings_write_fails && ConfigSaveSink::save_user_settings(); }

  bool settings_write_fails = false;
  RunKey set_result = RunKey::done;
  RunKey delete_result = RunKey::done;
  std::vector<std::string> calls;
  std::vector<std::string> toasts;
};

class GuiConfigSave : public test::Sandbox {
 protected:
  GuiConfigSave() {
    reset_shell_cells();
    system_.set_exe_path(path_in_exe_dir("Kelvorant.exe"));
  }
  std::string ini() { return test::read_text(path_in_app_data("config.ini")); }
  ConfigWindowInput input() {
    ConfigWindowInput in;
    in.run_at_startup = true;
    in.auto_check_updates = false;
    in.require_shift = true;
    in.steps_per_scroll = "25";
    in.accel_threshold = "-3";
    in.accel_max_step = "abc";
    return in;
  }
  FakeSaveSink sink;
};

TEST_F(GuiConfigSave, OpeningShowsTheValuesOfTheMoment) {
  {
    auto state = STATE.lock();
    settings_set(*state, "StepsPerScroll", Json(7));
    settings_set(*state, "AccelThreshold", Json(1.5));
    settings_set(*state, "WheelDirection", Json(true));
    settings_set(*state, "VideoRequireShift", Json(2));
    settings_set(*state, "RunAsAdmin", Json("1"));
  }
  test::write_text(path_in_app_data("config.ini"), "[Config]\nAutoCheckUpdates=false\n");
  ConfigWindowValues v = read_config_window_values();
  EXPECT_EQ(v.steps_per_scroll, 7);
  EXPECT_EQ(v.accel_threshold, 60);
  EXPECT_EQ(v.accel_max_step, 8);
  EXPECT_FALSE(v.wheel_direction);
  EXPECT_TRUE(v.require_shift);
  EXPECT_FALSE(v.run_as_admin);
  EXPECT_TRUE(v.auto_check_updates);
  for (const char* off : {"AutoCheckUpdates=0", "AutoCheckUpdates= ", "AutoCheckUpdates= 0 "}) {
    SCOPED_TRACE(off);
    test::write_text(path_in_app_data("config.ini"), std::string("[Config]\n") + off + "\n");
    EXPECT_FALSE(read_config_window_values().auto_check_updates);
  }
}

TEST_F(GuiConfigSave, SaveWritesEverythingAndSaysSo) {
  const std::string shortcut = *legacy_startup_shortcut();
  std::filesystem::create_directories(std::filesystem::path(shortcut).parent_path());
  test::write_text(shortcut, "legacy");

  EXPECT_TRUE(save_config_values(input(), sink));

  EXPECT_FALSE(std::filesystem::exists(shortcut));
  EXPECT_EQ(sink.calls, std::vector<std::string>{"set \"" + path_in_exe_dir("Kelvorant.exe") + "\""});
  EXPECT_EQ(sink.toasts, std::vector<std::string>{"Config saved"});
  const IniDocument written = parse_ini(ini());
  EXPECT_EQ(written.at("Config").at("AutoCheckUpdates"), "0");
  EXPECT_EQ(written.at("Config").at("StepsPerScroll"), "20");
  EXPECT_EQ(written.at("Config").at("AccelThreshold"), "0");
  EXPECT_EQ(written.at("Config").at("AccelMaxStep"), "8");
  EXPECT_EQ(written.at("Config").at("VideoRequireShift"), "1");
  EXPECT_EQ(written.at("Config").at("WheelDirection"), "0");
  EXPECT_EQ(written.at("Config").at("RunAsAdmin"), "0");
  {
    auto state = STATE.lock();
    EXPECT_EQ(settings_get(*state, "StepsPerScroll"), Json(20));
    EXPECT_EQ(settings_get(*state, "WheelDirection"), Json(0));
  }
  EXPECT_TRUE(hook_flags().shift_req.load());  // republished for the next wheel event

  ConfigWindowInput off = input();
  off.run_at_startup = false;
  sink.calls.clear();
  EXPECT_TRUE(save_config_values(off, sink));
  EXPECT_EQ(sink.calls, std::vector<std::string>{"delete"});
}

TEST_F(GuiConfigSave, FailedWritesAreReportedNotCalledSaved) {
  struct Row {
    const char* name;
    bool run_at_startup;
    std::string exe_path;
    ConfigSaveSink::RunKey set_result, delete_result;
    bool block_ini;
    bool settings_write_fails;
    bool saved;
    std::vector<std::string> calls;
  } rows[] = {
      {"run value unwritable",
       true,
       "C:\\K\\Kelvorant.exe",
       ConfigSaveSink::RunKey::failed,
       ConfigSaveSink::RunKey::done,
       false,
       false,
       false,
       {"set \"C:\\K\\Kelvorant.exe\""}},
      {"run key unavailable",
       true,
       "C:\\K\\Kelvorant.exe",
       ConfigSaveSink::RunKey::key_unavailable,
       ConfigSaveSink::RunKey::done,
       false,
       false,
       false,
       {"set \"C:\\K\\Kelvorant.exe\""}},
      {"program path unknown",
       true,
       "",
       ConfigSaveSink::RunKey::done,
       ConfigSaveSink::RunKey::done,
       false,
       false,
       false,
       {}},
      {"no key to delete from",
       false,
       "C:\\K\\Kelvorant.exe",
       ConfigSaveSink::RunKey::done,
       ConfigSaveSink::RunKey::key_unavailable,
       false,
       false,
       true,
       {"delete"}},
      {"delete refused",
       false,
       "C:\\K\\Kelvorant.exe",
       ConfigSaveSink::RunKey::done,
       ConfigSaveSink::RunKey::failed,
       false,
       false,
       false,
       {"delete"}},
      {"config.ini unwritable",
       false,
       "C:\\K\\Kelvorant.exe",
       ConfigSaveSink::RunKey::done,
       ConfigSaveSink::RunKey::done,
       true,
       false,
       false,
       {"delete"}},
      {"settings write alone fails",
       false,
       "C:\\K\\Kelvorant.exe",
       ConfigSaveSink::RunKey::done,
       ConfigSaveSink::RunKey::done,
       false,
       true,
       false,
       {"delete"}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    std::filesystem::remove_all(path_in_app_data("config.ini"));
    if (r.block_ini) std::filesystem::create_directories(path_in_app_data("config.ini"));
    system_.set_exe_path(r.exe_path);
    FakeSaveSink fake;
    fake.set_result = r.set_result;
    fake.delete_result = r.delete_result;
    fake.settings_write_fails = r.settings_write_fails;
    ConfigWindowInput in = input();
    in.run_at_startup = r.run_at_startup;
    EXPECT_EQ(save_config_values(in, fake), r.saved);
    EXPECT_EQ(fake.calls, r.calls);
    EXPECT_EQ(fake.toasts, std::vector<std::string>{r.saved ? "Config saved" : "Saving the config failed"});
  }
}

TEST_F(GuiConfigSave, AboutTextsAndLinkTargets) {
  {
    auto state = STATE.lock();
    state->app_version = "5.31.0";
    state->config_version = "5.31.0-2";
    state->config =
        *parse_json(R"({"Ui": {"Links": {"Website": 12, "Terms": "Our terms"}, "SupportEmail": "help@x"}})");
  }
  const AboutTexts texts = read_about_texts();
  EXPECT_EQ(texts.version_line, "5.31.0 (5.31.0-2)");
  EXPECT_EQ(texts.links[0], "https://kelvorant.example/");
  EXPECT_EQ(texts.links[1], "https://kelvorant.example/eula");
  EXPECT_EQ(texts.links[3], "Our terms");
  EXPECT_EQ(texts.links[4], "help@x");
  // A click opens the built-in page whatever the label says.
  EXPECT_EQ(about_link_target(153), "https://kelvorant.example/terms");
  EXPECT_EQ(about_link_target(154), "mailto:support@kelvorant.example");
  EXPECT_EQ(about_link_target(160), "");
}

}  // namespace
}  // namespace kv
