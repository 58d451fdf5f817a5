// The HTTP backend on Linux: libcurl, one easy handle per exchange.
#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "platform/http.h"

namespace kv::platform {
namespace {

struct Exchange {
  const HttpBodySink* sink = nullptr;
  HttpStatus status;
  std::optional<std::string> sink_error;
  CURL* curl = nullptr;
};

std::string trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(" \t\r\n") - first + 1));
}

std::size_t on_header(char* data, std::size_t size, std::size_t count, void* user) {
  auto& x = *static_cast<Exchange*>(user);
  const std::string_view line(data, size * count);
  if (line.starts_with("HTTP/")) {
    // A new status line (after an interim 1xx answer): the reason phrase follows the code.
    const std::size_t code_start = line.find(' ');
    const std::size_t reason_start = code_start == std::string_view::npos ? code_start : line.find(' ', code_start + 1);
    x.status.reason = reason_start == std::string_view::npos ? "" : trimmed(line.substr(reason_start + 1));
    x.status.location.clear();
  } else if (line.size() > 9 && curl_strnequal(line.data(), "location:", 9)) {
    x.status.location = trimmed(line.substr(9));
  }
  return size * count;
}

std::size_t on_body(char* data, std::size_t size, std::size_t count, void* user) {
  auto& x = *static_cast<Exchange*>(user);
  long code = 0;
  curl_easy_getinfo(x.curl, CURLINFO_RESPONSE_CODE, &code);
  if (code < 200 || code > 299) return size * count;  // only a 2xx body is wanted
  if (auto error = (*x.sink)(std::string_view(data, size * count))) {
    x.sink_error = std::move(error);
    return CURL_WRITEFUNC_ERROR;
  }
  return size * count;
}

}  // namespace

Result<HttpStatus> http_get_once(const std::string& url, HttpDeadline deadline, const HttpBodySink& sink) {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  if (left.count() <= 0) return Error{"Timeout was reached"};

  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) return Error{"curl_easy_init failed"};
  Exchange x;
  x.sink = &sink;
  x.curl = curl.get();
  char error_text[CURL_ERROR_SIZE] = {};
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(left.count()));
  // The loopback address is never sent through a proxy.
  curl_easy_setopt(c, CURLOPT_NOPROXY, "127.0.0.1,::1");
  curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error_text);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &x);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &x);
  const CURLcode rc = curl_easy_perform(c);
  if (x.sink_error) return Error{*x.sink_error};
  if (rc != CURLE_OK) return Error{error_text[0] ? std::string(error_text) : std::string(curl_easy_strerror(rc))};
  long code = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &code);
  x.status.code = static_cast<int>(code);
  return x.status;
}

}  // namespace kv::platform
