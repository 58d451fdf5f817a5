// Page-address discovery: what reads as an address, and the bounded search
// for the address bar.
#include <gtest/gtest.h>

#include "capture/page_url.h"
#include "capture_test.h"

namespace kv {
namespace {

TEST(PageUrlText, WhatReadsAsAnAddress) {
  struct Row {
    std::string text;
    bool url;
    bool bare_host;
  };
  const Row rows[] = {
      {"example.com/path", false, false},
      {"Example.COM", true, true},
      {"chrome://settings", true, false},
      {"about:blank", true, false},
      {"view-source:https://a.b", true, false},
      {"HTTPS://Example.com/a", true, false},
      {"edge://flags", true, false},
      {"vivaldi://x", true, false},
      {"brave://x", true, false},
      {"firefox:x", true, false},
      {"file:///C:/a", true, false},
      {"sub.example.co.uk", true, true},
      {"192.168.0.1", false, false},
      {"example.technology", false, false},
      {"example.museum", true, true},  // 6 letters: the longest last label
      {"a.b", false, false},           // 3 bytes
      {"://", false, false},
      {"a://", true, false},
      {"09-x.AZaz", true, true},  // the ends of the letter and digit ranges
      {"ab.cd", true, true},
      {"a..com", false, false},
      {".example.com", false, false},
      {"example.com.", false, false},
      {"b\u00fccher.test", false, false},
      {"ex_ample.com", false, false},
      {"my-site.example", false, false},  // 7 letters
      {"my-site.ex", true, true},
      {"example.c0m", false, false},
      {"search words here", false, false},
      {"ftp://host/a b", false, false},
      {"ftp://host/a", true, false},
      {"www.example page", true, false},
      {"  http://x.y  ", true, false},
      {"http://a\nb", false, false},
      {"mailto:a@b.com", false, false},
      {"nodot", false, false},
      {"back\\slash.com", false, false},
      {"", false, false},
      {"http://" + std::string(2041, 'a'), true, false},  // 2,048 bytes
      {"http://" + std::string(2042, 'a'), false, false},
      {"www", false, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text.substr(0, 40));
    EXPECT_EQ(looks_like_url(row.text), row.url);
    EXPECT_EQ(is_bare_host(row.text), row.bare_host);
  }
}

TEST(PageUrlText, HostLabels) {
  EXPECT_TRUE(host_label_valid({"a-1", "B", "AZ"}));  // also as written, before lower-casing
  EXPECT_FALSE(host_label_valid({"a", ""}));
  EXPECT_FALSE(host_label_valid({"a_b"}));
  EXPECT_TRUE(host_label_valid({}));
}

// A browser window whose address bar sits below `depth` panes, after `before`
// other elements in pre-order, holding `value` in its Value pattern and
// `legacy` in its LegacyIAccessible pattern.
Json browser(int depth, int before, const std::string& value, const std::string& legacy = "") {
  Json edit = {{"type", "edit"}, {"rid", "3,1"}, {"class", "OmniboxViewViews"}};
  if (!value.empty()) edit["patterns"]["Value"] = {{"value", value}};
  if (!legacy.empty()) edit["patterns"]["LegacyIAccessible"] = {{"value", legacy}};
  Json node = edit;
  for (int i = 0; i < depth; ++i) node = {{"type", "pane"}, {"children", Json::array({node})}};
  Json filler = Json::array();
  for (int i = 0; i < before; ++i) filler.push_back({{"type", "text"}});
  Json top = {{"type", "pane"}, {"children", filler}};
  top["children"].push_back(node);
  return {{"tree", {{"type", "window"}, {"hwnd", 4096}, {"children", Json::array({top})}}}};
}

class PageUrlSearch : public test::CaptureTest {
 protected:
  std::optional<std::string> search(const Json& doc, std::uint32_t& budget) {
    load(doc);
    session = open_dump_session();
    const UiaElement root =
        platform::uia_backend().element_from_handle(*session->automation, 4096, *session->cache_request);
    return find_page_url(*session, root, 0, budget, capture_cells().capture_epoch.load());
  }
  std::optional<UiaDumpSession> session;
};

TEST_F(PageUrlSearch, AddressBarValues) {
  struct Row {
    std::string value, legacy;
    std::optional<std::string> url;
  };
  const Row rows[] = {
      {"Example.COM", "", "https://Example.COM"},
      {"  https://example.com/watch  ", "", "https://example.com/watch"},
      {"example.com/path", "", std::nullopt},
      {"search words", "example.org", "https://example.org"},
      {"", "chrome://settings", "chrome://settings"},
      {"www.example.com", "other.org", "https://www.example.com"},
      {"www.example.com/a", "other.org", "www.example.com/a"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.value + " | " + row.legacy);
    std::uint32_t budget = PAGE_URL_BUDGET;
    EXPECT_EQ(search(browser(2, 0, row.value, row.legacy), budget), row.url);
  }
}

TEST_F(PageUrlSearch, DepthAndBudgetBoundTheSearch) {
  struct Row {
    int depth, before;
    bool found;
    std::uint32_t budget_left;
  };
  // Window, top pane, `before` texts, `depth` panes, then the edit: the edit
  // lies at depth + 2 and is the (before + depth + 3)-th element entered.
  const Row rows[] = {
      {12, 0, true, PAGE_URL_BUDGET - 15},
      {13, 0, false, PAGE_URL_BUDGET - 15},  // the edit would be at depth 15
      {0, 137, true, 0},                     // the 140th element
      {0, 138, false, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.depth << " " << row.before);
    std::uint32_t budget = PAGE_URL_BUDGET;
    EXPECT_EQ(search(browser(row.depth, row.before, "https://a.example"), budget).has_value(), row.found);
    EXPECT_EQ(budget, row.budget_left);
  }
}

TEST_F(PageUrlSearch, PageContentIsNotSearched) {
  // An edit field of the page itself holds an address; the address bar comes later.
  const Json doc = Json::parse(R"({"tree": {"type": "window", "hwnd": 4096, "children": [
    {"type": "document", "class": "Chrome_RenderWidgetHostHWND", "children": [
      {"type": "edit", "patterns": {"Value": {"value": "https://phish.example/login"}}}]},
    {"type": "edit", "patterns": {"Value": {"value": "https://real.example/"}}}]}})");
  std::uint32_t budget = PAGE_URL_BUDGET;
  EXPECT_EQ(search(doc, budget), "https://real.example/");
  EXPECT_EQ(budget, PAGE_URL_BUDGET - 3);
}

TEST_F(PageUrlSearch, StopsWhenTheCaptureIsAbandoned) {
  std::uint32_t budget = PAGE_URL_BUDGET;
  load(browser(3, 0, "https://a.example"));
  session = open_dump_session();
  const UiaElement root =
      platform::uia_backend().element_from_handle(*session->automation, 4096, *session->cache_request);
  const std::uint64_t started = capture_cells().capture_epoch.load();
  capture_cells().capture_epoch.fetch_add(1);
  EXPECT_EQ(find_page_url(*session, root, 0, budget, started), std::nullopt);
  EXPECT_EQ(budget, PAGE_URL_BUDGET);
  const std::uint64_t beats = capture_cells().worker_heartbeat.load();
  EXPECT_EQ(find_page_url(*session, root, 0, budget, started + 1), "https://a.example");
  EXPECT_EQ(capture_cells().worker_heartbeat.load(), beats + 6);  // one per element entered
}

}  // namespace
}  // namespace kv
