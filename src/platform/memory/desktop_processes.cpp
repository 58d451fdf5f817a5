// The Processes seam: image names, liveness, elevation, program starts and
// the program's exit (logged in the input log).
#include <memory>

#include "platform/memory/desktop_internal.h"

namespace kv::platform {

std::optional<std::string> MemoryDesktop::image_path_limited(std::uint32_t pid) {
  std::lock_guard g(impl_->lock);
  auto it = impl_->procs.find(pid);
  if (it == impl_->procs.end() || it->second.protected_ || it->second.exited) return std::nullopt;
  return it->second.path;
}

std::optional<std::string> MemoryDesktop::image_name_snapshot(std::uint32_t pid) {
  std::lock_guard g(impl_->lock);
  auto it = impl_->procs.find(pid);
  if (it == impl_->procs.end() || it->second.exited) return std::nullopt;
  return it->second.name;
}

ProcessLiveness MemoryDesktop::liveness(std::uint32_t pid) {
  std::lock_guard g(impl_->lock);
  auto it = impl_->procs.find(pid);
  if (it == impl_->procs.end() || it->second.protected_) return ProcessLiveness::unknown;
  return it->second.exited ? ProcessLiveness::exited : ProcessLiveness::running;
}

bool MemoryDesktop::is_elevated() {
  std::lock_guard g(impl_->lock);
  return impl_->elevated;
}

std::uint32_t MemoryDesktop::current_process_id() {
  std::lock_guard g(impl_->lock);
  return impl_->self_pid;
}

std::uint64_t MemoryDesktop::working_set_bytes() {
  std::lock_guard g(impl_->lock);
  return impl_->working_set;
}

bool MemoryDesktop::start_program(const StartRequest& r) {
  std::lock_guard g(impl_->lock);
  impl_->log.push_back("start path=\"" + r.path + "\" params=\"" + r.parameters + "\" verb=\"" + r.verb + "\"" +
                       (impl_->start_fails ? " failed" : ""));
  return !impl_->start_fails;
}

namespace {
// A started program that keeps the answer it had when it started.
class MemoryStartedProcess final : public StartedProcess {
 public:
  explicit MemoryStartedProcess(bool running) : running_(running) {}
  bool running() override { return running_; }

 private:
  bool running_;
};
}  // namespace

std::unique_ptr<StartedProcess> MemoryDesktop::start_tracked(const StartRequest& r) {
  if (!start_program(r)) return nullptr;
  std::lock_guard g(impl_->lock);
  return std::make_unique<MemoryStartedProcess>(impl_->started_running);
}

void MemoryDesktop::exit_now(int code) {
  std::lock_guard g(impl_->lock);
  impl_->log.push_back("exit " + std::to_string(code));
  impl_->exit_code = code;
}

}  // namespace kv::platform
