// Test base of the seeking tests: an in-memory browser page with a player,
// a rules document with the seek profiles under test, and the current video
// set on the browser window.
#pragma once

#include <string>
#include <vector>

#include "base/compiled_regex.h"
#include "config/apply.h"
#include "detect/routing.h"
#include "seek/engine.h"
#include "seek/seek.h"
#include "uia/test_fixture.h"

// Patterns need ICU, which a Windows test run under Wine lacks.
#define KV_SEEK_NEEDS_REGEX()                                                \
  do {                                                                       \
    if (!::kv::Regex::engine_available()) GTEST_SKIP() << "no regex engine"; \
  } while (0)

namespace kv::test {

inline constexpr WindowHandle kBrowser = 0x1000;
inline constexpr WindowHandle kRender = 0x1002;
inline constexpr WindowHandle kOtherApp = 0x2000;

// The sandbox's clock, except that its `nth` sleep brings another program's
// window (`thief`) to the front, as a pop-up or the user would during a pause between
// keys. Installed while it lives.
class ForegroundThief final : public platform::Clock {
 public:
  ForegroundThief(platform::ManualClock& time, platform::MemoryDesktop& desktop, int nth,
                  WindowHandle thief = kOtherApp)
      : time_(time), desktop_(desktop), nth_(nth), thief_(thief) {}
  std::uint32_t tick_ms() override { return time_.tick_ms(); }
  std::uint64_t monotonic_us() override { return time_.monotonic_us(); }
  std::int64_t system_time_us() override { return time_.system_time_us(); }
  void sleep_ms(std::uint32_t ms) override {
    time_.sleep_ms(ms);
    if (++sleeps_ == nth_) desktop_.set_foreground_window(thief_);
  }

 private:
  platform::ManualClock& time_;
  platform::MemoryDesktop& desktop_;
  int nth_;
  WindowHandle thief_;
  int sleeps_ = 0;
  platform::ScopedClock scope_{*this};
};

// The sandbox's clock, except that its `nth` sleep moves the pointer to
// `to`, as the user's hand would while the program waits. Installed while it lives.
class UserHand final : public platform::Clock {
 public:
  UserHand(platform::ManualClock& time, platform::MemoryDesktop& desktop, int nth, platform::Point32 to)
      : time_(time), desktop_(desktop), nth_(nth), to_(to) {}
  std::uint32_t tick_ms() override { return time_.tick_ms(); }
  std::uint64_t monotonic_us() override { return time_.monotonic_us(); }
  std::int64_t system_time_us() override { return time_.system_time_us(); }
  void sleep_ms(std::uint32_t ms) override {
    time_.sleep_ms(ms);
    if (++sleeps_ == nth_) desktop_.set_cursor(to_);
  }

 private:
  platform::ManualClock& time_;
  platform::MemoryDesktop& desktop_;
  int nth_;
  platform::Point32 to_;
  int sleeps_ = 0;
  platform::ScopedClock scope_{*this};
};

// An arrow key pressed `times` times, as the keys road sends it.
inline std::vector<std::string> arrow(bool forward, int times = 1) {
  const std::string vk = forward ? "vk=0x27 scan=0x4d" : "vk=0x25 scan=0x4b";
  std::vector<std::string> out;
  for (int i = 0; i < times; ++i) {
    out.push_back("key down " + vk + " ext extra=0x0");
    out.push_back("key up " + vk + " ext extra=0x0");
  }
  return out;
}

inline std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The wake of a batch's first press: the pointer resting at `rest` nudged a
// pixel aside, one further and back.
inline std::vector<std::string> nudged(const std::string& rest) {
  const auto comma = rest.find(',');
  const int x = std::stoi(rest.substr(0, comma));
  return {"cursor " + std::to_string(x - 1) + rest.substr(comma),
          "cursor " + std::to_string(x - 2) + rest.substr(comma), "cursor " + rest};
}

// A press at `at` by real input. The first of a batch wakes faded controls
// first; the press is one batch that ends with the pointer back at rest.
inline std::vector<std::string> pressed(const std::string& at, const std::string& rest = "600,400", bool first = true) {
  std::vector<std::string> out;
  if (first) out = nudged(rest);
  for (const std::string& line : {"cursor " + at, "mouse left_down at=" + at + " extra=0x0",
                                  "mouse left_up at=" + at + " extra=0x0", "cursor " + rest})
    out.push_back(line);
  return out;
}

class SeekTest : public UiaTest {
 protected:
  ~SeekTest() override { DEBUG_LOGGING = false; }

  // A new desktop starts with a new STATE: nothing of the last desktop's
  // elements stays in the caches.
  platform::MemoryDesktop& start(const Json& doc) {
    *STATE.lock() = AppState{};
    platform::MemoryDesktop& d = UiaTest::start(doc);
    // The detection pass has met the browser before any seek: the one-time
    // wake-up of its page's accessibility is behind.
    (void)element_from_point(600, 400);
    d.clear_input_log();
    d.reset_counters();
    return d;
  }

