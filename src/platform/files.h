// File seam: the few file operations whose behaviour differs by platform
// (sharing, error texts, atomic replacement). Paths are UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/result.h"

namespace kv::platform {

// The whole file as bytes; the error is the system's text. A file longer than
// `max_bytes` is refused without reading more of it than that.
Result<std::string> read_file(const std::string& path, std::uint64_t max_bytes = UINT64_MAX);

// Appends bytes, creating the file when missing; the file stays open to
// readers, writers and deletion by others only for the write.
bool append_file(const std::string& path, std::string_view bytes);

// Writes a temporary file beside the target and renames it over the target,
// so that a failed write never leaves a half-written file. On failure the
// system's text goes to `error` when one is given.
bool replace_file(const std::string& path, std::string_view bytes, std::string* error = nullptr);

// Creates the file only when no file of that name exists, so that nothing
// earlier is ever overwritten; a failed write leaves no file behind. A failure's
// system text goes to `error` when one is given.
enum class CreateResult { created, exists, failed };
CreateResult create_new_file(const std::string& path, std::string_view bytes, std::string* error = nullptr);

// Whether the file system limits a name to 255 UTF-8 bytes (else to 255 UTF-16 units).
bool file_names_count_bytes();

// An open file, closed when dropped. Errors are the system's texts.
class File {
 public:
  // Created, or emptied when it exists, for writing.
  static Result<File> create_for_write(const std::string& path);
  // Opened for reading. On Windows nobody can write, replace or delete the file
  // while it stays open here; others may still read it (and so run it).
  static Result<File> open_held(const std::string& path);

  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  // Writes everything; the error text on failure.
  std::optional<std::string> write_all(std::string_view bytes);
  // Fills the buffer as far as the file goes; 0 at its end.
  Result<std::size_t> read(std::span<std::uint8_t> buffer);
  void close();

 private:
  explicit File(std::intptr_t handle) : handle_(handle) {}
  std::intptr_t handle_ = -1;  // a file descriptor or a HANDLE; -1 when closed
};

}  // namespace kv::platform
