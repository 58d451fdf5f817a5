// The sample file's bytes: each desktop under fixtures/capture captures to the
// file recorded in its .expected.json (KV_REGENERATE=1 rewrites those files),
// a written sample loads back as a desktop that captures to the same sample,
// and texts of any content come out as valid JSON.
#include <gtest/gtest.h>

#include <filesystem>
#include <limits>

#include "base/fsutil.h"
#include "base/text.h"
#include "capture/sample_writer.h"
#include "capture_test.h"
#include "support/expectation.h"

namespace kv {
namespace {

class SampleWriterTest : public test::CaptureTest {};

TEST_F(SampleWriterTest, FixtureDesktopsCaptureToTheirExpectedFiles) {
  const std::filesystem::path folder = std::filesystem::path(KV_FIXTURES_DIR) / "capture";
  int compared = 0;
  for (const auto& file : std::filesystem::directory_iterator(folder)) {
    const std::string name = file.path().filename().string();
    if (file.path().extension() != ".json" || name.ends_with(".expected.json")) continue;
    SCOPED_TRACE(name);
    load_capture_fixture(name);
    reset_capture_cells();
    const auto path = capture();
    ASSERT_TRUE(path.has_value());
    const std::string actual = test::read_text(*path);
    std::filesystem::remove(fs::path_from_utf8(*path));
    if (test::check_expectation(actual, folder / (file.path().stem().string() + ".expected.json"))) ++compared;
  }
  if (!test::regenerating()) {
    EXPECT_GE(compared, 2);
  }
}

TEST_F(SampleWriterTest, SampleLoadsBackAsADesktopThatCapturesTheSameTree) {
  load_capture_fixture("browser_page.json");
  const auto first = capture();
  ASSERT_TRUE(first.has_value());
  Json sample = read_sample(*first);

  load(sample);
  reset_capture_cells();
  const auto second = capture();
  ASSERT_TRUE(second.has_value());
  EXPECT_NE(*second, *first);  // the earlier sample is kept
  Json again = read_sample(*second);
  // The address bar is not part of the sample, so the copy has no page address.
  EXPECT_EQ(sample["window"]["url"], "www.example.com/watch?v=1");
  EXPECT_EQ(again["window"]["url"], "");
  sample["window"]["url"] = "";
  EXPECT_EQ(again, sample);
}

TEST_F(SampleWriterTest, RectangleIsWrittenWithUnsignedEdgesAndInclusiveSizes) {
  constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
  constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();
  struct Row {
    platform::RectL rect;
    Json json;  // null: no "rect"
  };
  const Row rows[] = {
      {{0, 0, 0, 0}, {{"l", 0u}, {"t", 0u}, {"w", 1u}, {"h", 1u}}},
      {{-1920, -8, -1, 1071}, {{"l", 4294965376u}, {"t", 4294967288u}, {"w", 1920u}, {"h", 1080u}}},
      {{100, 200, 99, 300}, nullptr},  // reversed
      {{100, 200, 300, 199}, nullptr},
      {{kMin, 0, -2, 0}, {{"l", 2147483648u}, {"t", 0u}, {"w", 2147483647u}, {"h", 1u}}},
      {{kMin, 0, -1, 0}, nullptr},  // one pixel more than a signed width holds
      {{0, kMin, 0, -2}, {{"l", 0u}, {"t", 2147483648u}, {"w", 1u}, {"h", 2147483647u}}},
      {{0, kMin, 0, kMax}, nullptr},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.rect.left << "," << row.rect.top << "," << row.rect.right << ","
                                      << row.rect.bottom);
    EXPECT_EQ(sample_rect_json(row.rect).value_or(Json()), row.json);
  }
}

TEST_F(SampleWriterTest, TheRectangleIsTheOneCachedWithTheElement) {
  load(Json::parse(R"({
    "cursor": {"x": 5, "y": 5},
    "windows": [{"hwnd": 7, "class": "Frame", "title": "Cached", "process": "app.exe",
                 "rect": {"l": 0, "t": 0, "w": 100, "h": 100}}],
    "tree": {"type": "pane", "rid": "1", "children": [
      {"type": "window", "rid": "2", "hwnd": 7, "rect": {"l": 0, "t": 0, "w": 100, "h": 100},
       "faults": {"cached_read_fails": ["rect"]}}]}
  })"));
  const auto path = capture();
  ASSERT_TRUE(path.has_value());
  const Json node = read_sample(*path)["levels"][0]["node"];
  EXPECT_EQ(node["rid"], "2");
  EXPECT_FALSE(node.contains("rect"));  // no second, current read
}

TEST_F(SampleWriterTest, AnyTextIsWrittenAsValidJson) {
  const std::string control = std::string("tab\there\r\nnul") + '\0' + "\x01\x1f\x7f\"quoted\" back\\slash";
  const std::string ill_formed = "caf\xC3 \xED\xA0\x80 \xF0\x9F\x8E";  // cut, lone surrogate, cut
  const std::string huge(1 << 20, 'a');
  Json sample = Json::object();
  sample["window"] = {{"title", control}, {"process", ill_formed}, {"hwnd", 0u}, {"url", huge}};
  const auto text = sample_text(sample);
  ASSERT_TRUE(text.has_value());
  EXPECT_TRUE(text::is_valid_utf8(*text));
  const auto back = parse_json(*text);
  ASSERT_TRUE(back.ok()) << back.error();
  EXPECT_EQ((*back)["window"]["title"], control);
  EXPECT_EQ((*back)["window"]["process"], text::utf8_lossy(ill_formed));
  EXPECT_EQ((*back)["window"]["url"], huge);
  EXPECT_NE(text->find(R"("title": "tab\there\r\nnul\u0000\u0001\u001f)"), std::string::npos);
  EXPECT_EQ(text->back(), '}');  // no line break after the closing brace
}

TEST_F(SampleWriterTest, LoneSurrogateInATitleBecomesAReplacementCharacter) {
  load(Json::parse(R"({
    "cursor": {"x": 5, "y": 5},
    "windows": [{"hwnd": 7, "class": "Frame", "title_utf16": [65, 55296, 66, 56320], "process": "app.exe",
                 "rect": {"l": 0, "t": 0, "w": 100, "h": 100}}],
    "tree": {"type": "pane", "rid": "1", "children": [
      {"type": "window", "rid": "2", "hwnd": 7, "rect": {"l": 0, "t": 0, "w": 100, "h": 100}}]}
  })"));
  const auto path = capture();
  ASSERT_TRUE(path.has_value());
  const std::string bytes = test::read_text(*path);
  EXPECT_TRUE(text::is_valid_utf8(bytes));
  EXPECT_EQ(read_sample(*path)["window"]["title"], "A\uFFFDB\uFFFD");
}

}  // namespace
}  // namespace kv
