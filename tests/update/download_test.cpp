#include <gtest/gtest.h>

#include "update/update.h"
#include "update/update_fixture.h"

namespace kv::test {
namespace {

class Download : public UpdateTest {
 protected:
  std::string target() const { return fs::join(temp_, "Kelvorant_runtime.dat"); }
  std::optional<std::string> download(const std::string& sha) {
    return download_verified(server_.url() + "/file", target(), sha);
  }
  bool target_exists() const { return fs::exists(target()); }
};

TEST_F(Download, PublishedSha256VectorsVerify) {
  const struct {
    std::string message;
    const char* digest;
  } rows[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrst"
       "u",
       "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
      // Longer than one 64 KiB read and one 8 KiB write piece.
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.message.substr(0, 20));
    server_.route("/file", {200, r.message});
    EXPECT_EQ(download(r.digest), std::nullopt);
    EXPECT_EQ(read_text(target()), r.message);
  }
}

TEST_F(Download, DigestMayBeUpperCaseOrSplitByBlanks) {
  server_.route("/file", {200, "abc"});
  for (const char* digest : {"BA7816BF8F01CFEA414140DE5DAE2223B00361A396177A9CB410FF61F20015AD",
                             "  ba7816bf 8f01cfea\t414140de\r\n5dae2223b00361a396177a9cb410ff61f20015ad\n",
                             "ba7816bf8f01cfea414140de5dae2223\xe2\x80\x83"
                             "b00361a396177a9cb410ff61f20015ad"}) {
    SCOPED_TRACE(digest);
    EXPECT_EQ(download(digest), std::nullopt);
    EXPECT_TRUE(target_exists());
  }
}

TEST_F(Download, EmptyDigestRefusesBeforeAnyRequest) {
  server_.route("/file", {200, ""});
  write_text(target(), "kept");
  for (const char* digest : {"", " \t\r\n"}) {
    EXPECT_EQ(download(digest), "Missing expected SHA-256 for: " + target());
  }
  EXPECT_EQ(server_.hits("/file"), 0);
  EXPECT_EQ(read_text(target()), "kept");
}

TEST_F(Download, AttemptsPausesAndTheLastFailure) {
  const std::string served = "not the file";
  const std::string expected = sha256_hex("the file");
  server_.route("/file", {200, served});
  const struct {
    std::optional<std::int64_t> retry_count;  // none: the document sets neither setting
    std::uint32_t pause_ms;
    int hits;
    const char* attempts;
  } rows[] = {
      {0, 250, 1, "1 attempt"},  {-2, 250, 1, "1 attempt"}, {1, 250, 1, "1 attempt"},
      {3, 250, 3, "3 attempts"}, {5, 250, 5, "5 attempts"}, {std::nullopt, 1000, 3, "3 attempts"},
  };
  int before = 0;
  for (const auto& r : rows) {
    SCOPED_TRACE(r.retry_count ? std::to_string(*r.retry_count) : "defaults");
    if (r.retry_count) {
      set_retries(*r.retry_count, r.pause_ms);
    } else {
      STATE.lock()->config.erase("Download");
    }
    write_text(target(), "left by an earlier run");
    const std::uint32_t tick = clock_.tick_ms();
    EXPECT_EQ(download(expected), "Failed to download and verify after " + std::string(r.attempts) +
                                      ": SHA-256 mismatch: expected " + expected + " actual " + sha256_hex(served));
    EXPECT_EQ(server_.hits("/file") - before, r.hits);
    EXPECT_EQ(clock_.tick_ms() - tick, r.pause_ms * (r.hits - 1)) << "a pause between attempts, none after the last";
    EXPECT_FALSE(target_exists());
    before = server_.hits("/file");
  }
}

TEST_F(Download, BodiesOverTheLimitOrCutShortLeaveNoFileHoweverFramed) {
  set_retries(1, 0);
  const std::string prefix = "Failed to download and verify after 1 attempt: ";
  const std::string at_limit(1000, 'a');
  const std::string over_limit(1001, 'a');
  const struct {
    const char* name;
    BodyFraming framing;
    std::string body;
    bool cut;
    std::string failure;  // empty: kept; ending in ": ", a prefix of the client's text; "*": any failure
  } rows[] = {
      {"announced, at the limit", BodyFraming::content_length, at_limit, false, ""},
      {"chunked, at the limit", BodyFraming::chunked, at_limit, false, ""},
      {"until close, at the limit", BodyFraming::until_close, at_limit, false, ""},
      {"announced, past the limit", BodyFraming::content_length, over_limit, false,
       "Download failed: response body larger than 1000 bytes"},
      {"chunked, past the limit", BodyFraming::chunked, over_limit, false,
       "Download failed: response body larger than 1000 bytes"},
      {"until close, past the limit", BodyFraming::until_close, over_limit, false,
       "Download failed: response body larger than 1000 bytes"},
      {"announced, cut", BodyFraming::content_length, at_limit, true, "Download failed: "},
      // WinHTTP may take a chunked body cut short for a whole one: then its digest refuses it.
      {"chunked, cut", BodyFraming::chunked, at_limit, true, "*"},
      // Without a length or a last chunk, half a body looks whole: its digest refuses it.
      {"until close, cut", BodyFraming::until_close, at_limit, true,
       "SHA-256 mismatch: expected " + sha256_hex(at_limit) + " actual " + sha256_hex(at_limit.substr(0, 500))},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    HttpReply reply{200, r.body};
    reply.framing = r.framing;
    reply.cut_short = r.cut;
    server_.route("/file", reply);
    const auto error = download_verified(server_.url() + "/file", target(), sha256_hex(r.body), 1000);
    if (r.failure.empty()) {
      EXPECT_EQ(error, std::nullopt);
    } else if (r.failure == "*") {
      EXPECT_TRUE(error);
    } else if (r.failure.ends_with(": ")) {
      ASSERT_TRUE(error);
      EXPECT_TRUE(error->starts_with(prefix + r.failure)) << *error;
    } else {
      EXPECT_EQ(error, prefix + r.failure);
    }
    EXPECT_EQ(target_exists(), r.failure.empty());
  }
}

TEST_F(Download, TheDefaultLimitIs256MiBAndAnAnnouncedExcessIsNotRead) {
  set_retries(1, 0);
  HttpReply huge;
  huge.generated_bytes = kMaxDownloadBytes + 1;
  server_.route("/file", huge);
  EXPECT_EQ(
      download(sha256_hex("x")),
      "Failed to download and verify after 1 attempt: Download failed: response body larger than 268435456 bytes");
  EXPECT_FALSE(target_exists());
}

TEST_F(Download, EveryTwoHundredStatusIsAnAnswer) {
  set_retries(1, 0);
  const struct {
    int status;
    bool kept;
  } rows[] = {{200, true}, {299, true}, {300, false}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.status);
    server_.route("/file", {r.status, "abc"});
    const auto error = download(sha256_hex("abc"));
    EXPECT_EQ(!error, r.kept) << error.value_or("");
    if (error) {
      EXPECT_TRUE(error->ends_with(": HTTP 300: Multiple Choices")) << *error;
    }
    EXPECT_EQ(target_exists(), r.kept);
  }
}

