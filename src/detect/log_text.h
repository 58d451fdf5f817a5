// Small text forms of the detection log lines.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace kv::detect_text {

// "0x" and lower-case hexadecimal.
inline std::string hex_window(std::uint64_t window) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "0x%llx", static_cast<unsigned long long>(window));
  return buf;
}

inline const char* yes_no(bool value) { return value ? "true" : "false"; }

}  // namespace kv::detect_text
