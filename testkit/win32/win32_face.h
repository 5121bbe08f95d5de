// The Win32 face of the screen's suites: the real plug-in started by a host
// through QOpLoadDllW, its window driven by demohost::win32::Win32ScreenDriver, and
// the recording server as a COM class of this process. The class is
// registered for the voucher server's class identifier in the
// multithreaded apartment, where the plug-in's connections activate it, so
// every call goes through the plug-in's COM path and comes back with the
// scripted answer. The registration reaches the system's class table: for
// as long as a face lives, every process of the prefix that activates the
// voucher server gets the recording one (the cases are registered to take
// turns with the reference server's).
#pragma once

#include <windows.h>

#include <memory>
#include <thread>
#include <vector>

#include "platform/win32/owners.h"
#include "testkit/face.h"
#include "testkit/win32/plugin_host.h"
#include "tools/demohost/win32/win32_screen_driver.h"

namespace testkit::win32 {

// System colours set for the length of a scope, then put back.
class ScopedSysColors {
 public:
  ScopedSysColors(std::vector<INT> indexes, std::vector<COLORREF> colours);
  ~ScopedSysColors();
  ScopedSysColors(const ScopedSysColors&) = delete;
  ScopedSysColors& operator=(const ScopedSysColors&) = delete;

 private:
  std::vector<INT> indexes_;
  std::vector<COLORREF> old_;
};

// A class object registered from a thread of its own that stays in the
// multithreaded apartment until the registration is revoked.
class MtaClassRegistration {
 public:
  MtaClassRegistration(const CLSID& clsid, IUnknown* factory);
  ~MtaClassRegistration();
  MtaClassRegistration(const MtaClassRegistration&) = delete;
  MtaClassRegistration& operator=(const MtaClassRegistration&) = delete;
  HRESULT Result() const { return result_; }

 private:
  os::win32::UniqueKernelHandle registered_{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  os::win32::UniqueKernelHandle stop_{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  HRESULT result_ = E_PENDING;
  std::thread thread_;
};

class Win32Face : public Face {
 public:
  Win32Face();
  ~Win32Face() override;
  bool Started() const { return form_ != nullptr; }

  ScreenDriver& Screen() override { return driver_; }
  RecordingServer& Server() override { return *server_; }
  void Restart() override;
  void SetReachable(bool reachable) override;
  Palette Colours() const override;
  void Picture(const char* name) override;

 private:
  void Start();

  // The active border in Windows 10's grey (Wine's is white, as a field the
  // user can fill), the window colour off white: the three fills differ.
  ScopedSysColors colours_;
  std::shared_ptr<RecordingServer> server_ = std::make_shared<RecordingServer>();
  std::unique_ptr<MtaClassRegistration> registration_;
  testkit::win32::PluginHost host_;
  HWND form_ = nullptr;
  demohost::win32::Win32ScreenDriver driver_{nullptr};
};

std::unique_ptr<Face> MakeWin32();

}  // namespace testkit::win32
