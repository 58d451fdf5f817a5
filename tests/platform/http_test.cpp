#include "platform/http.h"

#include <gtest/gtest.h>

#include "support/http_server.h"

namespace kv::platform {
namespace {

using namespace std::chrono_literals;
using test::HttpReply;
using test::HttpServer;

struct Got {
  Result<HttpStatus> status = Error{"not run"};
  std::string body;
};

Got get(const std::string& url, std::chrono::milliseconds timeout = 5s, std::uint64_t max_body = 0) {
  Got got;
  got.status = http_get({url, timeout, max_body, {}}, [&](std::string_view piece) -> std::optional<std::string> {
    got.body.append(piece);
    return std::nullopt;
  });
  return got;
}

TEST(HttpUrlRules, HttpsEverywhereAndPlainHttpOnlyOnLoopback) {
  const struct {
    const char* url;
    bool allowed;
  } rows[] = {
      {"https://updates.example/version.json", true},
      {"HTTPS://updates.example", true},
      {"http://127.0.0.1:8080/x", true},
      {"http://[::1]:8080/x", true},
      {"http://updates.example/x", false},
      {"http://localhost/x", false},
      {"http://127.0.0.1.evil.example/x", false},
      {"http://127.0.0.1@evil.example/x", false},
      {"https://user@updates.example/x", false},
      {"ftp://127.0.0.1/x", false},
      {"file:///etc/passwd", false},
      {"https://", false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.url);
    EXPECT_EQ(http_url_allowed(r.url), r.allowed);
  }
}

TEST(HttpUrlRules, RedirectsNeverLeaveHttps) {
  const struct {
    const char* from;
    const char* to;
    bool allowed;
  } rows[] = {
      {"https://a.example/x", "https://b.example/y", true},
      {"https://a.example/x", "http://b.example/y", false},
      {"https://a.example/x", "http://127.0.0.1:8080/y", false},
      {"http://127.0.0.1:8080/x", "http://127.0.0.1:8080/y", true},
      {"http://127.0.0.1:8080/x", "https://b.example/y", true},
      {"http://127.0.0.1:8080/x", "http://b.example/y", false},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.from) + " -> " + r.to);
    EXPECT_EQ(http_redirect_allowed(r.from, r.to), r.allowed);
  }
}

TEST(HttpUrlRules, LocationsResolveAgainstTheCurrentUrl) {
  const struct {
    const char* base;
    const char* location;
    const char* expected;
  } rows[] = {
      {"https://a.example/dir/file?q=1", "https://b.example/x", "https://b.example/x"},
      {"https://a.example/dir/file", "//b.example/x", "https://b.example/x"},
      {"https://a.example/dir/file", "/root", "https://a.example/root"},
      {"https://a.example/dir/file?q=/z", "other", "https://a.example/dir/other"},
      {"https://a.example", "other", "https://a.example/other"},
      {"https://a.example/dir/file", "/next?u=https://b.example/", "https://a.example/next?u=https://b.example/"},
      {"https://a.example/dir/file", "next#https://b.example/", "https://a.example/dir/next#https://b.example/"},
      {"no-scheme/x", "/y", ""},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(std::string(r.base) + " + " + r.location);
    EXPECT_EQ(http_resolve_location(r.base, r.location), r.expected);
  }
}

TEST(HttpUrlRules, LocationsResolveAsTheExamplesOfRfc3986) {
  // Section 5.4: every normal and abnormal example against the RFC's own base.
  const char* const base = "http://a/b/c/d;p?q";
  const struct {
    const char* reference;
    const char* expected;
  } rows[] = {
      {"g:h", "g:h"},
      {"g", "http://a/b/c/g"},
      {"./g", "http://a/b/c/g"},
      {"g/", "http://a/b/c/g/"},
      {"/g", "http://a/g"},
      {"//g", "http://g"},
      {"?y", "http://a/b/c/d;p?y"},
      {"g?y", "http://a/b/c/g?y"},
      {"#s", "http://a/b/c/d;p?q#s"},
      {"g#s", "http://a/b/c/g#s"},
      {"g?y#s", "http://a/b/c/g?y#s"},
      {";x", "http://a/b/c/;x"},
      {"g;x", "http://a/b/c/g;x"},
      {"g;x?y#s", "http://a/b/c/g;x?y#s"},
      {"", "http://a/b/c/d;p?q"},
      {".", "http://a/b/c/"},
      {"./", "http://a/b/c/"},
      {"..", "http://a/b/"},
      {"../", "http://a/b/"},
      {"../g", "http://a/b/g"},
      {"../..", "http://a/"},
      {"../../", "http://a/"},
      {"../../g", "http://a/g"},
      // Abnormal examples.
      {"../../../g", "http://a/g"},
      {"../../../../g", "http://a/g"},
      {"/./g", "http://a/g"},
      {"/../g", "http://a/g"},
      {"g.", "http://a/b/c/g."},
      {".g", "http://a/b/c/.g"},
      {"g..", "http://a/b/c/g.."},
      {"..g", "http://a/b/c/..g"},
      {"./../g", "http://a/b/g"},
      {"./g/.", "http://a/b/c/g/"},
      {"g/./h", "http://a/b/c/g/h"},
      {"g/../h", "http://a/b/c/h"},
      {"g;x=1/./y", "http://a/b/c/g;x=1/y"},
      {"g;x=1/../y", "http://a/b/c/y"},
      {"g?y/./x", "http://a/b/c/g?y/./x"},
      {"g?y/../x", "http://a/b/c/g?y/../x"},
      {"g#s/./x", "http://a/b/c/g#s/./x"},
      {"g#s/../x", "http://a/b/c/g#s/../x"},
      {"http:g", "http:g"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.reference);
    EXPECT_EQ(http_resolve_location(base, r.reference), r.expected);
  }
}

