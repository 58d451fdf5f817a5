// HTTP seam: one GET with an overall deadline, the body streamed to the caller
// (libcurl on Linux, WinHTTP on Windows). Certificates are always checked; the
// redirects are followed here, hop by hop, so that both backends keep the same
// rule: every URL is https, except plain http to the loopback address (a local
// test server), and an https hop never leads to plain http.
// Thread: any; each call is independent.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace kv::platform {

using HttpDeadline = std::chrono::steady_clock::time_point;

// Takes one piece of the body as it arrives; an error text stops the transfer
// and becomes the request's error.
using HttpBodySink = std::function<std::optional<std::string>(std::string_view piece)>;

struct HttpStatus {
  int code = 0;
  std::string reason;    // reason phrase of the status line, as sent
  std::string location;  // Location header, for redirects
};

struct HttpGet {
  std::string url;
  std::chrono::milliseconds timeout{0};  // the whole exchange: connecting, redirects, body
  std::uint64_t max_body = 0;            // bytes; 0 for no limit
  // A PEM file of the certificates trusted in place of the system's store
  // (a test's own server); empty: the system's store.
  std::string ca_file;
};

// The GET with its redirects. The body of a 2xx answer goes to the sink; any
// other status comes back as soon as its head is read, without its body. An
// error when no usable answer came (connection, TLS, deadline, refused URL or
// redirect, body limit, a body cut short).
Result<HttpStatus> http_get(const HttpGet& request, const HttpBodySink& sink);

// https, or http to 127.0.0.1 or [::1].
bool http_url_allowed(std::string_view url);
// A redirect hop: to an allowed URL, and never from https to plain http.
bool http_redirect_allowed(std::string_view from, std::string_view to);
// The URL a Location header leads to from `base`, resolved as RFC 3986
// section 5 does; empty when `base` has no scheme.
std::string http_resolve_location(std::string_view base, std::string_view location);

// The error of a body over `max_body` bytes, announced or streamed.
std::string http_body_too_large(std::uint64_t max_body);

// The backend: one exchange of `url` with no redirect following, ending by
// `deadline`. Streams the body of a 2xx answer only, and refuses one whose
// announced length is over the request's limit before reading it.
Result<HttpStatus> http_get_once(const HttpGet& request, const std::string& url, HttpDeadline deadline,
                                 const HttpBodySink& sink);

}  // namespace kv::platform
