// Update tests: a sandbox, a local HTTP server as the update server, and a
// host that records the toasts, boxes and opened pages in order and answers
// the boxes from a script.
#pragma once

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "base/fsutil.h"
#include "config/state.h"
#include "support/http_server.h"
#include "support/sandbox.h"
#include "update/update.h"

namespace kv::test {

class UpdateTest : public Sandbox {
 protected:
  UpdateTest() {
    temp_ = fs::join(exe_dir(), "../temp");
    std::filesystem::create_directories(fs::path_from_utf8(temp_));
    UpdateHost host;
    host.base_url = server_.url();
    // Generous: a record or file of megabytes through Wine's HTTP stack on a
    // loaded machine takes seconds. Rows about a time limit set their own.
    host.version_timeout = std::chrono::seconds(60);
    host.download_timeout = std::chrono::seconds(60);
    host.temp_dir = [this] { return temp_; };
    host.show_toast = [this](const std::string& text) { record("toast: " + text); };
    host.show_message_box = [this](const std::string& title, const std::string& text, bool two,
                                   const std::string& first, const std::string& second) {
      record("box: " + title + " | " + text + (two ? " [" + first + "/" + second + "]" : " [OK]"));
      std::lock_guard g(lock_);
      if (answers_.empty()) return false;
      const bool answer = answers_.front();
      answers_.pop_front();
      return answer;
    };
    host.open_url = [this](const std::string& url) { record("open: " + url); };
    install_update_host(std::move(host));
  }

  void record(std::string event) {
    std::lock_guard g(lock_);
    events_.push_back(std::move(event));
  }
  std::vector<std::string> events() {
    std::lock_guard g(lock_);
    return events_;
  }
  void answer_boxes(std::initializer_list<bool> answers) { answers_.assign(answers); }

  // Download.RetryCount and Download.RetryDelayMs of the loaded document.
  void set_retries(std::int64_t count, std::int64_t delay_ms) {
    STATE.lock()->config["Download"] = {{"RetryCount", count}, {"RetryDelayMs", delay_ms}};
  }
  // The folder's entries, by name.
  static std::vector<std::string> listing(const std::string& dir) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(fs::path_from_utf8(dir), ec)) {
      names.push_back(fs::path_to_utf8(std::filesystem::relative(entry.path(), fs::path_from_utf8(dir))));
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  HttpServer server_;
  std::string temp_;

 private:
  std::mutex lock_;
  std::vector<std::string> events_;
  std::deque<bool> answers_;
};

// Lower-case hex SHA-256 of a text.
std::string sha256_hex(std::string_view bytes);

}  // namespace kv::test
