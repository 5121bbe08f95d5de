// Windows only: one Procesar round trip through the library's path (the
// COM layer's automation object with the voucher service's three arguments:
// the connection's worker thread, the GUI thread's wait, the protected
// proxy) against a raw IDispatch::Invoke of
// the same arguments on a proxy of the same server with the same blanket,
// made from this thread as a host would, in one run; then 1,000 posts in a
// row with the memory and handles of both processes.
#include <algorithm>
#include <cstdio>
#include <vector>

#include "framework/trace.h"
#include "peers/win32/ui_win32.h"
#include "remote/voucher_service.h"
#include "remote/win32/com_dispatch.h"
#include "testkit/win32/com_fixture.h"

using namespace testkit::win32;
using os::win32::ScopedBstr;
using os::win32::ScopedSafeArray;
using os::win32::ScopedVariant;
using os::win32::VariantArrayLock;

namespace {

double Now() {
  static LARGE_INTEGER f = [] {
    LARGE_INTEGER x;
    QueryPerformanceFrequency(&x);
    return x;
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) / static_cast<double>(f.QuadPart);
}

// The six elements of an accounting post; after the first run the server
// refuses it as a repeat, so every timed call does the same work.
const fw::String kDoc = u"BENCH-DOC";

// The voucher service's call with the screen's arguments.
fw::Reply Post(fw::AutomationObject& server, fw::VariantArray request) {
  return server.Invoke(remote::kProcesar, remote::ServiceArguments(std::move(request), 1));
}

std::int32_t LibraryCall(fw::AutomationObject& server) {
  const fw::Reply reply =
      Post(server, {0, fw::AutomationDate{45292.0}, fw::AutomationDate{45322.0}, 12, kDoc, fw::String(u"N")});
  reply.arguments[1].Element(0).AsText();  // the log, as the screen reads it
  return reply.result.AsInteger();
}

// The same call by hand: the SAFEARRAY built directly, by-reference
// arguments, result and response read in place.
std::int32_t RawCall(IDispatch* d, bool lookUp, DISPID cached) {
  DISPID id = cached;
  if (lookUp) {
    LPOLESTR name = const_cast<LPOLESTR>(L"Procesar");
    d->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id);
  }
  ScopedVariant request, response;
  {
    ScopedSafeArray a = ScopedSafeArray::of_variants(6);
    {
      VariantArrayLock lock(a.get());
      auto e = lock.elements();
      V_VT(&e[0]) = VT_I4, V_I4(&e[0]) = 0;
      V_VT(&e[1]) = VT_DATE, V_DATE(&e[1]) = 45292.0;
      V_VT(&e[2]) = VT_DATE, V_DATE(&e[2]) = 45322.0;
      V_VT(&e[3]) = VT_I4, V_I4(&e[3]) = 12;
      V_VT(&e[4]) = VT_BSTR, V_BSTR(&e[4]) = ScopedBstr::copy(kDoc).release();
      V_VT(&e[5]) = VT_BSTR, V_BSTR(&e[5]) = SysAllocString(L"N");
    }
    V_VT(request.get()) = VT_ARRAY | VT_VARIANT, V_ARRAY(request.get()) = a.release();
    V_VT(response.get()) = VT_ARRAY | VT_VARIANT, V_ARRAY(response.get()) = ScopedSafeArray::of_variants(0).release();
  }
  ScopedBstr error;
  VARIANTARG args[3];
  V_VT(&args[0]) = VT_BYREF | VT_BSTR, V_BSTRREF(&args[0]) = error.ref();
  V_VT(&args[1]) = VT_BYREF | VT_VARIANT, V_VARIANTREF(&args[1]) = response.get();
  V_VT(&args[2]) = VT_BYREF | VT_VARIANT, V_VARIANTREF(&args[2]) = request.get();
  DISPPARAMS params{args, nullptr, 3, 0};
  ScopedVariant result;
  EXCEPINFO info{};
  d->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, result.receive(), &info, nullptr);
  VariantChangeType(result.get(), result.get(), 0, VT_I4);
  return V_I4(result.get());
}

ProcessUse UseOf(HANDLE process) {
  PROCESS_MEMORY_COUNTERS pmc{};
  pmc.cb = sizeof pmc;
  GetProcessMemoryInfo(process, &pmc, sizeof pmc);
  ProcessUse u;
  u.pagefile = pmc.PagefileUsage;
  u.workingSet = pmc.WorkingSetSize;
  GetProcessHandleCount(process, &u.handles);
  return u;
}

}  // namespace

