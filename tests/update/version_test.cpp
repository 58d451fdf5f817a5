#include <gtest/gtest.h>

#include "update/update.h"
#include "update/update_fixture.h"

namespace kv::test {
namespace {

using VersionCheck = UpdateTest;

TEST_F(VersionCheck, RecordMembersAreTakenAsSentAndUrlsAreAlwaysBuilt) {
  struct Members {
    std::string version, rversion, app, config, updater;
  };
  const struct {
    const char* name;
    HttpReply reply;
    bool answered;
    Members expected;
  } rows[] = {
      {"full record",
       {200, R"({"version":" 2.4.0 ","rversion":"2.4.0-3","appSha256":"AB","configSha256":"cd",)"
             R"("updaterSha256":"ef","other":1})"},
       true,
       {" 2.4.0 ", "2.4.0-3", "AB", "cd", "ef"}},
      {"number and missing members", {200, R"({"version":5,"rversion":null})"}, true, {}},
      {"array", {200, "[]"}, true, {}},
      {"last success status", {299, R"({"version":"2.4.0"})"}, true, {"2.4.0", "", "", "", ""}},
      {"first status past success", {300, R"({"version":"2.4.0"})"}, false, {}},
      {"not found", {404, R"({"version":"9"})"}, false, {}},
      {"server error", {500, ""}, false, {}},
      {"redirected away from 2xx", redirect_to("/nowhere"), false, {}},
      {"not JSON", {200, "<html>"}, false, {}},
      {"two documents", {200, "{} {}"}, false, {}},
      {"not UTF-8", {200, "{\"version\":\"\xff\"}"}, false, {}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    server_.route("/version.json", r.reply);
    const auto info = fetch_version_info();
    ASSERT_EQ(info.has_value(), r.answered);
    if (!info) continue;
    EXPECT_EQ(info->version, r.expected.version);
    EXPECT_EQ(info->rversion, r.expected.rversion);
    EXPECT_EQ(info->appSha256, r.expected.app);
    EXPECT_EQ(info->configSha256, r.expected.config);
    EXPECT_EQ(info->updaterSha256, r.expected.updater);
    EXPECT_EQ(info->app_url, server_.url() + "/Kelvorant.exe");
    EXPECT_EQ(info->dat_url, server_.url() + "/runtime.dat");
  }
  EXPECT_TRUE(events().empty());
}

TEST_F(VersionCheck, OversizedCutAndSlowRecordsGiveNothing) {
  // A record of exactly 10 MiB is read; one byte more is refused.
  const std::size_t limit = std::size_t{10} << 20;
  const std::string head = R"({"version":"2.4.0","pad":")";
  for (const std::size_t size : {limit, limit + 1}) {
    SCOPED_TRACE(size);
    server_.route("/version.json", {200, head + std::string(size - head.size() - 2, 'x') + "\"}"});
    EXPECT_EQ(fetch_version_info().has_value(), size == limit);
  }
  HttpReply big;
  big.generated_bytes = 10 * 1024 * 1024 + 1;
  HttpReply cut{200, R"({"version":"2.4.0","rversion":"2.4.0-3"})"};
  cut.cut_short = true;
  HttpReply slow{200, R"({"version":"2.4.0"})"};
  slow.delay = std::chrono::seconds(5);
  auto host = *update_host();
  host.version_timeout = std::chrono::milliseconds(300);
  install_update_host(host);
  for (const HttpReply& reply : {big, cut, slow}) {
    server_.route("/version.json", reply);
    EXPECT_FALSE(fetch_version_info());
  }
  EXPECT_EQ(server_.hits("/version.json"), 5);
}

TEST(CompareVersions, NumbersPartByPart) {
  const struct {
    const char* a;
    const char* b;
    int expected;
  } rows[] = {
      {"1.2", "1.2.0", 0}, {"1.10", "1.9", 1},         {"2", "10", -1},
      {"1.x", "1.0", 0},   {" 1.3 ", "1.2", 1},        {"1. 3", "1.0", 0},
      {"", "0", 0},        {"1.2147483648", "1.0", 0}, {"1.2147483647", "1.0", 1},
      {"1.-1", "1.0", -1}, {"1.+2", "1.1", 1},         {"1.+-2", "1.0", 0},
      {"1.++2", "1.0", 0}, {"2.0.0.1", "2.0.0", 1},    {"1.-2147483648", "1", -1},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.a) + " vs " + r.b);
    EXPECT_EQ(compare_versions(r.a, r.b), r.expected);
    EXPECT_EQ(compare_versions(r.b, r.a), -r.expected);
  }
}

TEST(SplitVersionSuffix, BaseHyphenAndAsciiNumber) {
  const struct {
    const char* text;
    bool split;
    const char* base;
    std::int64_t suffix;
  } rows[] = {
      {"2.3.0-12", true, "2.3.0", 12},
      {"2.3.0-beta-3", true, "2.3.0-beta", 3},
      {"2.3.0 -4", true, "2.3.0", 4},
      {" 2.3.0-4 ", true, "2.3.0", 4},
      {"2.3.0--4", true, "2.3.0-", 4},
      {"2.3.0-9223372036854775807", true, "2.3.0", 9223372036854775807},
      {"2.3.0", false, "", 0},
      {"-7", false, "", 0},
      {" -7", false, "", 0},
      {"2.3.0- 4", false, "", 0},
      {"2.3.0-", false, "", 0},
      {"2.3.0-+4", false, "", 0},
      {"2.3.0-4a", false, "", 0},
      {"2.3.0-99999999999999999999", false, "", 0},
      {"2.3.0-9223372036854775808", false, "", 0},
      {"2.3.0-\xd9\xa3", false, "", 0},  // an Arabic-Indic digit
      {"2.3\n.0-4", false, "", 0},
      {"2.3\xe2\x80\xa8.0-4", false, "", 0},  // a line separator
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.text);
    const auto split = split_version_suffix(r.text);
    ASSERT_EQ(split.has_value(), r.split);
    if (!split) continue;
    EXPECT_EQ(split->first, r.base);
    EXPECT_EQ(split->second, r.suffix);
  }
}

}  // namespace
}  // namespace kv::test
