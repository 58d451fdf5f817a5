#include "support/http_server.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http/status.hpp>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace kv::test {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

class PlainConnection : public ServerConnection {
 public:
  explicit PlainConnection(tcp::socket& socket) : socket_(socket) {}
  std::size_t read(char* buffer, std::size_t size) override {
    boost::system::error_code ec;
    const std::size_t n = socket_.read_some(asio::buffer(buffer, size), ec);
    if (ec == asio::error::eof) return 0;
    if (ec) throw boost::system::system_error(ec);
    return n;
  }
  void write(const char* data, std::size_t size) override { asio::write(socket_, asio::buffer(data, size)); }
  void close() override { socket_.shutdown(tcp::socket::shutdown_both); }

 private:
  tcp::socket& socket_;
};

// The path of the request line, its query left out; the rest of the head is not needed.
std::string read_request_path(ServerConnection& connection) {
  std::string head;
  char buffer[1024];
  while (head.find("\r\n\r\n") == std::string::npos) {
    const std::size_t n = connection.read(buffer, sizeof buffer);
    if (n == 0 || head.size() > 65536) throw std::runtime_error("no request");
    head.append(buffer, n);
  }
  const std::size_t start = head.find(' ') + 1;
  const std::string target = head.substr(start, head.find(' ', start) - start);
  return target.substr(0, target.find('?'));
}

std::string reason_phrase(int status) {
  return std::string(boost::beast::http::obsolete_reason(static_cast<boost::beast::http::status>(status)));
}

void write_text(ServerConnection& connection, const std::string& text) { connection.write(text.data(), text.size()); }

// The body as the reply frames it; a cut reply stops half-way without its end.
// `wrote` hears of each piece of the body written.
void write_body(ServerConnection& connection, const HttpReply& reply, const std::function<void(std::uint64_t)>& wrote) {
  const std::uint64_t length = reply.generated_bytes ? reply.generated_bytes : reply.body.size();
  const std::uint64_t sent_bytes = reply.cut_short ? length / 2 : length;
  const std::string filler(reply.generated_bytes ? 65536 : 0, 'x');
  const bool chunked = reply.framing == BodyFraming::chunked;
  for (std::uint64_t sent = 0; sent < sent_bytes;) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(65536, sent_bytes - sent));
    const char* data = reply.generated_bytes ? filler.data() : reply.body.data() + sent;
    if (chunked) {
      char size_line[32];
      std::snprintf(size_line, sizeof size_line, "%zx\r\n", n);
      write_text(connection, size_line);
    }
    connection.write(data, n);
    wrote(n);
    if (chunked) write_text(connection, "\r\n");
    sent += n;
  }
  if (chunked && !reply.cut_short) write_text(connection, "0\r\n\r\n");
}

}  // namespace

struct HttpServer::Impl {
  explicit Impl(std::optional<TlsIdentity> identity) : identity(std::move(identity)) {}

  std::optional<TlsIdentity> identity;
  asio::io_context io;
  tcp::acceptor acceptor{io, {asio::ip::make_address("127.0.0.1"), 0}};
  std::uint16_t port = acceptor.local_endpoint().port();
  mutable std::mutex lock;
  std::condition_variable stopping;
  bool stop = false;
  std::map<std::string, std::vector<HttpReply>> routes;  // taken in turn, the last one kept
  std::map<std::string, int> hits;
  std::map<std::string, std::uint64_t> body_bytes;
  std::vector<std::thread> connections;  // each answered on its own thread, so a slow one holds up no other
  std::vector<std::shared_ptr<tcp::socket>> sockets;  // shut when the server stops
  std::thread thread{[this] { run(); }};

