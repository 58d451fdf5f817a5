#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/files.h"

namespace kv::platform {
namespace {

struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

}  // namespace

Result<std::string> read_file(const std::string& path, std::uint64_t max_bytes) {
  Fd f{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
  if (f.fd < 0) return Error{std::strerror(errno)};
  const Error too_large{"larger than " + std::to_string(max_bytes) + " bytes"};
  std::string out;
  // One allocation for the usual file; the loop still reads to the real end.
  if (struct stat info{}; ::fstat(f.fd, &info) == 0 && info.st_size > 0) {
    if (static_cast<std::uint64_t>(info.st_size) > max_bytes) return too_large;
    out.reserve(static_cast<std::size_t>(info.st_size));
  }
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(f.fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Error{std::strerror(errno)};
    }
    if (n == 0) break;
    // A file that grows while it is read, or a device without a size.
    if (static_cast<std::uint64_t>(n) > max_bytes - out.size()) return too_large;
    out.append(buffer, static_cast<std::size_t>(n));
  }
  return out;
}

bool append_file(const std::string& path, std::string_view bytes) {
  Fd f{::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644)};
  return f.fd >= 0 && write_all(f.fd, bytes);
}

bool replace_file(const std::string& path, std::string_view bytes, std::string* error) {
  const std::string temp = path + ".tmp";
  const auto fail = [&] {
    if (error) *error = std::strerror(errno);
    ::unlink(temp.c_str());
    return false;
  };
  {
    Fd f{::open(temp.c_str(), O_WRONLY | O_TRUNC | O_CREAT | O_CLOEXEC, 0644)};
    if (f.fd < 0) {
      if (error) *error = std::strerror(errno);
      return false;
    }
    if (!write_all(f.fd, bytes) || ::fsync(f.fd) != 0) return fail();
  }
  if (std::rename(temp.c_str(), path.c_str()) != 0) return fail();
  return true;
}

CreateResult create_new_file(const std::string& path, std::string_view bytes, std::string* error) {
  Fd f{::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644)};
  if (f.fd < 0 && errno == EEXIST) return CreateResult::exists;
  if (f.fd < 0 || !write_all(f.fd, bytes)) {
    if (error) *error = std::strerror(errno);
    if (f.fd >= 0) ::unlink(path.c_str());
    return CreateResult::failed;
  }
  return CreateResult::created;
}

bool file_names_count_bytes() { return true; }

Result<File> File::create_for_write(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) return Error{std::strerror(errno)};
  return File(fd);
}

Result<File> File::open_held(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Error{std::strerror(errno)};
  return File(fd);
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
  if (handle_ >= 0) ::close(static_cast<int>(std::exchange(handle_, -1)));
}

std::optional<std::string> File::write_all(std::string_view bytes) {
  if (!kv::platform::write_all(static_cast<int>(handle_), bytes)) return std::string(std::strerror(errno));
  return std::nullopt;
}

Result<std::size_t> File::read(std::span<std::uint8_t> buffer) {
  std::size_t filled = 0;
  while (filled < buffer.size()) {
    const ssize_t n = ::read(static_cast<int>(handle_), buffer.data() + filled, buffer.size() - filled);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Error{std::strerror(errno)};
    }
    if (n == 0) break;
    filled += static_cast<std::size_t>(n);
  }
  return filled;
}

}  // namespace kv::platform
