// The Linux program: the command-line modes that need no live desktop (the
// version options and the offline replays), and the desktop modes over an
// in-memory desktop read from the file that KELVORANT_DESKTOP names. The others
// say so and fail.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "config/load.h"
#include "platform/memory/memory_desktop.h"
#include "platform/system.h"
#include "shell/main.h"
#include "shell/cmdline.h"
#include "shell/port.h"
#include "shell/startup.h"
#include "uia/uia.h"

namespace {

bool is_replay(kv::CommandMode mode) {
  return mode == kv::CommandMode::replay || mode == kv::CommandMode::replay_new ||
         mode == kv::CommandMode::replay_files;
}

void say_no_live_desktop() {
  std::fputs(
      "kelvorant: this mode needs a live Windows desktop; the Linux build runs only "
      "--embedded-version, --dat-version, --replay, --replay-new and --replay-files, and "
      "--bench-detect, --dump-once, --dump-browsers and --dump-tree over the desktop file "
      "named by KELVORANT_DESKTOP\n",
      stderr);
}

}  // namespace

int main(int argc, char** argv) {
  kv::Args args(argv, argv + argc);
  kv::ConsoleText console;
  if (const auto code = kv::run_version_options(args, console)) {
    std::fputs(console.out.c_str(), stdout);
    std::fputs(console.err.c_str(), stderr);
    return *code;
  }
  const kv::CommandMode mode = kv::select_mode(args);
  const bool on_desktop = mode != kv::CommandMode::none && !is_replay(mode);
  std::unique_ptr<kv::platform::MemoryDesktop> desktop;
  std::optional<kv::platform::ScopedDesktop> installed;
  if (!is_replay(mode)) {
    const std::string path = kv::platform::system().env("KELVORANT_DESKTOP").value_or("");
    if (!on_desktop || path.empty()) {
      say_no_live_desktop();
      return 2;
    }
    auto loaded = kv::platform::MemoryDesktop::from_file(path);
    if (!loaded.ok()) {
      std::fputs(("kelvorant: " + loaded.error() + "\n").c_str(), stderr);
      return 2;
    }
    desktop = std::move(loaded.value());
    installed.emplace(*desktop);
  }
  kv::NullShellPort port;
  kv::install_shell_port(&port);
  if (!kv::load_configuration()) {
    std::fputs("kelvorant: the rules document cannot be loaded\n", stderr);
    return 1;
  }
  if (on_desktop) {
    if (const auto error = kv::uia_init()) {
      std::fputs(("kelvorant: UI Automation cannot start: " + *error + "\n").c_str(), stderr);
      return 1;
    }
    kv::load_uia_timing();
  }
  return kv::run_command_line_mode(args);
}
