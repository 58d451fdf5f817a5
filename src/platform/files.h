// File seam: the few file operations whose behaviour differs by platform
// (sharing, error texts, atomic replacement). Paths are UTF-8.
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"

namespace kv::platform {

// The whole file as bytes; the error is the system's text.
Result<std::string> read_file(const std::string& path);

// Appends bytes, creating the file when missing; the file stays open to
// readers, writers and deletion by others only for the write.
bool append_file(const std::string& path, std::string_view bytes);

// Writes a temporary file beside the target and renames it over the target,
// so that a failed write never leaves a half-written file.
bool replace_file(const std::string& path, std::string_view bytes);

// Creates the file only when no file of that name exists, so that nothing
// earlier is ever overwritten; a failed write leaves no file behind.
enum class CreateResult { created, exists, failed };
CreateResult create_new_file(const std::string& path, std::string_view bytes);

}  // namespace kv::platform
