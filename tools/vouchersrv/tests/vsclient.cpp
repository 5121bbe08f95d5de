// Windows only: a client process of the reference server, for the tests that
// need several clients at once, or one with security settings of its own.
//   vsclient <out-file> <tag>:<from>:<to>...  posts accounting vouchers whose
//                                             document numbers are <tag>-<i>
//   vsclient <out-file> --sin-autenticar      one call at authentication level none
// Each request writes a line to <out-file> as soon as it is answered:
//   OK <doc> <number>    posted as that voucher
//   REP <doc> <number>   refused as a repeat of that voucher
//   NO <doc> <result>    refused otherwise
//   LOST <doc> <hresult> the call failed (the server died): exit code 3
// The security call writes "SEGURIDAD <CoInitializeSecurity> <CoCreateInstance>
// <CoSetProxyBlanket> <Invoke> <result>", the HRESULTs in hex.
#include <cstdio>
#include <string>

#include "platform/win32/owners.h"
#include "platform/win32/wide.h"
#include "tools/vouchersrv/tests/raw_client.h"

namespace {

using namespace vouchersrv::tests;

class Output {
 public:
  explicit Output(const wchar_t* path)
      : file_(CreateFileW(path, GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                          nullptr)) {}
  void Line(const std::string& line) {
    const std::string text = line + "\r\n";
    DWORD written = 0;
    WriteFile(file_.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  }

 private:
  os::win32::UniqueFile file_;
};

std::string Hex(HRESULT hr) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "%08lX", static_cast<unsigned long>(hr));
  return buffer;
}

// The voucher number named after "omprobante " in an answer.
long NumberIn(const fw::String& log) {
  const std::string text = fw::ToUtf8(log);
  const std::size_t at = text.find("omprobante ");
  return at == std::string::npos ? -1 : std::atol(text.c_str() + at + 11);
}

ScopedVariant Accounting(const std::string& doc) {
  return ArrayOf({I4(0), Date(45292), Date(45322), I4(12), Text(fw::FromUtf8(doc)), Text(u"N")});
}

int Unauthenticated(Output& out) {
  const HRESULT security = CoInitializeSecurity(nullptr, -1, nullptr, nullptr, RPC_C_AUTHN_LEVEL_NONE,
                                                RPC_C_IMP_LEVEL_ANONYMOUS, nullptr, EOAC_NONE, nullptr);
  RawClient client;
  const HRESULT created = client.Connect();
  HRESULT blanket = E_NOINTERFACE;
  Reply reply;
  if (SUCCEEDED(created)) {
    blanket = CoSetProxyBlanket(client.Dispatch(), RPC_C_AUTHN_NONE, RPC_C_AUTHZ_NONE, nullptr, RPC_C_AUTHN_LEVEL_NONE,
                                RPC_C_IMP_LEVEL_ANONYMOUS, nullptr, EOAC_NONE);
    reply = client.Call(L"Procesar", ArrayOf({I4(1), I4(999999)}));
  }
  out.Line("SEGURIDAD " + Hex(security) + " " + Hex(created) + " " + Hex(blanket) + " " + Hex(reply.hr) + " " +
           std::to_string(reply.result));
  return 0;
}

int Post(Output& out, int argc, wchar_t** argv) {
  RawClient client;
  if (const HRESULT hr = client.Connect(); FAILED(hr)) {
    out.Line("LOST - " + Hex(hr));
    return 3;
  }
  for (int a = 2; a < argc; ++a) {
    const std::string range = fw::ToUtf8(os::win32::FromWide(argv[a]));
    const std::size_t colon = range.find(':');
    int from = 0, to = 0;
    if (colon == std::string::npos || std::sscanf(range.c_str() + colon + 1, "%d:%d", &from, &to) != 2) return 2;
    for (int i = from; i < to; ++i) {
      const std::string doc = range.substr(0, colon) + "-" + std::to_string(i);
      const Reply r = client.Call(L"Procesar", Accounting(doc));
      if (FAILED(r.hr)) {
        out.Line("LOST " + doc + " " + Hex(r.hr));
        return 3;
      }
      if (r.result == 0 || r.result == 2)
        out.Line((r.result == 0 ? "OK " : "REP ") + doc + " " + std::to_string(NumberIn(r.log)));
      else
        out.Line("NO " + doc + " " + std::to_string(r.result));
    }
  }
  return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) return 2;
  int code = 2;
  {
    Output out(argv[1]);
    try {
      code = std::wstring(argv[2]) == L"--sin-autenticar" ? Unauthenticated(out) : Post(out, argc, argv);
    } catch (...) {
      out.Line("LOST - excepcion");
      code = 3;
    }
  }
  CoUninitialize();
  return code;
}
