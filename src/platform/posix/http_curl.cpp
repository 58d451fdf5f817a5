// The HTTP backend on Linux: libcurl, one easy handle per exchange.
#include <curl/curl.h>

#include <cstdlib>
#include <memory>
#include <mutex>

#include "platform/http.h"

namespace kv::platform {
namespace {

struct Exchange {
  const HttpGet* request = nullptr;
  const HttpBodySink* sink = nullptr;
  HttpStatus status;
  std::optional<std::uint64_t> content_length;
  std::optional<std::string> sink_error;
  bool head_only = false;  // a final answer that is not 2xx: its body is never read
};

std::string trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1));
}

bool has_name(std::string_view line, std::string_view name) {
  return line.size() > name.size() && curl_strnequal(line.data(), name.data(), name.size());
}

// Stops the transfer at the end of a head when its body is not wanted, or is
// announced larger than the limit; the status line and the headers are kept.
std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& x = *static_cast<Exchange*>(user);
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    // A new status line (after an interim 1xx answer): the reason phrase follows the code.
    const std::size_t code_start = line.find(' ');
    const std::size_t reason_start = code_start == std::string_view::npos ? code_start : line.find(' ', code_start + 1);
    x.status.code =
        code_start == std::string_view::npos ? 0 : std::atoi(std::string(line.substr(code_start + 1, 3)).c_str());
    x.status.reason = reason_start == std::string_view::npos ? "" : trimmed(line.substr(reason_start + 1));
    x.status.location.clear();
    x.content_length.reset();
  } else if (has_name(line, "location:")) {
    x.status.location = trimmed(line.substr(9));
  } else if (has_name(line, "content-length:")) {
    x.content_length = std::strtoull(trimmed(line.substr(15)).c_str(), nullptr, 10);
  } else if (trimmed(line).empty() && x.status.code >= 200) {
    if (x.status.code > 299) {
      x.head_only = true;
      return 0;
    }
    if (x.request->max_body && x.content_length && *x.content_length > x.request->max_body) {
      x.sink_error = http_body_too_large(x.request->max_body);
      return 0;
    }
  }
  return size * count;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& x = *static_cast<Exchange*>(user);
  if (auto error = (*x.sink)(std::string_view(data, size * count))) {
    x.sink_error = std::move(error);
    return CURL_WRITEFUNC_ERROR;
  }
  return size * count;
}

}  // namespace

Result<HttpStatus> http_get_once(const HttpGet& request, const std::string& url, HttpDeadline deadline,
                                 const HttpBodySink& sink) {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  if (left.count() <= 0) return Error{"Timeout was reached"};

  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return Error{"curl_easy_init failed"};
  Exchange x;
  x.request = &request;
  x.sink = &sink;
  char error_text[CURL_ERROR_SIZE] = {};
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  if (!request.ca_file.empty()) {
    curl_easy_setopt(c, CURLOPT_CAINFO, request.ca_file.c_str());
    curl_easy_setopt(c, CURLOPT_CAPATH, nullptr);
  }
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
  // The loopback address is never sent through a proxy.
  curl_easy_setopt(c, CURLOPT_NOPROXY, "127.0.0.1,::1");
  // A proxy's own answer to CONNECT is not the server's head.
  curl_easy_setopt(c, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &x);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &x);
  const CURLcode rc = curl_easy_perform(c);
  if (x.sink_error) return Error{*x.sink_error};
  if (x.head_only) return x.status;
  if (rc != CURLE_OK) return Error{error_text[0] ? std::string(error_text) : std::string(curl_easy_strerror(rc))};
  long code = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &code);
  x.status.code = static_cast<int>(code);
  return x.status;
}

}  // namespace kv::platform
