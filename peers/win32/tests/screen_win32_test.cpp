// The real plug-in started by a host through QOpLoadDllW, its screen driven
// with the messages a user's actions produce: what only the real window
// shows (its frame, the common controls, the look at two DPIs, the names
// screen readers get, the tips). The screen's suites run on this window in
// screen_win32_face_test.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <initguid.h>
#include <oleacc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "peers/win32/accessibility.h"
#include "testkit/win32/host_dpi.h"
#include "testkit/win32/plugin_host.h"
#include "testkit/win32/static_com.h"
#include "testkit/win32/win_test_util.h"
#include "testkit/win32/wine_marks.h"
#include "tools/demohost/win32/win32_screen_driver.h"

using testkit::win32::FindByName;
using testkit::win32::Pump;
using testkit::win32::TextOf;

namespace {

// In a process started as a host at another DPI, the host it plays, declared
// before any window is made.
const std::optional<testkit::win32::Host> kHost = testkit::win32::StartAsHost();

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testkit::win32::UseDistinctActiveBorder();
    ASSERT_TRUE(host_.Loaded()) << "VUzEdida.odql not found next to the test";
    form_ = host_.Start();
    ASSERT_NE(form_, nullptr);
    ShowWindow(form_, SW_SHOW);
    Pump();
  }
  void TearDown() override {
    host_.Stop();
    Pump();
  }
  HWND Find(const wchar_t* name) {
    HWND h = FindByName(form_, name);
    EXPECT_NE(h, nullptr) << "no window named " << std::string(name, name + wcslen(name));
    return h;
  }
  static int Px(int v) {
    HDC dc = GetDC(nullptr);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(nullptr, dc);
    return MulDiv(v, dpi, 96);
  }
  testkit::win32::PluginHost host_;
  HWND form_ = nullptr;
};

TEST_F(ScreenTest, TheFormIsOwnedByTheTaskWindowWithTheDesignedFrame) {
  EXPECT_EQ(GetWindow(form_, GW_OWNER), host_.Tasks());
  EXPECT_EQ(TextOf(form_), L"FrmNmWsinc");
  RECT r;
  GetClientRect(form_, &r);
  EXPECT_EQ(r.right, Px(776));
  EXPECT_EQ(r.bottom, Px(556));
  EXPECT_EQ(TextOf(Find(L"LblTitulo")), L"Interfaz contable Zelto webservice");
  EXPECT_NE(Find(L"ImgLogo"), nullptr);
  HWND accept = Find(L"BitBtnAcepta");
  EXPECT_TRUE(GetWindowLongW(accept, GWL_STYLE) & BS_DEFPUSHBUTTON);
  EXPECT_TRUE(IsWindowEnabled(accept));
}

// The test itself has no manifest: the controls are version 6 only through
// the plug-in's own activation context.
TEST_F(ScreenTest, ControlsComeFromTheCommonControlsOfThePluginsManifest) {
  SIZE ideal = {};
  EXPECT_TRUE(SendMessageW(Find(L"BitBtnAcepta"), BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&ideal)))
      << "a version 5 button knows no ideal size";
}

TEST_F(ScreenTest, ResizeThroughTheExportResizesTheWindow) {
  host_.Resize(L"900", L"620");
  RECT r;
  GetClientRect(form_, &r);
  EXPECT_EQ(r.right, Px(900));
  EXPECT_EQ(r.bottom, Px(620));
  RECT p;
  GetWindowRect(Find(L"PnlOkCancel"), &p);
  MapWindowPoints(nullptr, form_, reinterpret_cast<POINT*>(&p), 2);
  EXPECT_EQ(p.right, r.right) << "the button panel follows the width";
}

