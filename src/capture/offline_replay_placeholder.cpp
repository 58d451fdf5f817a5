// Least behaviour until the offline replay is built: each run says so.
#include "capture/offline_replay.h"

#include <cstdio>
#include <filesystem>

#include "config/debug.h"
#include "base/fsutil.h"
#include "base/text.h"

namespace kv {

namespace {
void say_unavailable(const char* mode) {
  std::fprintf(stderr, "[%s] offline replay is not available in this build\n", mode);
}
}  // namespace

void run_replay() { say_unavailable("replay"); }
void run_replay_new() { say_unavailable("replay-new"); }
void run_replay_files(const std::vector<std::string>&) { say_unavailable("replay-files"); }

std::vector<std::string> replay_files_args(const std::vector<std::string>& args, std::size_t first) {
  std::vector<std::string> paths;
  for (std::size_t i = first; i < args.size(); ++i) {
    if (args[i].starts_with("--")) break;
    std::string arg = text::trim(args[i]);
    if (arg.empty()) continue;
    std::filesystem::path path = fs::path_from_utf8(arg);
    if (!path.is_absolute()) path = fs::path_from_utf8(exe_dir()) / path;
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) continue;
    paths.push_back(fs::path_to_utf8(path));
  }
  return paths;
}

}  // namespace kv
