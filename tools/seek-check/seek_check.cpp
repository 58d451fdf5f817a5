// Runs the program's detection pass and one wheel notch each way over a
// recorded desktop, and prints what it decided and the input it sent as JSON:
//   kelvorant_seek_check <desktop.json> [rules.json] [--notch-at x,y]
//   kelvorant_seek_check --serve [rules.json]
// With --notch-at the pointer moves to that screen point after the pass and
// before the notches, as when the user leaves the player between a pass and
// the wheel: the notches work from the pass's verdict, not from a new one.
// --serve takes one request a line on stdin ({"desktop": path, "notch_at":
// [x, y]}) and answers each with one line, the same JSON or {"error": ...}:
// one process for a whole check, each desktop run as in a process of its own.
// With "arrived": true the pass runs as the pointer arrived, with the
// controls it brings up shown, then again once they faded (the pointer
// resting): a faded run's page as the program met it; "arrival" gives the
// first verdict.
// With "live": true the page answers the program's hit tests during the
// notches: before each notch the driver writes {"ready": direction,
// "detect", "previous": the notch before} and waits for a line (the page is
// then back where it was recorded, and so is the desktop, or it answers
// {"now": ...} as below for a page left where the notch before put it); each hit test writes
// {"hit": [x, y], "input": the paced lines since the last question} and takes
// {"rid": the element's runtime id} (anything else: the tree answers); after
// each of the program's waits once input went out it writes {"read":
// direction, "input": ...} and takes {"now": {rid: what the element shows now}}
// (MemoryDesktop::show_now), and the program checks that its input moved the
// video (without "live" that check is off: the desktop stands still); each
// notch of the answer then carries "rest", its lines after the last question.
// The real-browser seek check replays that input on the page the desktop was
// recorded from.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#endif

#include "config/apply.h"
#include "config/state.h"
#include "detect/detect.h"
#include "detect/hook_flags.h"
#include "platform/memory/fake_system.h"
#include "platform/clock.h"
#include "platform/memory/manual_clock.h"
#include "platform/memory/memory_desktop.h"
#include "seek/seek.h"
#include "support/checkout_paths.h"
#include "uia/uia.h"
#include "uia/winutil.h"

namespace {

std::optional<std::string> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The manual clock, also noting where in the desktop's input log the program
// waited: the replay waits as long there, since what the page does meanwhile
// (controls that wake on a timer) decides where the next input lands.
class PacedClock final : public kv::platform::Clock {
 public:
  std::uint32_t tick_ms() override { return clock_.tick_ms(); }
  std::uint64_t monotonic_us() override { return clock_.monotonic_us(); }
  std::int64_t system_time_us() override { return clock_.system_time_us(); }
  void sleep_ms(std::uint32_t ms) override {
    clock_.advance_ms(ms);
    if (!desktop_) return;
    const std::size_t at = desktop_->input_log().size();
    if (!waits_.empty() && waits_.back().first == at) {
      waits_.back().second += ms;
    } else {
      waits_.emplace_back(at, ms);
    }
    if (on_wait_) on_wait_();
  }
  void advance_ms(std::uint32_t ms) { clock_.advance_ms(ms); }
  void watch(const kv::platform::MemoryDesktop* desktop) { desktop_ = desktop; }
  // Called after each of the program's waits (a live run reads the page then).
  void on_wait(std::function<void()> call) { on_wait_ = std::move(call); }

  // The input log with a "sleep <ms>" line where the program waited between
  // two of its lines; the waits are then forgotten.
  std::vector<std::string> paced(const std::vector<std::string>& input) {
    std::vector<std::string> out;
    auto wait = waits_.begin();
    for (std::size_t i = 0; i < input.size(); ++i) {
      for (; wait != waits_.end() && wait->first <= i; ++wait) {
        if (wait->first == i && i > 0) out.push_back("sleep " + std::to_string(wait->second));
      }
      out.push_back(input[i]);
    }
    waits_.clear();
    given_lines_ = 0;
    given_wait_ = 0;
    return out;
  }