// The screen's own boxes carry its title, not the form's component name.
TEST_F(ScreenTest, HelpShowsAShortMessageUnderTheScreensTitle) {
  std::wstring text, title;
  HICON icon = nullptr;
  {
    testkit::win32::Watcher w(L"#32770", [&](HWND box) {
      text = testkit::win32::MessageBoxText(box);
      title = TextOf(box);
      icon = testkit::win32::MessageBoxIcon(box);
      PostMessageW(box, WM_COMMAND, IDOK, 0);
    });
    SendMessageW(Find(L"BitBtnAyuda"), BM_CLICK, 0, 0);
  }
  EXPECT_NE(text.find(L"Interfaz contable Zelto webservice"), std::wstring::npos);
  EXPECT_EQ(title, L"Interfaz contable Zelto webservice");
  EXPECT_EQ(icon, LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_INFORMATION)));
}

// The radio buttons of a radio group, in item order.
std::vector<HWND> Radios(HWND group) {
  std::vector<HWND> r;
  for (HWND c = FindWindowExW(group, nullptr, WC_BUTTONW, nullptr); c; c = FindWindowExW(group, c, WC_BUTTONW, nullptr))
    r.push_back(c);
  return r;
}

// The three services stand side by side, in one row.
TEST_F(ScreenTest, TheServicesStandSideBySide) {
  auto service = Radios(Find(L"RdgServicio"));
  ASSERT_EQ(service.size(), 3u);
  RECT a, b;
  GetWindowRect(service[0], &a);
  GetWindowRect(service[2], &b);
  EXPECT_EQ(a.top, b.top);
  EXPECT_LT(a.right, b.left);
}

void Shoot(HWND form, const char* file) {
  SetWindowPos(form, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE);
  RedrawWindow(form, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  Pump();
  Sleep(300);
  testkit::win32::Screenshot(testkit::win32::ArtifactPath(file));
}

// The user clicks into the run log's first line; the next run's lines still
// go last, after the caret the click left.
TEST_F(ScreenTest, LinesLandAtTheEndAfterAClickIntoTheLog) {
  demohost::win32::Win32ScreenDriver screen(form_);
  ASSERT_TRUE(screen.Choose(u"RdgOperacion", 1));  // cancel: header lines first, then the check
  ASSERT_EQ(screen.PressAccept().kind, demohost::BoxKind::Error);
  HWND mem = Find(L"MemInfo");
  const std::wstring first = TextOf(mem);
  ASSERT_FALSE(first.empty());
  SendMessageW(mem, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 6));
  SendMessageW(mem, WM_LBUTTONUP, 0, MAKELPARAM(8, 6));
  ASSERT_EQ(screen.PressAccept().kind, demohost::BoxKind::Error);
  const std::wstring both = TextOf(mem);
  ASSERT_GT(both.size(), first.size());
  EXPECT_EQ(both.substr(0, first.size()), first);
}

// The base form's dialog gives a name typed without an extension ".txt".
TEST_F(ScreenTest, ANameSavedWithoutAnExtensionGetsTxt) {
  wchar_t tmp[MAX_PATH];
  GetTempPathW(MAX_PATH, tmp);
  const std::wstring base = std::wstring(tmp) + L"vz_screen_log";
  DeleteFileW((base + L".txt").c_str());
  demohost::win32::Win32ScreenDriver screen(form_);
  EXPECT_TRUE(screen.SaveLog(demohost::win32::Utf16(base)).dialog);
  EXPECT_NE(GetFileAttributesW((base + L".txt").c_str()), INVALID_FILE_ATTRIBUTES);
  DeleteFileW((base + L".txt").c_str());
}

// --- The screen as a clerk sees it ------------------------------------------

int ScreenDpi() {
  HDC dc = GetDC(nullptr);
  const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  ReleaseDC(nullptr, dc);
  return dpi;
}

RECT ScreenRect(HWND h) {
  RECT r{};
  GetWindowRect(h, &r);
  return r;
}

std::string Utf8(const std::wstring& w) { return std::string(w.begin(), w.end()); }

