// A system with its own environment and executable folder, so that tests and
// the in-memory platform never read the real user's variables or files.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "platform/system.h"

namespace kv::platform {

class FakeSystem final : public System {
 public:
  explicit FakeSystem(std::string exe_path = {}) : exe_path_(std::move(exe_path)) {}

  bool env_present(std::string_view name) override;
  std::optional<std::string> env(std::string_view name) override;
  std::string exe_path() override;

  // A value that is not valid Unicode can be set as raw bytes.
  void set_env(std::string name, std::string value);
  void unset_env(const std::string& name);
  void set_exe_path(std::string path);

 private:
  std::mutex lock_;
  std::map<std::string, std::string, std::less<>> env_;
  std::string exe_path_;
};

// Installs a system for one scope and restores the previous one.
class ScopedSystem {
 public:
  explicit ScopedSystem(System& s) : previous_(&system()) { install_system(&s); }
  ~ScopedSystem() { install_system(previous_ == &real_system() ? nullptr : previous_); }
  ScopedSystem(const ScopedSystem&) = delete;
  ScopedSystem& operator=(const ScopedSystem&) = delete;

 private:
  System* previous_;
};

}  // namespace kv::platform
