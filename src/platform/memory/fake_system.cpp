#include "platform/memory/fake_system.h"

#include "base/text.h"

namespace kv::platform {

bool FakeSystem::env_present(std::string_view name) {
  std::lock_guard guard(lock_);
  return env_.find(name) != env_.end();
}

std::optional<std::string> FakeSystem::env(std::string_view name) {
  std::lock_guard guard(lock_);
  const auto it = env_.find(name);
  if (it == env_.end() || !text::is_valid_utf8(it->second)) return std::nullopt;
  return it->second;
}

std::string FakeSystem::exe_path() {
  std::lock_guard guard(lock_);
  return exe_path_;
}

void FakeSystem::set_env(std::string name, std::string value) {
  std::lock_guard guard(lock_);
  env_[std::move(name)] = std::move(value);
}

void FakeSystem::unset_env(const std::string& name) {
  std::lock_guard guard(lock_);
  env_.erase(name);
}

void FakeSystem::set_exe_path(std::string path) {
  std::lock_guard guard(lock_);
  exe_path_ = std::move(path);
}

}  // namespace kv::platform
