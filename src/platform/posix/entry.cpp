// The Linux program: the command-line modes that need no live desktop.
#include <cstdio>

#include "main.h"

int main(int argc, char** argv) {
  kv::Args args(argv, argv + argc);
  kv::ConsoleText console;
  if (const auto code = kv::run_version_options(args, console)) {
    std::fputs(console.out.c_str(), stdout);
    std::fputs(console.err.c_str(), stderr);
    return *code;
  }
  std::fputs("kelvorant: this mode needs a live Windows desktop; the Linux build runs only "
             "--embedded-version and --dat-version\n",
             stderr);
  return 2;
}
