// The TLS side of the test server: OpenSSL over the accepted socket, and a
// self-signed certificate for 127.0.0.1 made in memory.
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>

#include <csignal>
#include <functional>
#include <memory>
#include <stdexcept>

#include "support/http_server.h"

namespace kv::test {
namespace {

template <class T, void (*Free)(T*)>
using Owned = std::unique_ptr<T, std::integral_constant<decltype(Free), Free>>;

using Bio = Owned<BIO, BIO_free_all>;
using Key = Owned<EVP_PKEY, EVP_PKEY_free>;
using Certificate = Owned<X509, X509_free>;
using Context = Owned<SSL_CTX, SSL_CTX_free>;
using Session = Owned<SSL, SSL_free>;
using Extension = Owned<X509_EXTENSION, X509_EXTENSION_free>;

[[noreturn]] void fail(const char* what) {
  char text[256];
  ERR_error_string_n(ERR_get_error(), text, sizeof text);
  throw std::runtime_error(std::string(what) + ": " + text);
}

std::string pem_of(const std::function<int(BIO*)>& write) {
  Bio bio(BIO_new(BIO_s_mem()));
  if (!bio || write(bio.get()) != 1) fail("PEM");
  char* data = nullptr;
  const long size = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(size));
}

Bio memory_bio(const std::string& pem) { return Bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()))); }

void add_extension(X509* certificate, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
  Extension extension(X509V3_EXT_conf_nid(nullptr, &context, nid, value));
  if (!extension || X509_add_ext(certificate, extension.get(), -1) != 1) fail("extension");
}

class TlsConnection : public ServerConnection {
 public:
  TlsConnection(int socket, const TlsIdentity& identity) : socket_(socket) {
    context_.reset(SSL_CTX_new(TLS_server_method()));
    if (!context_) fail("SSL_CTX_new");
    Certificate certificate(PEM_read_bio_X509(memory_bio(identity.certificate_pem).get(), nullptr, nullptr, nullptr));
    Key key(PEM_read_bio_PrivateKey(memory_bio(identity.key_pem).get(), nullptr, nullptr, nullptr));
    if (!certificate || !key || SSL_CTX_use_certificate(context_.get(), certificate.get()) != 1 ||
        SSL_CTX_use_PrivateKey(context_.get(), key.get()) != 1) {
      fail("identity");
    }
    session_.reset(SSL_new(context_.get()));
    if (!session_ || SSL_set_fd(session_.get(), socket) != 1) fail("SSL_new");
    if (SSL_accept(session_.get()) != 1) fail("handshake");
  }

  std::size_t read(char* buffer, std::size_t size) override {
    std::size_t n = 0;
    if (SSL_read_ex(session_.get(), buffer, size, &n) == 1) return n;
    if (SSL_get_error(session_.get(), 0) == SSL_ERROR_ZERO_RETURN) return 0;
    fail("read");
  }
  void write(const char* data, std::size_t size) override {
    std::size_t n = 0;
    if (SSL_write_ex(session_.get(), data, size, &n) != 1) fail("write");
  }
  void close() override {
    SSL_shutdown(session_.get());
    ::shutdown(socket_, SHUT_RDWR);
  }

 private:
  int socket_;
  Context context_;
  Session session_;
};

}  // namespace

std::optional<TlsIdentity> make_tls_identity() {
  Key key(EVP_EC_gen("P-256"));
  Certificate certificate(X509_new());
  if (!key || !certificate) fail("key");
  X509* c = certificate.get();
  X509_set_version(c, X509_VERSION_3);
  ASN1_INTEGER_set(X509_get_serialNumber(c), 1);
  X509_gmtime_adj(X509_getm_notBefore(c), -3600);
  X509_gmtime_adj(X509_getm_notAfter(c), 24 * 3600);
  X509_set_pubkey(c, key.get());
  X509_NAME* name = X509_get_subject_name(c);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
  X509_set_issuer_name(c, name);
  add_extension(c, NID_basic_constraints, "critical,CA:TRUE");
  add_extension(c, NID_subject_alt_name, "IP:127.0.0.1");
  if (X509_sign(c, key.get(), EVP_sha256()) == 0) fail("sign");
  return TlsIdentity{pem_of([&](BIO* bio) { return PEM_write_bio_X509(bio, c); }), pem_of([&](BIO* bio) {
                       return PEM_write_bio_PrivateKey(bio, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
                     })};
}

std::unique_ptr<ServerConnection> accept_tls(std::intptr_t socket, const TlsIdentity& identity) {
  // OpenSSL writes to the socket with write(): a client that hung up must end
  // the connection with an error, not the test binary with SIGPIPE.
  static const bool ignored = std::signal(SIGPIPE, SIG_IGN) != SIG_ERR;
  (void)ignored;
  return std::make_unique<TlsConnection>(static_cast<int>(socket), identity);
}

}  // namespace kv::test
