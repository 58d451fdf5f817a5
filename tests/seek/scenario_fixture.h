// Seeking over whole fixture desktops: a detection pass at a point of the
// page, then notches as the wheel flush sends them, with the input each one
// gave the page.
#pragma once

#include <fstream>

#include "detect/detect.h"
#include "detect/hook_flags.h"
#include "seek/seek_fixture.h"

namespace kv::test {

inline std::vector<std::string> focus(std::initializer_list<const char*> rids) {
  std::vector<std::string> out;
  for (const char* rid : rids) out.push_back(std::string("uia set_focus rid=") + rid);
  return out;
}

// What the player gets for one notch forward and one backward.
struct Notches {
  std::vector<std::string> forward, backward;
};

// Arrow keys after the focus moves.
inline Notches keys(const std::vector<std::string>& focus) { return {focus + arrow(true), focus + arrow(false)}; }

// A click on the seek bar at x, y, the pointer resting at `back`: it is
// nudged a pixel aside and back to wake the player, then the press goes in
// one batch that puts it back.
inline std::vector<std::string> click(const std::string& at, const std::string& back) { return pressed(at, back); }

class SeekScenario : public SeekTest {
 protected:
  // Loads a fixture desktop with a rules document (empty: the built-in one)
  // and runs one detection pass with the pointer at `point`.
  void detect_at(const std::string& desktop, const std::string& rules, const std::string& point) {
    detect_with(
        desktop,
        Json::parse(rules.empty() ? load_rules_json() : read_text(std::string(KV_FIXTURES_DIR) + "/desktops/" + rules)),
        point);
  }
  void detect_with(const std::string& desktop, const Json& rules, const std::string& point) {
    page_ = Json::parse(std::ifstream(std::string(KV_FIXTURES_DIR) + "/desktops/" + desktop + ".json"));
    // A page recorded in a browser paints its later elements over the
    // earlier ones (a control bar over its video): where a press lands is
    // decided so.
    if (desktop.starts_with("recorded/")) page_["later_siblings_on_top"] = true;
    detect_reset_for_tests();
    reset_hook_flags();
    start(page_);
    {
      auto state = STATE.lock();
      state->config = rules;
      // These pages are still pictures: nothing on them moves when a notch
      // arrives, so the first road that sends input is taken at its word
      // (the seek check in a real browser judges what it did).
      state->config["Timing"]["SeekConfirmMs"] = 0;
      apply_config(*state);
    }
    move_to(point);
    detect_tick();
  }
  // A point the page names, or "x,y".
  void move_to(const std::string& point) {
    if (page_.contains("points")) {
      const Json& p = page_["points"][point];
      desktop_->set_cursor({p["x"].get<int>(), p["y"].get<int>()});
      return;
    }
    const auto comma = point.find(',');
    desktop_->set_cursor({std::stoi(point.substr(0, comma)), std::stoi(point.substr(comma + 1))});
  }
  // One notch as the wheel flush sends it for the current video.
  std::pair<bool, std::vector<std::string>> notch(const std::string& direction) {
    const VideoState video = STATE.lock()->video;
    desktop_->clear_input_log();
    const bool handled = send_control(direction, video.is_local, video.target_window, 1);
    return {handled, actions()};
  }

  Json page_;
};

}  // namespace kv::test
