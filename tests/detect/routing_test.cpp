// Window routing, the window-type cache and the two title caches.
#include <gtest/gtest.h>

#include "detect/detect_fixture.h"
#include "detect/routing.h"

namespace kv::test {
namespace {

class RoutingTest : public DetectTest {
 protected:
  RoutingTest() {
    open("shell.json", [](Json& doc) {
      doc["Process"]["BrowserList"].push_back("sysmon.exe");  // also ignored
      doc["WindowTypeTTL"]["browser"] = 10000;
    });
  }
  static std::string cached_type(WindowHandle root) {
    auto state = STATE.lock();
    const auto it = state->window_type_cache.find(root);
    return it == state->window_type_cache.end() ? "" : it->second.window_type;
  }
};

TEST_F(RoutingTest, TheDocumentsListsDecideAndOnlyUnknownWindowsAreCached) {
  struct Row {
    WindowHandle root;
    const char* process;
    const char* expected;
    bool cached;
  };
  const Row rows[] = {
      {327728, "sysmon.exe", "ignore", false},                 // ignored and a browser: ignored
      {327744, "applicationframehost.exe", "unknown", false},  // a packaged application's frame
      {327760, "applicationframehost.exe", "ignore", false},   // another window of the frame host
      {1, "surfer.exe", "browser", false},
      {2, "clipplayer.exe", "localplayer", false},
      {3, "someapp.exe", "unknown", true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.process);
    EXPECT_EQ(classify_window_type(row.root, row.process), row.expected);
    EXPECT_EQ(cached_type(row.root), row.cached ? row.expected : "");
  }
}

TEST_F(RoutingTest, CachedTypesLiveForTheirLifetime) {
  struct Row {
    const char* type;
    std::uint32_t lifetime;  // "ignore" is re-examined after 3 s whatever the document says
  };
  const Row rows[] = {{"ignore", 3000}, {"browser", 10000}, {"localplayer", 60000}, {"player", 5000}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.type);
    {
      auto state = STATE.lock();
      cache_window_type(*state, 9, row.type);
    }
    later(row.lifetime);
    EXPECT_EQ(classify_window_type(9, "someapp.exe"), row.type);
    later(1);
    EXPECT_EQ(classify_window_type(9, "someapp.exe"), "unknown");
  }
}

TEST_F(RoutingTest, AFullCacheEvictsTheWindowCachedEarliest) {
  for (WindowHandle w = 1; w <= 200; ++w) {
    classify_window_type(w, "someapp.exe");
    later(1);
  }
  auto state = STATE.lock();
  cache_window_type(*state, 1, "ignore");  // replacing an entry evicts nothing
  EXPECT_EQ(state->window_type_cache.size(), 200u);
  cache_window_type(*state, 201, "unknown");
  EXPECT_EQ(state->window_type_cache.size(), 200u);
  EXPECT_EQ(state->window_type_cache.count(2), 0u);
  EXPECT_EQ(state->window_type_cache.count(1), 1u);
}

TEST_F(RoutingTest, ACacheLimitBelowOneKeepsTheNewestWindow) {
  auto state = STATE.lock();
  state->config["Cache"]["WindowTypeMaxEntries"] = 0;
  cache_window_type(*state, 1, "ignore");
  cache_window_type(*state, 2, "browser");
  EXPECT_EQ(state->window_type_cache.size(), 1u);
  EXPECT_EQ(state->window_type_cache.count(2), 1u);
}

TEST_F(RoutingTest, TheTitleIsReadAgainOnlyAfterTheReuseTime) {
  struct Row {
    Json setting;
    std::uint32_t reuse;
  };
  const Row rows[] = {{nullptr, 800}, {50, 50}, {10, 50}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.reuse);
    set_config("Cache", "DetectReuseTtlMs", row.setting);
    desktop_->set_window_title(327728, "System Monitor");
    window_title_changed(327728);
    desktop_->set_window_title(327728, "System Monitor - CPU 40%");
    later(row.reuse - 1);
    EXPECT_FALSE(window_title_changed(327728));
    later(1);
    EXPECT_TRUE(window_title_changed(327728));
    EXPECT_FALSE(window_title_changed(327728));
    later(row.reuse);
  }
}

TEST_F(RoutingTest, TitleHintFollowsTheVideoElseTheForegroundWindow) {
  EXPECT_EQ(title_hint(), "");  // no video and no foreground window
  desktop_->set_foreground_window(327744);
  EXPECT_EQ(title_hint(), "photos");
  STATE.lock()->current_video_context.root = 327728;
  desktop_->set_window_title(327728, "System MONITOR");
  EXPECT_EQ(title_hint(), "system monitor");
  desktop_->set_window_title(327728, "Other");
  later(499);
  EXPECT_EQ(title_hint(), "system monitor");
  later(1);
  EXPECT_EQ(title_hint(), "other");
}

}  // namespace
}  // namespace kv::test