// The layout at the DPI this process is told; ScreenAtHighDpi runs this
// suite again at 144 DPI, in a host that is DPI-aware and in one that is not.
class ScreenLook : public ScreenTest {
 protected:
  void SetUp() override {
    if (kHost) {
      const auto dpi = testkit::win32::SessionDpi();
      ASSERT_TRUE(dpi) << "a host at another DPI runs in a session started at it";
      testkit::win32::ExpectWhatTheHostIsTold(*kHost, *dpi);
    }
    const BOOL aware = IsProcessDPIAware();
    ScreenTest::SetUp();
    // The process's awareness is its host's to declare, not the plug-in's.
    EXPECT_EQ(IsProcessDPIAware(), aware) << "the plug-in changed its host's DPI awareness";
  }
  std::string Shot(const char* what) {
    if (kHost)
      return "start_" + std::string(what) + "_" + std::to_string(*testkit::win32::SessionDpi()) +
             (kHost->aware ? "_aware.png" : "_unaware.png");
    return "start_" + std::string(what) + "_" + std::to_string(ScreenDpi()) + ".png";
  }
};

// The form's frame as Wine 10 sizes it in a host that is not DPI-aware.
constexpr char kScaledFrame[] =
    "Wine 10.0 answers AdjustWindowRectEx in a process that is not DPI-aware with the frame at the screen's DPI "
    "(10 x 49 pixels at 144 DPI for the form's style, where its frame is 8 x 34): the form's client comes out 2 "
    "pixels wider and 15 taller than designed; Wine 8.0 takes such a process as aware";
bool ScaledFrame() { return kHost && !kHost->aware && testkit::win32::WineFrom("10.0"); }

// The screen shows the form at its design size at the screen's DPI: laid
// out so by a host that is DPI-aware, scaled so by the system for one that
// is not.
TEST_F(ScreenLook, TheScreenShowsTheDesignedSizeAtItsDpi) {
  const int screen = testkit::win32::SessionDpi().value_or(ScreenDpi());
  const SIZE shown = testkit::win32::ClientOnScreen(form_);
  VZ_TODO_WINE_IF(ScaledFrame(), kScaledFrame) {
    EXPECT_NEAR(shown.cx, MulDiv(776, screen, 96), 1);
    EXPECT_NEAR(shown.cy, MulDiv(556, screen, 96), 1);
  }
}

// Each label stands at the left of its field, in its row, and clear of it:
// at 96 DPI "Núm. de Documento" used to paint over the box's left border.
// The combos are as tall as the edits in their column.
TEST_F(ScreenLook, LabelsStandClearOfTheirFieldsAndCombosMatchTheEdits) {
  struct Pair {
    int service;
    const wchar_t *label, *field;
  } pairs[] = {
      {0, L"Label1", L"EdtFeciNIC"},     {0, L"Label2", L"EdtFecFINA"},   {0, L"Label3", L"EdtTOP_CODI"},
      {0, L"Label4", L"EdtNumDoc"},      {0, L"Label5", L"EdtComprobante"}, {0, L"Label6", L"CmbTipo"},
      {1, L"Label7", L"EdtFecPCxp"},     {1, L"Label9", L"EdtTipOpCxp"},  {1, L"Label12", L"EdtNumDocCxP"},
      {1, L"Label10", L"EdtCompCxP"},    {1, L"Label11", L"CmbTipCxP"},   {2, L"Label8", L"EdtCompPresup"},
  };
  struct Beside {
    int service;
    const wchar_t *left, *right;
  } besides[] = {
      {0, L"EdtFeciNIC", L"QsFchFecInic"}, {0, L"EdtFecFINA", L"QsFchFecFina"}, {0, L"EdtTOP_CODI", L"Label5"},
      {0, L"EdtNumDoc", L"Label6"},        {1, L"EdtTipOpCxp", L"Label10"},     {1, L"EdtNumDocCxP", L"Label11"},
      {2, L"EdtFecProcPres", L"QsFecProcPresu"},
  };
  auto services = Radios(Find(L"RdgServicio"));
  for (int service = 0; service < 3; ++service) {
    SendMessageW(services[static_cast<std::size_t>(service)], BM_CLICK, 0, 0);
    Pump();
    for (const auto& p : pairs) {
      if (p.service != service) continue;
      SCOPED_TRACE(Utf8(p.label) + " names " + Utf8(p.field));
      HWND label = Find(p.label), field = Find(p.field);
      ASSERT_TRUE(IsWindowVisible(label) && IsWindowVisible(field));
      const RECT l = ScreenRect(label), f = ScreenRect(field);
      EXPECT_LE(l.right, f.left) << "the label overlaps its field by " << l.right - f.left << " px";
      const int middle = (l.top + l.bottom) / 2;
      EXPECT_TRUE(middle > f.top && middle < f.bottom) << "label and field share a row";
      // The text fits the label's window: nothing is cut.
      HDC dc = GetDC(label);
      HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)));
      const std::wstring text = TextOf(label);
      SIZE extent{};
      GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &extent);
      SelectObject(dc, old);
      ReleaseDC(label, dc);
      EXPECT_GE(l.right - l.left, extent.cx);
      // And the field stays inside its group box.
      RECT box;
      GetClientRect(GetParent(field), &box);
      MapWindowPoints(GetParent(field), nullptr, reinterpret_cast<POINT*>(&box), 2);
      EXPECT_LE(f.right, box.right) << "the field runs out of its box";
    }
    for (const auto& b : besides) {
      if (b.service != service) continue;
      EXPECT_LE(ScreenRect(Find(b.left)).right, ScreenRect(Find(b.right)).left) << Utf8(b.left) << " / " << Utf8(b.right);
    }
    if (service == 0) testkit::win32::Screenshot(testkit::win32::ArtifactPath(Shot("contabilidad")));
  }
  auto height = [](HWND h) { return ScreenRect(h).bottom - ScreenRect(h).top; };
  EXPECT_EQ(height(Find(L"CmbTipo")), height(Find(L"EdtComprobante")));
  EXPECT_EQ(height(Find(L"CmbTipCxP")), height(Find(L"EdtCompCxP")));
}

