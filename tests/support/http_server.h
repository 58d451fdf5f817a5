// A real HTTP server on 127.0.0.1 for the update tests: scripted routes, a hit
// counter per path, and answers that misbehave on purpose (slow, cut short,
// oversized, framed each way HTTP/1.1 allows). Plain http, or https with a
// certificate made for the test. Each connection on its own thread; stops when
// dropped.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace kv::test {

// How the end of a body is told.
enum class BodyFraming {
  content_length,  // announced up front
  chunked,         // Transfer-Encoding: chunked, a last empty chunk
  until_close,     // neither: the body ends when the connection does
};

struct HttpReply {
  HttpReply(int status = 200, std::string body = {}) : status(status), body(std::move(body)) {}
  int status;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  std::chrono::milliseconds delay{0};  // waited before the answer
  std::uint64_t generated_bytes = 0;   // a body of this many 'x', streamed, in place of `body`
  bool cut_short = false;              // sends half of the body and closes without ending it
  BodyFraming framing = BodyFraming::content_length;
};

// A self-signed certificate for 127.0.0.1 and its private key, both PEM.
struct TlsIdentity {
  std::string certificate_pem;
  std::string key_pem;
};
// A fresh identity; none where the test build has no TLS server.
std::optional<TlsIdentity> make_tls_identity();

class HttpServer {
 public:
  HttpServer();
  // Serves https with this identity.
  explicit HttpServer(TlsIdentity identity);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // "http://127.0.0.1:<port>", or "https://..." with an identity.
  std::string url() const;
  void route(const std::string& path, HttpReply reply);
  // One reply per request, in turn; the last one answers every later request.
  void route_in_turn(const std::string& path, std::vector<HttpReply> replies);
  // Requests of the path (the query left out) so far.
  int hits(const std::string& path) const;
  // Body bytes written for the path so far (a client that stops reading
  // stops them).
  std::uint64_t body_bytes_sent(const std::string& path) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A redirect to `location`.
HttpReply redirect_to(std::string location, int status = 302);

// One accepted connection as a byte stream: plain, or TLS once its handshake
// is done. Reads return 0 at the end; errors throw.
class ServerConnection {
 public:
  virtual ~ServerConnection() = default;
  virtual std::size_t read(char* buffer, std::size_t size) = 0;
  virtual void write(const char* data, std::size_t size) = 0;
  virtual void close() = 0;
};
// The TLS side of an accepted socket (its native handle); throws when the
// handshake fails, for example when the client refuses the certificate.
std::unique_ptr<ServerConnection> accept_tls(std::intptr_t socket, const TlsIdentity& identity);

}  // namespace kv::test
