#include <gtest/gtest.h>

#include "config/state.h"
#include "platform/memory/memory_desktop.h"
#include "platform/process.h"
#include "update/update.h"
#include "update/update_fixture.h"

namespace kv::test {
namespace {

const std::string kUpdating = "toast: Updating Kelvorant\u2026";

class InstallUpdate : public UpdateTest {
 protected:
  InstallUpdate() {
    auto d = platform::MemoryDesktop::from_json(Json::object());
    desktop_ = std::move(d.value());
    scope_ = std::make_unique<platform::ScopedDesktop>(*desktop_);
    auto state = STATE.lock();
    state->app_version = "2.3.0";
    state->log_enabled = true;
    state->config["Download"] = {{"RetryCount", 1}, {"RetryDelayMs", 0}};
  }

  // A record offering version 2.4.0 with the three files served as given.
  VersionInfo offer(bool with_updater = true) {
    server_.route("/Updater.exe", {200, "updater"});
    server_.route("/Kelvorant.exe", {200, "program"});
    server_.route("/runtime.dat", {200, "document"});
    VersionInfo info;
    info.version = "2.4.0";
    info.app_url = server_.url() + "/Kelvorant.exe";
    info.dat_url = server_.url() + "/runtime.dat";
    info.appSha256 = sha256_hex("program");
    info.configSha256 = sha256_hex("document");
    if (with_updater) info.updaterSha256 = sha256_hex("updater");
    return info;
  }
  // The one folder install_update made for this run.
  std::string update_folder() {
    const auto names = listing(temp_);
    return names.empty() ? std::string() : fs::join(temp_, names.front().substr(0, names.front().find('/')));
  }
  std::vector<std::string> starts() {
    std::vector<std::string> out;
    for (const std::string& line : desktop_->input_log())
      if (line.starts_with("start ") || line.starts_with("exit ")) out.push_back(line);
    return out;
  }
  std::string error_log() { return read_text(path_in_exe_dir("logs/error.log")); }
  std::string archive() const { return "open: " + server_.url() + "/Kelvorant-x64.zip"; }

