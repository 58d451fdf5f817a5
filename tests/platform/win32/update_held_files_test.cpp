// The program update's verified files are held open against writers and
// deletion until the updater has started, so nothing can swap them between the
// check and the start. Only Windows can refuse a writer this way.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/memory/memory_desktop.h"
#include "platform/process.h"
#include "platform/win32/handles.h"
#include "update/update_fixture.h"

namespace kv::test {
namespace {

const char* const kFiles[] = {"Updater.exe", "Kelvorant.exe", "runtime.dat"};

// Which of the files another program could open for writing or deleting now.
std::vector<std::string> changeable_files(const std::string& folder) {
  std::vector<std::string> out;
  for (const char* name : kFiles) {
    for (const DWORD access : {DWORD{GENERIC_WRITE}, DWORD{DELETE}}) {
      HANDLE h = CreateFileW(win32::widen(fs::join(folder, name)).c_str(), access,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
      if (h == INVALID_HANDLE_VALUE) continue;
      CloseHandle(h);
      out.push_back(std::string(name) + (access == DELETE ? " (delete)" : " (write)"));
    }
  }
  return out;
}

// The in-memory processes, which at the updater's start look at its folder.
class ProbingProcesses final : public platform::Processes {
 public:
  explicit ProbingProcesses(platform::Processes& inner) : inner_(inner) {}

  std::optional<std::string> image_path_limited(std::uint32_t pid) override { return inner_.image_path_limited(pid); }
  std::optional<std::string> image_name_snapshot(std::uint32_t pid) override { return inner_.image_name_snapshot(pid); }
  platform::ProcessLiveness liveness(std::uint32_t pid) override { return inner_.liveness(pid); }
  bool is_elevated() override { return inner_.is_elevated(); }
  std::uint32_t current_process_id() override { return inner_.current_process_id(); }
  std::uint64_t working_set_bytes() override { return inner_.working_set_bytes(); }
  bool start_program(const platform::StartRequest& r) override { return inner_.start_program(r); }
  std::unique_ptr<platform::StartedProcess> start_tracked(const platform::StartRequest& r) override {
    folder = r.path.substr(0, r.path.find_last_of("\\/"));
    at_start = changeable_files(folder);
    return inner_.start_tracked(r);
  }
  void exit_now(int code) override { inner_.exit_now(code); }

  std::string folder;
  std::vector<std::string> at_start{"(not started)"};

 private:
  platform::Processes& inner_;
};

class UpdateHeldFiles : public UpdateTest {};

TEST_F(UpdateHeldFiles, NobodyCanChangeThemUntilTheUpdaterStarts) {
  auto desktop = platform::MemoryDesktop::from_json(Json::object()).value();
  platform::ScopedDesktop scope(*desktop);
  ProbingProcesses probe(*desktop);
  platform::install_processes(&probe);
  STATE.lock()->app_version = "2.3.0";
  set_retries(1, 0);
  for (const char* name : kFiles) server_.route(std::string("/") + name, {200, name});
  VersionInfo info;
  info.app_url = server_.url() + "/Kelvorant.exe";
  info.dat_url = server_.url() + "/runtime.dat";
  info.updaterSha256 = sha256_hex("Updater.exe");
  info.appSha256 = sha256_hex("Kelvorant.exe");
  info.configSha256 = sha256_hex("runtime.dat");

  install_update(info);
  EXPECT_EQ(probe.at_start, std::vector<std::string>{});
  // Released once the update is over, so the probe itself can tell.
  EXPECT_EQ(changeable_files(probe.folder).size(), 6u);
}

}  // namespace
}  // namespace kv::test
