#include "support/http_server.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace kv::test {

namespace asio = boost::asio;
namespace http = boost::beast::http;
using tcp = asio::ip::tcp;

struct HttpServer::Impl {
  asio::io_context io;
  tcp::acceptor acceptor{io, {asio::ip::make_address("127.0.0.1"), 0}};
  std::uint16_t port = acceptor.local_endpoint().port();
  mutable std::mutex lock;
  std::condition_variable stopping;
  bool stop = false;
  std::map<std::string, HttpReply> routes;
  std::map<std::string, int> hits;
  std::vector<std::thread> connections;  // each answered on its own thread, so a slow one holds up no other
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
      connections.emplace_back([this, s = std::make_shared<tcp::socket>(std::move(socket))] {
        try {
          serve(*s);
        } catch (const std::exception&) {
          // The client went away mid-answer (a refused body, a deadline).
        }
      });
    }
  }

  // Waits, unless the server stops first; false when it stops.
  bool wait(std::chrono::milliseconds delay) {
    std::unique_lock g(lock);
    return !stopping.wait_for(g, delay, [this] { return stop; });
  }

  void serve(tcp::socket& socket) {
    boost::beast::flat_buffer buffer;
    http::request<http::empty_body> request;
    http::read(socket, buffer, request);
    std::string path(request.target());
    path = path.substr(0, path.find('?'));
    HttpReply reply;
    {
      std::lock_guard g(lock);
      ++hits[path];
      const auto it = routes.find(path);
      reply = it != routes.end() ? it->second : HttpReply{404, "no such route"};
    }
    if (reply.delay.count() > 0 && !wait(reply.delay)) return;

    const std::uint64_t length = reply.generated_bytes ? reply.generated_bytes : reply.body.size();
    http::response<http::empty_body> head{static_cast<http::status>(reply.status), 11};
    for (const auto& [name, value] : reply.headers) head.set(name, value);
    head.content_length(length);
    head.keep_alive(false);
    http::response_serializer<http::empty_body> serializer(head);
    http::write_header(socket, serializer);

    const std::uint64_t sent_bytes = reply.cut_short ? length / 2 : length;
    if (!reply.generated_bytes) {
      asio::write(socket, asio::buffer(reply.body.data(), sent_bytes));
    } else {
      const std::string piece(65536, 'x');
      for (std::uint64_t sent = 0; sent < sent_bytes;) {
        const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(piece.size(), sent_bytes - sent));
        asio::write(socket, asio::buffer(piece.data(), n));
        sent += n;
      }
    }
    socket.shutdown(tcp::socket::shutdown_both);
  }
};

HttpServer::HttpServer() : impl_(std::make_unique<Impl>()) {}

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
  for (std::thread& t : impl_->connections) t.join();
}

std::string HttpServer::url() const { return "http://127.0.0.1:" + std::to_string(impl_->port); }

void HttpServer::route(const std::string& path, HttpReply reply) {
  std::lock_guard g(impl_->lock);
  impl_->routes[path] = std::move(reply);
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
