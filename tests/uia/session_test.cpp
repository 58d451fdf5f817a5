#include <thread>

#include "platform/thread.h"
#include "uia/test_fixture.h"

namespace kv::test {
namespace {

const Json kTiny = {{"tree", {{"type", "pane"}, {"rid", "1"}}}};

class UiaSessionTest : public UiaTest {};

TEST_F(UiaSessionTest, InitSucceedsOnceAndKeepsTheFirstOwner) {
  auto& d = load(kTiny);
  EXPECT_EQ(uia_init(), std::nullopt);
  EXPECT_EQ(uia_owner_thread(), platform::current_thread_id());
  EXPECT_EQ(uia_init(), std::nullopt);
  std::thread([] { EXPECT_EQ(uia_init(), std::nullopt); }).join();
  // One apartment set-up and one client: later calls answer at once.
  EXPECT_EQ(d.uia_calls("init_thread"), 1u);
  EXPECT_EQ(d.uia_calls("create_client"), 1u);
  EXPECT_EQ(uia_owner_thread(), platform::current_thread_id());
}

TEST_F(UiaSessionTest, InitFailuresGiveTheirTextsAndLeaveNoClient) {
  struct Case {
    Json faults;
    std::string text;
  } cases[] = {
      {{{"init_hresult", -2147467259}}, "CoInitializeEx(STA) failed: HRESULT(0x80004005)"},
      {{{"init_hresult", -2147418113}}, "CoInitializeEx(STA) failed: HRESULT(0x8000FFFF)"},
      {{{"create_client", "Class not registered"}}, "UIA direct init failed: Class not registered"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Json doc = kTiny;
    doc["faults"] = c.faults;
    load(doc);
    EXPECT_EQ(uia_init(), c.text);
    EXPECT_THROW(uia_automation(), UiaNotInitialized);
    EXPECT_EQ(uia_owner_thread(), 0u);
  }
  // S_FALSE (already initialised) counts as success.
  Json doc = kTiny;
  doc["faults"] = {{"init_hresult", 1}};
  load(doc);
  EXPECT_EQ(uia_init(), std::nullopt);
}

TEST_F(UiaSessionTest, NoClientFailsTheJobWithItsText) {
  load(kTiny);
  try {
    uia_automation();
    FAIL();
  } catch (const UiaNotInitialized& e) {
    EXPECT_STREQ(e.what(), "UIA not initialized");
  }
  EXPECT_THROW(element_from_handle(1), UiaNotInitialized);
}

TEST_F(UiaSessionTest, OtherThreadIsReportedOncePerClient) {
  enable_perf();
  start(kTiny);
  auto from_other_thread = [] {
    std::thread([] {
      EXPECT_TRUE(uia_automation());
      EXPECT_TRUE(uia_automation());
    }).join();
  };
  from_other_thread();
  from_other_thread();
  EXPECT_EQ(count_of(log("perf.log"), "[uia.wrong_thread]"), 1u);
  EXPECT_NE(log("perf.log").find("|owner=" + std::to_string(platform::current_thread_id()) + "|current="),
            std::string::npos);

  // After the watchdog's reset, a new worker owns a new client; the shared
  // requests made for the first client stay in use.
  const auto request = full_cache_request();
  uia_session_reset();
  EXPECT_EQ(uia_owner_thread(), 0u);
  std::uint32_t worker = 0;
  std::thread([&] {
    EXPECT_EQ(uia_init(), std::nullopt);
    worker = platform::current_thread_id();
    EXPECT_TRUE(full_cache_request() == request);
  }).join();
  EXPECT_EQ(uia_owner_thread(), worker);
  EXPECT_EQ(desktop_->uia_calls("create_client"), 2u);
  EXPECT_TRUE(uia_automation());  // the main thread is now the other thread
  EXPECT_EQ(count_of(log("perf.log"), "[uia.wrong_thread]"), 2u);
}

TEST_F(UiaSessionTest, TimingValuesHaveDefaultsAndClampNegatives) {
  EXPECT_EQ(uia_timing().find_all_timeout_ms, 0u);
  EXPECT_EQ(uia_timing().uia_backoff_ms, 2000u);
  EXPECT_EQ(uia_timing().activate_chromium_ms, 0u);
  start(kTiny);
  EXPECT_EQ(uia_timing().find_all_timeout_ms, 3000u);
  EXPECT_EQ(uia_timing().uia_backoff_ms, 2000u);
  EXPECT_EQ(uia_timing().activate_chromium_ms, 500u);
  set_config("Cache", "FindAllTimeoutMs", -5);
  set_config("Cache", "UiaBackoffMs", 250);
  set_config("WebProbe", "ActivateChromiumMs", 0);
  load_uia_timing();
  EXPECT_EQ(uia_timing().find_all_timeout_ms, 0u);
  EXPECT_EQ(uia_timing().uia_backoff_ms, 250u);
  EXPECT_EQ(uia_timing().activate_chromium_ms, 0u);
}

TEST_F(UiaSessionTest, SharedObjectsAreMadeOnceAndSurviveUnknownProperties) {
  Json doc = kTiny;
  doc["faults"] = {{"bad_properties", {30093, 30156}}};
  auto& d = start(doc);
  const auto a = full_cache_request();
  ASSERT_TRUE(a);
  EXPECT_TRUE(full_cache_request() == a);
  EXPECT_TRUE(walk_cache_request());
  EXPECT_TRUE(raw_view_walker() == raw_view_walker());
  EXPECT_EQ(d.uia_calls("create_cache_request"), 2u);
  EXPECT_EQ(d.uia_calls("raw_view_walker"), 1u);
  EXPECT_EQ(d.uia_calls("add_cache_property"), 15u + 14u);

  auto dump = open_dump_session();
  ASSERT_TRUE(dump);
  EXPECT_TRUE(dump->automation && dump->cache_request && dump->walker);
  EXPECT_EQ(d.uia_calls("add_cache_property"), 15u + 14u + 23u);
  EXPECT_EQ(d.uia_calls("create_client"), 2u);  // the capture has a client of its own
}

TEST_F(UiaSessionTest, MissingRequestOrWalkerGivesNoneAndIsRetried) {
  Json doc = kTiny;
  doc["faults"] = {{"cache_request_fails", true}, {"walker_fails", true}};
  auto& d = start(doc);
  EXPECT_FALSE(full_cache_request());
  EXPECT_FALSE(full_cache_request());
  EXPECT_FALSE(raw_view_walker());
  EXPECT_EQ(d.uia_calls("create_cache_request"), 2u);
  EXPECT_FALSE(open_dump_session());
  EXPECT_FALSE(element_from_point(1, 1));
}

}  // namespace
}  // namespace kv::test
