// Test fixture: a private folder for the program and its per-user data, a fake
// environment and clock, and a fresh STATE. No test touches real user files.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "config/state.h"
#include "platform/memory/fake_system.h"
#include "platform/memory/manual_clock.h"

namespace kv::test {

class Sandbox : public ::testing::Test {
 protected:
  Sandbox();
  ~Sandbox() override;

  // Folder of the (pretend) executable and of %APPDATA%.
  std::string exe_dir() const { return exe_dir_; }
  std::string appdata_dir() const { return appdata_; }
  std::string path_in_exe_dir(const std::string& name) const;
  std::string path_in_app_data(const std::string& name) const;  // under %APPDATA%\Kelvorant

  platform::FakeSystem system_;
  platform::ManualClock clock_;

 private:
  std::filesystem::path root_;
  std::string exe_dir_;
  std::string appdata_;
  platform::ScopedSystem system_scope_{system_};
  platform::ScopedClock clock_scope_{clock_};
};

// While it lives, the file at `path` exists but every read of it fails (another
// process holding it without sharing, on Windows; a link that loops, elsewhere).
// The file's content is back when it ends.
class UnreadableFile {
 public:
  explicit UnreadableFile(std::string path);
  ~UnreadableFile();
  UnreadableFile(const UnreadableFile&) = delete;
  UnreadableFile& operator=(const UnreadableFile&) = delete;
  // Nothing replaced or removed the unreadable file meanwhile.
  bool untouched() const;

 private:
  std::string path_;
  [[maybe_unused]] void* handle_ = nullptr;  // the held file, on Windows
};

// Makes a named pipe at `path` that nobody writes to, so that opening it for
// reading waits for ever; false where pipes have no file path (Windows).
bool make_pipe_at(const std::string& path);

// CPU time the calling thread has used: unlike the wall clock, it does not grow
// while the machine is busy with other work.
std::chrono::microseconds thread_cpu_time();

std::string read_text(const std::string& path);
void write_text(const std::string& path, std::string_view bytes);
// Enciphers a plain document with the program's document key and IV.
std::string encipher_document(std::string_view plain);
// Enciphers raw bytes (no padding added) with the program's key and IV.
std::string encipher_raw(std::string_view plain_blocks);
std::string load_rules_json();

}  // namespace kv::test
