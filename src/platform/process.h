// Processes seam: image names, liveness, elevation, working set, starting a
// program and ending this one.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace kv::platform {

enum class ProcessLiveness { running, exited, unknown };

struct StartRequest {
  std::string path;        // full path of the program, UTF-8
  std::string parameters;  // command-line arguments after the program
  std::string verb;        // "" starts it directly; "runas" or "open" go through the shell
};

// A program this process started, known by the handle its start returned (not
// by its name, which any program can take).
class StartedProcess {
 public:
  virtual ~StartedProcess() = default;
  virtual bool running() = 0;
};

class Processes {
 public:
  virtual ~Processes() = default;

  // QueryFullProcessImageNameW after opening with the limited query right: the
  // full path as returned (trailing NULs possible); none when either fails.
  virtual std::optional<std::string> image_path_limited(std::uint32_t pid) = 0;
  // The executable file name from a Toolhelp process snapshot; none when absent.
  virtual std::optional<std::string> image_name_snapshot(std::uint32_t pid) = 0;
  // Opened with the limited query right; unknown when it cannot be opened.
  virtual ProcessLiveness liveness(std::uint32_t pid) = 0;
  virtual bool is_elevated() = 0;
  // GetCurrentProcessId of this program.
  virtual std::uint32_t current_process_id() = 0;
  virtual std::uint64_t working_set_bytes() = 0;
  virtual bool start_program(const StartRequest& request) = 0;
  // Starts like start_program and keeps the new process; none when the start
  // failed or gave no process.
  virtual std::unique_ptr<StartedProcess> start_tracked(const StartRequest& request) = 0;
  // Ends this process at once. The in-memory backend records it and returns.
  virtual void exit_now(int code) = 0;
};

Processes& processes();
void install_processes(Processes* processes);
Processes& real_processes();

}  // namespace kv::platform