// A small and a large host: the title band and the button panel span the
// client; the log buttons keep to the right edge, clear of the left ones.
TEST_F(ScreenLook, SmallAndLargeHosts) {
  // The large one as large as the screen allows at this DPI.
  const int large = MulDiv(GetSystemMetrics(SM_CXSCREEN), 96, ScreenDpi()) - 40;
  const int tall = MulDiv(GetSystemMetrics(SM_CYSCREEN), 96, ScreenDpi()) - 80;
  const struct {
    std::wstring w, h;
    const char* shot;
  } hosts[] = {{L"620", L"450", "small"}, {std::to_wstring(large), std::to_wstring(tall), "large"}};
  for (const auto& host : hosts) {
    SCOPED_TRACE(host.shot);
    host_.Resize(host.w.c_str(), host.h.c_str());
    Shoot(form_, Shot(host.shot).c_str());
    RECT client;
    GetClientRect(form_, &client);
    MapWindowPoints(form_, nullptr, reinterpret_cast<POINT*>(&client), 2);
    VZ_TODO_WINE_IF(ScaledFrame(), kScaledFrame) EXPECT_EQ(client.right - client.left, Px(_wtoi(host.w.c_str())));
    EXPECT_EQ(ScreenRect(Find(L"PnlTitulo")).right, client.right);
    EXPECT_EQ(ScreenRect(Find(L"PnlOkCancel")).right, client.right);
    const RECT save = ScreenRect(Find(L"BitBtnSave")), clear = ScreenRect(Find(L"BitBtnClear"));
    EXPECT_EQ(save.right, client.right - Px(8));
    EXPECT_LE(clear.right, save.left);
    EXPECT_LE(ScreenRect(Find(L"BitBtnCancela")).right, clear.left);
  }
}

// The layout suite once more on a screen at 144 DPI (a Wine session started
// at it), in a process of its own for each host.
class ScreenAtHighDpi : public ::testing::TestWithParam<testkit::win32::Host> {};

