// Seek profiles: merging defaults with a rule's entry, and the bounded cache.
#include <gtest/gtest.h>

#include "config/apply.h"
#include "support/sandbox.h"

namespace kv {
namespace {

class ConfigProfilesTest : public test::Sandbox {
 protected:
  void install(const std::string& document_text) {
    auto state = STATE.lock();
    state->config = Json::parse(document_text);
    apply_config(*state);
  }
  static std::vector<std::string> keys(const Json& object) {
    std::vector<std::string> out;
    for (const auto& [key, value] : object.items()) out.push_back(key);
    return out;
  }
};

const std::vector<std::string> kEnsured = {"ClassHints",           "PrimaryClasses",      "FallbackClasses",
                                           "VideoEvidenceClasses", "VideoEvidenceTypes",  "VideoEvidenceNameRegex",
                                           "SessionRootAffinity",  "DetectionCachePolicy"};

TEST_F(ConfigProfilesTest, MergeOverlaysTheRuleEntryKeyByKey) {
  const Json profiles = Json::parse(R"({
    "Defaults": {"A": 1, "ClassHints": ["bar"], "SessionRootAffinity": {"x": 1}},
    "Profiles": {"R": {"B": 2, "A": 3, "SessionRootAffinity": null}, "S": {"SessionRootAffinity": {"y": 2}}, "T": 4}
  })");
  const Json r = merge_seek_profile(profiles, "R");
  EXPECT_EQ(keys(r), (std::vector<std::string>{"A", "ClassHints", "SessionRootAffinity", "B", "PrimaryClasses",
                                               "FallbackClasses", "VideoEvidenceClasses", "VideoEvidenceTypes",
                                               "VideoEvidenceNameRegex", "DetectionCachePolicy"}));
  EXPECT_EQ(r["A"], 3);
  EXPECT_TRUE(r["SessionRootAffinity"].is_null());
  EXPECT_EQ(merge_seek_profile(profiles, "S")["SessionRootAffinity"], Json::parse(R"({"y": 2})"));
  for (const char* name : {"", "T", "Unknown"}) {
    SCOPED_TRACE(name);
    const Json defaults = merge_seek_profile(profiles, name);
    EXPECT_EQ(defaults["A"], 1);
    EXPECT_EQ(defaults.size(), 9u);
  }
  for (const char* bad : {"null", "[]", R"({"Defaults": 3, "Profiles": []})"}) {
    SCOPED_TRACE(bad);
    const Json empty = merge_seek_profile(Json::parse(bad), "R");
    EXPECT_EQ(keys(empty), kEnsured);
    EXPECT_EQ(empty["ClassHints"], Json::array());
    EXPECT_EQ(empty["DetectionCachePolicy"], Json::object());
  }
}

TEST_F(ConfigProfilesTest, NativeSeekProfilesNeedsRuleAndControlObjects) {
  const auto profiles_of = [](const char* document) {
    AppState state;
    state.config = Json::parse(document);
    return native_seek_profiles(state);
  };
  EXPECT_TRUE(profiles_of(R"({"Rule": {"Control": 3}})").is_null());
  EXPECT_TRUE(profiles_of(R"([])").is_null());
  EXPECT_EQ(profiles_of(R"({"Rule": {"Control": {"NativeEmbeddedClickSeek": 5}}})"), 5);
}

TEST_F(ConfigProfilesTest, CacheIsBoundedAndKeysTheUnnamedRuleApart) {
  install(R"({"Cache": {"NativeSeekCacheMaxEntries": 2},
              "Rule": {"Control": {"NativeEmbeddedClickSeek": {"Defaults": {"A": 1},
                "Profiles": {"__default__": {"A": 2}, "x": {"A": 3}}}}}})");
  EXPECT_EQ(seek_profile_for_rule("")["A"], 1);
  EXPECT_EQ(seek_profile_for_rule("__default__")["A"], 2);  // not the unnamed defaults
  EXPECT_EQ(seek_profile_for_rule("x")["A"], 3);
  EXPECT_EQ(STATE.lock()->seek_profile_cache.size(), 2u);

  install(R"({"Cache": {"NativeSeekCacheMaxEntries": -1}})");
  for (const char* name : {"a", "b", "c"}) seek_profile_for_rule(name);
  EXPECT_EQ(STATE.lock()->seek_profile_cache.size(), 3u);  // a negative capacity never evicts
  install(R"({"Cache": {"NativeSeekCacheMaxEntries": 0}})");
  for (const char* name : {"a", "b", "c"}) seek_profile_for_rule(name);
  EXPECT_EQ(STATE.lock()->seek_profile_cache.size(), 1u);
}

}  // namespace
}  // namespace kv
