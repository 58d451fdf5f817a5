#include "platform/http.h"

#include <algorithm>
#include <optional>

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

// The five parts of a URI reference, split as RFC 3986 appendix B does; an
// absent part differs from an empty one.
struct UriParts {
  std::optional<std::string> scheme;
  std::optional<std::string> authority;
  std::string path;
  std::optional<std::string> query;
  std::optional<std::string> fragment;
};

UriParts split_uri(std::string_view text) {
  UriParts parts;
  if (const std::size_t hash = text.find('#'); hash != std::string_view::npos) {
    parts.fragment = std::string(text.substr(hash + 1));
    text = text.substr(0, hash);
  }
  if (const std::size_t question = text.find('?'); question != std::string_view::npos) {
    parts.query = std::string(text.substr(question + 1));
    text = text.substr(0, question);
  }
  if (const std::size_t colon = text.find_first_of(":/");
      colon != std::string_view::npos && colon > 0 && text[colon] == ':') {
    parts.scheme = std::string(text.substr(0, colon));
    text = text.substr(colon + 1);
  }
  if (text.starts_with("//")) {
    const std::size_t end = text.find('/', 2);
    parts.authority = std::string(text.substr(2, end == std::string_view::npos ? end : end - 2));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end);
  }
  parts.path = std::string(text);
  return parts;
}

// RFC 3986 section 5.2.4: "." and ".." segments resolved, never above the root.
std::string remove_dot_segments(std::string_view input) {
  std::string output;
  const auto drop_last_segment = [&output] {
    const std::size_t slash = output.rfind('/');
    output.erase(slash == std::string::npos ? 0 : slash);
  };
  while (!input.empty()) {
    if (input.starts_with("../")) {
      input.remove_prefix(3);
    } else if (input.starts_with("./")) {
      input.remove_prefix(2);
    } else if (input.starts_with("/./")) {
      input.remove_prefix(2);
    } else if (input == "/.") {
      input = "/";
    } else if (input.starts_with("/../")) {
      input.remove_prefix(3);
      drop_last_segment();
    } else if (input == "/..") {
      input = "/";
      drop_last_segment();
    } else if (input == "." || input == "..") {
      input = {};
    } else {
      const std::size_t end = input.find('/', 1);
      output.append(input.substr(0, end));
      input = end == std::string_view::npos ? std::string_view() : input.substr(end);
    }
  }
  return output;
}

// RFC 3986 section 5.2.3: a relative path joined to the folder of the base's path.
std::string merged_path(const UriParts& base, std::string_view path) {
  std::string merged;
  if (base.authority && base.path.empty()) {
    merged = "/";
  } else if (const std::size_t slash = base.path.rfind('/'); slash != std::string::npos) {
    merged = base.path.substr(0, slash + 1);
  }
  return merged.append(path);
}

std::string joined(const UriParts& parts) {
  std::string out;
  if (parts.scheme) out += *parts.scheme + ":";
  if (parts.authority) out += "//" + *parts.authority;
  out += parts.path;
  if (parts.query) out += "?" + *parts.query;
  if (parts.fragment) out += "#" + *parts.fragment;
  return out;
}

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

std::string http_resolve_location(std::string_view base_url, std::string_view location) {
  const UriParts base = split_uri(base_url);
  if (!base.scheme) return {};
  const UriParts ref = split_uri(location);
  UriParts target;
  target.fragment = ref.fragment;
  if (ref.scheme) {
    target = ref;
    target.path = remove_dot_segments(ref.path);
    return joined(target);
  }
  target.scheme = base.scheme;
  if (ref.authority) {
    target.authority = ref.authority;
    target.path = remove_dot_segments(ref.path);
    target.query = ref.query;
    return joined(target);
  }
  target.authority = base.authority;
  if (ref.path.empty()) {
    target.path = base.path;
    target.query = ref.query ? ref.query : base.query;
  } else {
    target.path = remove_dot_segments(ref.path.starts_with("/") ? ref.path : merged_path(base, ref.path));
    target.query = ref.query;
  }
  return joined(target);
}

std::string http_body_too_large(std::uint64_t max_body) {
  return "response body larger than " + std::to_string(max_body) + " bytes";
}

Result<HttpStatus> http_get(const HttpGet& request, const HttpBodySink& sink) {
  const HttpDeadline deadline = std::chrono::steady_clock::now() + request.timeout;
  std::uint64_t received = 0;
  const HttpBodySink limited = [&](std::string_view piece) -> std::optional<std::string> {
    received += piece.size();
    if (request.max_body && received > request.max_body) return http_body_too_large(request.max_body);
    return sink(piece);
  };
  std::string url = request.url;
  if (!http_url_allowed(url)) return Error{"refused URL (https only): " + url};
  for (int hop = 0;; ++hop) {
    Result<HttpStatus> answer = http_get_once(request, url, deadline, limited);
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
