#include "shell/cmdline.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <limits>

#include "base/text.h"
#include "config/debug.h"
#include "detect/detect.h"
#include "shell/cells.h"
#include "capture/cells.h"
#include "capture/offline_replay.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "capture/probes.h"

namespace kv {

namespace {

constexpr std::string_view kModeOptions[] = {"--bench-detect", "--dump-once",  "--dump-browsers", "--dump-tree",
                                             "--replay",       "--replay-new", "--replay-files"};

std::optional<double> parse_real(const std::string& text) {
  double value = 0;
  const char* first = text.data();
  const char* last = first + text.size();
  if (first != last && *first == '+') ++first;
  const auto [end, ec] = std::from_chars(first, last, value);
  if (ec != std::errc() || end != last || first == last) return std::nullopt;
  return value;
}

void say(std::FILE* stream, const std::string& text) {
  if (!DEBUG_LOGGING) return;
  std::fputs(text.c_str(), stream);
  std::fflush(stream);
}

std::string json_text(const Json& object, const char* key) {
  if (!object.is_object()) return {};
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

int dump_once_mode(const Args& args) {
  capture_cells().capture_epoch.store(platform::unix_time_ms());
  const double delay = dump_once_delay(args);
  if (delay > 0) {
    char line[200];
    std::snprintf(line, sizeof line,
                  "[dump-once] Move the cursor onto the target NOW (e.g. Chrome address bar). Capturing in %.1fs...\n",
                  delay);
    say(stderr, line);
    const double ms = std::min(delay * 1000.0, static_cast<double>(std::numeric_limits<std::uint32_t>::max()));
    platform::clock().sleep_ms(static_cast<std::uint32_t>(ms));
  }
  const auto path = dump_once();
  if (!path) {
    say(stdout,
        "[dump-once] capture returned None (likely dedupe-skip, lost UIA session, or no element under cursor). No "
        "file written.\n");
  } else {
    say(stdout, "[dump-once] capture OK -> " + *path + "\n");
    if (auto text = platform::read_file(*path)) {
      if (auto sample = parse_json(*text)) {
        const Json empty;
        const Json* window = &empty;
        if (sample->is_object()) {
          const auto it = sample->find("window");
          if (it != sample->end()) window = &*it;
        }
        const std::string title = json_text(*window, "title");
        const std::string url = json_text(*window, "url");
        say(stdout, "[dump-once] window: process=" + json_text(*window, "process") +
                        " title.len=" + std::to_string(title.size()) + " url.len=" + std::to_string(url.size()) + "\n");
        say(stdout, url.empty() ? std::string("[dump-once] URL is EMPTY (no Edit/URL found under cursor)\n")
                                : "[dump-once] URL = " + std::string(text::utf8_prefix(url, 200)) + "\n");
      }
    }
  }
  say(stdout, "[dump-once] done.\n");
  return 0;
}

}  // namespace

bool any_mode_option(const Args& args) {
  return std::any_of(std::begin(kModeOptions), std::end(kModeOptions),
                     [&](std::string_view option) { return has_option(args, option); });
}

CommandMode select_mode(const Args& args) {
  if (has_option(args, "--bench-detect")) return CommandMode::bench_detect;
  if (has_option(args, "--dump-browsers")) return CommandMode::dump_browsers;
  if (has_option(args, "--dump-tree")) return CommandMode::dump_tree;
  if (has_option(args, "--dump-once")) return CommandMode::dump_once;
  if (has_option(args, "--replay-new")) return CommandMode::replay_new;
  if (has_option(args, "--replay-files")) return CommandMode::replay_files;
  if (has_option(args, "--replay")) return CommandMode::replay;
  return CommandMode::none;
}

double bench_detect_seconds(const Args& args) {
  const auto value = option_value(args, "--bench-detect");
  const auto seconds = value ? parse_real(*value) : std::nullopt;
  if (!seconds) return 3.0;
  return std::isnan(*seconds) ? 0.5 : std::max(*seconds, 0.5);
}

double dump_once_delay(const Args& args) {
  const auto value = option_value(args, "--dump-delay");
  const auto seconds = value ? parse_real(*value) : std::nullopt;
  if (!seconds) return 4.0;
  return std::isnan(*seconds) ? 0.0 : std::max(*seconds, 0.0);
}

std::optional<std::int64_t> dump_tree_handle(const Args& args) {
  const auto value = option_value(args, "--dump-tree");
  if (!value || value->empty()) return std::nullopt;
  const char* first = value->data();
  const char* last = first + value->size();
  if (*first == '+') ++first;
  std::int64_t handle = 0;
  const auto [end, ec] = std::from_chars(first, last, handle);
  if (ec != std::errc() || end != last || first == last || handle == 0) return std::nullopt;
  if (first != value->data() && *first == '-') return std::nullopt;  // "+-5"
  return handle;
}

int bench_detect(double seconds) {
  using clock = std::chrono::steady_clock;
  const auto start = clock::now();
  std::uint64_t calls = 0;
  unsigned __int128 total = 0;
  std::uint64_t min_us = std::numeric_limits<std::uint64_t>::max();
  std::uint64_t max_us = 0;
  while (seconds > std::chrono::duration<double>(clock::now() - start).count()) {
    const auto t0 = clock::now();
    detect_tick();
    const auto us =
        static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(clock::now() - t0).count());
    ++calls;
    total += us;
    min_us = std::min(min_us, us);
    max_us = std::max(max_us, us);
  }
  const double avg = calls ? static_cast<double>(total) / static_cast<double>(calls) : 0.0;
  char line[200];
  std::snprintf(line, sizeof line,
                "bench-detect: calls=%llu avg=%.1fus min=%lluus max=%lluus over %.1fs (STATE.lock ~40+/call)\n",
                static_cast<unsigned long long>(calls), avg, static_cast<unsigned long long>(min_us),
                static_cast<unsigned long long>(max_us), seconds);
  say(stdout, line);
  return 0;
}

int run_command_line_mode(const Args& args) {
  switch (select_mode(args)) {
    case CommandMode::bench_detect:
      return bench_detect(bench_detect_seconds(args));
    case CommandMode::dump_browsers:
      dump_browsers();
      return 0;
    case CommandMode::dump_tree:
      if (const auto handle = dump_tree_handle(args)) {
        dump_tree(*handle);
        return 0;
      }
      say(stderr, "[dump-tree] usage: kelvorant.exe --dump-tree <decimal_hwnd>\n");
      return 2;
    case CommandMode::dump_once:
      return dump_once_mode(args);
    case CommandMode::replay_new:
      run_replay_new();
      return 0;
    case CommandMode::replay_files: {
      const auto it = std::find(args.begin(), args.end(), "--replay-files");
      run_replay_files(replay_files_args(args, static_cast<std::size_t>(it - args.begin()) + 1));
      return 0;
    }
    case CommandMode::replay:
      run_replay();
      return 0;
    case CommandMode::none:
      break;
  }
  return 0;
}

}  // namespace kv
