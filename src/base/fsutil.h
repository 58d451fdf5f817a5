// Paths: the program keeps them as UTF-8 text and converts at the file system.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace kv::fs {

std::filesystem::path path_from_utf8(std::string_view utf8);
std::string path_to_utf8(const std::filesystem::path& path);

// Joins a name to a folder; an empty folder leaves the name relative.
std::string join(std::string_view dir, std::string_view name);

bool exists(std::string_view utf8_path);

}  // namespace kv::fs
