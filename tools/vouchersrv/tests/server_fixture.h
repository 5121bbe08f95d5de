// Windows only: the real reference server in the run's prefix, started by
// COM, stopped by letting it leave when idle, its journal read and changed
// while it is not running (and put back as it was: other cases read it).
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "platform/win32/owners.h"
#include "platform/win32/process.h"
#include "testkit/win32/com_fixture.h"
#include "testkit/win32/wine_marks.h"
#include "tools/vouchersrv/journal.h"
#include "tools/vouchersrv/tests/raw_client.h"

namespace vouchersrv::tests {

using testkit::win32::BinFolder;
using testkit::win32::FreshBudgetDate;
using testkit::win32::JournalPath;
using testkit::win32::NextSerial;
using testkit::win32::RunServerTool;
using testkit::win32::ServerPid;
using testkit::win32::SetServerMode;
using testkit::win32::WaitForServer;

// The server leaves 100 ms after its last client, so tests restart it fast.
inline constexpr wchar_t kQuickExit[] = L"espera=100";

inline std::string U8(const fw::String& s) { return fw::ToUtf8(s); }

inline std::wstring Beside(const wchar_t* name) {
  const std::wstring journal = JournalPath();
  return journal.substr(0, journal.rfind(L'\\') + 1) + name;
}

// A whole file as bytes; empty when it cannot be read.
inline std::string ReadBytes(const std::wstring& path) {
  os::win32::UniqueFile f(
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!f) return std::string();
  std::string bytes(GetFileSize(f.get(), nullptr), '\0');
  DWORD read = 0;
  ReadFile(f.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
  bytes.resize(read);
  return bytes;
}

inline bool WriteBytes(const std::wstring& path, const std::string& bytes) {
  os::win32::UniqueFile f(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  DWORD written = 0;
  return f && WriteFile(f.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
         written == bytes.size();
}

inline std::string ReadJournal() { return ReadBytes(JournalPath()); }

// Starts a command line, its standard output into `output` when given.
inline os::win32::UniqueKernelHandle Start(std::wstring command, const std::wstring* output = nullptr) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  os::win32::UniqueFile out;
  if (output)
    out.reset(CreateFileW(output->c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr));
  return os::win32::StartProcess(
      std::move(command),
      {.inheritHandles = output != nullptr, .creationFlags = CREATE_NO_WINDOW, .output = output ? out.get() : nullptr});
}

using testkit::win32::RunningUnderWine;
using os::win32::WaitForExit;

inline std::wstring Quoted(const std::wstring& path) { return L"\"" + path + L"\""; }

// What `vouchersrv /Journal` prints.
inline std::string JournalCommandOutput() {
  const std::wstring out = Beside(L"journal-command.txt");
  WaitForExit(Start(Quoted(BinFolder() + L"\\vouchersrv.exe") + L" /Journal", &out), 60000);
  return ReadBytes(out);
}

// Every server process serving now. Each lists itself under Procesos by its
// id with its start time while it serves; a value whose process has ended,
// or whose id now names a later process, is left by one that crashed.
inline std::vector<os::win32::UniqueKernelHandle> ServingProcesses() {
  std::vector<os::win32::UniqueKernelHandle> serving;
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Software\\VoucherSrv\\Procesos", 0, KEY_READ, &key) != ERROR_SUCCESS)
    return serving;
  for (DWORD i = 0;; ++i) {
    wchar_t name[32];
    DWORD nameSize = 32, type = 0, size = sizeof(ULONGLONG);
    ULONGLONG start = 0;
    if (RegEnumValueW(key, i, name, &nameSize, nullptr, &type, reinterpret_cast<BYTE*>(&start), &size) !=
        ERROR_SUCCESS)
      break;
    os::win32::UniqueKernelHandle p(
        OpenProcess(SYNCHRONIZE | PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(_wtoi(name))));
    FILETIME created{}, unused{};
    if (!p || type != REG_QWORD || !GetProcessTimes(p.get(), &created, &unused, &unused, &unused) ||
        ((static_cast<ULONGLONG>(created.dwHighDateTime) << 32) | created.dwLowDateTime) != start ||
        WaitForSingleObject(p.get(), 0) == WAIT_OBJECT_0)
      continue;
    serving.push_back(std::move(p));
  }
  RegCloseKey(key);
  return serving;
}

// Waits until every server process has left: one that no client used leaves
// 30 s after its start.
inline bool WaitForServerExit(DWORD timeoutMs = 60000) {
  const DWORD start = GetTickCount();
  for (const os::win32::UniqueKernelHandle& p : ServingProcesses()) {
    const DWORD spent = GetTickCount() - start;
    if (spent >= timeoutMs || WaitForSingleObject(p.get(), timeoutMs - spent) != WAIT_OBJECT_0) return false;
  }
  return true;
}

inline std::int32_t NumberIn(const fw::String& log) {
  const std::string text = U8(log);
  const std::size_t at = text.find("omprobante ");
  return at == std::string::npos ? -1 : std::atoi(text.c_str() + at + 11);
}

// An accounting post of 1 to 31 March 2024, type 17, the given document.
inline ScopedVariant AccountingPost(fw::StringView doc, fw::StringView letter = u"A") {
  return ArrayOf({I4(0), Date(45352), Date(45382), I4(17), Text(doc), Text(letter)});
}
inline std::vector<std::string> AccountingFields(fw::StringView doc, fw::StringView letter = u"A") {
  return {"I4:0", "DATE:45352", "DATE:45382", "I4:17", journal::TextField(doc), journal::TextField(letter)};
}

// The journal line of a post, as the server writes it.
inline std::string AltaLine(const char* method, std::int32_t number, std::vector<std::string> fields) {
  return journal::Encode({journal::Verb::Post, method, number, std::move(fields)});
}

class ServerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The test's thread stays in its apartment for the whole run.
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    SetServerMode(kQuickExit);
    const std::wstring journal = JournalPath();
    CreateDirectoryW(journal.substr(0, journal.rfind(L'\\')).c_str(), nullptr);
    ASSERT_EQ(RunServerTool(L"/RegServer /Machine"), 0u);
    ASSERT_TRUE(WaitForServer()) << "the reference server cannot be activated";
  }
  static void TearDownTestSuite() { SetServerMode(L""); }
  void SetUp() override {
    SetServerMode(kQuickExit);
    ASSERT_TRUE(StopServer());
  }
  void TearDown() override {
    client_.Drop();
    SetServerMode(kQuickExit);
  }

  // Drops the test's connection and waits until the server has left.
  bool StopServer() {
    client_.Drop();
    return WaitForServerExit();
  }

  // The journal and its floor as they are, put back when the case ends
  // however it ends: the other cases of the run's prefix read them.
  class KeptJournal {
   public:
    explicit KeptJournal(ServerTest& test) : test_(test) {
      EXPECT_TRUE(test_.StopServer());
      journal_ = ReadJournal();
      floorThere_ = GetFileAttributesW(Beside(L"diario.minimo.txt").c_str()) != INVALID_FILE_ATTRIBUTES;
      floor_ = ReadBytes(Beside(L"diario.minimo.txt"));
    }
    ~KeptJournal() {
      SetServerMode(kQuickExit);
      EXPECT_TRUE(test_.StopServer());
      EXPECT_TRUE(WriteBytes(JournalPath(), journal_));
      if (floorThere_) {
        EXPECT_TRUE(WriteBytes(Beside(L"diario.minimo.txt"), floor_));
      } else {
        DeleteFileW(Beside(L"diario.minimo.txt").c_str());
      }
    }
    KeptJournal(const KeptJournal&) = delete;
    KeptJournal& operator=(const KeptJournal&) = delete;
    const std::string& Journal() const { return journal_; }
    const std::string& Floor() const { return floor_; }

   private:
    ServerTest& test_;
    std::string journal_, floor_;
    bool floorThere_ = false;
  };
  Reply Call(const wchar_t* method, const ScopedVariant& request) {
    if (!client_.Dispatch()) {
      EXPECT_EQ(client_.Connect(), S_OK);
    }
    return client_.Dispatch() ? client_.Call(method, request) : Reply{};
  }
  std::int32_t Post(const wchar_t* method, const ScopedVariant& request) {
    const Reply r = Call(method, request);
    EXPECT_EQ(r.hr, S_OK);
    EXPECT_EQ(r.result, 0) << U8(r.log);
    return NumberIn(r.log);
  }

  RawClient client_;
};

}  // namespace vouchersrv::tests
