#include "config/build_stamp.h"

namespace kv::build {
const char kRevision[] = KV_BUILD_REVISION;
const long long kBuildUnixSeconds = KV_BUILD_UNIX_SECONDS;
}  // namespace kv::build
