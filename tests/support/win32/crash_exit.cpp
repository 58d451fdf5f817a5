// A crash in the Windows test binary must end the run with a failure code, not
// wait for a debugger (Wine starts one for an unhandled fault).
#include <windows.h>

#include <cstdio>

namespace {

LONG WINAPI report_and_exit(EXCEPTION_POINTERS* info) {
  std::fprintf(stderr, "kelvorant_tests: unhandled exception 0x%08lx at %p\n",
               static_cast<unsigned long>(info->ExceptionRecord->ExceptionCode),
               info->ExceptionRecord->ExceptionAddress);
  std::fflush(stderr);
  TerminateProcess(GetCurrentProcess(), 3);
  return EXCEPTION_EXECUTE_HANDLER;
}

const bool installed = [] {
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX);
  SetUnhandledExceptionFilter(report_and_exit);
  return true;
}();

}  // namespace