TEST_P(ScreenAtHighDpi, TheLayoutHoldsAt144Dpi) {
  if (!testkit::win32::SessionDpi()) GTEST_SKIP() << "runs in a Wine session started at 144 DPI (AT_144_DPI)";
  EXPECT_EQ(testkit::win32::RunAsHost("ScreenLook.*", GetParam()), 0u) << "the layout failed in this host (its output is above)";
}
INSTANTIATE_TEST_SUITE_P(Hosts, ScreenAtHighDpi, ::testing::ValuesIn(testkit::win32::kHosts));

// A dark high-contrast scheme: white window text on black. Restores the
// colours it found.
class ScopedDarkScheme {
 public:
  ScopedDarkScheme() {
    const COLORREF white = RGB(255, 255, 255), black = RGB(0, 0, 0);
    const struct {
      int index;
      COLORREF color;
    } scheme[] = {
        {COLOR_WINDOW, black},       {COLOR_WINDOWTEXT, white},          {COLOR_BTNFACE, black},
        {COLOR_BTNTEXT, white},      {COLOR_GRAYTEXT, RGB(63, 242, 63)}, {COLOR_HIGHLIGHT, RGB(26, 235, 255)},
        {COLOR_HIGHLIGHTTEXT, black}, {COLOR_3DSHADOW, white},           {COLOR_3DHILIGHT, white},
        {COLOR_3DDKSHADOW, white},   {COLOR_3DLIGHT, black},             {COLOR_ACTIVEBORDER, RGB(96, 96, 96)},
        {COLOR_WINDOWFRAME, white},  {COLOR_MENU, black},                {COLOR_MENUTEXT, white},
        {COLOR_INFOBK, black},       {COLOR_INFOTEXT, white},
    };
    for (const auto& c : scheme) {
      indexes_.push_back(c.index);
      old_.push_back(GetSysColor(c.index));
      colors_.push_back(c.color);
    }
    SetSysColors(static_cast<int>(indexes_.size()), indexes_.data(), colors_.data());
  }
  ~ScopedDarkScheme() { SetSysColors(static_cast<int>(indexes_.size()), indexes_.data(), old_.data()); }
  ScopedDarkScheme(const ScopedDarkScheme&) = delete;
  ScopedDarkScheme& operator=(const ScopedDarkScheme&) = delete;

 private:
  std::vector<INT> indexes_;
  std::vector<COLORREF> old_, colors_;
};

// Where the screen fixes a white background (the fields the user can fill,
// the title band), the text painted on it must stand out, also when the
// scheme's own text colour is white.
TEST_F(ScreenLook, DarkHighContrastKeepsTextReadableOnTheFixedWhite) {
  ScopedDarkScheme dark;
  const DWORD white = 0xFFFFFF;
  auto type = [&](const wchar_t* name, const wchar_t* text) {
    for (const wchar_t* c = text; *c; ++c) SendMessageW(Find(name), WM_CHAR, *c, 1);
  };
  auto measure = [&](const wchar_t* name) {
    SCOPED_TRACE(Utf8(name));
    // The caret would stand out by itself: the focus goes elsewhere.
    SetFocus(Find(L"BitBtnAcepta"));
    RedrawWindow(form_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    std::vector<DWORD> pixels;
    auto whiteHalf = [&] { return std::count(pixels.begin(), pixels.end(), white) * 2 > std::ptrdiff_t(pixels.size()); };
    auto readable = [&] { return testkit::win32::TextContrastOn(pixels, white) >= 4.5; };
    // What the screen shows once the painting has reached it.
    testkit::win32::PumpUntil([&] {
      pixels = testkit::win32::ClientPixels(Find(name));
      return !pixels.empty() && whiteHalf() && readable();
    }, 30000);
    ASSERT_FALSE(pixels.empty());
    EXPECT_TRUE(whiteHalf()) << "the background stays white";
    EXPECT_TRUE(readable()) << "the text vanishes into the white: contrast " << testkit::win32::TextContrastOn(pixels, white);
  };
  auto op = Radios(Find(L"RdgOperacion"));
  SendMessageW(op[1], BM_CLICK, 0, 0);  // the voucher box turns white
  type(L"EdtComprobante", L"1234");
  measure(L"EdtComprobante");
  SendMessageW(op[0], BM_CLICK, 0, 0);  // and back: the other boxes are white now
  type(L"EdtTOP_CODI", L"42");
  type(L"EdtNumDoc", L"D-77");
  measure(L"EdtTOP_CODI");
  measure(L"EdtNumDoc");
  measure(L"LblTitulo");
  Shoot(form_, Shot("dark_contrast").c_str());
}

// --- Accessible names -------------------------------------------------------

// The name a screen reader reads: the client object's accessible name.
std::wstring AccessibleName(HWND h) {
  IAccessible* acc = nullptr;
  if (FAILED(AccessibleObjectFromWindow(h, static_cast<DWORD>(OBJID_CLIENT), IID_PPV_ARGS(&acc))))
    return L"(no accessible object)";
  VARIANT self;
  VariantInit(&self);
  self.vt = VT_I4;
  self.lVal = CHILDID_SELF;
  BSTR name = nullptr;
  acc->get_accName(self, &name);
  std::wstring out = name ? std::wstring(name, SysStringLen(name)) : std::wstring();
  SysFreeString(name);
  acc->Release();
  return out;
}

// Whether the system keeps names given through its annotation service
// (Wine 8.0's and 10.0's answer E_NOTIMPL).
bool SystemKeepsGivenNames() {
  HWND probe = CreateWindowExW(0, L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  IAccPropServices* svc = nullptr;
  HRESULT hr = CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&svc));
  if (SUCCEEDED(hr)) {
    hr = svc->SetHwndPropStr(probe, static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF, PROPID_ACC_NAME, L"x");
    svc->Release();
  }
  DestroyWindow(probe);
  return SUCCEEDED(hr);
}

