// Verified downloads: the body streamed to the file, the file hashed from disk.
#include <array>
#include <filesystem>
#include <limits>

#include "base/fsutil.h"
#include "base/text.h"
#include "config/config.h"
#include "config/state.h"
#include "platform/clock.h"
#include "platform/crypto.h"
#include "platform/http.h"
#include "update/internal.h"
#include "update/update.h"

namespace kv {

namespace {

constexpr std::size_t kHashPiece = 65536;

// The digest as the server may write it, with blanks and upper case removed.
std::string normalised_digest(std::string_view text) {
  std::string out;
  for (std::size_t pos = 0; pos < text.size();) {
    const std::size_t start = pos;
    if (!text::is_white_space(text::decode_utf8(text, pos))) out.append(text.substr(start, pos - start));
  }
  return text::ascii_lower(out);
}

// The digest of the held file, read from its start, and the bytes read when
// asked for; none when a read fails.
std::optional<std::string> file_digest(platform::File& file, std::string* bytes) {
  platform::Sha256 sha;
  std::vector<std::uint8_t> piece(kHashPiece);
  for (;;) {
    const auto n = file.read(piece);
    if (!n) return std::nullopt;
    if (*n == 0) return platform::hex_digest(sha.finish());
    sha.update(std::span(piece.data(), *n));
    if (bytes) bytes->append(reinterpret_cast<const char*>(piece.data()), *n);
  }
}

struct Settings {
  std::int64_t attempts = 3;
  std::uint32_t delay_ms = 1000;
};

Settings read_settings() {
  std::int64_t count = 0;
  std::int64_t delay = 0;
  {
    auto state = STATE.lock();
    count = config_get_int(*state, {"Download", "RetryCount"}, 3);
    delay = config_get_int(*state, {"Download", "RetryDelayMs"}, 1000);
  }
  // 0 (and a negative count) still makes one attempt; a negative delay waits not at all.
  return {std::max<std::int64_t>(count, 1),
          static_cast<std::uint32_t>(std::clamp<std::int64_t>(delay, 0, std::numeric_limits<std::uint32_t>::max()))};
}

Result<platform::File> attempt(const UpdateHost& host, const std::string& url, const std::string& path,
                               const std::string& expected, std::uint64_t max_bytes, std::string* bytes) {
  std::optional<platform::File> out;
  std::optional<std::string> file_error;
  const auto open_out = [&] {
    if (out) return true;
    auto created = platform::File::create_for_write(path);
    if (!created) {
      file_error = created.error();
      return false;
    }
    out.emplace(std::move(*created));
    return true;
  };
  const platform::HttpGet request{url, host.download_timeout, max_bytes, host.ca_file};
  const auto answer = platform::http_get(request, [&](std::string_view piece) -> std::optional<std::string> {
    if (!open_out()) return file_error;
    file_error = out->write_all(piece);
    return file_error;
  });
  if (file_error) return Error{*file_error};
  if (!answer) return Error{"Download failed: " + answer.error()};
  if (answer->code < 200 || answer->code > 299) {
    return Error{"HTTP " + std::to_string(answer->code) + ": " + text::trim(answer->reason)};
  }
  if (!open_out()) return Error{*file_error};  // an empty body makes an empty file
  out->close();

  auto held = platform::File::open_held(path);
  if (!held) return Error{"SHA-256 compute failed"};
  if (bytes) bytes->clear();
  const auto actual = file_digest(*held, bytes);
  if (!actual) return Error{"SHA-256 compute failed"};
  if (*actual != expected) return Error{"SHA-256 mismatch: expected " + expected + " actual " + *actual};
  return std::move(*held);
}

}  // namespace

void remove_quietly(const std::string& path) {
  std::error_code ec;
  std::filesystem::remove(fs::path_from_utf8(path), ec);
}

Result<platform::File> download_and_hold(const std::string& url, const std::string& path, const std::string& sha256,
                                         std::uint64_t max_bytes, std::string* bytes) {
  const std::string expected = normalised_digest(sha256);
  if (expected.empty()) return Error{"Missing expected SHA-256 for: " + path};
  const Settings settings = read_settings();
  const auto host = update_host();
  std::string last;
  for (std::int64_t i = 0; i < settings.attempts; ++i) {
    if (i > 0) platform::clock().sleep_ms(settings.delay_ms);
    remove_quietly(path);
    auto file = attempt(*host, url, path, expected, max_bytes, bytes);
    if (file) return file;
    remove_quietly(path);
    last = file.error();
  }
  const std::string count = std::to_string(settings.attempts) + (settings.attempts == 1 ? " attempt" : " attempts");
  return Error{"Failed to download and verify after " + count + ": " + last};
}

std::optional<std::string> download_verified(const std::string& url, const std::string& path, const std::string& sha256,
                                             std::uint64_t max_bytes) {
  auto file = download_and_hold(url, path, sha256, max_bytes);
  if (!file) return file.error();
  return std::nullopt;
}

}  // namespace kv
