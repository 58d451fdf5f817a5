#include "config/debug.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "build_config.h"
#include "config/build_stamp.h"
#include "config/state.h"
#include "base/fsutil.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "platform/system.h"

namespace kv {
namespace {

constexpr std::uintmax_t kLogSizeLimit = 2'097'152;
constexpr char kDebugSwitchName[] = "KELVORANT_DEBUG_457085";

struct TimestampCache {
  std::mutex lock;
  std::int64_t second = -1;
  std::string text;
} g_timestamp;

struct SizeCheck {
  std::mutex lock;
  std::string last_path;
  std::uint32_t last_tick = 0;
} g_size_check;

std::mutex g_perf_writer;
std::atomic<bool> g_perf_broken{false};

struct DeferredLine {
  std::string text;
  std::string level;
};
// A plain pointer: thread_local objects with destructors are not safe at thread
// exit in every runtime we build for. The list exists only between a deferred
// line and the release of the lock, which flushes and frees it.
thread_local std::vector<DeferredLine>* t_deferred = nullptr;

void limit_log_file_size(const std::string& path) {
  const std::uint32_t now = platform::clock().tick_ms();
  {
    std::lock_guard guard(g_size_check.lock);
    if (g_size_check.last_path == path && platform::ticks_since(now, g_size_check.last_tick) < 1000) return;
  }
  std::error_code ec;
  const auto fs_path = fs::path_from_utf8(path);
  const auto size = std::filesystem::file_size(fs_path, ec);
  if (!ec && size > kLogSizeLimit) std::filesystem::remove(fs_path, ec);
  std::lock_guard guard(g_size_check.lock);
  g_size_check.last_path = path;
  g_size_check.last_tick = now;
}

// Appends "{timestamp}{separator}{text}" and a line feed to a file of the logs folder.
void write_log_line(std::string_view file_name, std::string_view text, std::string_view separator) {
  const std::string dir = fs::join(exe_dir(), "logs");
  std::error_code ec;
  std::filesystem::create_directories(fs::path_from_utf8(dir), ec);
  const std::string path = fs::join(dir, file_name);
  limit_log_file_size(path);
  std::string line = log_timestamp();
  line.append(separator);
  line.append(text);
  line.push_back('\n');
  platform::append_file(path, line);
}

// Days since 1970-01-01 to a proleptic Gregorian date (March-based eras).
void civil_from_days(std::int64_t z, std::int64_t& y, unsigned& m, unsigned& d) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  y = static_cast<std::int64_t>(yoe) + era * 400;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  d = doy - (153 * mp + 2) / 5 + 1;
  m = mp < 10 ? mp + 3 : mp - 9;
  if (m <= 2) ++y;
}

}  // namespace

namespace {
// 0 not yet read, 1 off, 2 on.
std::atomic<int> g_perf_state{0};
}  // namespace

bool perf_enabled() {
  int state = g_perf_state.load(std::memory_order_acquire);
  if (state == 0) {
    const auto value = platform::system().env("KELVORANT_PERF");
    const int computed = value && *value == "1" ? 2 : 1;
    g_perf_state.compare_exchange_strong(state, computed, std::memory_order_acq_rel);
    state = g_perf_state.load(std::memory_order_acquire);
  }
  return state == 2 && !g_perf_broken.load(std::memory_order_relaxed);
}

void reset_perf_enabled_for_tests() {
  g_perf_state.store(0);
  g_perf_broken.store(false);
}

std::string exe_dir() {
  const std::string exe = platform::system().exe_path();
  if (exe.empty()) return {};
  const auto parent = fs::path_from_utf8(exe).parent_path();
  return fs::path_to_utf8(parent);
}

std::string format_log_timestamp(std::int64_t unix_seconds) {
  const std::int64_t t = (unix_seconds < 0 ? 0 : unix_seconds) + 28'800;
  const std::int64_t days = t / 86'400;
  const std::int64_t secs = t % 86'400;
  std::int64_t year = 0;
  unsigned month = 0, day = 0;
  civil_from_days(days, year, month, day);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04lld-%02u-%02u %02lld:%02lld:%02lld", static_cast<long long>(year), month,
                day, static_cast<long long>(secs / 3600), static_cast<long long>(secs / 60 % 60),
                static_cast<long long>(secs % 60));
  return buffer;
}

