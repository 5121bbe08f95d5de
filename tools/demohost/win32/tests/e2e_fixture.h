// The end-to-end tests' fixture: the real plug-in started through
// QOpLoadDllW, its screen driven by component name, the reference voucher
// server started by COM in the prefix, its journal read back.
#pragma once

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "peers/win32/server_wait.h"
#include "testkit/win32/com_fixture.h"
#include "testkit/win32/plugin_host.h"
#include "testkit/win32/win_test_util.h"
#include "tools/demohost/win32/tests/user_input.h"
#include "tools/demohost/win32/win32_screen_driver.h"
#include "tools/demohost/win32/window_tools.h"

namespace demohost::win32::tests {

using demohost::Box;
using demohost::BoxKind;
using demohost::Text;
using demohost::win32::Win32ScreenDriver;
using namespace testkit::win32;

inline std::string U8(const std::wstring& s) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, s.c_str(), static_cast<int>(s.size()), nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, s.c_str(), static_cast<int>(s.size()), out.data(), n, nullptr, nullptr);
  return out;
}
inline std::string U8(const Text& s) { return U8(demohost::win32::Wide(s)); }

inline bool EndsWith(const std::wstring& s, const std::wstring& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}
inline bool EndsWith(const Text& s, const Text& tail) { return EndsWith(demohost::win32::Wide(s), demohost::win32::Wide(tail)); }

// A number no other post in this prefix has carried, so a post is never a
// repeat (the server refuses those).
inline Text Unique() { return demohost::win32::Utf16(std::to_wstring(NextSerial())); }

inline Text Number(int n) { return demohost::win32::Utf16(std::to_wstring(n)); }

// The journal writes numbers as %.17g.
inline std::string Num(double d) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.17g", d);
  return buffer;
}

// Journal lines, without their CR LF.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// Fills a posting of the accounting service with a fresh document number;
// returns the journal fields it must produce.
inline std::string FillAccountingPost(Win32ScreenDriver& screen, const Text& doc = u"E2E-" + Unique()) {
  const double d1 = demohost::win32::AutomationDate(2024, 3, 1), d2 = demohost::win32::AutomationDate(2024, 3, 31);
  EXPECT_TRUE(screen.Choose(u"RdgServicio", 0));
  EXPECT_TRUE(screen.Choose(u"RdgOperacion", 0));
  EXPECT_TRUE(screen.Type(u"EdtFeciNIC", demohost::win32::ShortDate(d1)));
  EXPECT_TRUE(screen.Type(u"EdtFecFINA", demohost::win32::ShortDate(d2)));
  EXPECT_TRUE(screen.Type(u"EdtTOP_CODI", u"17"));
  EXPECT_TRUE(screen.Type(u"EdtNumDoc", doc));
  EXPECT_TRUE(screen.Select(u"CmbTipo", 1));  // "Parafiscales"
  return "I4:0\tDATE:" + Num(d1) + "\tDATE:" + Num(d2) + "\tI4:17\tBSTR:" + U8(doc) + "\tBSTR:A";
}

// Where the killed-server test leaves, under Wine, the voucher that a new
// host must be able to cancel.
constexpr wchar_t kHandOverKey[] = L"Software\\VzE2E";
constexpr wchar_t kHandOverValue[] = L"ComprobanteServidorMuerto";
// And, followed by the test behaviour that ended the server, the document
// number of a post left without answer, which a new host must ask about.
constexpr wchar_t kUnknownPostValue[] = L"DocumentoSinRespuesta:";

// How many times the server received exactly this call (its method and the
// request's fields as the journal writes them), by the lines its
// anotar-llamadas behaviour adds to llamadas.txt beside the journal.
inline std::size_t CallsReceived(const std::string& method, const std::string& fields) {
  std::wstring path = JournalPath();
  path = path.substr(0, path.rfind(L'\\')) + L"\\llamadas.txt";
  HANDLE f = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
  if (f == INVALID_HANDLE_VALUE) return 0;
  std::string text(GetFileSize(f, nullptr), '\0');
  DWORD read = 0;
  ReadFile(f, text.data(), static_cast<DWORD>(text.size()), &read, nullptr);
  CloseHandle(f);
  text.resize(read);
  const auto lines = Lines(text);
  return static_cast<std::size_t>(std::count(lines.begin(), lines.end(), method + "\t" + fields));
}

// What a person met during one press, box by box.
struct Answered {
  std::vector<std::wstring> questions;
  bool enterClosed = true;      // Enter, pressed for No, closed every question
  std::vector<Box> boxes;       // the other message boxes, in order
  int busy = 0;                 // busy boxes
};

