#include <gtest/gtest.h>

#include "config/apply.h"
#include "base/text.h"
#include "config/settings.h"
#include "detect/hook_flags.h"
#include "support/file_swap.h"
#include "support/wait_until.h"
#include "update/update.h"
#include "update/update_fixture.h"

namespace kv::test {
namespace {

class RuntimeConfig : public UpdateTest {
 protected:
  // The loaded document: AppVersion and ConfigVersion as given.
  void load(const std::string& app_version, const std::string& config_version) {
    auto state = STATE.lock();
    state->config = {{"$meta", {{"AppVersion", app_version}, {"ConfigVersion", config_version}}}};
    apply_config(*state);
  }
  // The server's document and a record that announces it.
  VersionInfo offer(const std::string& rversion, const Json& extra = Json::object()) {
    Json document = {{"$meta", {{"AppVersion", " 2.3.0 "}, {"ConfigVersion", rversion}}}};
    document.update(extra);
    served_ = encipher_document(document.dump());
    server_.route("/runtime.dat", {200, served_});
    VersionInfo info;
    info.rversion = rversion;
    info.dat_url = server_.url() + "/runtime.dat";
    info.configSha256 = sha256_hex(served_);
    return info;
  }
  std::string temp_file() const { return fs::join(temp_, "Kelvorant_runtime.dat"); }
  std::string config_version() { return STATE.lock()->config_version; }

  std::string served_;
};

TEST_F(RuntimeConfig, OnlyANewerRevisionForThisProgramVersionIsTaken) {
  const struct {
    const char* config_version;
    const char* rversion;
    bool replaced;
  } rows[] = {
      {"2.3.0-3", "2.3.0-4", true},  {"2.3.0-3", "2.3.0-3", false}, {"2.3.0-3", "2.3.0-2", false},
      {"2.3.0-3", "2.3.1-1", false}, {"2.3.0-3", "2.3-1", false},   {"2.3.0-3", "2.3.0", false},
      {"2.3.0-3", "", false},        {"2.3.0-3", "   ", false},     {"2.3.0-3", " 2.3.0-4 ", true},
      {"", "2.3.0-1", true},         {"2.3.0", "2.3.0-0", true},    {"2.2.0-9", "2.3.0-1", true},
      {"2.3.0-x", "2.3.0-1", true},  {"2.3.0-03", "2.3.0-4", true}, {"2.3.0-10", "2.3.0-9", false},
  };
  int hits = 0;
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.config_version) + " <- " + r.rversion);
    load("2.3.0", r.config_version);
    const VersionInfo info = offer(r.rversion);
    EXPECT_EQ(update_runtime_config(info), r.replaced);
    hits += r.replaced ? 1 : 0;
    EXPECT_EQ(server_.hits("/runtime.dat"), hits);
    EXPECT_EQ(config_version(), r.replaced ? text::trim(r.rversion) : std::string(r.config_version));
    if (r.replaced) {
      EXPECT_EQ(STATE.lock()->app_version, "2.3.0") << "trimmed";
      EXPECT_EQ(read_text(path_in_app_data("runtime.dat")), served_);
      EXPECT_FALSE(fs::exists(temp_file()));
    }
  }
}

TEST_F(RuntimeConfig, NoUrlOrAFailedDownloadOrLoadChangesNothing) {
  load("2.3.0", "2.3.0-3");
  write_text(path_in_app_data("runtime.dat"), "old");
  set_retries(1, 0);
  VersionInfo no_url = offer("2.3.0-4");
  no_url.dat_url.clear();
  VersionInfo mismatch = offer("2.3.0-4");
  mismatch.configSha256 = sha256_hex("another document");
  VersionInfo unreadable = offer("2.3.0-4");
  server_.route("/runtime.dat", {200, "not enciphered"});
  unreadable.configSha256 = sha256_hex("not enciphered");
  for (const VersionInfo* info : {&no_url, &mismatch, &unreadable}) {
    EXPECT_FALSE(update_runtime_config(*info));
    EXPECT_EQ(config_version(), "2.3.0-3");
    EXPECT_FALSE(fs::exists(temp_file()));
    EXPECT_EQ(read_text(path_in_app_data("runtime.dat")), "old");
  }
  EXPECT_EQ(server_.hits("/runtime.dat"), 2);
}

