#include <windows.h>
// bcrypt.h needs the types of windows.h first.
#include <bcrypt.h>

#include "config/load.h"
#include "config/embedded_document.h"
#include "support/sandbox.h"

namespace kv::test {

std::string encipher_raw(std::string_view plain) {
  const std::string key = unscramble_bytes({scrambled_document_key().data(), scrambled_document_key().size()});
  std::string iv = unscramble_bytes({scrambled_document_iv().data(), scrambled_document_iv().size()});
  BCRYPT_ALG_HANDLE alg = nullptr;
  BCRYPT_KEY_HANDLE k = nullptr;
  BCryptOpenAlgorithmProvider(&alg, BCRYPT_AES_ALGORITHM, nullptr, 0);
  auto* mode = const_cast<wchar_t*>(BCRYPT_CHAIN_MODE_CBC);
  BCryptSetProperty(alg, BCRYPT_CHAINING_MODE, reinterpret_cast<PUCHAR>(mode),
                    static_cast<ULONG>((wcslen(mode) + 1) * sizeof(wchar_t)), 0);
  BCryptGenerateSymmetricKey(alg, &k, nullptr, 0, reinterpret_cast<PUCHAR>(const_cast<char*>(key.data())), 32, 0);
  std::string out(plain.size(), '\0');
  ULONG written = 0;
  BCryptEncrypt(k, reinterpret_cast<PUCHAR>(const_cast<char*>(plain.data())), static_cast<ULONG>(plain.size()), nullptr,
                reinterpret_cast<PUCHAR>(iv.data()), 16, reinterpret_cast<PUCHAR>(out.data()),
                static_cast<ULONG>(out.size()), &written, 0);
  BCryptDestroyKey(k);
  BCryptCloseAlgorithmProvider(alg, 0);
  out.resize(written);
  return out;
}

}  // namespace kv::test
