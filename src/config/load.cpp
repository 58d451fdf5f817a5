#include "config/load.h"

#include <algorithm>
#include <filesystem>

#include "build_config.h"
#include "config/config.h"
#include "config/debug.h"
#include "config/embedded_document.h"
#include "base/fsutil.h"
#include "platform/crypto.h"
#include "platform/files.h"
#include "platform/system.h"
#include "base/text.h"

namespace kv {
namespace {

std::span<const std::uint8_t> as_bytes(std::span<const unsigned char> s) { return {s.data(), s.size()}; }

const std::string& document_key() {
  static const std::string key = unscramble_bytes(as_bytes(scrambled_document_key()));
  return key;
}

const std::string& document_iv() {
  static const std::string iv = unscramble_bytes(as_bytes(scrambled_document_iv()));
  return iv;
}

std::optional<Bytes> decipher(std::span<const std::uint8_t> bytes) {
  const std::string& key = document_key();
  const std::string& iv = document_iv();
  return decrypt_document_bytes(bytes, {reinterpret_cast<const std::uint8_t*>(key.data()), key.size()},
                                {reinterpret_cast<const std::uint8_t*>(iv.data()), iv.size()});
}

std::span<const std::uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// One version component: optional "+", digits, fits in 32 bits.
std::optional<std::uint32_t> version_component(std::string_view component) {
  if (component.starts_with('+')) component.remove_prefix(1);
  if (component.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : component) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    if (value > 0xFFFF'FFFFull) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

std::vector<std::uint32_t> version_numbers(std::string_view version) {
  std::vector<std::uint32_t> numbers;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = version.find('.', start);
    if (auto n = version_component(version.substr(start, dot == std::string_view::npos ? dot : dot - start)))
      numbers.push_back(*n);
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  return numbers;
}

// The document's text parsed, unless it is larger than a document may be.
Result<Json> parse_document(std::string_view text, std::string_view what) {
  if (text.size() > kMaxDocumentBytes) {
    const std::string sizes = std::to_string(text.size()) + " bytes, at most " + std::to_string(kMaxDocumentBytes);
    app_log("RulesDocument|refused|source=" + std::string(what) + "|bytes=" + std::to_string(text.size()) +
                "|max-bytes=" + std::to_string(kMaxDocumentBytes),
            "ERROR");
    return Error{std::string(what) + " too large (" + sizes + ")"};
  }
  auto parsed = parse_json(text);
  if (!parsed) return Error{std::string(what) + " parse failed: " + parsed.error()};
  return std::move(parsed).value();
}

Result<Json> read_and_decipher(const std::string& path) {
  auto bytes = platform::read_file(path);
  if (!bytes) return Error{"dat read failed (" + path + "): " + bytes.error()};
  return decrypt_and_parse_document(bytes_of(*bytes));
}

}  // namespace

std::string unscramble_bytes(std::span<const std::uint8_t> stored) {
  std::string out(stored.size(), '\0');
  std::uint8_t roll = build::kScrambleStart;
  for (std::size_t i = 0; i < stored.size(); ++i) {
    out[i] = static_cast<char>(stored[i] ^ roll);
    roll = static_cast<std::uint8_t>(roll + build::kScrambleStep);
  }
  return text::is_valid_utf8(out) ? out : std::string();
}

std::optional<Bytes> decrypt_document_bytes(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> key,
                                            std::span<const std::uint8_t> iv) {
  if (key.size() != 32 || iv.size() != 16) return std::nullopt;
  if (bytes.empty() || bytes.size() % 16 != 0) return std::nullopt;
  auto plain = platform::aes256_cbc_decrypt_raw(bytes, std::span<const std::uint8_t, 32>(key.data(), 32),
                                                std::span<const std::uint8_t, 16>(iv.data(), 16));
  if (!plain || plain->size() != bytes.size()) return std::nullopt;
  const std::uint8_t pad = plain->back();
  if (pad < 1 || pad > 16) return std::nullopt;
  if (!std::all_of(plain->end() - pad, plain->end(), [pad](std::uint8_t b) { return b == pad; })) return std::nullopt;
  plain->resize(plain->size() - pad);
  return plain;
}

Result<Json> decrypt_and_parse_document(std::span<const std::uint8_t> bytes) {
  const auto plain = decipher(bytes);
  if (!plain) return Error{"config decrypt failed"};
  const std::string text =
      text::utf8_lossy(std::string_view(reinterpret_cast<const char*>(plain->data()), plain->size()));
  return parse_document(text, "dat");
}

std::optional<std::string> document_app_version(std::span<const std::uint8_t> bytes) {
  const auto plain = decipher(bytes);
  if (!plain || plain->size() > kMaxDocumentBytes) return std::nullopt;
  // No replacement here: a version read from broken UTF-8 is no version.
  const auto parsed = parse_json(std::string_view(reinterpret_cast<const char*>(plain->data()), plain->size()));
  if (!parsed) return std::nullopt;
  std::string version = config_meta_string(*parsed, "AppVersion");
  if (version.empty()) return std::nullopt;
  return version;
}

bool app_version_is_newer(std::string_view candidate, std::string_view built_in) {
  const auto a = version_numbers(candidate);
  const auto b = version_numbers(built_in);
  if (!a.empty() && !b.empty()) return std::lexicographical_compare(b.begin(), b.end(), a.begin(), a.end());
  const auto as_unsigned = [](char x, char y) { return static_cast<unsigned char>(x) < static_cast<unsigned char>(y); };
  return std::lexicographical_compare(built_in.begin(), built_in.end(), candidate.begin(), candidate.end(),
                                      as_unsigned);
}

std::string app_data_dir() {
  const std::string dir = fs::join(platform::user_data_folder(), "Kelvorant");
  std::error_code ec;
  std::filesystem::create_directories(fs::path_from_utf8(dir), ec);
  return dir;
}

std::span<const std::uint8_t> builtin_document_bytes() { return as_bytes(embedded_document()); }

Result<Json> load_config_document(bool skip_config_json, const std::optional<std::string>& dat_path) {
  if (!skip_config_json) {
    const std::string path = fs::join(exe_dir(), "config.json");
    std::error_code ec;
    if (std::filesystem::status(fs::path_from_utf8(path), ec).type() != std::filesystem::file_type::not_found && !ec) {
      auto read = platform::read_file(path);
      if (!read) return Error{"config.json read failed: " + read.error()};
      if (!text::is_valid_utf8(*read)) return Error{"config.json read failed: stream did not contain valid UTF-8"};
      return parse_document(*read, "config.json");
    }
  }

  if (dat_path) return read_and_decipher(*dat_path);

  const std::string runtime_dat = fs::join(app_data_dir(), "runtime.dat");
  if (!fs::exists(runtime_dat)) return decrypt_and_parse_document(builtin_document_bytes());
  // runtime.dat is read once: the bytes whose version was compared are the ones loaded.
  const auto stored = platform::read_file(runtime_dat);
  const auto stored_version = stored ? document_app_version(bytes_of(*stored)) : std::nullopt;
  if (!stored_version) return decrypt_and_parse_document(builtin_document_bytes());

  const auto builtin_version = document_app_version(builtin_document_bytes());
  if (!builtin_version || app_version_is_newer(*stored_version, *builtin_version))
    return decrypt_and_parse_document(bytes_of(*stored));
  return decrypt_and_parse_document(builtin_document_bytes());
}

}  // namespace kv