int main() {
  setvbuf(stdout, nullptr, _IONBF, 0);
  if (!RegisterServer()) {
    std::printf("vouchersrv /RegServer failed\n");
    return 1;
  }
  SetServerMode(L"");
  // The host's GUI thread is in a single-threaded apartment.
  const os::win32::Apartment apartment(COINIT_APARTMENTTHREADED);
  host::SetServerActivator(&remote::win32::DispatchObject::Connect, &remote::win32::DropAllServers);
  host::ServerConnection connection(nullptr);
  Identify(connection);
  // The GUI thread waits as the plug-in's does.
  fw::SetUi(&peers::win32::NativeUi());
  fw::String trace;
  fw::ScopedTraceSink sink([&trace](const fw::String& line) { trace += line + u"\n"; });
  fw::AutomationObject& server = connection.DispatchInterface();

  CLSID clsid{};
  CLSIDFromString(reinterpret_cast<LPCOLESTR>(remote::kServerGUID), &clsid);
  os::win32::ComPtr<IDispatch> proxy;
  if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_LOCAL_SERVER, IID_PPV_ARGS(proxy.receive())))) {
    std::printf("raw activation failed\n");
    return 1;
  }
  const HRESULT blanket = CoSetProxyBlanket(proxy.get(), RPC_C_AUTHN_DEFAULT, RPC_C_AUTHZ_DEFAULT,
                                            COLE_DEFAULT_PRINCIPAL, remote::win32::kAuthnLevel,
                                            remote::win32::kImpLevel, COLE_DEFAULT_AUTHINFO, EOAC_DEFAULT);
  std::printf("blanket on both proxies: CoSetProxyBlanket 0x%08lX%s\n", static_cast<unsigned long>(blanket),
              blanket == E_NOTIMPL ? " (not implemented here: both go with the default protection)" : "");
  IDispatch* raw = proxy.get();
  DISPID id = 0;
  LPOLESTR name = const_cast<LPOLESTR>(L"Procesar");
  raw->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id);

  for (int i = 0; i < 200; ++i) LibraryCall(server), RawCall(raw, true, id), RawCall(raw, false, id);

  // Interleaved rounds so drift in the machine hits all three alike.
  const int kRounds = 10, kPerRound = 300;
  std::vector<double> lib, rawLookUp, rawInvoke;
  for (int r = 0; r < kRounds; ++r) {
    double t = Now();
    for (int i = 0; i < kPerRound; ++i) LibraryCall(server);
    lib.push_back((Now() - t) / kPerRound);
    t = Now();
    for (int i = 0; i < kPerRound; ++i) RawCall(raw, true, id);
    rawLookUp.push_back((Now() - t) / kPerRound);
    t = Now();
    for (int i = 0; i < kPerRound; ++i) RawCall(raw, false, id);
    rawInvoke.push_back((Now() - t) / kPerRound);
  }
  auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
  };
  const double mLib = median(lib), mRawL = median(rawLookUp), mRawI = median(rawInvoke);
  std::printf("Procesar round trip, median of %d rounds x %d calls:\n", kRounds, kPerRound);
  std::printf("  library (Invoke through the worker: look-up, Invoke, conversions) %.4f ms\n", mLib * 1e3);
  std::printf("  raw GetIDsOfNames + Invoke                               %.4f ms\n", mRawL * 1e3);
  std::printf("  raw Invoke, DISPID looked up once                        %.4f ms\n", mRawI * 1e3);
  std::printf("  overhead ratio library / raw (same COM calls)            %.3f\n", mLib / mRawL);
  std::printf("  ratio library / raw Invoke only                          %.3f\n", mLib / mRawI);

  // 1,000 posts in a row, each a new voucher written to the journal.
  HANDLE srv = OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, ServerPid());
  auto post = [&](int i) {
    return Post(server, {0, fw::AutomationDate{45292.0}, fw::AutomationDate{45322.0}, 12,
                         kDoc + u"-" + fw::IntegerToText(GetTickCount()) + u"-" + fw::IntegerToText(i),
                         fw::String(u"N")})
        .result.AsInteger();
  };
  for (int i = 0; i < 100; ++i) post(-i - 1);
  const ProcessUse c0 = CurrentUse(), s0 = UseOf(srv);
  int failures = 0;
  const double t = Now();
  for (int i = 0; i < 1000; ++i) failures += post(i) != 0;
  const double elapsed = Now() - t;
  const ProcessUse c1 = CurrentUse(), s1 = UseOf(srv);
  std::printf("1,000 posts: %.1f ms (%.3f ms each), %d refused\n", elapsed * 1e3, elapsed, failures);
  std::printf("  client PagefileUsage %lu -> %lu (%+ld), WorkingSet %lu -> %lu, handles %lu -> %lu\n",
              (unsigned long)c0.pagefile, (unsigned long)c1.pagefile, (long)(c1.pagefile - c0.pagefile),
              (unsigned long)c0.workingSet, (unsigned long)c1.workingSet, c0.handles, c1.handles);
  std::printf("  server PagefileUsage %lu -> %lu (%+ld), WorkingSet %lu -> %lu, handles %lu -> %lu\n",
              (unsigned long)s0.pagefile, (unsigned long)s1.pagefile, (long)(s1.pagefile - s0.pagefile),
              (unsigned long)s0.workingSet, (unsigned long)s1.workingSet, s0.handles, s1.handles);
  if (srv) CloseHandle(srv);
  return 0;
}
