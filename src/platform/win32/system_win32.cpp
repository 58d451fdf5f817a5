#include <windows.h>

#include <string>

#include "platform/system.h"
#include "platform/win32/handles.h"
#include "base/text.h"

namespace kv::win32 {

std::wstring widen(std::string_view utf8) {
  const std::u16string wide = text::utf8_to_utf16(utf8);
  return std::wstring(wide.begin(), wide.end());
}

std::string narrow(std::wstring_view wide) {
  return text::utf16_to_utf8(std::u16string_view(reinterpret_cast<const char16_t*>(wide.data()), wide.size()));
}

std::string system_error_text(DWORD code) {
  wchar_t* buffer = nullptr;
  const DWORD n =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text = n ? narrow(std::wstring_view(buffer, n)) : "error " + std::to_string(code);
  if (buffer) LocalFree(buffer);
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
  return text;
}

}  // namespace kv::win32

namespace kv::platform {
namespace {

class Win32System final : public System {
 public:
  bool env_present(std::string_view name) override {
    const std::wstring wname = win32::widen(name);
    SetLastError(ERROR_SUCCESS);
    const DWORD n = GetEnvironmentVariableW(wname.c_str(), nullptr, 0);
    return n > 0 || GetLastError() != ERROR_ENVVAR_NOT_FOUND;
  }

  std::optional<std::string> env(std::string_view name) override {
    const std::wstring wname = win32::widen(name);
    SetLastError(ERROR_SUCCESS);
    DWORD n = GetEnvironmentVariableW(wname.c_str(), nullptr, 0);
    if (n == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    std::wstring value(n, L'\0');
    n = GetEnvironmentVariableW(wname.c_str(), value.data(), n);
    value.resize(n);
    std::string out;
    if (!text::utf16_to_utf8_strict(std::u16string_view(reinterpret_cast<const char16_t*>(value.data()), value.size()),
                                    out))
      return std::nullopt;
    return out;
  }

  std::string exe_path() override {
    std::wstring buffer(MAX_PATH, L'\0');
    for (int attempt = 0; attempt < 6; ++attempt) {
      const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
      if (n == 0) return {};
      if (n < buffer.size()) {
        buffer.resize(n);
        return win32::narrow(buffer);
      }
      buffer.resize(buffer.size() * 2);
    }
    return {};
  }
};

}  // namespace

System& real_system() {
  static Win32System system;
  return system;
}

std::string user_data_folder() { return system().env("APPDATA").value_or(""); }

}  // namespace kv::platform
