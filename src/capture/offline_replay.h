// Offline replay of the detection decision on saved UI-tree samples.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kv {

void run_replay();
void run_replay_new();
void run_replay_files(const std::vector<std::string>& paths);

// The sample paths that follow "--replay-files" (from `args[first]` up to the
// next argument starting with "--"): trimmed, empty ones skipped, relative ones
// joined to the program's folder, missing ones skipped.
std::vector<std::string> replay_files_args(const std::vector<std::string>& args, std::size_t first);

}  // namespace kv
