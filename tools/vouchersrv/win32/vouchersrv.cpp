// The reference voucher server: a local COM server that answers Procesar,
// ProcesarCXP and ProcesarPresup through IDispatch and keeps its book in the
// journal %LOCALAPPDATA%\VoucherSrv\diario.txt.
//   vouchersrv /RegServer [/Machine]    register (per user; /Machine: HKLM)
//   vouchersrv /UnregServer [/Machine]  remove the registration
//   vouchersrv /Journal                 print the journal and what is wrong with it
//   vouchersrv /Ping                    exit 0 when COM can start the server
//   vouchersrv -Embedding               what COM starts
// The server stores its process id as "Pid" under HKCU\Software\VoucherSrv
// (the one that started last) and, while it serves, a value named by it
// under Procesos there, holding its start time; test behaviours are in
// com_objects.h.
#include <windows.h>
#include <oleauto.h>
#include <shellapi.h>

#include <cstdio>
#include <string>

#include "remote/server_identity.h"
#include "tools/vouchersrv/journal.h"
#include "tools/vouchersrv/win32/com.h"
#include "tools/vouchersrv/win32/com_objects.h"
#include "tools/vouchersrv/win32/file_store.h"
#include "tools/vouchersrv/win32/security.h"
#include "tools/vouchersrv/win32/system.h"

namespace vouchersrv::win32 {
namespace {

// The identity's texts are UTF-16 literals.
const wchar_t* Wide(const char16_t* text) { return reinterpret_cast<const wchar_t*>(text); }

constexpr wchar_t kSettingsKey[] = L"Software\\VoucherSrv";
constexpr wchar_t kProcessesKey[] = L"Software\\VoucherSrv\\Procesos";
constexpr UINT kUnusedMs = 30000;  // started but never used: the client went away
// After revoking the class, how long a client that got the factory just
// before may take to create its object.
constexpr DWORD kGraceMs = 500;

CLSID ServerClsid() {
  CLSID clsid{};
  CLSIDFromString(Wide(remote::kServerGUID), &clsid);
  return clsid;
}

class Apartment {
 public:
  Apartment() : hr_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~Apartment() {
    if (SUCCEEDED(hr_)) CoUninitialize();
  }
  Apartment(const Apartment&) = delete;
  Apartment& operator=(const Apartment&) = delete;
  HRESULT Result() const { return hr_; }

 private:
  HRESULT hr_;
};

class ClassRegistration {
 public:
  ~ClassRegistration() { Revoke(); }
  HRESULT Register(IClassFactory* factory) {
    return CoRegisterClassObject(ServerClsid(), factory, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie_);
  }
  void Revoke() {
    if (cookie_) CoRevokeClassObject(cookie_);
    cookie_ = 0;
  }

 private:
  DWORD cookie_ = 0;
};

void PumpPending() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

// Revokes the class first, so that a client that comes from now on starts a
// new server, then still answers for a moment: a client that got the
// factory just before may be creating its object. False when one did: the
// class is registered again and the server stays.
bool Leave(ClassRegistration& registration, Factory& factory, const Lifetime& lifetime) {
  CoSuspendClassObjects();
  registration.Revoke();
  const DWORD start = GetTickCount();
  while (lifetime.Objects() == 0) {
    if (GetTickCount() - start >= kGraceMs) return true;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
    PumpPending();
  }
  if (SUCCEEDED(registration.Register(&factory))) CoResumeClassObjects();
  return false;
}

// While it serves, the process is listed under Procesos by its id, with its
// start time, so that a reader can tell it from a later process given the
// same id; a process that crashed leaves its value behind.
class ServingProcess {
 public:
  ServingProcess() : name_(std::to_wstring(GetCurrentProcessId())) {
    const DWORD pid = GetCurrentProcessId();
    RegSetKeyValueW(HKEY_CURRENT_USER, kSettingsKey, L"Pid", REG_DWORD, &pid, sizeof pid);
    FILETIME created{}, unused{};
    GetProcessTimes(GetCurrentProcess(), &created, &unused, &unused, &unused);
    const ULONGLONG start = (static_cast<ULONGLONG>(created.dwHighDateTime) << 32) | created.dwLowDateTime;
    RegSetKeyValueW(HKEY_CURRENT_USER, kProcessesKey, name_.c_str(), REG_QWORD, &start, sizeof start);
  }
  ~ServingProcess() { RegDeleteKeyValueW(HKEY_CURRENT_USER, kProcessesKey, name_.c_str()); }
  ServingProcess(const ServingProcess&) = delete;
  ServingProcess& operator=(const ServingProcess&) = delete;

