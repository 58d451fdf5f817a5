#include "support/sandbox.h"

#include <atomic>
#include <fstream>
#include <random>
#include <sstream>

#include "config/debug.h"
#include "base/fsutil.h"
#include "platform/thread.h"
#include "update/update.h"

namespace kv::test {

Sandbox::Sandbox() {
  // ctest runs tests in parallel processes: the folder name must differ between them.
  static std::atomic<int> counter{0};
  static const unsigned salt = std::random_device{}();
  root_ = std::filesystem::temp_directory_path() / ("kv-test-" + std::to_string(platform::current_thread_id()) + "-" +
                                                    std::to_string(salt) + "-" + std::to_string(counter++));
  std::filesystem::remove_all(root_);
  std::filesystem::create_directories(root_ / "bin");
  std::filesystem::create_directories(root_ / "appdata");
  exe_dir_ = fs::path_to_utf8(root_ / "bin");
  appdata_ = fs::path_to_utf8(root_ / "appdata");
  system_.set_exe_path(fs::path_to_utf8(root_ / "bin" / "Kelvorant.exe"));
  system_.set_env("APPDATA", appdata_);
  *STATE.lock() = AppState{};
  DEBUG_LOGGING = false;
  reset_perf_enabled_for_tests();
  reset_gate_wait_report_for_tests();
  // No test reaches the real update server: nothing listens on this port.
  UpdateHost host;
  host.base_url = "http://127.0.0.1:1";
  host.temp_dir = [temp = fs::path_to_utf8(root_)] { return temp; };
  install_update_host(std::move(host));
}

Sandbox::~Sandbox() {
  install_update_host(UpdateHost{});
  *STATE.lock() = AppState{};
  DEBUG_LOGGING = false;
  reset_perf_enabled_for_tests();
  std::error_code ec;
  std::filesystem::remove_all(root_, ec);
}

std::string Sandbox::path_in_exe_dir(const std::string& name) const { return fs::join(exe_dir_, name); }

std::string Sandbox::path_in_app_data(const std::string& name) const {
  return fs::join(fs::join(appdata_, "Kelvorant"), name);
}

std::string read_text(const std::string& path) {
  std::ifstream in(fs::path_from_utf8(path), std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void write_text(const std::string& path, std::string_view bytes) {
  std::filesystem::create_directories(fs::path_from_utf8(path).parent_path());
  std::ofstream out(fs::path_from_utf8(path), std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string encipher_document(std::string_view plain) {
  std::string padded(plain);
  const std::size_t pad = 16 - padded.size() % 16;
  padded.append(pad, static_cast<char>(pad));
  return encipher_raw(padded);
}

std::string load_rules_json() { return read_text(KV_RULES_JSON); }

}  // namespace kv::test
