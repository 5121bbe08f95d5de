// The real plug-in started by a host through QOpLoadDllW, its screen driven
// with the messages a user's actions produce.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <string>
#include <vector>

#include "peers/win32/tests/plugin_host.h"
#include "peers/win32/tests/win_test_util.h"

using vztest::FindByName;
using vztest::Pump;
using vztest::TextOf;

namespace {

class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vztest::UseDistinctActiveBorder();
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
    SendMessageW(Find(L"BitBtnAyuda"), BM_CLICK, 0, 0);
  }
  EXPECT_NE(text.find(L"Interfaz contable Zelto webservice"), std::wstring::npos);
}

TEST_F(ScreenTest, StartScreenScreenshot) {
  SetWindowPos(form_, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE);
  UpdateWindow(form_);
  Pump();
  Sleep(300);
  vztest::Screenshot(vztest::ArtifactPath("start_screen.png"));
}

// The radio buttons of a radio group, in item order.
std::vector<HWND> Radios(HWND group) {
  std::vector<HWND> r;
  for (HWND c = FindWindowExW(group, nullptr, WC_BUTTONW, nullptr); c; c = FindWindowExW(group, c, WC_BUTTONW, nullptr))
    r.push_back(c);
  return r;
}

TEST_F(ScreenTest, InitialStateOfTheScreen) {
  HWND tabs = Find(L"PageControl1");
  EXPECT_EQ(TabCtrl_GetItemCount(tabs), 1) << "only the accounting tab shows";
  EXPECT_TRUE(IsWindowVisible(Find(L"TbsContabilidad")));
  EXPECT_FALSE(IsWindowVisible(Find(L"TbsCxp")));
  auto servicio = Radios(Find(L"RdgServicio"));
  ASSERT_EQ(servicio.size(), 3u);
  EXPECT_EQ(SendMessageW(servicio[0], BM_GETCHECK, 0, 0), BST_CHECKED);
  EXPECT_EQ(TextOf(servicio[1]), L"Cuentas por Pagar");
  RECT a, b;
  GetWindowRect(servicio[0], &a);
  GetWindowRect(servicio[2], &b);
  EXPECT_EQ(a.top, b.top) << "side by side";
  for (const wchar_t* op : {L"RdgOperacion", L"RdgOpcCxP", L"RdgOpcPresup"}) {
    auto r = Radios(Find(op));
    ASSERT_EQ(r.size(), 2u) << std::string(op, op + wcslen(op));
    EXPECT_EQ(SendMessageW(r[0], BM_GETCHECK, 0, 0), BST_CHECKED);
    EXPECT_EQ(TextOf(Find(op)), L"Operación a Efectuar");
  }
  const COLORREF window = GetSysColor(COLOR_WINDOW), border = GetSysColor(COLOR_ACTIVEBORDER);
  struct Field {
    const wchar_t* name;
    bool enabled;
    COLORREF color;
  } fields[] = {
      {L"EdtFeciNIC", true, window},   {L"EdtFecFINA", true, window},    {L"EdtTOP_CODI", true, window},
      {L"EdtNumDoc", true, window},    {L"EdtComprobante", false, border}, {L"EdtFecPCxp", true, window},
      {L"EdtTipOpCxp", true, window},  {L"EdtNumDocCxP", true, window},  {L"EdtCompCxP", false, border},
      {L"EdtFecProcPres", true, window}, {L"EdtCompPresup", false, border},
  };
  for (const auto& f : fields) {
    HWND h = Find(f.name);
    EXPECT_EQ(IsWindowEnabled(h) != FALSE, f.enabled) << std::string(f.name, f.name + wcslen(f.name));
    EXPECT_EQ(vztest::PaintedBackground(h), f.color) << std::string(f.name, f.name + wcslen(f.name));
    EXPECT_EQ(TextOf(h), L"");
  }
  EXPECT_EQ(SendMessageW(Find(L"EdtFeciNIC"), EM_GETLIMITTEXT, 0, 0), 10);
  EXPECT_EQ(TextOf(Find(L"CmbTipo")), L"Nomina");
  EXPECT_EQ(SendMessageW(Find(L"CmbTipo"), CB_GETCOUNT, 0, 0), 6);
  EXPECT_EQ(SendMessageW(Find(L"CmbTipCxP"), CB_GETCOUNT, 0, 0), 5);
  EXPECT_EQ(SendMessageW(Find(L"CmbTipCxP"), CB_GETCURSEL, 0, 0), 0);
  EXPECT_EQ(TextOf(Find(L"MemInfo")), L"");
  EXPECT_TRUE(IsWindowEnabled(Find(L"BitBtnClear")));
  EXPECT_TRUE(IsWindowEnabled(Find(L"BitBtnSave")));
  EXPECT_EQ(TextOf(Find(L"BitBtnClear")), L"Limpiar Log");
  EXPECT_EQ(TextOf(Find(L"BitBtnSave")), L"Guardar Log");
}

