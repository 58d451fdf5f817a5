// The HTTP backend on Windows: WinHTTP in blocking mode. WinHTTP has time-outs
// per operation only, so each operation gets what is left of the overall
// deadline and the body loop checks the deadline after every piece.
#include <windows.h>
#include <winhttp.h>

#include <algorithm>
#include <vector>

#include "platform/http.h"
#include "platform/win32/handles.h"

namespace kv::platform {
namespace {

using win32::narrow;
using win32::widen;

inline void close_internet(HINTERNET h) { WinHttpCloseHandle(h); }
using unique_internet = win32::unique_any<HINTERNET, close_internet>;

std::string error_text(DWORD code) {
  HMODULE module = GetModuleHandleW(L"winhttp.dll");
  wchar_t* buffer = nullptr;
  const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS |
                      (module ? FORMAT_MESSAGE_FROM_HMODULE : 0) | FORMAT_MESSAGE_FROM_SYSTEM;
  const DWORD n = FormatMessageW(flags, module, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = n ? std::wstring(buffer, n) : std::wstring();
  if (buffer) LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\r' || text.back() == L'\n' || text.back() == L' ')) text.pop_back();
  if (text.empty()) text = L"WinHTTP error";
  return narrow(text) + " (error " + std::to_string(code) + ")";
}

Error last_error() { return Error{error_text(GetLastError())}; }

int ms_left(HttpDeadline deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  return static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, 0x7fffffff));
}

// Every blocking step may take at most what is left of the deadline.
bool limit_to_deadline(HINTERNET request, HttpDeadline deadline) {
  const int left = std::max(ms_left(deadline), 1);
  // The wait for the response headers has a time-out of its own.
  DWORD headers = static_cast<DWORD>(left);
  return WinHttpSetTimeouts(request, left, left, left, left) &&
         WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &headers, sizeof headers);
}

std::optional<std::wstring> query_text(HINTERNET request, DWORD what) {
  DWORD size = 0;
  WinHttpQueryHeaders(request, what, WINHTTP_HEADER_NAME_BY_INDEX, nullptr, &size, WINHTTP_NO_HEADER_INDEX);
  if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || size == 0) return std::nullopt;
  std::wstring text(size / sizeof(wchar_t), L'\0');
  if (!WinHttpQueryHeaders(request, what, WINHTTP_HEADER_NAME_BY_INDEX, text.data(), &size, WINHTTP_NO_HEADER_INDEX)) {
    return std::nullopt;
  }
  text.resize(size / sizeof(wchar_t));
  return text;
}

std::string trimmed(const std::wstring& text) {
  const std::size_t first = text.find_first_not_of(L" \t\r\n");
  if (first == std::wstring::npos) return {};
  return narrow(text.substr(first, text.find_last_not_of(L" \t\r\n") - first + 1));
}

}  // namespace

Result<HttpStatus> http_get_once(const HttpGet& request_info, const std::string& url, HttpDeadline deadline,
                                 const HttpBodySink& sink) {
  if (ms_left(deadline) == 0) return Error{"The operation timed out"};
  // WinHTTP checks certificates against the system's store only; never fall back to no check.
  if (!request_info.ca_file.empty()) return Error{"a certificate file of its own is not supported by WinHTTP"};
  const std::wstring wide_url = widen(url);
  URL_COMPONENTS parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwSchemeLength = parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength = DWORD(-1);
  if (!WinHttpCrackUrl(wide_url.c_str(), 0, 0, &parts)) return last_error();
  const std::wstring host(parts.lpszHostName, parts.dwHostNameLength);
  std::wstring path(parts.lpszUrlPath, parts.dwUrlPathLength);
  // The query goes to the server; a fragment never does.
  const std::wstring extra(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  path.append(extra.substr(0, extra.find(L'#')));
  if (path.empty()) path = L"/";
  const bool secure = parts.nScheme == INTERNET_SCHEME_HTTPS;

  // No user agent of our own: the server sees no request header of the program's.
  unique_internet session(
      WinHttpOpen(nullptr, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME, WINHTTP_NO_PROXY_BYPASS, 0));
  if (!session) return last_error();
  unique_internet connection(WinHttpConnect(session.get(), host.c_str(), parts.nPort, 0));
  if (!connection) return last_error();
  unique_internet request(WinHttpOpenRequest(connection.get(), L"GET", path.c_str(), nullptr, WINHTTP_NO_REFERER,
                                             WINHTTP_DEFAULT_ACCEPT_TYPES, secure ? WINHTTP_FLAG_SECURE : 0));
  if (!request) return last_error();
  // Redirects are followed by the caller, which checks every hop.
  DWORD never = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
  if (!WinHttpSetOption(request.get(), WINHTTP_OPTION_REDIRECT_POLICY, &never, sizeof never)) return last_error();
  if (!limit_to_deadline(request.get(), deadline)) return last_error();
  if (!WinHttpSendRequest(request.get(), WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0) ||
      !WinHttpReceiveResponse(request.get(), nullptr)) {
    return last_error();
  }

  HttpStatus status;
  DWORD code = 0;
  DWORD size = sizeof code;
  if (!WinHttpQueryHeaders(request.get(), WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                           WINHTTP_HEADER_NAME_BY_INDEX, &code, &size, WINHTTP_NO_HEADER_INDEX)) {
    return last_error();
  }
  status.code = static_cast<int>(code);
  status.reason = trimmed(query_text(request.get(), WINHTTP_QUERY_STATUS_TEXT).value_or(L""));
  status.location = trimmed(query_text(request.get(), WINHTTP_QUERY_LOCATION).value_or(L""));
  if (code < 200 || code > 299) return status;

  std::optional<std::uint64_t> expected;
  if (auto length = query_text(request.get(), WINHTTP_QUERY_CONTENT_LENGTH)) {
    expected = std::wcstoull(length->c_str(), nullptr, 10);
  }
  if (request_info.max_body && expected && *expected > request_info.max_body) {
    return Error{http_body_too_large(request_info.max_body)};
  }
  std::uint64_t received = 0;
  std::vector<char> buffer(8192);
  for (;;) {
    if (ms_left(deadline) == 0) return Error{"The operation timed out"};
    if (!limit_to_deadline(request.get(), deadline)) return last_error();
    DWORD n = 0;
    if (!WinHttpReadData(request.get(), buffer.data(), static_cast<DWORD>(buffer.size()), &n)) return last_error();
    if (n == 0) break;
    received += n;
    if (auto error = sink(std::string_view(buffer.data(), n))) return Error{*error};
  }
  // WinHTTP may report a connection that closed early as a plain end of data.
  if (expected && received < *expected) {
    return Error{"connection closed after " + std::to_string(received) + " of " + std::to_string(*expected) + " bytes"};
  }
  return status;
}

}  // namespace kv::platform