TEST_F(Download, FailureMessagesOfEachStep) {
  set_retries(1, 0);
  HttpReply cut{200, std::string(50000, 'z')};
  cut.cut_short = true;
  HttpReply slow{200, "late"};
  slow.delay = std::chrono::seconds(5);
  // Only the slow answer meets the short time-out: on a busy machine the
  // others may take longer than it to come.
  const auto usual = *update_host();
  auto impatient = usual;
  impatient.download_timeout = std::chrono::milliseconds(300);
  const std::string prefix = "Failed to download and verify after 1 attempt: ";

  server_.route("/file", {500, ""});
  EXPECT_EQ(download(sha256_hex("")), prefix + "HTTP 500: Internal Server Error");
  for (const HttpReply& reply : {cut, slow}) {
    install_update_host(reply.delay.count() > 0 ? impatient : usual);
    server_.route("/file", reply);
    const auto error = download(sha256_hex(reply.body));
    ASSERT_TRUE(error);
    EXPECT_TRUE(error->starts_with(prefix + "Download failed: ")) << *error;
    EXPECT_FALSE(target_exists());
  }
  install_update_host(usual);
  server_.route("/file", redirect_to("http://updates.example/file"));
  EXPECT_EQ(download(sha256_hex("")), prefix + "Download failed: refused redirect from " + server_.url() +
                                          "/file to http://updates.example/file");

  // A file that cannot be created: the system's text alone.
  server_.route("/file", {200, "abc"});
  const auto no_folder =
      download_verified(server_.url() + "/file", fs::join(temp_, "missing/file.dat"), sha256_hex("abc"));
  ASSERT_TRUE(no_folder);
  EXPECT_TRUE(no_folder->starts_with(prefix)) << *no_folder;
  EXPECT_EQ(no_folder->find("Download failed"), std::string::npos) << *no_folder;
  EXPECT_GT(no_folder->size(), prefix.size());
}

TEST_F(Download, CertificatesAreCheckedAndOnlyATrustedOneIsAccepted) {
  const auto identity = make_tls_identity();
  const auto stranger = make_tls_identity();
  if (!identity || !stranger) GTEST_SKIP() << "no TLS server in this build";
  HttpServer https(*identity);
  https.route("/file", {200, "abc"});
  https.route("/version.json", {200, R"({"version":"2.4.0"})"});
  set_retries(1, 0);
  const std::string trusted = fs::join(temp_, "trusted.pem");
  const std::string other = fs::join(temp_, "other.pem");
  write_text(trusted, identity->certificate_pem);
  write_text(other, stranger->certificate_pem);
  const std::string port = https.url().substr(https.url().rfind(':'));
  const struct {
    const char* name;
    std::string ca_file;
    std::string base_url;
    bool accepted;
  } rows[] = {
      {"the system's store", "", https.url(), false},
      {"another certificate trusted", other, https.url(), false},
      {"trusted, but for another name", trusted, "https://localhost" + port, false},
      {"trusted", trusted, https.url(), true},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    auto host = *update_host();
    host.base_url = r.base_url;
    host.ca_file = r.ca_file;
    install_update_host(host);
    const auto error = download_verified(r.base_url + "/file", target(), sha256_hex("abc"));
    EXPECT_EQ(!error, r.accepted) << error.value_or("");
    if (error) {
      EXPECT_TRUE(error->starts_with("Failed to download and verify after 1 attempt: Download failed: ")) << *error;
    }
    EXPECT_EQ(target_exists(), r.accepted);
    const auto info = fetch_version_info();
    EXPECT_EQ(info.has_value(), r.accepted);
    if (info) {
      EXPECT_EQ(info->version, "2.4.0");
    }
  }
}

}  // namespace
}  // namespace kv::test
