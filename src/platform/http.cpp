#include "platform/http.h"

#include <algorithm>

namespace kv::platform {
namespace {

// A server that redirects more often than this is going round in circles.
constexpr int kMaxRedirects = 10;

bool starts_with_ci(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin(), [](char p, char t) {
           return p == (t >= 'A' && t <= 'Z' ? t + 32 : t);
         });
}

bool is_https(std::string_view url) { return starts_with_ci(url, "https://"); }

// The host of an http or https URL as written ("[::1]" keeps its brackets).
std::string_view url_host(std::string_view url) {
  const std::size_t start = url.find("://");
  if (start == std::string_view::npos) return {};
  std::string_view rest = url.substr(start + 3);
  rest = rest.substr(0, rest.find_first_of("/?#"));
  if (rest.find('@') != std::string_view::npos) return {};  // user information is never ours
  if (rest.starts_with("[")) return rest.substr(0, rest.find(']') + 1);
  return rest.substr(0, rest.find(':'));
}

bool is_redirect(int code) { return code == 301 || code == 302 || code == 303 || code == 307 || code == 308; }

}  // namespace

bool http_url_allowed(std::string_view url) {
  if (is_https(url)) return !url_host(url).empty();
  if (!starts_with_ci(url, "http://")) return false;
  const std::string_view host = url_host(url);
  return host == "127.0.0.1" || host == "[::1]";
}

bool http_redirect_allowed(std::string_view from, std::string_view to) {
  return http_url_allowed(to) && (is_https(to) || !is_https(from));
}

std::string http_resolve_location(std::string_view base, std::string_view location) {
  if (location.empty()) return {};
  const std::size_t scheme_end = base.find("://");
  if (scheme_end == std::string_view::npos) return {};
  if (location.find("://") != std::string_view::npos) return std::string(location);
  if (location.starts_with("//")) return std::string(base.substr(0, scheme_end + 1)) + std::string(location);
  const std::size_t path_start = base.find('/', scheme_end + 3);
  const std::string_view origin = base.substr(0, path_start);
  if (location.starts_with("/")) return std::string(origin) + std::string(location);
  // Relative to the folder of the current path, its query left out.
  std::string_view path = path_start == std::string_view::npos ? "/" : base.substr(path_start);
  path = path.substr(0, path.find_first_of("?#"));
  return std::string(origin) + std::string(path.substr(0, path.rfind('/') + 1)) + std::string(location);
}

Result<HttpStatus> http_get(const HttpGet& request, const HttpBodySink& sink) {
  const HttpDeadline deadline = std::chrono::steady_clock::now() + request.timeout;
  std::uint64_t received = 0;
  const HttpBodySink limited = [&](std::string_view piece) -> std::optional<std::string> {
    received += piece.size();
    if (request.max_body && received > request.max_body) {
      return "response body larger than " + std::to_string(request.max_body) + " bytes";
    }
    return sink(piece);
  };
  std::string url = request.url;
  if (!http_url_allowed(url)) return Error{"refused URL (https only): " + url};
  for (int hop = 0;; ++hop) {
    Result<HttpStatus> answer = http_get_once(url, deadline, limited);
    if (!answer || !is_redirect(answer->code) || answer->location.empty()) return answer;
    if (hop == kMaxRedirects) return Error{"too many redirects"};
    std::string next = http_resolve_location(url, answer->location);
    if (!http_redirect_allowed(url, next)) {
      return Error{"refused redirect from " + url + " to " + (next.empty() ? answer->location : next)};
    }
    url = std::move(next);
  }
}

}  // namespace kv::platform
