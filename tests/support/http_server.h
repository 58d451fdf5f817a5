// A real HTTP server on 127.0.0.1 for the update tests: scripted routes, a hit
// counter per path, and answers that misbehave on purpose (slow, cut short,
// oversized). One connection at a time; stops when dropped.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace kv::test {

struct HttpReply {
  HttpReply(int status = 200, std::string body = {}) : status(status), body(std::move(body)) {}
  int status;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
  std::chrono::milliseconds delay{0};  // waited before the answer
  std::uint64_t generated_bytes = 0;   // a body of this many 'x', streamed, in place of `body`
  bool cut_short = false;              // announces the whole body, sends half of it and closes
};

class HttpServer {
 public:
  HttpServer();
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // "http://127.0.0.1:<port>"
  std::string url() const;
  void route(const std::string& path, HttpReply reply);
  // Requests of the path (the query left out) so far.
  int hits(const std::string& path) const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// A redirect to `location`.
HttpReply redirect_to(std::string location, int status = 302);

}  // namespace kv::test
