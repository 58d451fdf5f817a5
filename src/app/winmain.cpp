// Kelvorant.exe entry point. The program is a windowed program: it creates no
// console and writes its command-line answers to the handles it was given.
#include <windows.h>
#include <shellapi.h>

#include "main.h"
#include "platform/win32/handles.h"

namespace {

void write_handle(DWORD which, const std::string& text) {
  if (text.empty()) return;
  HANDLE h = GetStdHandle(which);
  if (!h || h == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  WriteFile(h, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
}

kv::Args command_line_args() {
  kv::Args args;
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv) return args;
  for (int i = 0; i < argc; ++i) args.push_back(kv::win32::narrow(argv[i]));
  LocalFree(argv);
  return args;
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  const kv::Args args = command_line_args();
  kv::ConsoleText console;
  if (const auto code = kv::run_version_options(args, console)) {
    write_handle(STD_OUTPUT_HANDLE, console.out);
    write_handle(STD_ERROR_HANDLE, console.err);
    return *code;
  }
  return 0;
}
