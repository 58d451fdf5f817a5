// How far a reading taken afresh (controls that faded out with what showed
// the position, then came back) says playback moved: the same clock counts
// any move; another source counts only past the coarser one's grain.
#include "seek/gauge.h"
#include "seek/seek_fixture.h"

namespace kv::test {
namespace {

using roads::Gauge;

class GaugeTest : public SeekTest {};

TEST_F(GaugeTest, AReadingAfreshCountsAcrossSourcesOnlyPastTheGrain) {
  // A second of 3:00 is the clock's grain.
  constexpr double kSecond = 1.0 / 180;
  const SliderPosition clock{54.0 / 180, "time-text", "0,1", 180000};
  struct Row {
    const char* name;
    SliderPosition again;
    double moved;  // backward, as a share of the length
  };
  auto range = [](double at) { return SliderPosition{at / 180, "range", "", 180000}; };
  auto clock_at = [](double at, const char* texts) { return SliderPosition{at / 180, "time-text", texts, 180000}; };
  const Row rows[] = {
      {"the same clock half a second back", clock_at(53.5, "0,1"), 0.5 * kSecond},
      {"the same clock's place, other texts", clock_at(53.5, "1,2"), 0},
      {"a range half a second back", range(53.5), 0},
      {"a range a second back", range(53), 0},
      {"a range two seconds back", range(52), kSecond},
  };
  start(browser_page(Json::array()));
  apply_rules();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Gauge before;
    before.clock = clock;
    const SliderReading again{row.again, std::nullopt, false, std::nullopt};
    EXPECT_NEAR(before.moved_to(again, false), row.moved, 1e-9);
  }
}

}  // namespace
}  // namespace kv::test
