// What the update's own files share.
#pragma once

#include <cstdint>
#include <string>

#include "base/result.h"
#include "platform/files.h"

namespace kv {

// download_verified that keeps the verified file open (held against writes)
// for the caller and, when `bytes` is given, fills it with the bytes that were
// verified; the error text as download_verified gives it.
Result<platform::File> download_and_hold(const std::string& url, const std::string& path, const std::string& sha256,
                                         std::uint64_t max_bytes, std::string* bytes = nullptr);

// Deletes a file; a failure is ignored (the caller goes on either way).
void remove_quietly(const std::string& path);

}  // namespace kv