TEST_F(ScreenTest, EveryFieldHasTheNameAScreenReaderReads) {
  const os::win32::Apartment apartment(COINIT_APARTMENTTHREADED);
  const char* const stub = "Wine 8.0's and 10.0's annotation service is a stub: IAccPropServices::SetHwndPropStr answers E_NOTIMPL";
  VZ_TODO_WINE(stub) EXPECT_TRUE(SystemKeepsGivenNames());
  struct Case {
    int service;
    const wchar_t* control;
    const wchar_t* name;
    bool throughAnnotation;  // the system's own proxies would not find it
  } cases[] = {
      {0, L"FrmNmWsinc", L"Interfaz contable Zelto webservice", true},
      {0, L"MemInfo", L"Log", true},
      {0, L"RdgServicio", L"Servicio", true},
      {0, L"CmbTipo", L"Tipo", true},  // Wine names a combo by its value
      {0, L"QsFchFecInic", L"Fecha", false},
      {0, L"QsFchFecFina", L"Fecha", false},
      {0, L"EdtFeciNIC", L"Inicial", false},
      {0, L"EdtNumDoc", L"Núm. de Documento", false},
      {0, L"EdtComprobante", L"Comprobante", false},
      {1, L"CmbTipCxP", L"Tipo", true},
      {1, L"EdtFecPCxp", L"Proceso", false},
      {2, L"EdtFecProcPres", L"Fecha de Proceso", true},
      {2, L"QsFecProcPresu", L"Fecha", false},
  };
  auto service = Radios(Find(L"RdgServicio"));
  for (const auto& c : cases) {
    SendMessageW(service[static_cast<std::size_t>(c.service)], BM_CLICK, 0, 0);
    Pump();
    const std::wstring read = AccessibleName(Find(c.control));
    if (c.throughAnnotation) {
      VZ_TODO_WINE(stub) EXPECT_EQ(read, c.name) << Utf8(c.control);
    } else {
      EXPECT_EQ(read, c.name) << Utf8(c.control);
    }
  }
}

// A stand-in for the system's annotation service, registered in this
// process before the plug-in starts: it records the names the plug-in
// gives, and which it takes back. Only the calls the plug-in makes are
// implemented.
class RecordedNames : public testkit::win32::StaticServer<IAccPropServices> {
 public:
  RecordedNames() : StaticServer(IID_IAccPropServices) {}
  std::map<HWND, std::wstring> given;
  std::vector<HWND> cleared;

