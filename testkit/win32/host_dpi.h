// The DPI a host meets. The plug-in lives in the host's process, so what it
// is told of the screen depends on whether that process declared itself
// DPI-aware: an aware host is told the screen's DPI and lays out at it; the
// system tells one that is not 96 and scales its windows up to the screen.
// The cases at another DPI run in a Wine session started at it
// (VZ_SESSION_DPI, set by the test command: AT_144_DPI in
// cmake/VzTesting.cmake), each host in a process of its own that declares
// itself aware or not at its start.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <optional>
#include <ostream>
#include <string>

#include "platform/win32/process.h"
#include "testkit/win32/win_test_util.h"
#include "testkit/win32/wine_marks.h"

namespace testkit::win32 {

// The DPI this process is told, as the plug-in reads it.
inline int ToldDpi() {
  HDC dc = GetDC(nullptr);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(nullptr, dc);
  return dpi;
}

// The DPI the session's screen was started at; none outside such a session.
inline std::optional<int> SessionDpi() {
  const char* dpi = std::getenv("VZ_SESSION_DPI");
  if (!dpi || std::atoi(dpi) <= 0) return std::nullopt;
  return std::atoi(dpi);
}

// A host started by RunAsHost: whether it declared itself DPI-aware.
struct Host {
  bool aware;
};

// In a process started by RunAsHost, the host it plays; none in any other.
// Called once, before the program makes a window (a namespace-scope
// constant of the test): a host that is aware declares so at its start, by
// the documented call, as its manifest would.
inline std::optional<Host> StartAsHost() {
  const char* kind = std::getenv("VZ_DPI_HOST");
  if (!kind) return std::nullopt;
  const Host host{std::string(kind) == "aware"};
  if (host.aware) SetProcessDPIAware();
  return host;
}

// What the system tells the host, at the session's DPI.
inline void ExpectWhatTheHostIsTold(const Host& host, int sessionDpi) {
  if (host.aware) {
    EXPECT_TRUE(IsProcessDPIAware());
    EXPECT_EQ(ToldDpi(), sessionDpi);
    return;
  }
  VZ_TODO_WINE_IF(WineBefore("10.0"), "Wine 8.0 takes every process as DPI-aware, declared or not (IsProcessDPIAware "
                                       "TRUE), tells it the screen's DPI and scales none; Wine 10.0 does as Windows") {
    EXPECT_FALSE(IsProcessDPIAware());
    EXPECT_EQ(ToldDpi(), 96);
  }
}

// The size the screen shows of the window's client area.
inline SIZE ClientOnScreen(HWND w) {
  RECT r;
  GetClientRect(w, &r);
  MapWindowPoints(w, nullptr, reinterpret_cast<POINT*>(&r), 2);
  const POINT a = OnScreen(w, {r.left, r.top}), b = OnScreen(w, {r.right, r.bottom});
  return {b.x - a.x, b.y - a.y};
}

// Runs the cases of this program that match filter in a process of its own
// that plays the host; its exit code. Its output goes with this process's.
inline DWORD RunAsHost(const std::string& filter, const Host& host) {
  wchar_t self[MAX_PATH] = {};
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  const std::wstring command = L"\"" + std::wstring(self) + L"\" --gtest_brief=1 --gtest_filter=" +
                               std::wstring(filter.begin(), filter.end());
  SetEnvironmentVariableW(L"VZ_DPI_HOST", host.aware ? L"aware" : L"unaware");
  const os::win32::UniqueKernelHandle child = os::win32::StartProcess(command, {.program = self, .inheritHandles = true});
  SetEnvironmentVariableW(L"VZ_DPI_HOST", nullptr);
  return os::win32::WaitForExit(child, 300000);
}

// The hosts a case at the session's DPI runs as; CTest names its cases by
// them.
inline const Host kHosts[] = {{true}, {false}};
inline void PrintTo(const Host& host, std::ostream* os) { *os << (host.aware ? "DpiAwareHost" : "UnawareHost"); }

}  // namespace testkit::win32
