#include "shell/main.h"

#include <algorithm>

#include "config/config.h"
#include "config/load.h"
#include "base/json.h"

namespace kv {

bool has_option(const Args& args, std::string_view option) {
  return std::find(args.begin(), args.end(), option) != args.end();
}

std::optional<std::string> option_value(const Args& args, std::string_view option) {
  const auto it = std::find(args.begin(), args.end(), option);
  if (it == args.end() || it + 1 == args.end()) return std::nullopt;
  return *(it + 1);
}

std::optional<int> run_version_options(const Args& args, ConsoleText& console) {
  if (has_option(args, "--embedded-version")) {
    if (const auto version = document_app_version(builtin_document_bytes())) {
      console.out += *version + "\n";
      return 0;
    }
    console.err += "ERROR: embedded runtime.dat missing $meta.AppVersion\n";
    return 1;
  }
  if (!has_option(args, "--dat-version")) return std::nullopt;

  const auto path = option_value(args, "--dat-version");
  if (!path) {
    console.err += "ERROR: --dat-version requires a path argument\n";
    return 1;
  }
  auto document = load_config_document(true, *path);
  if (!document) {
    console.err += "ERROR: failed to load " + *path + ": " + document.error() + "\n";
    return 1;
  }
  if (const Json* version = config_lookup(*document, {"$meta", "AppVersion"}); version && version->is_string()) {
    console.out += version->get<std::string>() + "\n";
    return 0;
  }
  console.err += "ERROR: " + *path + " missing $meta.AppVersion\n";
  return 1;
}

}  // namespace kv
