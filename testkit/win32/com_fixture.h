// Windows only: the reference voucher server as tests and benchmarks reach
// it: registration in the running prefix, its test behaviours, its journal.
#pragma once

#include <windows.h>
#include <psapi.h>
#include <shlobj.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "framework/text.h"
#include "host/OBrelcaOPR.h"
#include "platform/win32/owners.h"
#include "platform/win32/process.h"
#include "remote/server_identity.h"
#include "tools/vouchersrv/journal.h"

namespace testkit::win32 {

inline std::wstring BinFolder() {
  wchar_t path[MAX_PATH];
  GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path);
  return folder.substr(0, folder.rfind(L'\\'));
}

// Runs the server EXE with the arguments and waits; its exit code.
inline DWORD RunServerTool(const std::wstring& args) {
  return os::win32::RunAndWait(L"\"" + BinFolder() + L"\\vouchersrv.exe\" " + args, 60000);
}

// Waits until a fresh process can activate the server. Under load, Wine's
// activation keeps refusing the class ("not registered") for a while after
// a test killed the server on purpose; each try is a process of its own,
// since a process whose activation failed may keep failing.
inline bool WaitForServer(DWORD timeoutMs = 60000) {
  const DWORD start = GetTickCount();
  for (;;) {
    if (RunServerTool(L"/Ping") == 0) return true;
    if (GetTickCount() - start > timeoutMs) return false;
    Sleep(500);
  }
}

// Machine-wide: Wine's activation does not see per-user classes. Returns once
// the server can be activated.
inline bool RegisterServer() { return RunServerTool(L"/RegServer /Machine") == 0 && WaitForServer(); }

// The server's test behaviour, read by it at every call ("" normal).
inline void SetServerMode(const wchar_t* mode) {
  RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\VoucherSrv", L"Prueba", REG_SZ, mode,
                  static_cast<DWORD>((wcslen(mode) + 1) * sizeof(wchar_t)));
}

// The process id the running server stored at start.
inline DWORD ServerPid() {
  DWORD pid = 0, size = sizeof pid;
  RegGetValueW(HKEY_CURRENT_USER, L"Software\\VoucherSrv", L"Pid", RRF_RT_REG_DWORD, nullptr, &pid, &size);
  return pid;
}

// A number that no other call in this prefix has had, from any process: a
// counter in the prefix's registry, taken under a mutex that every process of
// the prefix sees. Each run's prefix, and so its journal, starts afresh.
inline unsigned long NextSerial() {
  const os::win32::UniqueKernelHandle lock(CreateMutexW(nullptr, FALSE, L"VzTestSerial"));
  WaitForSingleObject(lock.get(), INFINITE);
  DWORD n = 0, size = sizeof n;
  RegGetValueW(HKEY_CURRENT_USER, L"Software\\VzTests", L"Serial", RRF_RT_REG_DWORD, nullptr, &n, &size);
  ++n;
  RegSetKeyValueW(HKEY_CURRENT_USER, L"Software\\VzTests", L"Serial", REG_DWORD, &n, sizeof n);
  ReleaseMutex(lock.get());
  return n;
}

inline std::wstring JournalPath() {
  wchar_t folder[MAX_PATH] = {};
  SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, folder);
  return std::wstring(folder) + L"\\VoucherSrv\\diario.txt";
}

// The whole journal as bytes (UTF-8 lines ended by CR LF), each line without
// its check: the tests compare what the server was sent.
inline std::string ReadJournal() {
  HANDLE f = CreateFileW(JournalPath().c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return std::string();
  std::string text(GetFileSize(f, nullptr), '\0');
  DWORD read = 0;
  ReadFile(f, text.data(), static_cast<DWORD>(text.size()), &read, nullptr);
  CloseHandle(f);
  text.resize(read);
  return vouchersrv::journal::WithoutChecks(text);
}

// A budget process date that no post in the journal has used: the budget
// request carries nothing else that could tell two posts apart.
inline double FreshBudgetDate() {
  double last = 73051;  // 2100-01-01
  const std::string journal = ReadJournal(), head = "ALTA\tProcesarPresup\t";
  for (std::size_t at = journal.find(head); at != std::string::npos; at = journal.find(head, at + 1)) {
    const std::size_t date = journal.find("\tDATE:", at), end = journal.find("\r\n", at);
    if (date < end) last = std::max(last, std::atof(journal.c_str() + date + 6));
  }
  return last + 1;
}

inline void Identify(host::ServerConnection& c) {
  c.ServerGUID = remote::kServerGUID;
  c.ServerName = remote::kServerName;
}

struct ProcessUse {
  SIZE_T pagefile = 0;
  SIZE_T workingSet = 0;
  DWORD handles = 0;
};

// PrivateUsage stays 0 under Wine; PagefileUsage is filled.
inline ProcessUse CurrentUse() {
  PROCESS_MEMORY_COUNTERS pmc{};
  pmc.cb = sizeof pmc;
  GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);
  ProcessUse use;
  use.pagefile = pmc.PagefileUsage;
  use.workingSet = pmc.WorkingSetSize;
  GetProcessHandleCount(GetCurrentProcess(), &use.handles);
  return use;
}

}  // namespace testkit::win32
