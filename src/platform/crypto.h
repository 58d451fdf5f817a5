// Crypto seam: the platform's AES-256-CBC and SHA-256 (OpenSSL on Linux,
// BCrypt on Windows). No home-made ciphers.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace kv::platform {

using Bytes = std::vector<std::uint8_t>;

// Deciphers whole blocks without touching the padding; none when the platform
// refuses (the caller has checked the sizes).
std::optional<Bytes> aes256_cbc_decrypt_raw(std::span<const std::uint8_t> data, std::span<const std::uint8_t, 32> key,
                                            std::span<const std::uint8_t, 16> iv);

using Sha256Digest = std::array<std::uint8_t, 32>;

// Incremental SHA-256, for files streamed in pieces.
class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;
  void update(std::span<const std::uint8_t> data);
  Sha256Digest finish();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

Sha256Digest sha256(std::span<const std::uint8_t> data);

// The digest as 64 lower-case hex digits, the form published digests use.
std::string hex_digest(const Sha256Digest& digest);

}  // namespace kv::platform