  // IAccPropServices
  HRESULT WINAPI SetHwndPropStr(HWND h, DWORD object, DWORD child, MSAAPROPID prop, LPCWSTR text) override {
    if (object != static_cast<DWORD>(OBJID_CLIENT) || child != CHILDID_SELF || prop != PROPID_ACC_NAME) return E_INVALIDARG;
    given[h] = text;
    return S_OK;
  }
  HRESULT WINAPI ClearHwndProps(HWND h, DWORD, DWORD, const MSAAPROPID* props, int n) override {
    if (n == 1 && props[0] == PROPID_ACC_NAME) cleared.push_back(h);
    return S_OK;
  }
  HRESULT WINAPI SetPropValue(const BYTE*, DWORD, MSAAPROPID, VARIANT) override { return E_NOTIMPL; }
  HRESULT WINAPI SetPropServer(const BYTE*, DWORD, const MSAAPROPID*, int, IAccPropServer*, AnnoScope) override {
    return E_NOTIMPL;
  }
  HRESULT WINAPI ClearProps(const BYTE*, DWORD, const MSAAPROPID*, int) override { return E_NOTIMPL; }
  HRESULT WINAPI SetHwndProp(HWND, DWORD, DWORD, MSAAPROPID, VARIANT) override { return E_NOTIMPL; }
  HRESULT WINAPI SetHwndPropServer(HWND, DWORD, DWORD, const MSAAPROPID*, int, IAccPropServer*, AnnoScope) override {
    return E_NOTIMPL;
  }
  HRESULT WINAPI ComposeHwndIdentityString(HWND, DWORD, DWORD, BYTE**, DWORD*) override { return E_NOTIMPL; }
  HRESULT WINAPI DecomposeHwndIdentityString(const BYTE*, DWORD, HWND*, DWORD*, DWORD*) override { return E_NOTIMPL; }
  HRESULT WINAPI SetHmenuProp(HMENU, DWORD, MSAAPROPID, VARIANT) override { return E_NOTIMPL; }
  HRESULT WINAPI SetHmenuPropStr(HMENU, DWORD, MSAAPROPID, LPCWSTR) override { return E_NOTIMPL; }
  HRESULT WINAPI SetHmenuPropServer(HMENU, DWORD, const MSAAPROPID*, int, IAccPropServer*, AnnoScope) override {
    return E_NOTIMPL;
  }
  HRESULT WINAPI ClearHmenuProps(HMENU, DWORD, const MSAAPROPID*, int) override { return E_NOTIMPL; }
  HRESULT WINAPI ComposeHmenuIdentityString(HMENU, DWORD, BYTE**, DWORD*) override { return E_NOTIMPL; }
  HRESULT WINAPI DecomposeHmenuIdentityString(const BYTE*, DWORD, HMENU*, DWORD*) override { return E_NOTIMPL; }
};

class ScreenNames : public ScreenTest {
 protected:
  void SetUp() override {
    apartment_.emplace(COINIT_APARTMENTTHREADED);
    ASSERT_EQ(CoRegisterClassObject(CLSID_AccPropServices, static_cast<IClassFactory*>(&names_), CLSCTX_INPROC_SERVER,
                                    REGCLS_MULTIPLEUSE, &cookie_),
              S_OK);
    ScreenTest::SetUp();
  }
  void TearDown() override {
    ScreenTest::TearDown();
    CoRevokeClassObject(cookie_);
    apartment_.reset();
  }
  std::optional<os::win32::Apartment> apartment_;
  RecordedNames names_;
  DWORD cookie_ = 0;
};