TEST(HttpGet, StatusesBodiesAndRedirectsOfALocalServer) {
  HttpServer server;
  server.route("/ok", {200, "hello"});
  server.route("/error", {500, "broken"});
  server.route("/moved", test::redirect_to("/ok"));
  server.route("/loop", test::redirect_to("/loop"));

  Got ok = get(server.url() + "/ok?x=1");
  ASSERT_TRUE(ok.status) << ok.status.error();
  EXPECT_EQ(ok.status->code, 200);
  EXPECT_EQ(ok.status->reason, "OK");
  EXPECT_EQ(ok.body, "hello");

  Got missing = get(server.url() + "/none");
  ASSERT_TRUE(missing.status);
  EXPECT_EQ(missing.status->code, 404);
  EXPECT_EQ(missing.status->reason, "Not Found");
  EXPECT_EQ(missing.body, "") << "only a 2xx body reaches the caller";

  Got error = get(server.url() + "/error");
  ASSERT_TRUE(error.status);
  EXPECT_EQ(error.status->code, 500);
  EXPECT_EQ(error.body, "");

  Got moved = get(server.url() + "/moved");
  ASSERT_TRUE(moved.status) << moved.status.error();
  EXPECT_EQ(moved.status->code, 200);
  EXPECT_EQ(moved.body, "hello");
  EXPECT_EQ(server.hits("/moved"), 1);
  EXPECT_EQ(server.hits("/ok"), 2);

  Got loop = get(server.url() + "/loop");
  EXPECT_FALSE(loop.status);
  EXPECT_EQ(server.hits("/loop"), 11);
}

TEST(HttpGet, OtherStatusesComeBackAtTheirHeadWithoutReadingTheBody) {
  HttpServer server;
  for (const test::BodyFraming framing :
       {test::BodyFraming::content_length, test::BodyFraming::chunked, test::BodyFraming::until_close}) {
    SCOPED_TRACE(static_cast<int>(framing));
    HttpReply endless{500};
    endless.generated_bytes = std::uint64_t{1} << 40;
    endless.framing = framing;
    server.route("/endless", endless);
    const auto start = std::chrono::steady_clock::now();
    const Got got = get(server.url() + "/endless", 3s);
    ASSERT_TRUE(got.status) << got.status.error();
    EXPECT_EQ(got.status->code, 500);
    EXPECT_EQ(got.status->reason, "Internal Server Error");
    EXPECT_EQ(got.body, "");
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  }
}

TEST(HttpGet, OnlyRedirectStatusesAreFollowed) {
  HttpServer server;
  server.route("/ok", {200, "hello"});
  const struct {
    int status;
    bool followed;
  } rows[] = {{300, false}, {301, true}, {302, true}, {303, true}, {307, true}, {308, true}, {309, false}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.status);
    server.route("/moved", test::redirect_to("/ok", r.status));
    const Got got = get(server.url() + "/moved");
    ASSERT_TRUE(got.status) << got.status.error();
    EXPECT_EQ(got.status->code, r.followed ? 200 : r.status);
  }
}

TEST(HttpGet, RefusesPlainHttpAwayFromLoopbackWithoutSendingAnything) {
  HttpServer server;
  server.route("/away", test::redirect_to("http://updates.example/version.json"));

  Got away = get(server.url() + "/away");
  ASSERT_FALSE(away.status);
  EXPECT_EQ(away.status.error(),
            "refused redirect from " + server.url() + "/away to http://updates.example/version.json");
  EXPECT_FALSE(get("http://updates.example/version.json").status);
  EXPECT_EQ(get("http://updates.example/version.json").status.error(),
            "refused URL (https only): http://updates.example/version.json");
}

TEST(HttpGet, BodyLimitCutConnectionAndDeadlineAreErrors) {
  HttpServer server;
  HttpReply big;
  big.generated_bytes = 10 * 1024 * 1024 + 1;
  server.route("/big", big);
  HttpReply limit = big;
  limit.generated_bytes = 10 * 1024 * 1024;
  server.route("/limit", limit);
  HttpReply cut{200, std::string(100000, 'y')};
  cut.cut_short = true;
  server.route("/cut", cut);
  HttpReply slow{200, "late"};
  slow.delay = 5s;
  server.route("/slow", slow);

  const std::uint64_t ten_mib = 10 * 1024 * 1024;
  Got over = get(server.url() + "/big", 10s, ten_mib);
  ASSERT_FALSE(over.status);
  EXPECT_EQ(over.status.error(), "response body larger than 10485760 bytes");
  EXPECT_EQ(over.body, "") << "a body announced too large is refused before any of it is read";
  Got at = get(server.url() + "/limit", 10s, ten_mib);
  ASSERT_TRUE(at.status) << at.status.error();
  EXPECT_EQ(at.body.size(), ten_mib);

  EXPECT_FALSE(get(server.url() + "/cut").status);

  const auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(get(server.url() + "/slow", 300ms).status);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
}

TEST(HttpGet, SinkErrorStopsTheTransfer) {
  HttpServer server;
  HttpReply big;
  big.generated_bytes = 4 * 1024 * 1024;
  server.route("/big", big);
  std::uint64_t seen = 0;
  const auto status =
      http_get({server.url() + "/big", 10s, 0, {}}, [&](std::string_view piece) -> std::optional<std::string> {
        seen += piece.size();
        return std::string("disk full");
      });
  ASSERT_FALSE(status);
  EXPECT_EQ(status.error(), "disk full");
  EXPECT_LT(seen, 4u * 1024 * 1024);
}

}  // namespace
}  // namespace kv::platform