  void run() {
    for (;;) {
      tcp::socket socket(io);
      boost::system::error_code ec;
      acceptor.accept(socket, ec);
      {
        std::lock_guard g(lock);
        if (stop) return;
      }
      if (ec) continue;
      std::lock_guard g(lock);
      sockets.push_back(std::make_shared<tcp::socket>(std::move(socket)));
      connections.emplace_back([this, s = sockets.back()] {
        try {
          PlainConnection plain(*s);
          if (!identity) return serve(plain);
          const auto tls = accept_tls(static_cast<std::intptr_t>(s->native_handle()), *identity);
          serve(*tls);
        } catch (const std::exception&) {
          // The client went away mid-answer (a refused body or certificate, a deadline).
        }
      });
    }
  }

  // Waits, unless the server stops first; false when it stops.
  bool wait(std::chrono::milliseconds delay) {
    std::unique_lock g(lock);
    return !stopping.wait_for(g, delay, [this] { return stop; });
  }

  void serve(ServerConnection& connection) {
    const std::string path = read_request_path(connection);
    HttpReply reply;
    {
      std::lock_guard g(lock);
      ++hits[path];
      const auto it = routes.find(path);
      if (it == routes.end() || it->second.empty()) {
        reply = HttpReply{404, "no such route"};
      } else {
        reply = it->second.front();
        if (it->second.size() > 1) it->second.erase(it->second.begin());
      }
    }
    if (reply.delay.count() > 0 && !wait(reply.delay)) return;

    std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason_phrase(reply.status) + "\r\n";
    for (const auto& [name, value] : reply.headers) head += name + ": " + value + "\r\n";
    const std::uint64_t length = reply.generated_bytes ? reply.generated_bytes : reply.body.size();
    if (reply.framing == BodyFraming::content_length) head += "Content-Length: " + std::to_string(length) + "\r\n";
    if (reply.framing == BodyFraming::chunked) head += "Transfer-Encoding: chunked\r\n";
    head += "Connection: close\r\n\r\n";
    write_text(connection, head);
    write_body(connection, reply, [&](std::uint64_t n) {
      std::lock_guard g(lock);
      body_bytes[path] += n;
    });
    connection.close();
  }
};

HttpServer::HttpServer() : impl_(std::make_unique<Impl>(std::nullopt)) {}

HttpServer::HttpServer(TlsIdentity identity) : impl_(std::make_unique<Impl>(std::move(identity))) {}

HttpServer::~HttpServer() {
  {
    std::lock_guard g(impl_->lock);
    impl_->stop = true;
  }
  impl_->stopping.notify_all();
  // A connection of our own wakes the blocking accept.
  try {
    asio::io_context io;
    tcp::socket wake(io);
    wake.connect({asio::ip::make_address("127.0.0.1"), impl_->port});
  } catch (const std::exception&) {
  }
  impl_->thread.join();
  // A client that neither sends its request nor reads its answer (one that
  // keeps a refused connection open) would hold its thread, and this join, for
  // ever: the server's side of every connection is shut first.
  for (const auto& socket : impl_->sockets) {
    boost::system::error_code ignored;
    socket->shutdown(tcp::socket::shutdown_both, ignored);
  }
  for (std::thread& t : impl_->connections) t.join();
}

std::string HttpServer::url() const {
  return (impl_->identity ? "https" : "http") + std::string("://127.0.0.1:") + std::to_string(impl_->port);
}

void HttpServer::route(const std::string& path, HttpReply reply) { route_in_turn(path, {std::move(reply)}); }

void HttpServer::route_in_turn(const std::string& path, std::vector<HttpReply> replies) {
  std::lock_guard g(impl_->lock);
  impl_->routes[path] = std::move(replies);
}

std::uint64_t HttpServer::body_bytes_sent(const std::string& path) const {
  std::lock_guard g(impl_->lock);
  const auto it = impl_->body_bytes.find(path);
  return it == impl_->body_bytes.end() ? 0 : it->second;
}

int HttpServer::hits(const std::string& path) const {
  std::lock_guard g(impl_->lock);
  const auto it = impl_->hits.find(path);
  return it == impl_->hits.end() ? 0 : it->second;
}

HttpReply redirect_to(std::string location, int status) {
  HttpReply reply;
  reply.status = status;
  reply.headers = {{"Location", std::move(location)}};
  return reply;
}

}  // namespace kv::test