  // The paced lines not given yet, with the wait since the last line: what a
  // live replay has to play before the program's next question.
  std::vector<std::string> fresh(const std::vector<std::string>& input) {
    std::vector<std::string> out;
    for (;;) {
      const std::uint32_t due = given_lines_ > 0 ? wait_at(given_lines_) : 0;
      if (due > given_wait_) out.push_back("sleep " + std::to_string(due - given_wait_));
      given_wait_ = due;
      if (given_lines_ >= input.size()) return out;
      out.push_back(input[given_lines_++]);
      given_wait_ = 0;
    }
  }

 private:
  std::uint32_t wait_at(std::size_t line) const {
    for (const auto& [at, ms] : waits_)
      if (at == line) return ms;
    return 0;
  }

  kv::platform::ManualClock clock_;
  const kv::platform::MemoryDesktop* desktop_ = nullptr;
  std::function<void()> on_wait_;
  std::vector<std::pair<std::size_t, std::uint32_t>> waits_;
  std::size_t given_lines_ = 0;
  std::uint32_t given_wait_ = 0;
};

// One line out, one line back: how a live check answers the program.
kv::Json ask_check(const kv::Json& question) {
  std::cout << question.dump() << std::endl;
  std::string line;
  if (!std::getline(std::cin, line)) return kv::Json();
  kv::Json answer = kv::Json::parse(line, nullptr, false);
  return answer.is_discarded() ? kv::Json() : answer;
}

// The page as the check read it back ({"now": {rid: what it shows}}), into
// the desktop; `recorded` keeps what each element showed before the first.
void show_now(kv::platform::MemoryDesktop& desktop, const kv::Json& answer, kv::Json& recorded) {
  const kv::Json now = answer.is_object() ? answer.value("now", kv::Json()) : kv::Json();
  if (!now.is_object()) return;
  for (auto it = now.begin(); it != now.end(); ++it) {
    if (!recorded.contains(it.key())) recorded[it.key()] = desktop.shown(it.key());
    desktop.show_now(it.key(), it.value());
  }
}

int fail(const std::string& what) {
  std::cerr << "kelvorant_seek_check: " << what << "\n";
  return 2;
}

// The rules document as the check runs it.
kv::Result<kv::Json> load_rules(const std::string& path) {
  const auto text = read_file(path);
  if (!text) return kv::Error{"cannot read " + path};
  kv::Json rules = kv::Json::parse(*text, nullptr, false);
  if (rules.is_discarded()) return kv::Error{path + " is not JSON"};
  return rules;
}

// A desktop that is a still picture of the page: nothing on it moves when the
// program sends input, so its check that a notch moved the video would turn
// every road down. The first road that sends input is taken at its word.
kv::Json without_move_check(kv::Json rules) {
  if (!rules["Timing"].is_object()) rules["Timing"] = kv::Json::object();
  rules["Timing"]["SeekConfirmMs"] = 0;
  return rules;
}

// The most reads of the page a live notch asks for: each costs the check real
// time while the page plays on.
constexpr int kMostReadsPerNotch = 40;

// One desktop: the detection pass, then a notch each way. Everything the
// program keeps between calls is forgotten before and after, and its logs and
// settings go to a private folder, never to the user's; the clock moves only
// with the program's own waits.
kv::Result<kv::Json> drive(const kv::Json& rules, const std::string& desktop_path,
                           std::optional<kv::platform::Point32> notch_at, bool live = false, bool arrived = false) {
  using namespace kv;
  // Drivers run side by side: each process names its folders with a number of its own.
  static const unsigned process = std::random_device{}();
  static int runs = 0;
  const auto home = std::filesystem::temp_directory_path() /
                    ("kv-seek-check-" + std::to_string(process) + "-" + std::to_string(++runs));
  std::filesystem::remove_all(home);
  std::filesystem::create_directories(home / "bin");
  struct RemoveHome {
    std::filesystem::path path;
    ~RemoveHome() {
      std::error_code ignored;
      std::filesystem::remove_all(path, ignored);
    }
  } remove_home{home};
  platform::FakeSystem system((home / "bin" / "Kelvorant.exe").string());
  system.set_env("APPDATA", (home / "appdata").string());
  platform::ScopedSystem system_scope(system);
  PacedClock clock;
  platform::ScopedClock clock_scope(clock);

  const auto desktop_text = read_file(desktop_path);
  if (!desktop_text) return Error{"cannot read " + desktop_path};
  Json page = Json::parse(*desktop_text, nullptr, false);
  if (page.is_discarded() || !page.is_object()) return Error{desktop_path + " is not a JSON object"};
  // The browser paints a page's later elements over the earlier ones (a
  // control bar over its video): where a press lands is decided so.
  page["later_siblings_on_top"] = true;
  auto loaded = platform::MemoryDesktop::from_json(page);
  if (!loaded.ok()) return Error{desktop_path + ": " + loaded.error()};
  std::unique_ptr<platform::MemoryDesktop> desktop = std::move(loaded.value());
  clock.watch(desktop.get());
  platform::ScopedDesktop desktop_scope(*desktop);
  struct Forget {
    ~Forget() {
      *STATE.lock() = AppState{};
      uia_reset_for_tests();
      winutil_reset_for_tests();
    }
  } forget;
  uia_reset_for_tests();
  winutil_reset_for_tests();
  if (auto error = uia_init()) return Error{"no UI Automation session: " + *error};
  load_uia_timing();
  detect_reset_for_tests();
  reset_hook_flags();
  {
    auto state = STATE.lock();
    // Live, the page shows what the program's input did to it, and the
    // program checks the move as it would on Windows.
    state->config = live ? rules : without_move_check(rules);
    apply_config(*state);
    // Warnings say why a notch was handed back; each notch's go beside its input.
    state->log_enabled = true;
    state->log_level = "warning";
  }
  auto verdict = [] {
    auto state = STATE.lock();
    return Json{{"result", state->detect_result.result},
                {"reason", state->detect_result.reason},
                {"element", state->detect_result.element ? runtime_id_key(state->detect_result.element) : ""},
                {"under", hook_flags().under.load()}};
  };
  Json out = Json::object();
  if (arrived) {
    desktop->wake_controls_at(desktop->sample_cursor());
    detect_tick();
    out["arrival"] = verdict();
    desktop->fade_woken_controls();
  }
  detect_tick();
  out["detect"] = verdict();
  {
    auto state = STATE.lock();
    // What seeking will work from: the kind of hit, its control profile and
    // the seek slider, so that a road that fails can be traced to its cause.
    const DetectContext& hit = state->current_video_context;
    if (hit.hit) {
      out["detect"]["kind"] = hit.hit_kind;
      out["detect"]["profile"] = hit.control_profile;
      out["detect"]["control_rule"] = hit.control_rule;
      out["detect"]["slider"] = hit.seek_slider ? runtime_id_key(hit.seek_slider) : "";
    }
  }
  if (notch_at) {
    // Moved by the user, not by the program: no input of its own.
    desktop->set_cursor(*notch_at);
    out["notch_at"] = {notch_at->x, notch_at->y};
  }
  const std::int64_t step = std::max<std::int64_t>(1, rules["Wheel"].value("StepsPerScroll", 1));
  out["step"] = step;
  out["notches"] = Json::array();
  const std::string log_path = (home / "bin" / "logs" / "error.log").string();
  std::size_t logged = 0;
  Json recorded = Json::object();  // what the elements read back showed as recorded
  for (const char* direction : {"forward", "backward"}) {
    const VideoState video = STATE.lock()->video;
    desktop->clear_input_log();
    clock.paced({});
    if (live) {
      // The check readies the page for this notch (and judges the one
      // before, whose last lines it is given), then the program's hit tests
      // are answered by the page as its input so far left it.
      const Json& notches = out["notches"];
      const Json readied = ask_check(
          {{"ready", direction}, {"detect", out["detect"]}, {"previous", notches.empty() ? Json() : notches.back()}});
      // The desktop shows again what was recorded, whatever the notch before
      // read back, and a faded run's controls fade again; where the check
      // left the page as the notch before left it (a user's next notch, its
      // controls still up), it answers with what the page shows now.
      for (auto it = recorded.begin(); it != recorded.end(); ++it) desktop->show_now(it.key(), it.value());
      if (readied.is_object() && readied.contains("now")) {
        show_now(*desktop, readied, recorded);
      } else {
        desktop->fade_woken_controls();
      }
      desktop->answer_hit_tests([&](platform::Point32 p) -> std::optional<std::string> {
        const Json answer = ask_check({{"hit", {p.x, p.y}}, {"input", clock.fresh(desktop->input_log())}});
        if (!answer.is_object() || !answer.value("rid", Json()).is_string()) return std::nullopt;
        return answer["rid"].get<std::string>();
      });
      // After each wait once input went out, the page's texts, values and
      // toggles as it shows them then: what the program reads to see whether
      // its input moved the video.
      clock.on_wait([&, reads = 0]() mutable {
        const auto input = desktop->input_log();
        if (input.empty() || ++reads > kMostReadsPerNotch) return;
        show_now(*desktop, ask_check({{"read", direction}, {"input", clock.fresh(input)}}), recorded);
      });
    }
    const bool handled = send_control(direction, video.is_local, video.target_window, step);
    desktop->answer_hit_tests({});
    clock.on_wait({});
    const std::vector<std::string> rest = live ? clock.fresh(desktop->input_log()) : std::vector<std::string>{};
    Json warnings = Json::array();
    const std::string text = read_file(log_path).value_or("");
    std::istringstream lines(text.substr(std::min(logged, text.size())));
    for (std::string line; std::getline(lines, line);) warnings.push_back(line);
    logged = text.size();
    out["notches"].push_back({{"direction", direction},
                              {"handled", handled},
                              {"input", clock.paced(desktop->input_log())},
                              {"log", warnings}});
    if (live) out["notches"].back()["rest"] = rest;
    clock.advance_ms(400);  // the user's next notch
  }
  clock.watch(nullptr);
  return out;
}

// --serve: a request a line, an answer a line, until stdin ends.
int serve(const kv::Json& rules) {
  using namespace kv;
  for (std::string line; std::getline(std::cin, line);) {
    const Json request = Json::parse(line, nullptr, false);
    Json answer;
    std::optional<platform::Point32> notch_at;
    const Json* at = request.is_object() && request.contains("notch_at") ? &request["notch_at"] : nullptr;
    if (at && at->is_array() && at->size() == 2 && (*at)[0].is_number_integer() && (*at)[1].is_number_integer()) {
      notch_at = platform::Point32{(*at)[0].get<int>(), (*at)[1].get<int>()};
    }
    if (!request.is_object() || !request.value("desktop", Json()).is_string() || (at && !notch_at)) {
      answer = {{"error", "not a request: " + line.substr(0, 200)}};
    } else {
      auto driven = drive(rules, request["desktop"].get<std::string>(), notch_at,
                          request.contains("live") && request["live"] == true,
                          request.contains("arrived") && request["arrived"] == true);
      answer = driven.ok() ? std::move(driven.value()) : Json{{"error", driven.error()}};
    }
    std::cout << answer.dump() << std::endl;
  }
  return 0;
}

std::optional<kv::platform::Point32> parse_point(const std::string& text) {
  int x = 0;
  int y = 0;
  char comma = 0;
  char rest = 0;
  if (std::sscanf(text.c_str(), "%d%c%d%c", &x, &comma, &y, &rest) != 3 || comma != ',') return std::nullopt;
  return kv::platform::Point32{x, y};
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kv;
#ifdef _WIN32
  // Lines end in "\n" alone, as the check's reader splits them, also under Wine.
  _setmode(_fileno(stdout), _O_BINARY);
#endif
  const std::string usage =
      "usage: kelvorant_seek_check <desktop.json> [rules.json] [--notch-at x,y] | --serve [rules.json]";
  std::vector<std::string> files;
  std::optional<platform::Point32> notch_at;
  bool serving = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--notch-at") {
      if (i + 1 == argc || !(notch_at = parse_point(argv[++i]))) return fail(usage);
    } else if (arg == "--serve") {
      serving = true;
    } else {
      files.push_back(arg);
    }
  }
  const std::size_t rules_at = serving ? 0 : 1;
  if (files.size() < rules_at || files.size() > rules_at + 1 || (serving && notch_at)) return fail(usage);
  const auto rules = load_rules(files.size() > rules_at ? files[rules_at] : KV_RULES_JSON);
  if (!rules.ok()) return fail(rules.error());
  if (serving) return serve(rules.value());
  const auto out = drive(rules.value(), files[0], notch_at);
  if (!out.ok()) return fail(out.error());
  std::cout << out.value().dump(2) << "\n";
  return 0;
}
