// Test base of the detection tests: the detection rules document applied to
// STATE, an in-memory desktop from tests/fixtures/desktops, and helpers that
// move the pointer and the clock and read the verdict.
#pragma once

#include <functional>
#include <string>

#include "base/compiled_regex.h"
#include "config/apply.h"
#include "detect/detect.h"
#include "detect/hook_flags.h"
#include "support/needs_regex.h"
#include "uia/test_fixture.h"

namespace kv::test {

// Top-level windows of the fixture desktops.
inline constexpr WindowHandle kPlayer = 131088;         // player.json: the player's frame
inline constexpr WindowHandle kPlayerVideo = 131089;    // its video child window
inline constexpr WindowHandle kPlayer2 = 131120;        // a second player on the left monitor
inline constexpr WindowHandle kBrowserWindow = 196624;  // browser.json
inline constexpr WindowHandle kFrameGrab = 262160;      // unknown.json: a player the document does not list
inline constexpr WindowHandle kEditor = 262176;         // unknown.json: a text editor
inline constexpr WindowHandle kDesktopWindow = 65538;   // every fixture: the desktop

// The three texts of a detect result.
struct Verdict {
  std::string source, result, reason;
  friend bool operator==(const Verdict&, const Verdict&) = default;
  friend std::ostream& operator<<(std::ostream& os, const Verdict& v) {
    return os << "(" << v.source << ", " << v.result << ", " << v.reason << ")";
  }
};

class DetectTest : public UiaTest {
 protected:
  DetectTest() {
    detect_reset_for_tests();
    reset_hook_flags();
  }
  ~DetectTest() override { detect_reset_for_tests(); }

  // The detection rules document (rules_file_), changed by `edit` before it is applied.
  void apply_rules(const std::function<void(Json&)>& edit = {}) {
    Json doc = Json::parse(read_text(std::string(KV_FIXTURES_DIR) + "/desktops/" + rules_file_));
    if (edit) edit(doc);
    auto state = STATE.lock();
    state->config = std::move(doc);
    apply_config(*state);
  }
  platform::MemoryDesktop& open(const std::string& fixture, const std::function<void(Json&)>& edit = {}) {
    apply_rules(edit);
    return start_fixture(fixture);
  }

  // One tick with the pointer at (x, y).
  void tick_at(std::int32_t x, std::int32_t y) {
    desktop_->set_cursor({x, y});
    detect_tick();
  }
  void later(std::uint32_t ms) { clock_.advance_ms(ms); }

  static Verdict verdict() {
    auto state = STATE.lock();
    return {state->detect_result.source, state->detect_result.result, state->detect_result.reason};
  }
  static VideoState video() { return STATE.lock()->video; }
  static bool active() { return STATE.lock()->video.active; }

  // A video found on `root` at (x, y) now, as a hit of the pass would leave it.
  void seed_video(WindowHandle root, std::int32_t x, std::int32_t y, bool local) {
    set_current_video(root, x, y, local);
  }
  // The user turns the wheel over (x, y) of `root`: `count` events in a row, the last `ago` ms ago.
  void wheel_burst(WindowHandle root, std::int32_t x, std::int32_t y, std::int32_t count, std::uint32_t ago = 0) {
    auto state = STATE.lock();
    state->wheel_context.root_window = root;
    state->wheel_context.x = x;
    state->wheel_context.y = y;
    state->wheel_context.burst_count = count;
    state->wheel_context.tick = clock_.tick_ms() - ago;
  }
  std::string perf_lines() { return log("perf.log"); }

  // plain_rules.json holds the same programs and lists without a pattern: it
  // decides alike where no regex engine can be had.
  std::string rules_file_ = "detect_rules.json";
};

}  // namespace kv::test
