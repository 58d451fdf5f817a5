#include "update/update_fixture.h"

#include "platform/crypto.h"

namespace kv::test {

std::string sha256_hex(std::string_view bytes) {
  const auto digest = platform::sha256(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (std::uint8_t b : digest) {
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 15]);
  }
  return out;
}

}  // namespace kv::test
