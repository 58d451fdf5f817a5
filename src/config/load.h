// Finding, deciphering and parsing the rules document. Every call reads its
// sources afresh; only the document key and IV are kept.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/result.h"

namespace kv {

using Bytes = std::vector<std::uint8_t>;

// config.json beside the program (unless skipped), else the given enciphered
// file, else runtime.dat when its version is newer than the built-in copy's,
// else the built-in copy.
Result<Json> load_config_document(bool skip_config_json, const std::optional<std::string>& dat_path);

// A document is parsed and compiled whole, and its tables are kept for the
// program's life: a larger one is refused (the built-in one is about 55 KB).
inline constexpr std::size_t kMaxDocumentBytes = 4 * 1024 * 1024;

Result<Json> decrypt_and_parse_document(std::span<const std::uint8_t> bytes);

// The trimmed $meta.AppVersion of an enciphered document; none on any failure.
std::optional<std::string> document_app_version(std::span<const std::uint8_t> bytes);

// AES-256-CBC with strict PKCS#7 padding.
std::optional<Bytes> decrypt_document_bytes(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> key,
                                            std::span<const std::uint8_t> iv);

// Stored bytes combined with a rolling byte; empty unless the result is UTF-8.
std::string unscramble_bytes(std::span<const std::uint8_t> stored);

// Dotted numeric comparison, falling back to byte order for non-numeric versions.
bool app_version_is_newer(std::string_view candidate, std::string_view built_in);

// "Kelvorant" in the per-user data folder (platform::user_data_folder),
// created when missing; a relative "Kelvorant" when there is no such folder.
std::string app_data_dir();

// The built-in document's bytes.
std::span<const std::uint8_t> builtin_document_bytes();

}  // namespace kv
