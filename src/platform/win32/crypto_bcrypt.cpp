#include <windows.h>
// bcrypt.h needs the types of windows.h first.
#include <bcrypt.h>

#include "platform/crypto.h"

namespace kv::platform {
// Named, not anonymous: Sha256::Impl holds these, and a unity batch compiles
// this file inside another, where a member of an anonymous type would be.
namespace bcrypt {

struct AlgHandle {
  BCRYPT_ALG_HANDLE handle = nullptr;
  AlgHandle(const wchar_t* id) {
    if (BCryptOpenAlgorithmProvider(&handle, id, nullptr, 0) < 0) handle = nullptr;
  }
  ~AlgHandle() {
    if (handle) BCryptCloseAlgorithmProvider(handle, 0);
  }
  AlgHandle(const AlgHandle&) = delete;
  AlgHandle& operator=(const AlgHandle&) = delete;
};

struct KeyHandle {
  BCRYPT_KEY_HANDLE handle = nullptr;
  ~KeyHandle() {
    if (handle) BCryptDestroyKey(handle);
  }
};

struct HashHandle {
  BCRYPT_HASH_HANDLE handle = nullptr;
  ~HashHandle() {
    if (handle) BCryptDestroyHash(handle);
  }
};

}  // namespace bcrypt

using bcrypt::AlgHandle;
using bcrypt::HashHandle;
using bcrypt::KeyHandle;

std::optional<Bytes> aes256_cbc_decrypt_raw(std::span<const std::uint8_t> data, std::span<const std::uint8_t, 32> key,
                                            std::span<const std::uint8_t, 16> iv) {
  AlgHandle alg(BCRYPT_AES_ALGORITHM);
  if (!alg.handle) return std::nullopt;
  auto* mode = const_cast<wchar_t*>(BCRYPT_CHAIN_MODE_CBC);
  if (BCryptSetProperty(alg.handle, BCRYPT_CHAINING_MODE, reinterpret_cast<PUCHAR>(mode),
                        static_cast<ULONG>((wcslen(mode) + 1) * sizeof(wchar_t)), 0) < 0)
    return std::nullopt;
  KeyHandle k;
  if (BCryptGenerateSymmetricKey(alg.handle, &k.handle, nullptr, 0, const_cast<PUCHAR>(key.data()),
                                 static_cast<ULONG>(key.size()), 0) < 0)
    return std::nullopt;
  std::uint8_t chain[16];
  std::copy(iv.begin(), iv.end(), chain);
  Bytes out(data.size());
  ULONG written = 0;
  if (BCryptDecrypt(k.handle, const_cast<PUCHAR>(data.data()), static_cast<ULONG>(data.size()), nullptr, chain,
                    sizeof chain, out.data(), static_cast<ULONG>(out.size()), &written, 0) < 0)
    return std::nullopt;
  out.resize(written);
  return out;
}

struct Sha256::Impl {
  AlgHandle alg{BCRYPT_SHA256_ALGORITHM};
  HashHandle hash;
  Impl() {
    if (alg.handle) BCryptCreateHash(alg.handle, &hash.handle, nullptr, 0, nullptr, 0, 0);
  }
};

Sha256::Sha256() : impl_(std::make_unique<Impl>()) {}
Sha256::~Sha256() = default;

void Sha256::update(std::span<const std::uint8_t> data) {
  if (impl_->hash.handle)
    BCryptHashData(impl_->hash.handle, const_cast<PUCHAR>(data.data()), static_cast<ULONG>(data.size()), 0);
}

Sha256Digest Sha256::finish() {
  Sha256Digest digest{};
  if (impl_->hash.handle) BCryptFinishHash(impl_->hash.handle, digest.data(), static_cast<ULONG>(digest.size()), 0);
  return digest;
}

}  // namespace kv::platform
