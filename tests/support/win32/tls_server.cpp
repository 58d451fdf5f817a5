// The Windows test build has no TLS library for a server: the https tests run
// in the Linux build only.
#include <stdexcept>

#include "support/http_server.h"

namespace kv::test {

std::optional<TlsIdentity> make_tls_identity() { return std::nullopt; }

std::unique_ptr<ServerConnection> accept_tls(std::intptr_t, const TlsIdentity&) {
  throw std::runtime_error("no TLS server in this build");
}

}  // namespace kv::test