  std::unique_ptr<platform::MemoryDesktop> desktop_;
  std::unique_ptr<platform::ScopedDesktop> scope_;
};

TEST_F(InstallUpdate, HandsTheVerifiedFilesToTheUpdaterAndEnds) {
  system_.set_exe_path(path_in_exe_dir("tool.EXE"));
  install_update(offer());
  EXPECT_EQ(events(), (std::vector<std::string>{kUpdating, kUpdating + " (1 / 3)", kUpdating + " (2 / 3)",
                                                kUpdating + " (3 / 3)"}));
  const std::string folder = update_folder();
  ASSERT_TRUE(folder.starts_with(fs::join(temp_, "Kelvorant-update-"))) << folder;
  EXPECT_EQ(listing(folder), (std::vector<std::string>{"Kelvorant.exe", "Updater.exe", "runtime.dat"}));
  const std::string expected_line =
      "--wait-pid=" + std::to_string(desktop_->current_process_id()) + " --app-dir=\"" + exe_dir() +
      "\" --app-name=Kelvorant --main-exe=\"" + fs::join(folder, "Kelvorant.exe") +
      "\" --update-exe=Kelvorant.exe --dat-name=runtime.dat --source-exe=\"" + fs::join(folder, "runtime.dat") +
      "\" --source-dat=\"" + path_in_exe_dir("tool.EXE") + "\" --target-exe=\"" + fs::join(appdata_dir(), "Kelvorant") +
      "\" --target-dat-dir=\"tool.EXE\"";
  EXPECT_EQ(starts(), (std::vector<std::string>{"start path=\"" + fs::join(folder, "Updater.exe") + "\" params=\"" +
                                                    expected_line + "\" verb=\"runas\"",
                                                "exit 0"}));
}

TEST_F(InstallUpdate, CommandLineQuotesEveryValueAndRefusesQuotesAndLineBreaks) {
  const auto line = updater_command_line(42, "C:\\Program Files\\Kel vorant\\", "C:\\T e m p\\Kelvorant.exe",
                                         "C:\\Temp\\runtime.dat", "C:\\Program Files\\Kel vorant\\Kelvorant.exe",
                                         "C:\\Users\\A B\\AppData\\Roaming\\Kelvorant", "Kelvorant.exe");
  EXPECT_EQ(line,
            "--wait-pid=42 --app-dir=\"C:\\Program Files\\Kel vorant\\\\\" --app-name=Kelvorant "
            "--main-exe=\"C:\\T e m p\\Kelvorant.exe\" --update-exe=Kelvorant.exe --dat-name=runtime.dat "
            "--source-exe=\"C:\\Temp\\runtime.dat\" --source-dat=\"C:\\Program Files\\Kel vorant\\Kelvorant.exe\" "
            "--target-exe=\"C:\\Users\\A B\\AppData\\Roaming\\Kelvorant\" --target-dat-dir=\"Kelvorant.exe\"");
  for (const char* bad : {"C:\\a\" --evil=1", "C:\\a\r\n--evil", "C:\\a\n"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(updater_command_line(1, bad, "b", "c", "d", "e", "f"));
    EXPECT_FALSE(updater_command_line(1, "a", "b", "c", "d", "e", bad));
  }
}

TEST_F(InstallUpdate, ProgramFileNameComesFromTheRunningExecutable) {
  const struct {
    std::optional<std::string> path;
    const char* name;
  } rows[] = {
      {"C:\\Apps\\tool.EXE", "tool.EXE"},  {"/opt/k/Kel.exe", "Kel.exe"},   {"C:\\Apps\\tool.com", "Kelvorant.exe"},
      {"C:\\Apps\\tool", "Kelvorant.exe"}, {std::nullopt, "Kelvorant.exe"}, {"C:\\Apps\\\xff.exe", "Kelvorant.exe"},
      {"C:\\Apps\\.exe", ".exe"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.path.value_or("(none)"));
    EXPECT_EQ(main_exe_name(r.path), r.name);
  }
}

TEST_F(InstallUpdate, AFailedStepIsLoggedCleanedUpAndOffersTheManualDownload) {
  struct Row {
    const char* name;
    std::function<void(VersionInfo&)> change;
    std::string failure;
    int program_hits;
    int document_hits;
  };
  const std::string wrong = sha256_hex("another program");
  const std::vector<Row> rows = {
      {"program digest mismatch", [&](VersionInfo& i) { i.appSha256 = wrong; },
       "Failed to download and verify after 1 attempt: SHA-256 mismatch: expected " + wrong + " actual " +
           sha256_hex("program"),
       1, 0},
      {"updater digest mismatch", [&](VersionInfo& i) { i.updaterSha256 = wrong; },
       "Failed to download and verify after 1 attempt: SHA-256 mismatch: expected " + wrong + " actual " +
           sha256_hex("updater"),
       0, 0},
      {"rules document digest mismatch", [&](VersionInfo& i) { i.configSha256 = wrong; },
       "Failed to download and verify after 1 attempt: SHA-256 mismatch: expected " + wrong + " actual " +
           sha256_hex("document"),
       1, 1},
      // The program's limit: an announced excess is refused unread.
      {"an oversized program",
       [&](VersionInfo&) {
         HttpReply huge;
         huge.generated_bytes = kMaxDownloadBytes + 1;
         server_.route("/Kelvorant.exe", huge);
       },
       "Failed to download and verify after 1 attempt: Download failed: response body larger than 268435456 bytes", 1,
       0},
      {"no updater offered", [](VersionInfo& i) { i.updaterSha256.clear(); }, "Missing updater", 1, 1},
      {"updater refused to start", [&](VersionInfo&) { desktop_->set_start_fails(true); },
       "updater spawn failed (ShellExecuteW returned error)", 1, 1},
      // Refused before any start is tried, so it comes after the refused start.
      {"a quote in the program's name", [&](VersionInfo&) { system_.set_exe_path(path_in_exe_dir("to\"ol.exe")); },
       "updater arguments hold a quote or a line break", 1, 1},
  };
  int program_hits = 0;
  int document_hits = 0;
  for (const Row& r : rows) {
    SCOPED_TRACE(r.name);
    for (bool manual : {true, false}) {
      VersionInfo info = offer();
      r.change(info);
      answer_boxes({manual});
      const std::size_t before = events().size();
      install_update(info);
      const std::vector<std::string> all = events();
      const std::vector<std::string> tail(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
      ASSERT_FALSE(tail.empty());
      EXPECT_EQ(
          tail.back(),
          manual ? archive() : "box: Update Failed | Update failed: " + r.failure + ". Download manually? [Yes/No]");
      if (manual) {
        EXPECT_EQ(tail[tail.size() - 2],
                  "box: Update Failed | Update failed: " + r.failure + ". Download manually? [Yes/No]");
      }
      EXPECT_TRUE(listing(temp_).empty()) << "no file and no folder stay";
      program_hits += r.program_hits;
      document_hits += r.document_hits;
      EXPECT_EQ(server_.hits("/Kelvorant.exe"), program_hits);
      EXPECT_EQ(server_.hits("/runtime.dat"), document_hits);
      EXPECT_EQ(desktop_->exit_code(), -1);
    }
    EXPECT_NE(error_log().find("Update-error|" + r.failure), std::string::npos);
  }
}

TEST_F(InstallUpdate, WithoutAnUpdaterTheToastsCountTwoSteps) {
  VersionInfo info = offer(false);
  install_update(info);
  const auto e = events();
  ASSERT_GE(e.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(e.begin(), e.begin() + 3),
            (std::vector<std::string>{kUpdating, kUpdating + " (1 / 3)", kUpdating + " (2 / 3)"}));
  EXPECT_EQ(server_.hits("/Updater.exe"), 0);
  EXPECT_TRUE(starts().empty()) << "no updater of an earlier run is started";
}

TEST_F(InstallUpdate, AnUpdaterNotSeenRunningKeepsTheFilesAndOffersTheManualDownload) {
  desktop_->set_started_running(false);
  answer_boxes({true});
  install_update(offer());
  const auto e = events();
  ASSERT_GE(e.size(), 2u);
  EXPECT_EQ(e[e.size() - 2],
            "box: Update Failed | Updater failed to start. UAC may have been denied. Download manually? [Yes/No]");
  EXPECT_EQ(e.back(), archive());
  EXPECT_EQ(listing(update_folder()), (std::vector<std::string>{"Kelvorant.exe", "Updater.exe", "runtime.dat"}));
  EXPECT_EQ(desktop_->exit_code(), -1);
  EXPECT_NE(error_log().find("Update-error|Updater not started, UAC may have been denied"), std::string::npos);
}

TEST_F(InstallUpdate, DelayedCheckOffersANewerVersionOnly) {
  auto info = offer();
  server_.route("/version.json", {200, Json{{"version", "2.4.0"},
                                            {"updaterSha256", info.updaterSha256},
                                            {"appSha256", info.appSha256},
                                            {"configSha256", info.configSha256}}
                                           .dump()});
  const std::string offer_box = "box: Update Available | A new Kelvorant version (2.4.0) is available. [Update/Cancel]";

  // Cancel: nothing downloaded, no replacement of the rules document.
  const std::uint32_t tick = clock_.tick_ms();
  answer_boxes({false});
  auto_update_check_thread();
  EXPECT_EQ(clock_.tick_ms() - tick, 20000u);
  EXPECT_EQ(events(), std::vector<std::string>{offer_box});
  EXPECT_EQ(server_.hits("/Kelvorant.exe") + server_.hits("/runtime.dat"), 0);

  // Update with an updater on offer: the hand-over.
  answer_boxes({true});
  auto_update_check_thread();
  EXPECT_EQ(desktop_->exit_code(), 0);
}

TEST_F(InstallUpdate, WithoutAnUpdaterDigestConsentOpensTheDownloadPage) {
  server_.route("/version.json", {200, R"({"version":"2.4.0","appSha256":"ab","configSha256":"cd"})"});
  answer_boxes({true});
  auto_update_check_thread();
  EXPECT_EQ(events(),
            (std::vector<std::string>{
                "box: Update Available | A new Kelvorant version (2.4.0) is available. [Update/Cancel]", archive()}));
  EXPECT_EQ(server_.hits("/Kelvorant.exe") + server_.hits("/runtime.dat") + server_.hits("/Updater.exe"), 0);
}

TEST_F(InstallUpdate, DelayedCheckWithoutANewerVersionTriesTheRulesDocument) {
  STATE.lock()->config_version = "2.3.0-1";
  for (const char* version : {"2.3.0", "", "2.2.9"}) {
    SCOPED_TRACE(version);
    const int before = server_.hits("/runtime.dat");
    server_.route("/version.json",
                  {200, Json{{"version", version}, {"rversion", "2.3.0-2"}, {"configSha256", sha256_hex("x")}}.dump()});
    server_.route("/runtime.dat", {200, "x"});
    auto_update_check_thread();
    EXPECT_TRUE(events().empty());
    EXPECT_EQ(server_.hits("/runtime.dat"), before + 1) << "the replacement was tried";
  }
  // No record: nothing at all.
  server_.route("/version.json", {500, ""});
  auto_update_check_thread();
  EXPECT_TRUE(events().empty());
}

}  // namespace
}  // namespace kv::test
