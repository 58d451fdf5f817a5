// The seek cache: keys, lifetime, liveness of the stored sliders, capacity.
#include "seek/seek_fixture.h"
#include "support/probe_node.h"

namespace kv::test {
namespace {

class SeekCacheTest : public SeekTest {
 protected:
  void SetUp() override {
    start(browser_page(Json::array({node("slider", "20"), node("slider", "21"), node("group", "22", {{"rid", ""}})})));
    apply_rules();
    set_video();
  }
  SeekCacheEntry entry(std::uint32_t stamp, bool with_primary = true) {
    SeekCacheEntry e;
    if (with_primary) e.primary = find("20");
    e.alternative = find("21");
    e.stamp = stamp;
    e.last_eff_ratio = 0.5;
    return e;
  }
  std::optional<SeekCacheHit> lookup(const std::string& key, std::uint32_t ttl = 180) {
    return seek_cache_lookup(key, true, ttl, kBrowser);
  }
  std::size_t size() { return STATE.lock()->seek.cache.size(); }
  bool has(const std::string& key) { return STATE.lock()->seek.cache.count(key) != 0; }
};

TEST_F(SeekCacheTest, KeyIsRuleAndRuntimeId) {
  EXPECT_EQ(seek_cache_key("weixin-native-tracking-seek", find("20")), "weixin-native-tracking-seek|20");
  EXPECT_EQ(seek_cache_key("", find("20")), "|20");
  // Elements without a runtime id would all share "rule|": they are not cached.
  EXPECT_EQ(seek_cache_key("r", parent(find("20"))), "r|10");
  const auto all = find_all(find("10"), UiaCondition::truth(), TreeScope::children).value();
  EXPECT_EQ(seek_cache_key("r", all.back()), std::nullopt);
  EXPECT_FALSE(seek_cache_lookup(std::nullopt, true, 180, kBrowser));
}

TEST_F(SeekCacheTest, EntryLivesExactlyItsLifetime) {
  struct Row {
    std::uint32_t ttl, age;
    bool hit;
  };
  for (const Row& row : {Row{180, 180, true}, Row{180, 181, false}, Row{0, 0, true}, Row{0, 1, false}}) {
    SCOPED_TRACE(std::to_string(row.ttl) + "/" + std::to_string(row.age));
    seek_cache_insert("r|20", entry(clock_.tick_ms()));
    clock_.advance_ms(row.age);
    const auto hit = lookup("r|20", row.ttl);
    EXPECT_EQ(hit.has_value(), row.hit);
    EXPECT_EQ(has("r|20"), row.hit);  // a stale entry is removed by the look-up
    if (hit) {
      EXPECT_EQ(key(hit->primary), "20");
      EXPECT_EQ(hit->last_eff_ratio, 0.5);
    }
  }
  // Disabled: nothing is looked up.
  seek_cache_insert("r|20", entry(clock_.tick_ms()));
  EXPECT_FALSE(seek_cache_lookup("r|20", false, 180, kBrowser));
}

TEST_F(SeekCacheTest, DeadSlidersAreLeftOut) {
  seek_cache_insert("r|20", entry(clock_.tick_ms()));
  desktop_->kill_element("20");
  auto hit = lookup("r|20");
  ASSERT_TRUE(hit);
  EXPECT_FALSE(hit->primary);
  EXPECT_EQ(key(hit->alternative), "21");
  desktop_->kill_element("21");
  EXPECT_FALSE(lookup("r|20"));
  EXPECT_FALSE(has("r|20"));
}

TEST_F(SeekCacheTest, FullCacheDropsTheOldestEntry) {
  for (int i = 0; i < 50; ++i) seek_cache_insert("k" + std::to_string(i), entry(5000 + (i + 7) % 50));
  seek_cache_insert("k3", entry(9000));  // an existing key never evicts
  EXPECT_EQ(size(), 50u);
  seek_cache_insert("new", entry(9000));
  EXPECT_EQ(size(), 50u);
  EXPECT_FALSE(has("k43"));  // stamp 5000, the smallest
  EXPECT_TRUE(has("new") && has("k3"));
}

TEST_F(SeekCacheTest, CapacityFromTheDocument) {
  struct Row {
    std::int64_t capacity;
    std::size_t size_after_three;
  };
  for (const Row& row : {Row{0, 1}, Row{-1, 3}, Row{2, 2}}) {
    SCOPED_TRACE(row.capacity);
    STATE.lock()->seek.cache.clear();
    set_config("Cache", "NativeSeekCacheMaxEntries", row.capacity);
    for (const char* k : {"a", "b", "c"}) seek_cache_insert(k, entry(clock_.tick_ms()));
    EXPECT_EQ(size(), row.size_after_three);
  }
}

TEST(SeekCacheResetTest, WatchdogResetAbandonsTheElements) {
  bool destroyed = false;
  auto* node = new ProbeNode(destroyed);
  AppState state;
  state.seek.cache["r|1"].primary = UiaElement(node);
  reset_seek_cache(state);
  EXPECT_TRUE(state.seek.cache.empty());
  EXPECT_FALSE(destroyed);  // left behind for the stalled thread, not released here
  node->release();
  EXPECT_TRUE(destroyed);
}

}  // namespace
}  // namespace kv::test
