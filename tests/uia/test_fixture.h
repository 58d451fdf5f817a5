// Test base for the UI Automation access layer: a sandbox with an in-memory
// desktop installed as every desktop seam, and the access layer's process-wide
// state forgotten before and after each test.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "config/debug.h"
#include "platform/memory/memory_desktop.h"
#include "support/sandbox.h"
#include "uia/uia.h"
#include "uia/winutil.h"

namespace kv::test {

class UiaTest : public Sandbox {
 protected:
  UiaTest() {
    uia_reset_for_tests();
    winutil_reset_for_tests();
  }
  ~UiaTest() override {
    *STATE.lock() = AppState{};  // snapshots hold elements of this desktop
    uia_reset_for_tests();
    winutil_reset_for_tests();
    scope_.reset();
  }

  platform::MemoryDesktop& load(const Json& doc) {
    auto d = platform::MemoryDesktop::from_json(doc);
    EXPECT_TRUE(d.ok()) << (d.ok() ? "" : d.error());
    return install(std::move(d.value()));
  }
  platform::MemoryDesktop& load_fixture(const std::string& name) {
    auto d = platform::MemoryDesktop::from_file(std::string(KV_FIXTURES_DIR) + "/desktops/" + name);
    EXPECT_TRUE(d.ok()) << (d.ok() ? "" : d.error());
    return install(std::move(d.value()));
  }
  // Loads, starts the session and reads the timing values.
  platform::MemoryDesktop& start(const Json& doc) { return begin(load(doc)); }
  platform::MemoryDesktop& start_fixture(const std::string& name) { return begin(load_fixture(name)); }

  void set_config(const std::string& section, const std::string& key, Json value) {
    auto state = STATE.lock();
    if (!state->config.is_object()) state->config = Json::object();
    state->config[section][key] = std::move(value);
  }
  void enable_logs() {
    DEBUG_LOGGING = true;
    STATE.lock()->log_enabled = true;
  }
  void enable_perf() {
    system_.set_env("KELVORANT_PERF", "1");
    reset_perf_enabled_for_tests();
  }
  std::string log(const std::string& name) {
    const std::string path = path_in_exe_dir("logs/" + name);
    return std::filesystem::exists(path) ? read_text(path) : std::string();
  }
  static std::size_t count_of(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1)) ++n;
    return n;
  }
  static std::string key_of(const UiaElement& e) { return runtime_id_key(e); }

  std::unique_ptr<platform::MemoryDesktop> desktop_;

 private:
  platform::MemoryDesktop& begin(platform::MemoryDesktop& d) {
    EXPECT_EQ(uia_init(), std::nullopt);
    load_uia_timing();
    return d;
  }
  platform::MemoryDesktop& install(std::unique_ptr<platform::MemoryDesktop> d) {
    scope_.reset();
    desktop_ = std::move(d);
    scope_ = std::make_unique<platform::ScopedDesktop>(*desktop_);
    return *desktop_;
  }
  std::unique_ptr<platform::ScopedDesktop> scope_;
};

}  // namespace kv::test
