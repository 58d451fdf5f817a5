// A grid of points beside the players of large pages, which the detection
// benchmark and its cost test share, so that the figures the benchmark shows
// are the ones a test bounds: lines across each page's columns and margins, a
// point every 8 px, and what a detect pass costs at each point cold (the
// first pass on the page, with nothing of the one before) and moving (the
// pointer moving 8 px a pass, back and forth between neighbouring points and
// on along the line).
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "config/state.h"
#include "detect/detect.h"
#include "detect/live_page.h"
#include "platform/memory/manual_clock.h"
#include "platform/memory/memory_desktop.h"
#include "support/large_page.h"
#include "support/news_page.h"

namespace kv::test {

inline constexpr int kGridStepPx = 8;

// A line of points, level or upright, from `from` to `to`.
struct GridLine {
  platform::Point32 from, to;
};

inline std::vector<platform::Point32> grid_points(const GridLine& line) {
  std::vector<platform::Point32> points;
  const int dx = line.to.x > line.from.x ? kGridStepPx : 0;
  const int dy = line.to.y > line.from.y ? kGridStepPx : 0;
  for (platform::Point32 p = line.from; p.x <= line.to.x && p.y <= line.to.y; p = {p.x + dx, p.y + dy}) {
    points.push_back(p);
    if (dx == 0 && dy == 0) break;
  }
  return points;
}

// A large page and the lines across it beside its player.
struct GridPage {
  std::string name;
  Json page;
  std::vector<GridLine> lines;
};

// The live stream's page of 400 comments, as recorded and with its comments
// drawn as plain markup draws them: across a comment's text and across its
// Reply button, over the comments column, the margin, the column of videos
// up next and the page's right margin; and down the margin between the columns.
inline std::vector<GridLine> live_page_lines() {
  return {{{0, 925}, {1912, 925}}, {{0, 980}, {1912, 980}}, {{1040, 88}, {1040, 1032}}};
}

// The pages; the recorded ones only when they can be read.
inline std::vector<GridPage> grid_pages() {
  std::vector<GridPage> pages;
  if (auto page = live_page(400)) pages.push_back({"live_page_400", std::move(*page), live_page_lines()});
  if (auto page = live_page(400, Comments::plain))
    pages.push_back({"live_page_400_plain", std::move(*page), live_page_lines()});
  // Across the feed's first cards and the page beside it; down the page right of the feed.
  pages.push_back({"large_page_1000", large_page(1000), {{{0, 930}, {1912, 930}}, {{1000, 880}, {1000, 1072}}}});
  // Across the article below the player, the margin and the comments column;
  // down the margin between the player and the comments and down the comments.
  pages.push_back(
      {"news_page", news_page(), {{{0, 925}, {1912, 925}}, {{1390, 88}, {1390, 1072}}, {{1600, 88}, {1600, 1072}}}});
  return pages;
}

struct GridCost {
  std::uint64_t worst = 0;
  std::uint64_t total = 0;
  std::uint64_t passes = 0;
  platform::Point32 worst_at{};
  void add(std::uint64_t calls, platform::Point32 at) {
    if (calls > worst || passes == 0) {
      worst = calls;
      worst_at = at;
    }
    total += calls;
    ++passes;
  }
  double mean() const { return passes ? static_cast<double>(total) / static_cast<double>(passes) : 0; }
};

struct GridFigures {
  GridCost cold, moving;
  std::uint64_t video_passes = 0;  // passes that found a video
};

// One pass 100 ms after the last (the detect timer's period) with the pointer
// at `at`: its backend calls, and whether it found a video.
inline std::uint64_t grid_pass(platform::MemoryDesktop& desktop, platform::ManualClock& clock, platform::Point32 at,
                               GridFigures& figures) {
  clock.advance_ms(100);
  desktop.set_cursor(at);
  desktop.reset_counters();
  detect_tick();
  const std::uint64_t calls = desktop.uia_calls();
  if (STATE.lock()->video.active) ++figures.video_passes;
  return calls;
}

// The passes over the points of one line. `forget` makes the next pass the
// first on the page.
template <class Forget>
void measure_grid_line(platform::MemoryDesktop& desktop, platform::ManualClock& clock,
                       const std::vector<platform::Point32>& points, Forget&& forget, GridFigures& figures) {
  for (const platform::Point32 p : points) {
    forget();
    figures.cold.add(grid_pass(desktop, clock, p, figures), p);
  }
  if (points.empty()) return;
  forget();
  grid_pass(desktop, clock, points.front(), figures);
  for (std::size_t i = 1; i < points.size(); ++i)
    for (const platform::Point32 p : {points[i], points[i - 1], points[i]})
      figures.moving.add(grid_pass(desktop, clock, p, figures), p);
}

}  // namespace kv::test