TEST_F(RuntimeConfig, UserSettingsAreLaidOverAgainAndTheHookFlagsRepublished) {
  load("2.3.0", "2.3.0-3");
  ASSERT_TRUE(ini_set("Config", "VideoRequireShift", "1"));
  ASSERT_TRUE(ini_set("Config", "StepsPerScroll", "4"));
  overlay_user_settings();
  hook_flags().shift_req.store(false);
  const VersionInfo info = offer("2.3.0-4", {{"Wheel", {{"StepsPerScroll", 2}, {"VideoRequireShift", 0}}}});
  ASSERT_TRUE(update_runtime_config(info));
  {
    auto state = STATE.lock();
    EXPECT_EQ(settings_get(*state, "StepsPerScroll"), 4);
    EXPECT_EQ(settings_get(*state, "VideoRequireShift"), 1);
    EXPECT_EQ(state->config["Wheel"]["StepsPerScroll"], 4) << "mirrored into the document as at start-up";
  }
  EXPECT_TRUE(hook_flags().shift_req.load());
}

TEST_F(RuntimeConfig, TheVerifiedBytesAreLoadedAndStoredNotWhatLaterStandsAtTheName) {
  const std::string rival =
      encipher_document(Json{{"$meta", {{"AppVersion", "2.3.0"}, {"ConfigVersion", "2.3.0-99"}}}}.dump());
  // A rival that came after the verification let the file go proves nothing;
  // on a busy machine the reader can be done before the rename lands, so the
  // race is run again.
  bool held = false;
  for (int attempt = 0; attempt < 5 && !held; ++attempt) {
    load("2.3.0", "2.3.0-3");
    // Large enough that the rival's rename lands while the download is being verified.
    const VersionInfo info = offer("2.3.0-4", {{"Padding", std::string(2 << 20, 'p')}});
    SwapOnRead swap(temp_file(), rival);
    if (!swap.available()) GTEST_SKIP() << "no file watch in this build";
    ASSERT_TRUE(update_runtime_config(info));
    ASSERT_TRUE(wait_until([&] { return swap.swapped(); }));
    held = swap.swapped_while_held();
    if (!held) continue;
    EXPECT_EQ(config_version(), "2.3.0-4");
    EXPECT_EQ(read_text(path_in_app_data("runtime.dat")), served_);
  }
  EXPECT_TRUE(held);
}

// The document's download has the program's limit: an announced excess is
// refused without its body being read.
TEST_F(RuntimeConfig, AnOversizedDocumentIsNotRead) {
  load("2.3.0", "2.3.0-3");
  set_retries(1, 0);
  const VersionInfo info = offer("2.3.0-4");
  HttpReply huge;
  huge.generated_bytes = kMaxDownloadBytes + 1;
  server_.route("/runtime.dat", huge);
  EXPECT_FALSE(update_runtime_config(info));
  EXPECT_LT(server_.body_bytes_sent("/runtime.dat"), kMaxDownloadBytes / 8);
  EXPECT_EQ(config_version(), "2.3.0-3");
}

// An attempt whose bytes failed their digest leaves none of them behind: the
// next attempt's bytes alone are the document.
TEST_F(RuntimeConfig, ARetryLoadsOnlyItsOwnBytes) {
  load("2.3.0", "2.3.0-3");
  set_retries(2, 0);
  const VersionInfo info = offer("2.3.0-4");
  server_.route_in_turn("/runtime.dat", {{200, "not the document"}, {200, served_}});
  ASSERT_TRUE(update_runtime_config(info));
  EXPECT_EQ(server_.hits("/runtime.dat"), 2);
  EXPECT_EQ(config_version(), "2.3.0-4");
  EXPECT_EQ(read_text(path_in_app_data("runtime.dat")), served_);
}

TEST_F(RuntimeConfig, AFailedMoveKeepsTheNewDocumentInEffect) {
  load("2.3.0", "2.3.0-3");
  // A folder in the way of runtime.dat cannot be replaced by a file.
  std::filesystem::create_directories(fs::path_from_utf8(path_in_app_data("runtime.dat")) / "busy");
  ASSERT_TRUE(update_runtime_config(offer("2.3.0-4")));
  EXPECT_EQ(config_version(), "2.3.0-4");
  EXPECT_EQ(read_text(temp_file()), served_);
}

}  // namespace
}  // namespace kv::test
