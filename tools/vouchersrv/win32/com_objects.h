// Windows only: the server's COM objects: the dispatch object each client
// creates, which answers Procesar, ProcesarCXP and ProcesarPresup from the
// book, and its class factory. Everything runs on the server's one STA
// thread.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <string>

#include "tools/vouchersrv/book.h"

namespace vouchersrv::win32 {

// What keeps the server running: its objects and the locks clients hold;
// the message loop is told when they reach none.
class Lifetime {
 public:
  explicit Lifetime(DWORD thread) : thread_(thread) {}
  void Acquire();
  void Release();  // the last one posts WM_APP to the thread
  LONG Objects() const { return objects_; }
  bool EverServed() const { return everServed_; }

 private:
  DWORD thread_;
  LONG objects_ = 0;
  bool everServed_ = false;
};

class Factory final : public IClassFactory {
 public:
  Factory(Book& book, Lifetime& lifetime, String callsPath)
      : book_(book), lifetime_(lifetime), callsPath_(std::move(callsPath)) {}

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override;
  // The object lives as long as Serve.
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** out) override;
  HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override;

 private:
  Book& book_;
  Lifetime& lifetime_;
  String callsPath_;
};

// Test behaviours: the text value "Prueba" under HKCU\Software\VoucherSrv,
// read at every call, options separated by ";": "sin-elemento-0",
// "excepcion", "resultado-texto", "resultado-doble", "resultado-invalido",
// "dormir=<ms>" (each call waits first), "espera=<ms>" (the idle time before
// the server leaves, 3 s without it), "anotar-llamadas" (each call adds a
// line to llamadas.txt beside the journal before it is processed), and the
// deaths in the middle of a call, each the process ending as a crash would,
// with an exit code of its own: "morir-antes" (before anything is
// journalled), "morir-despues" (journalled and flushed, before the answer
// leaves), "morir-respondiendo" (while COM marshals the answer).
class TestMode {
 public:
  TestMode();
  bool Has(const wchar_t* option) const;
  // The number after "<name>=", or `otherwise`.
  DWORD Value(const wchar_t* name, DWORD otherwise) const;

 private:
  std::wstring text_;
};

DWORD LingerMs();

// The exit codes of the deaths, for tests that check where the server died.
inline constexpr DWORD kDiedBefore = 0xDEAD0001;
inline constexpr DWORD kDiedAfter = 0xDEAD0002;
inline constexpr DWORD kDiedReplying = 0xDEAD0003;

}  // namespace vouchersrv::win32
