#include "platform/crypto.h"

namespace kv::platform {

Sha256Digest sha256(std::span<const std::uint8_t> data) {
  Sha256 hash;
  hash.update(data);
  return hash.finish();
}

}  // namespace kv::platform
