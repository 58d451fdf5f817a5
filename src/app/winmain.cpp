// Kelvorant.exe entry point. The program is a windowed program: it creates no
// console and writes its command-line answers to the handles it was given.
#include <windows.h>
// shellapi.h needs windows.h first.
#include <shellapi.h>

#include "app/shell.h"
#include "shell/main.h"
#include "platform/win32/handles.h"

namespace {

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
  kv::app::ShellOptions options;
  const int code = kv::app::run_shell(command_line_args(), options);
  // Threads of the shell may still run (a late worker, the watchdog): end the
  // process at once instead of unwinding statics under them.
  ExitProcess(static_cast<UINT>(code));
}