// The plug-in started by a host of type Host against the reference server:
// the server registered once for the suite, its test behaviours off around
// every case.
template <class Host>
class StartedPlugin : public ::testing::Test {
 public:  // the case tables reach the fixture through a reference
  static void SetUpTestSuite() {
    ASSERT_EQ(RunServerTool(L"/RegServer /Machine"), 0u) << "vouchersrv /RegServer /Machine failed";
  }
  void SetUp() override {
    SetServerMode(L"");
    testkit::win32::UseDistinctActiveBorder();
    ASSERT_TRUE(host_.Loaded()) << "VUzEdida.odql not found next to the test";
    form_ = host_.Start();
    ASSERT_NE(form_, nullptr);
    testkit::win32::Pump();
  }
  void TearDown() override {
    SetServerMode(L"");
    host_.Stop();
    testkit::win32::Pump();
  }

  Host host_;
  HWND form_ = nullptr;
};

class EndToEnd : public StartedPlugin<testkit::win32::PluginHost> {
 public:
  void SetUp() override {
    StartedPlugin::SetUp();
    if (HasFatalFailure()) return;
    ShowWindow(form_, SW_SHOW);
    testkit::win32::Pump();
    screen_ = Win32ScreenDriver(form_);
  }

  std::string FillAccountingPost() { return demohost::win32::tests::FillAccountingPost(screen_); }
  std::string FillAccountingPost(const Text& doc) { return demohost::win32::tests::FillAccountingPost(screen_, doc); }

  // The press left every earlier line of the memo as it was.
  void ExpectKept(const std::vector<Text>& before, const std::vector<Text>& after) {
    ASSERT_GE(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) EXPECT_EQ(after[i], before[i]) << "line " << i;
  }

  // Cancels an accounting voucher through the screen; the journal gains
  // exactly its cancellation.
  void CancelAccountingVoucher(int number) {
    ASSERT_TRUE(screen_.Choose(u"RdgServicio", 0));
    ASSERT_TRUE(screen_.Choose(u"RdgOperacion", 1));
    ASSERT_TRUE(screen_.Type(u"EdtComprobante", Number(number)));
    const std::string journal = ReadJournal();
    const Box box = screen_.PressAccept();
    EXPECT_EQ(box.kind, BoxKind::Information) << U8(box.text);
    EXPECT_TRUE(EndsWith(box.text, u"Comprobante " + Number(number) + u" anulado en Contabilidad")) << U8(box.text);
    EXPECT_EQ(ReadJournal().substr(journal.size()), "ANULA\tProcesar\t" + std::to_string(number) + "\r\n");
  }

  // Presses Aceptar as a person answers what comes: a question Yes (a
  // click) or No (Enter: the default button), the busy box by
  // stopping to wait when giveUp (else it goes by itself), any other box
  // read and closed with OK.
  Answered PressAcceptAnswering(bool yes, bool giveUp = false) {
    HWND accept = screen_.Find(u"BitBtnAcepta");
    // Returns once the press has run, its boxes closed.
    return Answering(yes, giveUp, [&] {
      SendMessageW(accept, BM_CLICK, 0, 0);
      return true;
    });
  }

  // What comes while `until` holds not yet (each time it is asked, the
  // host's messages are run first), answered as above, for at most ms.
  template <class Until>
  Answered Answering(bool yes, bool giveUp, Until until, DWORD ms = 0) {
    Answered seen;
    std::atomic<int> closed{0};
    {
      demohost::win32::DialogWatcher watcher([&](HWND d) {
        auto shown = [d](int id) {
          HWND b = GetDlgItem(d, id);
          return b && IsWindowVisible(b);
        };
        if (testkit::win32::TextOf(d) == peers::win32::kBusyTitle) {
          ++seen.busy;
          if (giveUp) PostMessageW(GetDlgItem(d, peers::win32::kBusyGiveUp), BM_CLICK, 0, 0);
          return giveUp;
        }
        if (shown(IDYES)) {
          seen.questions.push_back(testkit::win32::MessageBoxText(d));
          if (yes) {
            PostMessageW(GetDlgItem(d, IDYES), BM_CLICK, 0, 0);
          } else {
            SetForegroundWindow(d);
            demohost::win32::tests::Person::Press(VK_RETURN);
            for (int i = 0; i < 200 && IsWindow(d) && IsWindowVisible(d); ++i) Sleep(20);
            if (IsWindow(d) && IsWindowVisible(d)) {  // Enter went astray
              seen.enterClosed = false;
              PostMessageW(d, WM_COMMAND, IDNO, 0);
            }
          }
          return true;
        }
        if (!shown(IDOK)) return false;
        const BoxKind kind = demohost::win32::MessageBoxShowsIcon(d, MAKEINTRESOURCEW(32513))   ? BoxKind::Error
                             : demohost::win32::MessageBoxShowsIcon(d, MAKEINTRESOURCEW(32515)) ? BoxKind::Failure
                                                                                                : BoxKind::Information;
        seen.boxes.push_back({kind, demohost::win32::Utf16(testkit::win32::MessageBoxText(d)), 1});
        PostMessageW(d, WM_COMMAND, IDOK, 0);
        ++closed;
        return true;
      });
      if (ms) demohost::win32::PumpUntil([&] { return until() && closed > 0; }, ms);
      else until();
    }
    testkit::win32::Pump();
    return seen;
  }

  Win32ScreenDriver screen_{nullptr};
};

}  // namespace demohost::win32::tests
