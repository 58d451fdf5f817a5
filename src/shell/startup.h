// The start-up steps of the shell that need no window: the start-up trace, the
// rules-document load with its recovery, the elevation question, the detect
// period, and the crash log. Main thread, except write_crash_log (any thread).
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"

namespace kv {

// The lines of this start, rewritten whole into logs/startup.log at every line.
// Each line is dropped unless debug logging is on or the debug switch is
// present: the document applied during start-up may turn logging on, so the
// trace then begins at that line.
class StartupTrace {
 public:
  void add(std::string_view status, std::string_view step);
  const std::vector<std::string>& lines() const { return lines_; }

 private:
  std::vector<std::string> lines_;
  std::optional<bool> switch_present_;  // the switch is looked up once, at the first line
  std::string file_;                    // set, with its folder made, at the first traced line
};

inline constexpr std::uint32_t MB_YESNO_WARNING = 0x34;
inline constexpr std::uint32_t MB_YESNO_QUESTION = 0x24;
inline constexpr const char* PRODUCT_WEBSITE = "https://kelvorant.app/";

// Steps 7 to 10 of start-up: load (with recovery), store, apply, overlay the
// user settings, debug icon. False when the document is lost (exit code 1).
bool load_configuration();

// Loads again without runtime.dat and config.json, else offers a fresh
// download. The document, or none when the program must end with code 1.
std::optional<Json> recover_rules_document();

// True when RunAsAdmin is a JSON integer other than 0 (within signed 64 bits).
bool run_as_admin_set(const Json& value);

enum class ElevationOutcome { go_on, exit_restarted };
ElevationOutcome check_and_prompt_run_as_admin();

// TIMER_DETECT's period from Timer.DetectIntervalMs of the document.
std::uint32_t detect_interval_ms(const Json& document);

// The text of a caught failure (its message, else a fixed text).
std::string describe_failure(std::exception_ptr failure);

// Appends "{unix s} - UnhandledPanic | {description}" CR LF to
// %TEMP%\Kelvorant_crash.log; never fails in turn.
void write_crash_log(std::string_view description);

}  // namespace kv