std::string log_timestamp() {
  const std::int64_t us = platform::clock().system_time_us();
  const std::int64_t second = us < 0 ? 0 : us / 1'000'000;
  std::lock_guard guard(g_timestamp.lock);
  if (second != g_timestamp.second) {
    g_timestamp.text = format_log_timestamp(second);
    g_timestamp.second = second;
  }
  return g_timestamp.text;
}

void app_log(std::string_view text, std::string_view level) {
  if (state_held_by_this_thread()) {
    // The lock is ours: taking it again would only time out, so the line waits
    // until the guard is released.
    if (!t_deferred) t_deferred = new std::vector<DeferredLine>();
    t_deferred->push_back({std::string(text), std::string(level)});
    return;
  }
  std::string log_level;
  {
    auto guard = lock_state_within(100);
    if (!guard || !(*guard)->log_enabled) return;
    log_level = (*guard)->log_level;
  }
  if (log_level == "error" && level != "ERROR") return;
  std::string line(level);
  line.append(" - ");
  line.append(text);
  write_log_line("error.log", line, " - ");
}

void flush_deferred_app_log() {
  if (!t_deferred) return;
  const std::unique_ptr<std::vector<DeferredLine>> lines(std::exchange(t_deferred, nullptr));
  for (const auto& line : *lines) app_log(line.text, line.level);
}

void forensics_log(std::string_view text) {
  if (!DEBUG_LOGGING.load(std::memory_order_relaxed)) return;
  write_log_line("forensics.log", text, " - ");
}

void debug_log(std::string_view file_name, std::string_view text) {
  if (!DEBUG_LOGGING.load(std::memory_order_relaxed)) return;
  write_log_line(file_name, text, " ");
}

std::string log_field(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '%':
        out += "%25";
        break;
      case '|':
        out += "%7C";
        break;
      case '\r':
        out += "%0D";
        break;
      case '\n':
        out += "%0A";
        break;
      default:
        out += c;
    }
  }
  return out;
}

std::string format_perf_ms(double ms) {
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, ms, std::chars_format::fixed);
  if (result.ec != std::errc()) return "0";
  return std::string(buffer, result.ptr);
}

void perf_log(std::string_view category, double ms, std::string_view text) {
  if (!perf_enabled()) return;
  std::unique_lock writer(g_perf_writer, std::try_to_lock);
  if (!writer.owns_lock()) return;
  try {
    std::string line = "[";
    line.append(category);
    line.append("] ");
    line.append(format_perf_ms(ms));
    line.append("ms |");
    line.append(text);
    write_log_line("perf.log", line, " ");
  } catch (...) {
    // A writer that failed half-way is not trusted again.
    g_perf_broken.store(true, std::memory_order_relaxed);
  }
}

bool debug_switch_present() {
  if (platform::system().env_present(kDebugSwitchName)) return true;
  std::error_code ec;
  return std::filesystem::exists(fs::path_from_utf8(fs::join(exe_dir(), kDebugSwitchName)), ec);
}

void log_startup_build() {
  if (!perf_enabled()) return;
  // Build time as ISO 8601 at +08:00, like every other time the program logs.
  std::string stamp = format_log_timestamp(build::kBuildUnixSeconds);
  stamp[10] = 'T';
  perf_log("startup.build", 0,
           std::string("ver=") + build::kVersion + " profile=" + build::kProfile + " commit=" + build::kRevision +
               " date=" + stamp + "+08:00");
}

void end_send_control_span(SendControlSpan& span) {
  if (perf_enabled()) {
    const auto now = std::chrono::steady_clock::now();
    const double ms = now < span.start ? 0.0 : std::chrono::duration<double, std::milli>(now - span.start).count();
    perf_log("seek.send_control.exit", ms, span.text);
  }
  std::string().swap(span.text);
}

}  // namespace kv
