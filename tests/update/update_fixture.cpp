#include "update/update_fixture.h"

#include "platform/crypto.h"

namespace kv::test {

std::string sha256_hex(std::string_view bytes) {
  const auto digest = platform::sha256(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  return platform::hex_digest(digest);
}

}  // namespace kv::test