// The names the plug-in hands the annotation service: every field whose
// label, group or given name the system's proxies cannot see, none for a
// window whose text already names it; each taken back with its window.
TEST_F(ScreenNames, EachFieldWithoutANamingTextGetsItsNameAndLosesItWithItsWindow) {
  const struct {
    const wchar_t* control;
    const wchar_t* name;  // null: nothing given, the window's text names it
  } cases[] = {
      {L"FrmNmWsinc", L"Interfaz contable Zelto webservice"},
      {L"MemInfo", L"Log"},
      {L"RdgServicio", L"Servicio"},
      {L"CmbTipo", L"Tipo"},
      {L"CmbTipCxP", L"Tipo"},
      {L"EdtFecProcPres", L"Fecha de Proceso"},
      {L"EdtFeciNIC", L"Inicial"},
      {L"EdtNumDocCxP", L"Núm. Documento"},
      {L"QsFchFecInic", nullptr},
      {L"QsFecProcPresu", nullptr},
      {L"BitBtnAcepta", nullptr},
      {L"RdgOperacion", nullptr},
      {L"LblTitulo", nullptr},
  };
  std::vector<HWND> named;
  for (const auto& c : cases) {
    HWND h = Find(c.control);
    const auto at = names_.given.find(h);
    if (!c.name) {
      EXPECT_EQ(at, names_.given.end()) << Utf8(c.control) << " needs no name of its own";
      continue;
    }
    ASSERT_NE(at, names_.given.end()) << Utf8(c.control) << " was given no name";
    EXPECT_EQ(at->second, c.name) << Utf8(c.control);
  }
  for (const auto& [h, name] : names_.given) named.push_back(h);
  host_.Stop();
  Pump();
  for (HWND h : named)
    EXPECT_NE(std::find(names_.cleared.begin(), names_.cleared.end(), h), names_.cleared.end())
        << "the name " << Utf8(names_.given[h]) << " outlived its window";
  host_.Start();  // TearDown stops it again
}

// --- The date picker and the tool tips -------------------------------------

// The "Fecha" tip shows while the pointer rests on the picker, and no tip
// shows over the open calendar, though the pointer stays there.
TEST_F(ScreenTest, NoToolTipOverTheOpenCalendar) {
  HWND pick = Find(L"QsFchFecInic");
  SetForegroundWindow(form_);
  const DWORD gui = GetCurrentThreadId();
  testkit::win32::PointAt(pick);
  EXPECT_TRUE(testkit::win32::PumpUntil([&] { return testkit::win32::ShownToolTip(gui) == L"Fecha"; }, 30000)) << "the hint shows";
  std::wstring overCalendar = L"(not looked at)";
  {
    testkit::win32::Watcher w(L"VzDatePopup", [&](HWND) {
      Sleep(4 * testkit::win32::ToolTipDelay(gui));  // the pointer rests on the calendar
      overCalendar = testkit::win32::ShownToolTip(gui);
      testkit::win32::PressKey(VK_ESCAPE);
    });
    testkit::win32::ClickHere();
    testkit::win32::PumpUntil([&] { return w.Seen(); }, 60000);
  }
  EXPECT_EQ(overCalendar, L"");
}

// Tips show on the disabled voucher box as on the enabled fields.
TEST_F(ScreenTest, ToolTipsShowOnDisabledControlsToo) {
  SetForegroundWindow(form_);
  const DWORD gui = GetCurrentThreadId();
  const std::wstring hint = L"Validar el tipo de operaciòn en ZGnToper de Zelto";
  for (const wchar_t* name : {L"EdtComprobante", L"EdtTOP_CODI"}) {
    SCOPED_TRACE(Utf8(name));
    SetCursorPos(0, 0);
    EXPECT_TRUE(testkit::win32::PumpUntil([&] { return testkit::win32::ShownToolTip(gui).empty(); }, 30000))
        << "the tip stays after the pointer left";
    testkit::win32::PointAt(Find(name));
    EXPECT_TRUE(testkit::win32::PumpUntil([&] { return testkit::win32::ShownToolTip(gui) == hint; }, 30000))
        << "enabled: " << IsWindowEnabled(Find(name)) << ", shown: " << Utf8(testkit::win32::ShownToolTip(gui));
  }
  EXPECT_FALSE(IsWindowEnabled(Find(L"EdtComprobante")));
}

}  // namespace
