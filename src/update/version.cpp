// The update host, the version record and the two version operations.
#include <atomic>
#include <charconv>
#include <filesystem>
#include <limits>
#include <mutex>
#include <vector>

#include "base/fsutil.h"
#include "base/json.h"
#include "base/text.h"
#include "build_config.h"
#include "platform/http.h"
#include "update/update.h"

namespace kv {

namespace {

// The version record is small; anything larger is not one.
constexpr std::uint64_t kMaxVersionRecordBytes = 10 * 1024 * 1024;

std::mutex g_host_lock;

std::shared_ptr<const UpdateHost>& host_cell() {
  static auto* cell = new std::shared_ptr<const UpdateHost>(std::make_shared<const UpdateHost>());
  return *cell;
}

// A signed 32-bit decimal: an optional sign and ASCII digits, nothing else.
std::int32_t version_part(std::string_view part) {
  if (part.starts_with('+')) {
    part.remove_prefix(1);
    if (part.starts_with('-')) return 0;
  }
  std::int32_t value = 0;
  const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
  return ec == std::errc() && end == part.data() + part.size() ? value : 0;
}

std::vector<std::int32_t> version_parts(std::string_view text) {
  const std::string_view trimmed = text::trim_view(text);
  std::vector<std::int32_t> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = trimmed.find('.', start);
    parts.push_back(version_part(trimmed.substr(start, dot == std::string_view::npos ? dot : dot - start)));
    if (dot == std::string_view::npos) return parts;
    start = dot + 1;
  }
}

// What "." of a regular expression does not match.
bool is_line_terminator(char32_t c) { return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029; }

}  // namespace

UpdateHost::UpdateHost()
    : base_url(build::kUpdateBaseUrl),
      temp_dir([] {
        std::error_code ec;
        return fs::path_to_utf8(std::filesystem::temp_directory_path(ec));
      }),
      show_toast([](const std::string&) {}),
      show_message_box(
          [](const std::string&, const std::string&, bool, const std::string&, const std::string&) { return false; }),
      open_url([](const std::string&) {}) {}

void install_update_host(UpdateHost host) {
  auto installed = std::make_shared<const UpdateHost>(std::move(host));
  std::lock_guard guard(g_host_lock);
  host_cell() = std::move(installed);
}

std::shared_ptr<const UpdateHost> update_host() {
  std::lock_guard guard(g_host_lock);
  return host_cell();
}

std::optional<VersionInfo> fetch_version_info() {
  const auto host = update_host();
  std::string body;
  const auto answer = platform::http_get(
      {host->base_url + "/version.json", host->version_timeout, kMaxVersionRecordBytes, host->ca_file},
      [&](std::string_view piece) -> std::optional<std::string> {
        body.append(piece);
        return std::nullopt;
      });
  if (!answer || answer->code < 200 || answer->code > 299) return std::nullopt;
  const auto document = parse_json(body);
  if (!document) return std::nullopt;
  VersionInfo info;
  if (document->is_object()) {
    const auto member = [&](std::string_view key) { return json_text_or(*document, key, ""); };
    info.version = member("version");
    info.rversion = member("rversion");
    info.appSha256 = member("appSha256");
    info.configSha256 = member("configSha256");
    info.updaterSha256 = member("updaterSha256");
  }
  info.app_url = host->base_url + "/Kelvorant.exe";
  info.dat_url = host->base_url + "/runtime.dat";
  return info;
}

int compare_versions(std::string_view a, std::string_view b) {
  const std::vector<std::int32_t> pa = version_parts(a);
  const std::vector<std::int32_t> pb = version_parts(b);
  for (std::size_t i = 0; i < std::max(pa.size(), pb.size()); ++i) {
    const std::int32_t x = i < pa.size() ? pa[i] : 0;
    const std::int32_t y = i < pb.size() ? pb[i] : 0;
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

std::optional<std::pair<std::string, std::int64_t>> split_version_suffix(std::string_view text) {
  const std::string_view trimmed = text::trim_view(text);
  // Only the last hyphen can be followed by digits alone.
  const std::size_t hyphen = trimmed.rfind('-');
  if (hyphen == std::string_view::npos) return std::nullopt;
  const std::string_view digits = trimmed.substr(hyphen + 1);
  std::int64_t suffix = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), suffix);
  if (ec != std::errc() || end != digits.data() + digits.size()) {
    return std::nullopt;
  }
  const std::string_view base_raw = trimmed.substr(0, hyphen);
  for (std::size_t pos = 0; pos < base_raw.size();) {
    if (is_line_terminator(text::decode_utf8(base_raw, pos))) return std::nullopt;
  }
  std::string base = text::trim(base_raw);
  if (base.empty()) return std::nullopt;
  return std::pair{std::move(base), suffix};
}

}  // namespace kv
