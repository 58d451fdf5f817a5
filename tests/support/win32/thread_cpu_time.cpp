#include <windows.h>

#include "support/sandbox.h"

namespace kv::test {

std::chrono::microseconds thread_cpu_time() {
  FILETIME created{}, exited{}, kernel{}, user{};
  GetThreadTimes(GetCurrentThread(), &created, &exited, &kernel, &user);
  const auto units = [](const FILETIME& f) { return (std::uint64_t{f.dwHighDateTime} << 32) | f.dwLowDateTime; };
  // 100 ns units.
  return std::chrono::microseconds((units(kernel) + units(user)) / 10);
}

}  // namespace kv::test
