// Windows: starting a process and waiting for it, for the tools and tests
// that run a child (the reference server's commands, a test at another DPI,
// a screenshot). The product itself starts none.
#pragma once

#include <windows.h>

#include <string>

#include "platform/win32/owners.h"

namespace os::win32 {

struct ProcessOptions {
  // The program to run, when the command line's first word must not name it
  // (a Unix program Wine starts by its path).
  const wchar_t* program = nullptr;
  // The child inherits this process's inheritable handles (its console, or
  // `output`).
  bool inheritHandles = false;
  DWORD creationFlags = 0;
  // Standard output and error of the child; needs inheritHandles.
  HANDLE output = nullptr;
};

// Starts the command line; the process's handle, empty when it did not start.
inline UniqueKernelHandle StartProcess(std::wstring command, const ProcessOptions& options = {}) {
  STARTUPINFOW si{};
  si.cb = sizeof si;
  if (options.output) {
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = si.hStdError = options.output;
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  }
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(options.program, command.data(), nullptr, nullptr, options.inheritHandles,
                      options.creationFlags, nullptr, nullptr, &si, &pi))
    return UniqueKernelHandle();
  CloseHandle(pi.hThread);
  return UniqueKernelHandle(pi.hProcess);
}

// Waits for the process; its exit code, ~0 when it did not start or did not
// end in time (it is then ended, so that no child outlives its caller).
inline DWORD WaitForExit(const UniqueKernelHandle& process, DWORD timeoutMs) {
  if (!process) return ~0u;
  if (WaitForSingleObject(process.get(), timeoutMs) != WAIT_OBJECT_0) {
    TerminateProcess(process.get(), ~0u);
    return ~0u;
  }
  DWORD code = ~0u;
  GetExitCodeProcess(process.get(), &code);
  return code;
}

inline DWORD RunAndWait(std::wstring command, DWORD timeoutMs, const ProcessOptions& options = {}) {
  return WaitForExit(StartProcess(std::move(command), options), timeoutMs);
}

}  // namespace os::win32