void Shoot(HWND form, const char* file) {
  SetWindowPos(form, HWND_TOP, 0, 0, 0, 0, SWP_NOSIZE);
  RedrawWindow(form, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
  Pump();
  Sleep(300);
  vztest::Screenshot(vztest::ArtifactPath(file));
}

// Each sheet's cancel layout switches on only the voucher box, in white;
// insert again switches the rest back on, now white too.
TEST_F(ScreenTest, InsertAndCancelSwitchTheFieldsOnEverySheet) {
  const COLORREF white = RGB(255, 255, 255), border = GetSysColor(COLOR_ACTIVEBORDER);
  struct Sheet {
    int service;
    const wchar_t* group;
    const wchar_t* voucher;
    std::vector<const wchar_t*> others;
    const char* shot;
  } sheets[] = {
      {0, L"RdgOperacion", L"EdtComprobante", {L"EdtFeciNIC", L"EdtFecFINA", L"EdtNumDoc", L"EdtTOP_CODI"},
       "cancel_contabilidad.png"},
      {1, L"RdgOpcCxP", L"EdtCompCxP", {L"EdtFecPCxp", L"EdtTipOpCxp", L"EdtNumDocCxP"}, "cancel_cxp.png"},
      {2, L"RdgOpcPresup", L"EdtCompPresup", {L"EdtFecProcPres"}, "cancel_presupuesto.png"},
  };
  auto servicio = Radios(Find(L"RdgServicio"));
  for (const auto& s : sheets) {
    SendMessageW(servicio[static_cast<std::size_t>(s.service)], BM_CLICK, 0, 0);
    EXPECT_EQ(TabCtrl_GetItemCount(Find(L"PageControl1")), 1);
    auto op = Radios(Find(s.group));
    SendMessageW(op[1], BM_CLICK, 0, 0);
    EXPECT_TRUE(IsWindowVisible(Find(s.voucher)));
    EXPECT_TRUE(IsWindowEnabled(Find(s.voucher)));
    EXPECT_EQ(vztest::PaintedBackground(Find(s.voucher)), white);
    for (auto* o : s.others) {
      EXPECT_FALSE(IsWindowEnabled(Find(o))) << std::string(o, o + wcslen(o));
      EXPECT_EQ(vztest::PaintedBackground(Find(o)), border) << std::string(o, o + wcslen(o));
    }
    Shoot(form_, s.shot);
    SendMessageW(op[0], BM_CLICK, 0, 0);
    EXPECT_FALSE(IsWindowEnabled(Find(s.voucher)));
    EXPECT_EQ(vztest::PaintedBackground(Find(s.voucher)), border);
    for (auto* o : s.others) EXPECT_EQ(vztest::PaintedBackground(Find(o)), white) << std::string(o, o + wcslen(o));
  }
  // The accounting pickers and combo go with the cancel layout too.
  SendMessageW(servicio[0], BM_CLICK, 0, 0);
  SendMessageW(Radios(Find(L"RdgOperacion"))[1], BM_CLICK, 0, 0);
  EXPECT_FALSE(IsWindowEnabled(Find(L"QsFchFecInic")));
  EXPECT_FALSE(IsWindowEnabled(Find(L"CmbTipo")));
  EXPECT_EQ(vztest::PaintedBackground(Find(L"CmbTipo"), WM_CTLCOLORSTATIC), GetSysColor(COLOR_WINDOW))
      << "the accounting combo keeps its colour";
}

TEST_F(ScreenTest, TheProcessDateTakesTenDigitsOnly) {
  SendMessageW(Radios(Find(L"RdgServicio"))[1], BM_CLICK, 0, 0);
  HWND edt = Find(L"EdtFecPCxp");
  SetFocus(edt);
  for (wchar_t c : std::wstring(L"2024/03-15 ab")) SendMessageW(edt, WM_CHAR, c, 1);
  EXPECT_EQ(TextOf(edt), L"20240315");
  SendMessageW(edt, WM_CHAR, 8, 1);
  EXPECT_EQ(TextOf(edt), L"2024031");
  for (wchar_t c : std::wstring(L"5678")) SendMessageW(edt, WM_CHAR, c, 1);
  EXPECT_EQ(TextOf(edt), L"2024031567");
}

TEST_F(ScreenTest, ThePickerFillsTheDateOrLeavesItOnUnknown) {
  HWND pick = Find(L"QsFchFecInic"), edt = Find(L"EdtFeciNIC");
  std::wstring shown;
  {
    vztest::Watcher w(L"VzDatePopup", [](HWND p) {
      HWND cal = FindWindowExW(p, nullptr, MONTHCAL_CLASSW, nullptr);
      SYSTEMTIME st = {};
      st.wYear = 2024;
      st.wMonth = 3;
      st.wDay = 15;
      SendMessageW(cal, MCM_SETCURSEL, 0, reinterpret_cast<LPARAM>(&st));
      PostMessageW(cal, WM_KEYDOWN, VK_RETURN, 1);
    });
    SendMessageW(pick, BM_CLICK, 0, 0);
  }
  shown = TextOf(edt);
  wchar_t expected[64] = {};
  SYSTEMTIME st = {};
  st.wYear = 2024;
  st.wMonth = 3;
  st.wDay = 15;
  GetDateFormatW(LOCALE_USER_DEFAULT, DATE_SHORTDATE, &st, nullptr, expected, 64);
  EXPECT_EQ(shown, expected) << "the short date format";
  {
    vztest::Watcher w(L"VzDatePopup", [](HWND p) {
      PostMessageW(FindWindowExW(p, nullptr, MONTHCAL_CLASSW, nullptr), WM_KEYDOWN, VK_ESCAPE, 1);
    });
    SendMessageW(pick, BM_CLICK, 0, 0);
  }
  EXPECT_EQ(TextOf(edt), shown) << "Unknown leaves the box alone";
}

TEST_F(ScreenTest, AFailedCheckShowsItsMessageAndLinesLandAtTheEnd) {
  auto op = Radios(Find(L"RdgOperacion"));
  SendMessageW(op[1], BM_CLICK, 0, 0);  // cancel: header lines first, then the check
  auto press = [&](std::wstring* text) {
    vztest::Watcher w(L"#32770", [text](HWND box) {
      *text = vztest::MessageBoxText(box);
      PostMessageW(box, WM_COMMAND, IDOK, 0);
    });
    SendMessageW(Find(L"BitBtnAcepta"), BM_CLICK, 0, 0);
  };
  std::wstring text;
  press(&text);
  EXPECT_EQ(text.rfind(L"Por favor", 0), 0u) << std::string(text.begin(), text.end());
  HWND mem = Find(L"MemInfo");
  const std::wstring first = TextOf(mem);
  ASSERT_FALSE(first.empty());
  // The user clicks into the first line; the next run's lines still go last.
  SendMessageW(mem, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(8, 6));
  SendMessageW(mem, WM_LBUTTONUP, 0, MAKELPARAM(8, 6));
  press(&text);
  const std::wstring both = TextOf(mem);
  ASSERT_GT(both.size(), first.size());
  EXPECT_EQ(both.substr(0, first.size()), first);
}

TEST_F(ScreenTest, SaveLogConfirmedWritesTheFileAndCancelledWritesNothing) {
  wchar_t tmp[MAX_PATH];
  GetTempPathW(MAX_PATH, tmp);
  const std::wstring base = std::wstring(tmp) + L"vz_screen_log";
  DeleteFileW((base + L".txt").c_str());
  auto answer = [](const std::wstring& file) {
    return [file](HWND dlg) {
      if (file.empty()) {
        PostMessageW(dlg, WM_COMMAND, IDCANCEL, 0);
        return;
      }
      HWND edit = GetDlgItem(dlg, 0x47c);
      if (!edit) edit = GetDlgItem(dlg, 0x480);
      SendMessageW(edit, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(file.c_str()));
      PostMessageW(dlg, WM_COMMAND, IDOK, 0);
    };
  };
  {
    vztest::Watcher w(L"#32770", answer(L""));
    SendMessageW(Find(L"BitBtnSave"), BM_CLICK, 0, 0);
    EXPECT_TRUE(w.Seen());
  }
  EXPECT_EQ(GetFileAttributesW((base + L".txt").c_str()), INVALID_FILE_ATTRIBUTES);
  {
    vztest::Watcher w(L"#32770", answer(base));
    SendMessageW(Find(L"BitBtnSave"), BM_CLICK, 0, 0);
  }
  EXPECT_NE(GetFileAttributesW((base + L".txt").c_str()), INVALID_FILE_ATTRIBUTES) << "the .txt default extension";
  DeleteFileW((base + L".txt").c_str());
}

}  // namespace
