// A recording shell port for the shell's portable tests: every call to the
// desktop is logged, and the services of other subsystems answer as told.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "config/debug.h"
#include "shell/cells.h"
#include "shell/port.h"
#include "support/sandbox.h"

namespace kv::test {

class FakeShellPort : public ShellPort {
 public:
  bool post_worker_job(std::uint32_t tid, std::uint64_t kind) override {
    jobs.push_back({tid, kind});
    return true;
  }
  bool post_worker_quit(std::uint32_t tid) override {
    quits.push_back(tid);
    return true;
  }
  bool post_dump_done(std::uint64_t window) override {
    dump_done_posts.push_back(window);
    return true;
  }
  void post_gave_up(std::uint64_t window) override { gave_up_posts.push_back(window); }
  void arm_wheel_timer() override { ++wheel_timer_arms; }
  void arm_dump_progress_timer() override { ++progress_timer_arms; }
  PointerSample pointer_sample() override { return pointer; }
  void send_marked_wheel(std::int32_t delta) override {
    sent_deltas.push_back(delta);
    passthrough_during_send.push_back(hook_flags().passthrough_active.load());
  }
  std::optional<std::string> spawn_replacement_worker() override {
    ++spawns;
    return spawn_error;
  }
  void show_status(const std::string& text) override { statuses.push_back(text); }
  void show_toast(const std::string& text) override { toasts.push_back(text); }
  bool ask_yes_no(const std::string& text, std::uint32_t flags) override {
    questions.push_back({text, flags});
    return answer_yes;
  }
  bool is_elevated() override { return elevated; }
  bool restart_elevated() override {
    ++restarts;
    return restart_ok;
  }
  void shell_open(const std::string& url) override { opened.push_back(url); }
  std::string temp_dir() override { return temp; }

  void detect_tick() override {
    ++detect_ticks;
    staged("detect");
    if (detect_body) detect_body();
  }
  bool send_control(const std::string& direction, bool is_local, std::uint64_t target, std::int64_t step) override {
    staged("send_control");
    seeks.push_back({direction, is_local, target, step});
    return seek_result;
  }
  std::optional<std::string> uia_init() override {
    ++uia_inits;
    return uia_error;
  }
  void load_uia_timing() override { ++timing_loads; }
  std::optional<std::string> capture_with_own_session() override {
    staged("capture");
    return capture_result;
  }
  void abandon_worker_objects(AppState& state) override {
    ++abandons;
    ShellPort::abandon_worker_objects(state);
  }

  struct Job {
    std::uint32_t tid;
    std::uint64_t kind;
  };
  struct Seek {
    std::string direction;
    bool is_local;
    std::uint64_t target;
    std::int64_t step;
  };
  struct Question {
    std::string text;
    std::uint32_t flags;
  };
  std::vector<Job> jobs;
  std::vector<std::uint32_t> quits;
  std::vector<std::uint64_t> dump_done_posts, gave_up_posts;
  int wheel_timer_arms = 0, progress_timer_arms = 0, spawns = 0, restarts = 0, detect_ticks = 0, uia_inits = 0,
      timing_loads = 0, abandons = 0;
  PointerSample pointer{10, 20, 0x1000};
  std::vector<std::int32_t> sent_deltas;
  std::vector<bool> passthrough_during_send;
  std::optional<std::string> spawn_error;
  std::vector<std::string> statuses, toasts, opened;
  std::vector<Question> questions;
  bool answer_yes = false, elevated = false, restart_ok = false, seek_result = false;
  std::string temp;
  std::function<void()> detect_body;
  std::vector<Seek> seeks;
  std::optional<std::string> uia_error;
  std::optional<std::string> capture_result;
  // The jobs' calls in order, each with the worker stage it ran under.
  std::vector<std::string> staged_calls;

 private:
  void staged(const char* call) { staged_calls.push_back(call + (":" + std::to_string(shell().worker_stage.load()))); }
};

// Sandbox with fresh shell cells, the fake port installed and logs on.
class ShellSandbox : public Sandbox {
 protected:
  ShellSandbox() {
    reset_shell_cells();
    install_shell_port(&port);
  }
  ~ShellSandbox() override {
    install_shell_port(nullptr);
    reset_shell_cells();
  }
  void enable_logs() {
    DEBUG_LOGGING = true;
    auto state = STATE.lock();
    state->log_enabled = true;
    state->log_level = "info";
  }
  std::string log(const std::string& name) { return read_text(path_in_exe_dir("logs/" + name)); }

  FakeShellPort port;
};

}  // namespace kv::test
