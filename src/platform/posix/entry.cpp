// The Linux program: the command-line modes that need no live desktop (the
// version options and the offline replays). The others say so and fail.
#include <cstdio>

#include "config_load.h"
#include "main.h"
#include "main_cmdline.h"
#include "main_port.h"
#include "main_startup.h"

namespace {

// No desktop: nothing to post, show or start; questions are answered No.
class NoDesktopPort final : public kv::ShellPort {
 public:
  bool post_worker_job(std::uint32_t, std::uint64_t) override { return false; }
  bool post_worker_quit(std::uint32_t) override { return false; }
  bool post_dump_done(std::uint64_t) override { return false; }
  void post_gave_up(std::uint64_t) override {}
  void arm_wheel_timer() override {}
  void arm_dump_progress_timer() override {}
  kv::PointerSample pointer_sample() override { return {}; }
  void send_marked_wheel(std::int32_t) override {}
  std::optional<std::string> spawn_replacement_worker() override { return std::string("no desktop"); }
  void show_status(const std::string&) override {}
  void show_toast(const std::string&) override {}
  bool ask_yes_no(const std::string&, std::uint32_t) override { return false; }
  bool is_elevated() override { return true; }
  bool restart_elevated() override { return false; }
  void shell_open(const std::string&) override {}
  std::string temp_dir() override { return "/tmp"; }
};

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
  const bool replay = mode == kv::CommandMode::replay || mode == kv::CommandMode::replay_new ||
                      mode == kv::CommandMode::replay_files;
  if (!replay) {
    std::fputs("kelvorant: this mode needs a live Windows desktop; the Linux build runs only "
               "--embedded-version, --dat-version, --replay, --replay-new and --replay-files\n",
               stderr);
    return 2;
  }
  NoDesktopPort port;
  kv::install_shell_port(&port);
  if (!kv::load_configuration()) {
    std::fputs("kelvorant: the rules document cannot be loaded\n", stderr);
    return 1;
  }
  return kv::run_command_line_mode(args);
}
