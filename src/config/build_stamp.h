// Which commit the program was built from, and when. Only build_stamp.cpp
// holds them (see src/CMakeLists.txt).
#pragma once

namespace kv::build {
extern const char kRevision[];
extern const long long kBuildUnixSeconds;
}  // namespace kv::build