  // A rules document with the control-type names and keyword lists seeking
  // reads; `profiles` becomes Rule.Control.NativeEmbeddedClickSeek. The lists
  // are one-word AND-groups, which match without a regex engine (Wine).
  void apply_rules(const Json& profiles = Json::object(), const Json& extra = Json::object()) {
    Json doc = Json::object();
    doc["ControlTypeNames"] = {{"50000", "button"},      {"50005", "hyperlink"}, {"50006", "image"},
                               {"50012", "progressbar"}, {"50015", "slider"},    {"50020", "text"},
                               {"50026", "group"},       {"50030", "document"},  {"50032", "window"},
                               {"50033", "pane"}};
    doc["Keywords"] = {{"VideoControlVolume", words({"volume", "mute"})},
                       {"VideoHostStrong", words({"youtube", "reddit"})},
                       {"NoFocusControl", words({"search", "comment"})},
                       {"VideoControlPlayPause", words({"play", "pause"})},
                       {"BarSeekPlaysPaused", words({"xgplayer-pause"})}};
    doc["Rule"]["Control"]["NativeEmbeddedClickSeek"] = profiles;
    for (const auto& [key, value] : extra.items()) doc[key] = value;
    auto state = STATE.lock();
    state->config = doc;
    apply_config(*state);
  }

  // Browser window 0x1000 with its render widget 0x1002 and a page whose
  // player group (rid 10, 100..1099 x 100..699) holds `player`, after the
  // page's other `siblings`. Another program's window 0x2000 lies at x 2000
  // and beyond.
  static Json browser_page(const Json& player, const Json& extra = Json::object(),
                           const Json& siblings = Json::array()) {
    Json render = {{"hwnd", kRender}, {"class", "Chrome_RenderWidgetHostHWND"}, {"rect", rect(0, 80, 1920, 1000)}};
    Json browser = {{"hwnd", kBrowser},        {"class", "Chrome_WidgetWin_1"},  {"title", "Video - Browser"},
                    {"process", "chrome.exe"}, {"rect", rect(0, 0, 1920, 1080)}, {"children", Json::array({render})}};
    Json other = {
        {"hwnd", kOtherApp}, {"class", "Notepad"}, {"process", "notepad.exe"}, {"rect", rect(2000, 0, 600, 400)}};
    Json document = node("document", "3",
                         {{"class", "Chrome_RenderWidgetHostHWND"},
                          {"hwnd", kRender},
                          {"rect", rect(0, 80, 1920, 1000)},
                          {"children", siblings}});
    document["children"].push_back(node("group", "10",
                                        {{"name", "video player"},
                                         {"class", "player"},
                                         {"focusable", false},
                                         {"rect", rect(100, 100, 1000, 600)},
                                         {"children", player}}));
    Json window = node("window", "2",
                       {{"hwnd", kBrowser}, {"rect", rect(0, 0, 1920, 1080)}, {"children", Json::array({document})}});
    Json doc = {{"cursor", {{"x", 600}, {"y", 400}}},
                {"later_siblings_on_top", true},
                {"foreground", kBrowser},
                {"windows", Json::array({browser, other})},
                {"tree", node("pane", "1", {{"rect", rect(0, 0, 4000, 2000)}, {"children", Json::array({window})}})}};
    for (const auto& [key, value] : extra.items()) doc[key] = value;
    return doc;
  }

  static Json words(std::initializer_list<const char*> list) {
    Json groups = Json::array();
    for (const char* w : list) groups.push_back(Json::array({w}));
    return groups;
  }
  static Json node(const std::string& type, const std::string& rid, const Json& more = Json::object()) {
    Json n = {{"type", type}, {"rid", rid}};
    for (const auto& [key, value] : more.items()) n[key] = value;
    return n;
  }
  static Json rect(int l, int t, int w, int h) { return {{"l", l}, {"t", t}, {"w", w}, {"h", h}}; }

  void set_video(WindowHandle target = kBrowser, bool is_local = false) {
    auto state = STATE.lock();
    state->video.active = target != 0;
    state->video.is_local = is_local;
    state->video.target_window = target;
  }

  // The current video as detection leaves it after a hit on the picture (rid
  // 11, or `picture`) under the pointer, with its control profile and rule.
  DetectContext publish_hit(const Json& profile = nullptr, const std::string& rule = "",
                            const std::string& picture = "11") {
    DetectContext c;
    c.hit = true;
    c.hit_tick = clock_.tick_ms();
    c.root = kBrowser;
    c.x = 600;
    c.y = 400;
    c.process_name = "chrome.exe";
    c.mouse_element = c.video_hit_node = c.video_node = find(picture);
    c.control_profile = profile;
    c.control_rule = rule;
    STATE.lock()->current_video_context = c;
    set_video();
    window_title_changed(kBrowser);  // the pass has seen the title
    desktop_->clear_input_log();
    return c;
  }

  UiaElement find(const std::string& rid) {
    const auto all = find_all(element_from_handle(kBrowser), UiaCondition::truth(), TreeScope::subtree);
    for (const auto& e : all.value_or(std::vector<UiaElement>{}))
      if (runtime_id_key(e) == rid) return e;
    ADD_FAILURE() << "no element " << rid;
    return {};
  }
  static std::string key(const UiaElement& e) { return e ? runtime_id_key(e) : std::string("none"); }

  std::vector<std::string> actions() { return desktop_->input_log(); }
};

}  // namespace kv::test