 private:
  std::wstring name_;
};

int Serve() {
  const DWORD thread = GetCurrentThreadId();
  MSG msg;
  PeekMessageW(&msg, nullptr, WM_USER, WM_USER, PM_NOREMOVE);  // the queue exists before anyone posts to it

  // Declared before the apartment: COM may release the factory as late as
  // CoUninitialize.
  FileStore store(DefaultJournalPath());
  Book book(store);
  Lifetime lifetime(thread);
  Factory factory(book, lifetime, CallsPathOf(store.JournalPath()));
  ProcessSecurity security;
  const Apartment apartment;
  if (FAILED(apartment.Result())) return 1;
  if (const HRESULT hr = security.Initialize(); FAILED(hr)) {
    store.Notice(u"No se pudo establecer la seguridad COM del servidor: " + HexCode(static_cast<DWORD>(hr)));
    return 1;
  }
  book.Open();
  const ServingProcess serving;

  ClassRegistration registration;
  if (const HRESULT hr = registration.Register(&factory); FAILED(hr)) {
    store.Notice(u"No se pudo registrar la clase del servidor: " + HexCode(static_cast<DWORD>(hr)));
    return 1;
  }
  const UINT_PTR unused = SetTimer(nullptr, 0, kUnusedMs, nullptr);
  UINT_PTR linger = 0;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    if (!msg.hwnd && msg.message == WM_APP) {
      if (linger) KillTimer(nullptr, linger);
      linger = SetTimer(nullptr, 0, LingerMs(), nullptr);
      continue;
    }
    if (!msg.hwnd && msg.message == WM_TIMER && msg.wParam && (msg.wParam == linger || msg.wParam == unused)) {
      const bool due = msg.wParam == linger || !lifetime.EverServed();
      if (msg.wParam == linger) {
        KillTimer(nullptr, linger);
        linger = 0;
      }
      if (due && lifetime.Objects() == 0 && Leave(registration, factory, lifetime)) break;
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  KillTimer(nullptr, unused);
  return 0;
}

bool SetValue(HKEY root, const std::wstring& key, const wchar_t* name, const std::wstring& value) {
  return RegSetKeyValueW(root, key.c_str(), name, REG_SZ, value.c_str(),
                         static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

int Register(bool machine) {
  wchar_t exe[MAX_PATH];
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  const HKEY root = machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
  const std::wstring classes = L"Software\\Classes\\";
  const std::wstring clsidKey = classes + L"CLSID\\" + Wide(remote::kServerGUID);
  const std::wstring progKey = classes + Wide(remote::kServerName);
  const std::wstring description = L"Servidor de comprobantes de referencia";
  const bool ok = SetValue(root, clsidKey, nullptr, description) &&
                  SetValue(root, clsidKey + L"\\LocalServer32", nullptr, std::wstring(L"\"") + exe + L"\"") &&
                  SetValue(root, clsidKey + L"\\ProgID", nullptr, Wide(remote::kServerName)) &&
                  SetValue(root, progKey, nullptr, description) &&
                  SetValue(root, progKey + L"\\CLSID", nullptr, Wide(remote::kServerGUID));
  if (!ok) std::fprintf(stderr, "vouchersrv: could not write the registration\n");
  return ok ? 0 : 1;
}

int Unregister(bool machine) {
  const HKEY root = machine ? HKEY_LOCAL_MACHINE : HKEY_CURRENT_USER;
  const std::wstring classes = L"Software\\Classes\\";
  for (const std::wstring& key :
       {classes + L"CLSID\\" + Wide(remote::kServerGUID), classes + Wide(remote::kServerName)}) {
    RegDeleteTreeW(root, key.c_str());
    RegDeleteKeyW(root, key.c_str());
  }
  return 0;
}

std::string Utf8(const String& s) { return ToUtf8(s); }
std::string Count(std::uint64_t n) { return std::to_string(n); }

// What /Journal says after the records: a torn tail the next start will
// cut, damage, a journal shorter than its floor, and the tails already kept
// aside.
std::string JournalNotes(const String& path, bool read, const std::string& bytes) {
  std::string notes;
  if (!read && GetFileAttributesW(W(path)) != INVALID_FILE_ATTRIBUTES)
    notes += "# No se puede leer el diario " + Utf8(path) + "\r\n";
  const journal::Scan scan = journal::Read(bytes);
  std::string floorBytes;
  if (ReadShared(FloorPathOf(path), floorBytes)) {
    const journal::FloorFile floor = journal::ReadFloorFile(floorBytes);
    if (floor.format == journal::FloorFile::Format::Damaged)
      notes += "# El mínimo del diario (" + Utf8(FloorPathOf(path)) + ") está dañado\r\n";
    else if (scan.ending != journal::Scan::Ending::Damaged && scan.end.offset < floor.floor.length)
      notes += "# El diario tiene " + Count(scan.end.offset) + " bytes de registros completos y debe tener al menos " +
               Count(floor.floor.length) + " (" + Utf8(FloorPathOf(path)) +
               "); el servidor no atiende solicitudes hasta que se repare\r\n";
    else if (scan.ending != journal::Scan::Ending::Damaged && scan.end.offset > floor.floor.length)
      notes += "# El mínimo del diario (" + Utf8(FloorPathOf(path)) + ") cubre " + Count(floor.floor.length) +
               " de sus " + Count(scan.end.offset) + " bytes de registros completos; el servidor lo elevará antes " +
               "de escribir otro registro\r\n";
    if (floor.format == journal::FloorFile::Format::OneLine)
      notes += "# El mínimo del diario tiene el formato anterior; el servidor lo convertirá al iniciar\r\n";
  }
  if (scan.ending == journal::Scan::Ending::TornTail)
    notes += "# Registro incompleto al final del diario: " + Count(bytes.size() - scan.problemAt) +
             " bytes desde el byte " + Count(scan.problemAt) + "; el servidor lo apartará en " +
             Utf8(AsidePathOf(path)) + " al iniciar\r\n";
  if (scan.ending == journal::Scan::Ending::Damaged)
    notes += "# Registro " + Count(scan.problemRecord) + " dañado (byte " + Count(scan.problemAt) +
             "): " + Utf8(scan.what) + "; el servidor no atiende solicitudes hasta que se repare\r\n";
  std::string aside;
  if (!ReadShared(AsidePathOf(path), aside)) return notes;
  // Each cut: "CORTE <offset> <length>" CR LF, the bytes, CR LF.
  std::size_t at = 0;
  while (at < aside.size()) {
    unsigned long long offset = 0;
    unsigned long length = 0;
    const std::size_t eol = aside.find("\r\n", at);
    if (eol == std::string::npos ||
        std::sscanf(aside.substr(at, eol - at).c_str(), "CORTE\t%llu\t%lu", &offset, &length) != 2)
      break;
    notes += "# Apartado en " + Utf8(AsidePathOf(path)) + ": " + std::to_string(length) +
             " bytes de un registro incompleto cortados en el byte " + std::to_string(offset) + "\r\n";
    at = eol + 2 + length + 2;
  }
  return notes;
}

int PrintJournal() {
  HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  Handle console;
  if (!out || out == INVALID_HANDLE_VALUE) {
    AttachConsole(ATTACH_PARENT_PROCESS);
    console.reset(CreateFileW(L"CONOUT$", GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
    out = console.get();
  }
  const String path = DefaultJournalPath();
  std::string text;
  const bool read = ReadShared(path, text);
  const std::string notes = JournalNotes(path, read, text);
  if (!notes.empty() && !text.empty() && text.back() != '\n') text += "\r\n";
  text += notes;
  DWORD written = 0;
  if (out && out != INVALID_HANDLE_VALUE)
    WriteFile(out, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  return 0;
}

// A client's view: can the class be activated now? Under Wine activation can
// refuse a class for a while after its server process was killed.
int Ping() {
  const Apartment apartment;
  if (FAILED(apartment.Result())) return 2;
  ComPtr<IDispatch> server;
  const HRESULT hr = CoCreateInstance(ServerClsid(), nullptr, CLSCTX_LOCAL_SERVER, IID_PPV_ARGS(server.receive()));
  return SUCCEEDED(hr) ? 0 : 1;
}

int Run() {
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  bool machine = false;
  enum { kServe, kRegister, kUnregister, kJournal, kPing } action = kServe;
  for (int i = 1; argv && i < argc; ++i) {
    const wchar_t* a = argv[i];
    if (*a == L'/' || *a == L'-') ++a;
    if (!lstrcmpiW(a, L"RegServer"))
      action = kRegister;
    else if (!lstrcmpiW(a, L"UnregServer"))
      action = kUnregister;
    else if (!lstrcmpiW(a, L"Journal"))
      action = kJournal;
    else if (!lstrcmpiW(a, L"Ping"))
      action = kPing;
    else if (!lstrcmpiW(a, L"Machine"))
      machine = true;
  }
  if (argv) LocalFree(argv);
  switch (action) {
    case kRegister: return Register(machine);
    case kUnregister: return Unregister(machine);
    case kJournal: return PrintJournal();
    case kPing: return Ping();
    case kServe: break;
  }
  return Serve();
}

}  // namespace
}  // namespace vouchersrv::win32

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
  try {
    return vouchersrv::win32::Run();
  } catch (...) {
    return 3;
  }
}
