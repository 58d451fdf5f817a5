#include <openssl/evp.h>

#include <memory>

#include "config/load.h"
#include "config/embedded_document.h"
#include "support/sandbox.h"

namespace kv::test {

std::string encipher_raw(std::string_view plain) {
  const std::string key = unscramble_bytes({scrambled_document_key().data(), scrambled_document_key().size()});
  const std::string iv = unscramble_bytes({scrambled_document_iv().data(), scrambled_document_iv().size()});
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_cbc(), nullptr, reinterpret_cast<const unsigned char*>(key.data()),
                     reinterpret_cast<const unsigned char*>(iv.data()));
  EVP_CIPHER_CTX_set_padding(ctx.get(), 0);
  std::string out(plain.size() + 32, '\0');
  int n = 0, tail = 0;
  EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &n,
                    reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(plain.size()));
  EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + n, &tail);
  out.resize(static_cast<std::size_t>(n + tail));
  return out;
}

}  // namespace kv::test
