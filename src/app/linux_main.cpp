// The Linux program: the command-line modes that need no live desktop (the
// version options and the offline replays). The others say so and fail.
#include <cstdio>

#include "config/load.h"
#include "shell/main.h"
#include "shell/cmdline.h"
#include "shell/port.h"
#include "shell/startup.h"

int main(int argc, char** argv) {
  kv::Args args(argv, argv + argc);
  kv::ConsoleText console;
  if (const auto code = kv::run_version_options(args, console)) {
    std::fputs(console.out.c_str(), stdout);
    std::fputs(console.err.c_str(), stderr);
    return *code;
  }
  const kv::CommandMode mode = kv::select_mode(args);
  const bool replay =
      mode == kv::CommandMode::replay || mode == kv::CommandMode::replay_new || mode == kv::CommandMode::replay_files;
  if (!replay) {
    std::fputs(
        "kelvorant: this mode needs a live Windows desktop; the Linux build runs only "
        "--embedded-version, --dat-version, --replay, --replay-new and --replay-files\n",
        stderr);
    return 2;
  }
  kv::NullShellPort port;
  kv::install_shell_port(&port);
  if (!kv::load_configuration()) {
    std::fputs("kelvorant: the rules document cannot be loaded\n", stderr);
    return 1;
  }
  return kv::run_command_line_mode(args);
}
