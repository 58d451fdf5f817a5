#include <windows.h>

#include <algorithm>
#include <utility>

#include "platform/files.h"
#include "platform/win32/handles.h"

namespace kv::platform {
namespace {

std::string system_error_text(DWORD code) {
  return win32::system_error_text(code) + " (os error " + std::to_string(code) + ")";
}

bool write_all(HANDLE h, std::string_view bytes) {
  while (!bytes.empty()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
    if (!WriteFile(h, bytes.data(), chunk, &written, nullptr)) return false;
    bytes.remove_prefix(written);
  }
  return true;
}

}  // namespace

Result<std::string> read_file(const std::string& path, std::uint64_t max_bytes) {
  HANDLE h =
      CreateFileW(win32::widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return Error{system_error_text(GetLastError())};
  win32::unique_handle file(h);
  const Error too_large{"larger than " + std::to_string(max_bytes) + " bytes"};
  std::string out;
  // One allocation for the usual file; the loop still reads to the real end.
  if (LARGE_INTEGER size{}; GetFileSizeEx(file.get(), &size) && size.QuadPart > 0) {
    if (static_cast<std::uint64_t>(size.QuadPart) > max_bytes) return too_large;
    out.reserve(static_cast<std::size_t>(size.QuadPart));
  }
  char buffer[65536];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(file.get(), buffer, sizeof buffer, &n, nullptr)) return Error{system_error_text(GetLastError())};
    if (n == 0) break;
    // A file that grows while it is read.
    if (n > max_bytes - out.size()) return too_large;
    out.append(buffer, n);
  }
  return out;
}

bool append_file(const std::string& path, std::string_view bytes) {
  HANDLE h =
      CreateFileW(win32::widen(path).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  win32::unique_handle file(h);
  return write_all(file.get(), bytes);
}

bool replace_file(const std::string& path, std::string_view bytes, std::string* error) {
  const std::wstring target = win32::widen(path);
  const std::wstring temp = target + L".tmp";
  const auto fail = [&] {
    if (error) *error = system_error_text(GetLastError());
    DeleteFileW(temp.c_str());
    return false;
  };
  {
    HANDLE h = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      if (error) *error = system_error_text(GetLastError());
      return false;
    }
    win32::unique_handle file(h);
    if (!write_all(file.get(), bytes) || !FlushFileBuffers(file.get())) {
      const DWORD code = GetLastError();
      file.reset();
      SetLastError(code);
      return fail();
    }
  }
  if (!MoveFileExW(temp.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return fail();
  return true;
}

CreateResult create_new_file(const std::string& path, std::string_view bytes, std::string* error) {
  const std::wstring target = win32::widen(path);
  HANDLE h = CreateFileW(target.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_EXISTS || code == ERROR_ALREADY_EXISTS) return CreateResult::exists;
    if (error) *error = system_error_text(code);
    return CreateResult::failed;
  }
  win32::unique_handle file(h);
  if (!write_all(file.get(), bytes)) {
    if (error) *error = system_error_text(GetLastError());
    file.reset();
    DeleteFileW(target.c_str());
    return CreateResult::failed;
  }
  return CreateResult::created;
}

bool file_names_count_bytes() { return false; }

namespace {

HANDLE native(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }
std::intptr_t portable(HANDLE handle) { return reinterpret_cast<std::intptr_t>(handle); }

}  // namespace

Result<File> File::create_for_write(const std::string& path) {
  HANDLE h = CreateFileW(win32::widen(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return Error{system_error_text(GetLastError())};
  return File(portable(h));
}

Result<File> File::open_held(const std::string& path) {
  HANDLE h = CreateFileW(win32::widen(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return Error{system_error_text(GetLastError())};
  return File(portable(h));
}

File::File(File&& other) noexcept : handle_(std::exchange(other.handle_, -1)) {}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = std::exchange(other.handle_, -1);
  }
  return *this;
}

File::~File() { close(); }

void File::close() {
  if (handle_ != -1) CloseHandle(native(std::exchange(handle_, -1)));
}

std::optional<std::string> File::write_all(std::string_view bytes) {
  if (!kv::platform::write_all(native(handle_), bytes)) return system_error_text(GetLastError());
  return std::nullopt;
}

Result<std::size_t> File::read(std::span<std::uint8_t> buffer) {
  std::size_t filled = 0;
  while (filled < buffer.size()) {
    DWORD n = 0;
    const DWORD want = static_cast<DWORD>(std::min<std::size_t>(buffer.size() - filled, 1u << 30));
    if (!ReadFile(native(handle_), buffer.data() + filled, want, &n, nullptr)) {
      return Error{system_error_text(GetLastError())};
    }
    if (n == 0) break;
    filled += n;
  }
  return filled;
}

}  // namespace kv::platform
