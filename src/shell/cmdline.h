// The diagnostic command-line modes: which one runs, their values, and the
// tasks `main` runs around the other subsystems. Main thread only.
#pragma once

#include <cstdint>
#include <optional>

#include "shell/main.h"

namespace kv {

enum class CommandMode { none, bench_detect, dump_browsers, dump_tree, dump_once, replay_new, replay_files, replay };

// Any mode option present (the process then runs in mode).
bool any_mode_option(const Args& args);
// The mode that runs, by fixed precedence whatever the order on the line.
CommandMode select_mode(const Args& args);

double bench_detect_seconds(const Args& args);
double dump_once_delay(const Args& args);
// The window handle of "--dump-tree": decimal, optional sign, not 0.
std::optional<std::int64_t> dump_tree_handle(const Args& args);

// Runs the selected mode; the process's exit code.
int run_command_line_mode(const Args& args);
int bench_detect(double seconds);

}  // namespace kv
