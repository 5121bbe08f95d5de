// The real plug-in started by a host through QOpLoadDllW, its screen driven
// with the messages a user's actions produce.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include "peers/win32/tests/plugin_host.h"
#include "peers/win32/tests/win_test_util.h"

using vztest::FindByName;
using vztest::Pump;
using vztest::TextOf;

namespace {

// Starts the real plug-in for each test through PluginHost, shows the form it returns and checks
// it from outside, by window handles and messages alone. SetUp loads and starts it, and TearDown
// stops it and pumps what is left in the queue before host_ frees the library. Controls are found
// by name below form_, and designed sizes go through Px before they are compared with pixels.
class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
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
  // Scales a length designed at 96 DPI to the screen's: 776 stays 776 at 96 DPI and becomes 1164
  // at 144.
  static int Px(int v) {
    HDC dc = GetDC(nullptr);
    const int dpi = GetDeviceCaps(dc, LOGPIXELSY);
    ReleaseDC(nullptr, dc);
    return MulDiv(v, dpi, 96);
  }
  vztest::PluginHost host_;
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
  // The export takes its sizes as text, in 96 DPI units: the client area must come out at Px(900)
  // by Px(620).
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

TEST_F(ScreenTest, HelpShowsAShortMessage) {
  std::wstring text;
  {
    vztest::Watcher w(L"#32770", [&](HWND box) {
      text = vztest::MessageBoxText(box);
      PostMessageW(box, WM_COMMAND, IDOK, 0);
    });
    // Returns only once the help box is closed, so the watcher that answers it has to exist
    // already.
    SendMessageW(Find(L"BitBtnAyuda"), BM_CLICK, 0, 0);
  }
  EXPECT_NE(text.find(L"Interfaz contable Zelto webservice"), std::wstring::npos);
}

TEST_F(ScreenTest, StartScreenScreenshot) {
  // Brought to the top at the screen's corner, keeping its size, so that the picture shows the
  // form uncovered.
  SetWindowPos(form_, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE);
  UpdateWindow(form_);
  Pump();
  // Painting may reach the screen a little after the messages are handled. The test only saves a
  // picture and compares nothing.
  Sleep(300);
  vztest::Screenshot(vztest::ArtifactPath("start_screen.png"));
}

}  // namespace
