// Command line: option lookup and the version options, which answer before
// anything else of the program runs.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv {

using Args = std::vector<std::string>;

// An option is an argument equal to its text, anywhere in the list.
bool has_option(const Args& args, std::string_view option);
// The argument right after the option's first occurrence.
std::optional<std::string> option_value(const Args& args, std::string_view option);

struct ConsoleText {
  std::string out;
  std::string err;
};

// "--embedded-version" and "--dat-version": the exit code when one of them is
// present (its lines in `console`), else none.
std::optional<int> run_version_options(const Args& args, ConsoleText& console);

}  // namespace kv
