// Where a capture's sample goes: a file name made from the window's title (or
// its process), safe on Windows, in a folder where no earlier sample is ever
// overwritten.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

namespace kv {

// Longest file-name stem made from a title, in characters.
inline constexpr std::size_t SAMPLE_STEM_MAX_CHARS = 120;

// Drops invisible and control characters, replaces the characters Windows
// refuses in a name by "_" and trims trailing dots and spaces; "untitled" when
// nothing is left.
std::string sanitize_file_name(std::string_view text);

// The sample's name without ".json": the sanitised title, or for an untitled
// window "{process}_{unix seconds}"; a title that the cut leaves empty falls
// back to that form, or to "window" without a process. Capped at
// SAMPLE_STEM_MAX_CHARS, and where the file system counts bytes so that the
// whole name fits 255 bytes; a reserved device name (CON, NUL, COM1, CONIN$,
// ... also with an extension) gets a "_" before it.
std::string sample_file_stem(std::string_view title, std::string_view process, std::uint64_t unix_seconds);

// Creates "{folder}/{stem}.json", or "{stem}_2.json", "{stem}_3.json", ... when a
// file of that name exists. The path written, or why no file could be made.
Result<std::string> write_new_sample(const std::string& folder, const std::string& stem, std::string_view bytes);

}  // namespace kv
