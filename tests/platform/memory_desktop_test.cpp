// The in-memory desktop at the ends of the coordinate range: a hostile desktop
// file may put its elements and windows anywhere a 32-bit coordinate reaches.
#include <gtest/gtest.h>

#include <limits>

#include "platform/memory/memory_desktop.h"

namespace kv::test {
namespace {

using platform::MemoryDesktop;
using platform::Point32;

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

std::unique_ptr<MemoryDesktop> load(const Json& doc) {
  auto d = MemoryDesktop::from_json(doc);
  EXPECT_TRUE(d.ok()) << (d.ok() ? "" : d.error());
  return d.ok() ? std::move(d.value()) : nullptr;
}

Json box(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) { return Json::array({l, t, r, b}); }

TEST(MemoryDesktopCoordinates, HitTestReachesBothEndsOfTheRange) {
  // Runtime ids: 1 the whole range, 2 its lowest corner, 3 its highest.
  auto d = load({{"tree",
                  {{"rid", "1"},
                   {"rect_ltrb", box(kMin, kMin, kMax, kMax)},
                   {"children", Json::array({{{"rid", "2"}, {"rect_ltrb", box(kMin, kMin, kMin + 9, kMin + 9)}},
                                             {{"rid", "3"}, {"rect_ltrb", box(kMax - 9, kMax - 9, kMax, kMax)}}})}}}});
  ASSERT_TRUE(d);
  auto client = d->create_client();
  ASSERT_TRUE(client.ok());
  const auto request = d->create_cache_request(**client);
  const struct {
    Point32 at;
    std::int32_t rid;
  } cases[] = {
      {{kMax, kMax}, 3},         {{kMax - 9, kMax - 9}, 3}, {{kMax - 10, kMax}, 1}, {{kMin, kMin}, 2},
      {{kMin + 9, kMin + 9}, 2}, {{kMin + 10, kMin}, 1},    {{kMax, kMin}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.at.x) + "," + std::to_string(c.at.y));
    const auto node = d->element_from_point(**client, c.at.x, c.at.y, *request);
    ASSERT_TRUE(node);
    EXPECT_EQ(d->runtime_id(*node), std::vector<std::int32_t>{c.rid});
  }
}

// Windows, posted messages and a player's bar at the ends of the range: the
// mapping wraps as the system's 32-bit arithmetic does.
TEST(MemoryDesktopCoordinates, WindowsAndPressesAtTheEndsOfTheRange) {
  auto d = load(
      {{"windows", Json::array({{{"hwnd", 256}, {"rect", {{"l", kMax - 99}, {"t", kMax - 99}, {"w", 99}, {"h", 99}}}},
                                {{"hwnd", 257}, {"rect", {{"l", kMax - 99}, {"t", 0}, {"w", 99}, {"h", 99}}}}})},
       {"tree",
        {{"rid", "1"},
         {"rect_ltrb", box(kMin, kMin, kMax, kMax)},
         {"children", Json::array({{{"rid", "2"}, {"rect_ltrb", box(kMin, 6, kMax, 10)}}})}}},
       {"media", {{"duration", 100}, {"bar", "2"}}}});
  ASSERT_TRUE(d);
  EXPECT_EQ(d->client_to_screen(256, {200, 200}), (Point32{kMin + 100, kMin + 100}));
  EXPECT_EQ(d->screen_to_client(256, {kMin, kMin}), (Point32{100, 100}));
  EXPECT_TRUE(d->post_message(256, 0x0200, 0, 0x7FFF7FFF));
  // A button posted at (99, 8) of the other window lands on the bar's far end
  // and seeks to its end.
  EXPECT_TRUE(d->post_message(257, 0x0201, 1, (8 << 16) | 99));
  EXPECT_NEAR(d->media_time(), 100, 1e-6);
}

// A sample's window stands one past its element's right and bottom, as far as
// the range reaches.
TEST(MemoryDesktopCoordinates, SampleWindowFromItsElement) {
  const struct {
    platform::RectL element, window;
  } rows[] = {
      {{10, 20, 109, 219}, {10, 20, 110, 220}},
      {{kMax - 9, 0, kMax, 9}, {kMax - 9, 0, kMax, 10}},
      {{kMin, kMin, kMax, kMax}, {kMin, kMin, kMax, kMax}},
  };
  for (const auto& row : rows) {
    const auto& e = row.element;
    SCOPED_TRACE(std::to_string(e.left) + "," + std::to_string(e.top) + "," + std::to_string(e.right) + "," +
                 std::to_string(e.bottom));
    auto d = load({{"window", {{"hwnd", 512}}},
                   {"levels", Json::array({{{"node", {{"rect_ltrb", box(e.left, e.top, e.right, e.bottom)}}}},
                                           {{"node", {{"type", "pane"}, {"name", "desktop"}}}}})}});
    ASSERT_TRUE(d);
    EXPECT_EQ(d->window_rect(512), row.window);
  }
}

// What a live page shows, written over the recorded tree: only onto an
// element that has it (a range onto a range, a state onto a toggle), never
// onto an element no node is, nor from an answer that is no object.
TEST(MemoryDesktopShown, WritesWhatTheElementHas) {
  using platform::PatternRead;
  using platform::PropValue;
  const Json range = {{"RangeValue", {{"value", 1}, {"min", 0}, {"max", 10}}}, {"Value", {{"value", "0:01"}}}};
  auto d =
      load({{"tree",
             {{"rid", "1"},
              {"rect_ltrb", box(0, 0, 99, 99)},
              {"children",
               Json::array(
                   {{{"rid", "2"}, {"rect_ltrb", box(0, 0, 9, 9)}, {"patterns", range}},
                    {{"rid", "3"}, {"rect_ltrb", box(20, 0, 29, 9)}},
                    {{"rid", "5"}, {"rect_ltrb", box(40, 0, 49, 9)}, {"patterns", {{"Toggle", {{"state", 0}}}}}}})}}}});
  ASSERT_TRUE(d);
  const Json shown = {{"name", "Seek"}, {"value", "0:05"}, {"range", {{"value", 5}, {"max", 20}}}, {"toggle", 1}};
  EXPECT_TRUE(d->show_now("2", shown));
  EXPECT_TRUE(d->show_now("3", shown));
  EXPECT_TRUE(d->show_now("5", shown));
  EXPECT_FALSE(d->show_now("4", shown));
  EXPECT_FALSE(d->show_now("3", Json::array({shown})));
  auto client = d->create_client();
  ASSERT_TRUE(client.ok());
  const auto request = d->create_cache_request(**client);
  const auto slider = d->element_from_point(**client, 5, 5, *request);
  const auto plain = d->element_from_point(**client, 25, 5, *request);
  ASSERT_TRUE(slider && plain);
  EXPECT_EQ(d->read_property(*slider, platform::prop::kName, false), std::optional<PropValue>("Seek"));
  EXPECT_EQ(d->read_pattern(*slider, PatternRead::value_text), std::optional<PropValue>("0:05"));
  EXPECT_EQ(d->read_pattern(*slider, PatternRead::range_value), std::optional<PropValue>(5.0));
  EXPECT_EQ(d->read_pattern(*slider, PatternRead::range_minimum), std::optional<PropValue>(0.0));
  EXPECT_EQ(d->read_pattern(*slider, PatternRead::range_maximum), std::optional<PropValue>(20.0));
  EXPECT_FALSE(d->read_pattern(*slider, PatternRead::toggle_state));
  EXPECT_EQ(d->read_property(*plain, platform::prop::kName, false), std::optional<PropValue>("Seek"));
  EXPECT_FALSE(d->read_pattern(*plain, PatternRead::range_value));
  EXPECT_FALSE(d->read_pattern(*plain, PatternRead::toggle_state));
  const auto toggle = d->element_from_point(**client, 45, 5, *request);
  ASSERT_TRUE(toggle);
  EXPECT_EQ(d->read_pattern(*toggle, PatternRead::toggle_state), std::optional<PropValue>(std::int32_t{1}));
  // Read back in the same terms, so that the recorded state can be put back.
  EXPECT_EQ(d->shown("2"),
            (Json{{"name", "Seek"}, {"value", "0:05"}, {"range", {{"value", 5}, {"min", 0}, {"max", 20}}}}));
  EXPECT_EQ(d->shown("5"), (Json{{"name", "Seek"}, {"value", "0:05"}, {"toggle", 1}}));
  EXPECT_TRUE(d->shown("4").is_null());
}

// Controls a player takes out of the tree when they fade: the user's pointer
// arriving on their area brings them back, arriving elsewhere does not; once
// they fade again, an element of them taken while they were up is gone.
TEST(MemoryDesktopReveal, ControlsOutOfTheTreeComeWithThePointerAndGoWithTheFade) {
  const Json bar = {{"rid", "3"},
                    {"rect_ltrb", box(10, 80, 89, 89)},
                    {"name", "Seek"},
                    {"reveal", {{"area", "2"}, {"absent", true}}}};
  auto d =
      load({{"tree",
             {{"rid", "1"},
              {"rect_ltrb", box(0, 0, 199, 199)},
              {"children",
               Json::array({{{"rid", "2"}, {"rect_ltrb", box(0, 0, 99, 99)}, {"children", Json::array({bar})}}})}}}});
  ASSERT_TRUE(d);
  auto client = d->create_client();
  ASSERT_TRUE(client.ok());
  const auto request = d->create_cache_request(**client);
  auto rid_at = [&](std::int32_t x, std::int32_t y) {
    const auto e = d->element_from_point(**client, x, y, *request);
    const auto id = e ? d->runtime_id(*e) : std::nullopt;
    return id && !id->empty() ? id->back() : -1;
  };
  EXPECT_NE(rid_at(50, 85), 3);
  d->wake_controls_at({150, 150});
  EXPECT_NE(rid_at(50, 85), 3);
  d->wake_controls_at({50, 50});
  ASSERT_EQ(rid_at(50, 85), 3);
  const auto taken = d->element_from_point(**client, 50, 85, *request);
  ASSERT_TRUE(taken);
  EXPECT_EQ(d->read_property(*taken, platform::prop::kName, false), std::optional<platform::PropValue>("Seek"));
  d->fade_woken_controls();
  EXPECT_FALSE(d->read_property(*taken, platform::prop::kName, false));
  EXPECT_NE(rid_at(50, 85), 3);
}

}  // namespace
}  // namespace kv::test
