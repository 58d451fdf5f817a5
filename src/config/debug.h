// Diagnostics logs in the folder "logs" beside the program: error.log,
// forensics.log, the topic logs and perf.log. All off by default; no operation
// reports a failure to its caller.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace kv {

// Set with log_enabled and debug_icon whenever the rules document is applied.
inline std::atomic<bool> DEBUG_LOGGING{false};

// PERF_ENABLED: KELVORANT_PERF is exactly "1"; fixed at first use.
bool perf_enabled();
// Forgets the fixed value so that a test can read the environment again.
void reset_perf_enabled_for_tests();

// Folder of the running executable; empty when unknown.
std::string exe_dir();

// Now at UTC+8 as "YYYY-MM-DD hh:mm:ss".
std::string log_timestamp();
// The same format for a given count of seconds since 1970 (earlier counts as 0).
std::string format_log_timestamp(std::int64_t unix_seconds);

void app_log(std::string_view text, std::string_view level);
void forensics_log(std::string_view text);
void debug_log(std::string_view file_name, std::string_view text);
void perf_log(std::string_view category, double ms, std::string_view text);

// Environment variable or file/folder "KELVORANT_DEBUG_457085" beside the program.
bool debug_switch_present();

// The "startup.build" perf line, written once by start-up.
void log_startup_build();

// A page or program text made safe for a "|"-separated log line: "%", "|", CR
// and LF are percent-encoded, so that outside text cannot end the line or add
// a field to it.
std::string log_field(std::string_view text);

// Milliseconds in the perf log's form: shortest round-trip decimal, no exponent.
std::string format_perf_ms(double ms);

// The timing span of one seek-dispatcher call; its end writes the perf line.
struct SendControlSpan {
  std::string text;
  std::chrono::steady_clock::time_point start = std::chrono::steady_clock::now();
};
void end_send_control_span(SendControlSpan& span);

// Writes the error-log lines that the calling thread asked for while it held
// STATE (called by the state guard right after it releases the lock).
void flush_deferred_app_log();

}  // namespace kv
