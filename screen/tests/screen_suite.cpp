// The screen on both faces, as a person sees and uses it: what shows at
// start, the service and operation switches with their enabling and
// colours, the process date's key filter, the date pickers, clearing and
// saving the run log.
#include <filesystem>
#include <span>
#include <string>

#include "platform/file_io.h"
#include "platform/os.h"
#include "screen/tests/request_kinds.h"

namespace screen::tests {
using namespace testkit;
namespace {

using Text = demohost::Text;

enum class Background { White, SwitchedOff, Window, Same };  // Same: the colour it had

std::uint32_t ColorOf(Face& face, Background f) {
  const Face::Palette p = face.Colours();
  return f == Background::White ? p.white : f == Background::SwitchedOff ? p.off : p.window;
}

const String kOperationTypeHint = u"Validar el tipo de operaciòn en ZGnToper de Zelto";

TEST_P(Screen, WhatTheUserSeesAtStart) {
  struct Field {
    const char16_t* name;
    int service;  // the sheet it is on
    const char16_t* text;
    bool enabled;
    Background background;
    const char16_t* hint;
  } fields[] = {
      {u"EdtFeciNIC", 0, u"", true, Background::Window, u""},
      {u"EdtFecFINA", 0, u"", true, Background::Window, u""},
      {u"EdtTOP_CODI", 0, u"", true, Background::Window, kOperationTypeHint.c_str()},
      {u"EdtNumDoc", 0, u"", true, Background::Window, u""},
      {u"EdtComprobante", 0, u"", false, Background::SwitchedOff, kOperationTypeHint.c_str()},
      {u"CmbTipo", 0, u"Nomina", true, Background::Window, u""},
      {u"QsFchFecInic", 0, nullptr, true, Background::Same, u"Fecha"},
      {u"QsFchFecFina", 0, nullptr, true, Background::Same, u"Fecha"},
      {u"EdtFecPCxp", 1, u"", true, Background::Window, u""},
      {u"EdtTipOpCxp", 1, u"", true, Background::Window, u""},
      {u"EdtNumDocCxP", 1, u"", true, Background::Window, u""},
      {u"EdtCompCxP", 1, u"", false, Background::SwitchedOff, kOperationTypeHint.c_str()},
      {u"CmbTipCxP", 1, u"Nomina", true, Background::Window, u""},
      {u"EdtFecProcPres", 2, u"", true, Background::Window, u""},
      {u"QsFecProcPresu", 2, nullptr, true, Background::Same, u""},
      {u"EdtCompPresup", 2, u"", false, Background::SwitchedOff, u""},
  };
  const char16_t* sheets[] = {u"TbsContabilidad", u"TbsCxp", u"TbsPresupuesto"};
  const char16_t* tabs[] = {u"Contabilidad", u"Cuentas por Pagar", u"Presupuesto"};
  EXPECT_EQ(screen().Tabs(u"PageControl1"), std::vector<Text>{u"Contabilidad"});
  for (int service = 0; service < 3; ++service) {
    // Only the accounting sheet shows at start; the others are read where
    // they show.
    if (service > 0) {
      ASSERT_TRUE(screen().Choose(u"RdgServicio", service));
    }
    EXPECT_EQ(screen().Tabs(u"PageControl1"), std::vector<Text>{tabs[service]});
    for (int h = 0; h < 3; ++h) EXPECT_EQ(screen().Shown(sheets[h]), h == service) << fw::ToUtf8(sheets[h]);
    for (const Field& c : fields) {
      if (c.service != service) continue;
      SCOPED_TRACE(fw::ToUtf8(c.name));
      EXPECT_TRUE(screen().Shown(c.name));
      if (c.text) {
        EXPECT_EQ(screen().TextOf(c.name), c.text);
      }
      EXPECT_EQ(screen().Enabled(c.name), c.enabled);
      if (c.background != Background::Same) {
        EXPECT_EQ(screen().Background(c.name), ColorOf(face(), c.background));
      }
      EXPECT_EQ(screen().Hint(c.name), c.hint);
    }
  }

  // Choices.
  const std::vector<Text> operations{u"Insertar Comprobante", u"Anular Comprobante"};
  for (const char16_t* g : {u"RdgOperacion", u"RdgOpcCxP", u"RdgOpcPresup"}) {
    EXPECT_EQ(screen().Items(g), operations);
    EXPECT_EQ(screen().ChosenItem(g), 0);
    EXPECT_EQ(screen().TextOf(g), u"Operación a Efectuar");
  }
  EXPECT_EQ(screen().Items(u"RdgServicio"), (std::vector<Text>{u"Contabilidad", u"Cuentas por Pagar", u"Presupuesto"}));
  EXPECT_EQ(screen().Items(u"CmbTipo"),
            (std::vector<Text>{u"Nomina", u"Parafiscales", u"Provisiones", u"Seg. Social", u"Otros", u"Todos"}));
  EXPECT_EQ(screen().ChosenItem(u"CmbTipo"), -1) << "the box shows Nomina with no item chosen";
  EXPECT_EQ(screen().Items(u"CmbTipCxP"),
            (std::vector<Text>{u"Nomina", u"Parafiscales", u"Provisiones", u"Seg. Social", u"Otros"}));
  EXPECT_EQ(screen().ChosenItem(u"CmbTipCxP"), 0);

  // Captions.
  const std::pair<const char16_t*, const char16_t*> captions[] = {
      {u"Label1", u"Inicial"},
      {u"Label2", u"Final"},
      {u"Label3", u"Tipo de Operación"},
      {u"Label4", u"Núm. de Documento"},
      {u"Label5", u"Comprobante"},
      {u"Label6", u"Tipo"},
      {u"Label7", u"Proceso"},
      {u"Label8", u"Comprobante"},
      {u"Label9", u"Tipo de Operación"},
      {u"Label10", u"Comprobante"},
      {u"Label11", u"Tipo"},
      {u"Label12", u"Núm. Documento"},
      {u"GroupBox1", u"Fechas"},
      {u"GroupBox2", u"Datos Adicionales"},
      {u"GroupBox3", u"Fechas"},
      {u"GroupBox4", u"Datos Adicionales"},
      {u"GroupBox5", u"Fecha de Proceso"},
      {u"GroupBox6", u"Datos Adicionales"},
      {u"BitBtnClear", u"Limpiar Log"},
      {u"BitBtnSave", u"Guardar Log"},
  };
  for (const auto& [control, caption] : captions) EXPECT_EQ(screen().TextOf(control), caption) << fw::ToUtf8(control);

  EXPECT_TRUE(screen().Log().empty());
  EXPECT_TRUE(screen().Enabled(u"BitBtnClear"));
  EXPECT_TRUE(screen().Enabled(u"BitBtnSave")) << "enabled at start, the log empty";
}

// Each box takes as many characters as its limit, typed one by one; those
// without a limit take more than ten.
TEST_P(Screen, EachBoxTakesAsManyCharactersAsItsLimit) {
  const struct {
    int service;
    const char16_t* operation;
    int item;
    const char16_t* box;
    std::size_t limit;  // 0: none
  } cases[] = {
      {0, u"RdgOperacion", 0, u"EdtFeciNIC", 10},    {0, u"RdgOperacion", 0, u"EdtFecFINA", 10},
      {0, u"RdgOperacion", 0, u"EdtTOP_CODI", 10},   {0, u"RdgOperacion", 0, u"EdtNumDoc", 0},
      {0, u"RdgOperacion", 1, u"EdtComprobante", 10}, {1, u"RdgOpcCxP", 0, u"EdtFecPCxp", 10},
      {1, u"RdgOpcCxP", 0, u"EdtTipOpCxp", 0},       {1, u"RdgOpcCxP", 0, u"EdtNumDocCxP", 0},
      {1, u"RdgOpcCxP", 1, u"EdtCompCxP", 10},       {2, u"RdgOpcPresup", 0, u"EdtFecProcPres", 10},
      {2, u"RdgOpcPresup", 1, u"EdtCompPresup", 0},
  };
  const Text longText = u"123456789012345678901234567890";
  for (const auto& c : cases) {
    SCOPED_TRACE(fw::ToUtf8(c.box));
    ASSERT_TRUE(screen().Choose(u"RdgServicio", c.service));
    ASSERT_TRUE(screen().Choose(c.operation, c.item));
    ASSERT_TRUE(screen().Type(c.box, longText));
    EXPECT_EQ(screen().TextOf(c.box), c.limit ? longText.substr(0, c.limit) : longText);
  }
}

TEST_P(Screen, OnlyTheChosenServicesSheetShowsAndSheetsKeepTheirContents) {
  ASSERT_TRUE(screen().Choose(u"RdgOperacion", 1));
  ASSERT_TRUE(screen().Type(u"EdtComprobante", u"77"));
  const char16_t* sheets[] = {u"TbsContabilidad", u"TbsCxp", u"TbsPresupuesto"};
  const char16_t* tabs[] = {u"Contabilidad", u"Cuentas por Pagar", u"Presupuesto"};
  for (int service : {1, 2, 0, 2, 1, 0}) {
    SCOPED_TRACE(service);
    ASSERT_TRUE(screen().Choose(u"RdgServicio", service));
    EXPECT_EQ(screen().Tabs(u"PageControl1"), std::vector<Text>{tabs[service]});
    for (int h = 0; h < 3; ++h) EXPECT_EQ(screen().Shown(sheets[h]), h == service) << fw::ToUtf8(sheets[h]);
    if (service == 1) {
      EXPECT_TRUE(screen().Keys(u"EdtTipOpCxp", u"X"));
    }
  }
  EXPECT_EQ(screen().ChosenItem(u"RdgOperacion"), 1);
  EXPECT_EQ(screen().TextOf(u"EdtComprobante"), u"77");
  EXPECT_TRUE(screen().Enabled(u"EdtComprobante"));
  EXPECT_EQ(screen().Background(u"EdtComprobante"), face().Colours().white);
  EXPECT_FALSE(screen().Enabled(u"EdtFeciNIC"));
  ASSERT_TRUE(screen().Choose(u"RdgServicio", 1));
  EXPECT_EQ(screen().TextOf(u"EdtTipOpCxp"), u"XX");
}

// Each sheet's cancel layout switches on only the voucher box, in white;
// insert again switches the rest back on, white now where they were in the
// window colour; a field without a colour of its own keeps the one it had.
TEST_P(Screen, OperationSwitchEnablesEachSheetsFieldsAndColoursThem) {
  struct Field {
    const char16_t* name;
    bool inPost;  // enabled in the insert layout
    Background post, cancel;
  };
  const Background w = Background::White, off = Background::SwitchedOff, same = Background::Same;
  const struct Sheet {
    int service;
    const char16_t* group;
    const char* shot;
    std::vector<Field> fields;
  } sheets[] = {
      {0,
       u"RdgOperacion",
       "cancel_contabilidad.png",
       {{u"EdtFeciNIC", true, w, off},
        {u"EdtFecFINA", true, w, off},
        {u"EdtNumDoc", true, w, off},
        {u"EdtTOP_CODI", true, w, off},
        {u"QsFchFecInic", true, same, same},
        {u"QsFchFecFina", true, same, same},
        {u"EdtComprobante", false, off, w},
        {u"CmbTipo", true, same, same}}},
      {1,
       u"RdgOpcCxP",
       "cancel_cxp.png",
       {{u"EdtFecPCxp", true, w, off},
        {u"CmbTipCxP", true, w, off},
        {u"EdtCompCxP", false, off, w},
        {u"EdtTipOpCxp", true, w, off},
        {u"EdtNumDocCxP", true, w, off}}},
      {2,
       u"RdgOpcPresup",
       "cancel_presupuesto.png",
       {{u"EdtCompPresup", false, off, w}, {u"EdtFecProcPres", true, w, off}, {u"QsFecProcPresu", true, same, same}}},
  };
  for (const Sheet& h : sheets) {
    ASSERT_TRUE(screen().Choose(u"RdgServicio", h.service));
    std::vector<std::uint32_t> initial;
    for (const Field& c : h.fields) initial.push_back(screen().Background(c.name));
    bool shot = false;
    for (int operation : {1, 0, 1, 0}) {
      ASSERT_TRUE(screen().Choose(h.group, operation));
      const bool post = operation == 0;
      for (std::size_t i = 0; i < h.fields.size(); ++i) {
        const Field& c = h.fields[i];
        SCOPED_TRACE(fw::ToUtf8(c.name) + " operation " + std::to_string(operation));
        EXPECT_EQ(screen().Enabled(c.name), c.inPost == post);
        const Background expected = post ? c.post : c.cancel;
        EXPECT_EQ(screen().Background(c.name), expected == same ? initial[i] : ColorOf(face(), expected));
      }
      if (operation == 1 && !shot) face().Picture(h.shot);
      shot = true;
    }
  }
  // The fields keep their contents through the switches.
  ASSERT_TRUE(screen().Choose(u"RdgServicio", 0));
  ASSERT_TRUE(screen().Type(u"EdtNumDoc", u"D1"));
  ASSERT_TRUE(screen().Choose(u"RdgOperacion", 1));
  ASSERT_TRUE(screen().Choose(u"RdgOperacion", 0));
  EXPECT_EQ(screen().TextOf(u"EdtNumDoc"), u"D1");
}

// --- The key filter and the date pickers -------------------------------------

TEST_P(Screen, ProcessDateKeepsOnlyTypedDigitsUpToTen) {
  ASSERT_TRUE(screen().Choose(u"RdgServicio", 1));
  ASSERT_TRUE(screen().Keys(u"EdtFecPCxp", u"05/03-2024 x."));
  EXPECT_EQ(screen().TextOf(u"EdtFecPCxp"), u"05032024");
  ASSERT_TRUE(screen().Keys(u"EdtFecPCxp", u"\b"));
  EXPECT_EQ(screen().TextOf(u"EdtFecPCxp"), u"0503202") << "backspace still deletes";
  ASSERT_TRUE(screen().Keys(u"EdtFecPCxp", u"\t\r4567"));
  EXPECT_EQ(screen().TextOf(u"EdtFecPCxp"), u"0503202456") << "the eleventh digit is refused";
  // Every other key a person can type, control characters included, is dropped.
  Text all;
  for (char16_t k = 1; k < 0x200; ++k)
    if (k != 8) all += k;
  ASSERT_TRUE(screen().Type(u"EdtFecPCxp", all));
  EXPECT_EQ(screen().TextOf(u"EdtFecPCxp"), u"0123456789");
}

struct Selector {
  const char16_t* picker;
  const char16_t* box;
  int service;
};
const Selector kSelectors[] = {
    {u"QsFchFecInic", u"EdtFeciNIC", 0}, {u"QsFchFecFina", u"EdtFecFINA", 0}, {u"QsFecProcPresu", u"EdtFecProcPres", 2}};

// A picked day fills the box; a calendar closed without one leaves it.
TEST_P(Screen, PickersFillTheirBoxUnlessClosedWithoutADay) {
  for (const Selector& p : kSelectors) {
    SCOPED_TRACE(fw::ToUtf8(p.picker));
    ASSERT_TRUE(screen().Choose(u"RdgServicio", p.service));
    EXPECT_TRUE(screen().PickDate(p.picker, Day{2024, 7, 14}).has_value());
    EXPECT_EQ(screen().TextOf(p.box), TypedDate(2024, 7, 14));
    EXPECT_TRUE(screen().PickDate(p.picker, std::nullopt).has_value());
    EXPECT_EQ(screen().TextOf(p.box), TypedDate(2024, 7, 14));
  }
}

// The picker buttons are pressed, never focused: the focus stays in the
// field the person was in, also once a day is picked, so Enter is never the
// button's.
TEST_P(Screen, PickerButtonsTakeNoFocus) {
  for (const Selector& p : kSelectors) {
    SCOPED_TRACE(fw::ToUtf8(p.picker));
    ASSERT_TRUE(screen().Choose(u"RdgServicio", p.service));
    ASSERT_TRUE(screen().Focus(p.box));
    EXPECT_FALSE(screen().Focus(p.picker));
    EXPECT_EQ(screen().Focused(), p.box);
    EXPECT_TRUE(screen().PickDate(p.picker, Day{2024, 7, 14}).has_value());
    EXPECT_EQ(screen().Focused(), p.box) << "once a day is picked";
  }
}

// The short date without leading zeros, as a person may type it.
String WithoutZeros(const String& date) {
  String out;
  for (std::size_t i = 0; i < date.size(); ++i) {
    const bool start = i == 0 || date[i - 1] < u'0' || date[i - 1] > u'9';
    const bool stays = i + 1 < date.size() && date[i + 1] >= u'0' && date[i + 1] <= u'9';
    if (!(date[i] == u'0' && start && stays)) out += date[i];
  }
  return out;
}

// A picker opens on the date in its box; with none there, on today. Closed
// without a day it leaves the box; the day it opened on, picked at once,
// goes into the box in the short date format.
TEST_P(Screen, PickersOpenOnTheDateInTheirBoxOrOnToday) {
  const auto clock = fw::SplitDateTime(fw::Now());
  const Day today{clock.year, clock.month, clock.day};
  const struct {
    String text;
    Day opens;
  } cases[] = {
      {TypedDate(2024, 7, 14), Day{2024, 7, 14}}, {WithoutZeros(TypedDate(2023, 2, 1)), Day{2023, 2, 1}}, {u"", today},
      {u"   ", today},  {u"31/02/2024", today}, {u"14072024", today}, {u"99/99/99", today},
  };
  for (const Selector& p : kSelectors) {
    ASSERT_TRUE(screen().Choose(u"RdgServicio", p.service));
    // The texts on the first picker; each of the others starts from its own box.
    for (const auto& c : &p == kSelectors ? std::span(cases) : std::span(cases, 1)) {
      SCOPED_TRACE(fw::ToUtf8(String(p.picker) + u" " + c.text));
      ASSERT_TRUE(screen().Type(p.box, c.text));
      EXPECT_EQ(screen().PickDate(p.picker, std::nullopt), c.opens);
      EXPECT_EQ(screen().TextOf(p.box), c.text) << "closed without a day";
    }
    ASSERT_TRUE(screen().Type(p.box, u""));
    EXPECT_EQ(screen().PickDate(p.picker, today), today);
    EXPECT_EQ(screen().TextOf(p.box), TypedDate(today.year, today.month, today.day));
  }
}

// --- Clear and save ------------------------------------------------------------

namespace fs = std::filesystem;

std::string Bytes(const String& path) {
  std::string bytes;
  os::io::Failure failure;
  return os::io::ReadWhole(path, bytes, failure) ? bytes : std::string("(unreadable)");
}

// Files the dialog is given, in a folder of the test's own.
class SavedFiles {
 public:
  SavedFiles() : folder_(fs::temp_directory_path() / ("vzsave" + fw::ToUtf8(os::io::ProcessTag()))) {
    fs::remove_all(folder_);
    fs::create_directories(folder_);
  }
  ~SavedFiles() {
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
  String operator()(const char* name) const { return (folder_ / name).u16string(); }

 private:
  fs::path folder_;
};

// A failed cancel: three lines, the header, and an error box.
void OneRun(Face& face) {
  FillAnularContable(face.Screen());
  ASSERT_TRUE(face.Screen().Type(u"EdtComprobante", u""));
  ASSERT_EQ(PressAccept(face).added.size(), 3u);
}

TEST_P(Screen, TheEmptyLogAtStartSavesAnEmptyFile) {
  const SavedFiles files;
  const String file = files("vacio.txt");
  ASSERT_TRUE(screen().Enabled(u"BitBtnSave"));
  const demohost::Saved saved = screen().SaveLog(file);
  EXPECT_TRUE(saved.dialog);
  EXPECT_FALSE(saved.box.Shown()) << fw::ToUtf8(saved.box.text);
  EXPECT_TRUE(os::IsFile(file));
  EXPECT_EQ(Bytes(file), "");
}

TEST_P(Screen, ClearEmptiesTheLogAndDisablesSaveUntilTheNextLine) {
  OneRun(face());
  EXPECT_TRUE(screen().Enabled(u"BitBtnSave"));
  EXPECT_FALSE(screen().Press(u"BitBtnClear").Shown()) << "clears without asking";
  EXPECT_TRUE(screen().Log().empty());
  EXPECT_FALSE(screen().Enabled(u"BitBtnSave"));
  OneRun(face());
  EXPECT_TRUE(screen().Enabled(u"BitBtnSave"));
}

TEST_P(Screen, ACancelledSaveDialogWritesNothing) {
  const SavedFiles files;
  OneRun(face());
  const auto log = screen().Log();
  const demohost::Saved saved = screen().SaveLog(std::nullopt);
  EXPECT_TRUE(saved.dialog);
  EXPECT_FALSE(saved.box.Shown());
  EXPECT_TRUE(fs::is_empty(fs::path(files("x")).parent_path()));
  EXPECT_EQ(screen().Log(), log);
}

// Line for line with CR LF, in the ANSI code page; all of it as UTF-8 with
// a byte-order mark once a line holds a character the page lacks (the
// server's log may).
TEST_P(Screen, TheLogIsSavedAsAnsiWithCrLfOrAsUtf8WhenAnsiCannotHoldIt) {
  ASSERT_TRUE(os::FitsAnsiCodePage(u"Invocación año")) << "a code page without ó and ñ";
  ASSERT_FALSE(os::FitsAnsiCodePage(u"\u2603")) << "a code page with a snowman";
  const SavedFiles files;
  struct Case {
    const char16_t* log;  // the server's log, one line of the run log for each of its lines
    const char16_t* last;
    bool utf8;
  } cases[] = {{u"año\r\n\r\n2024", u"2024", false}, {u"nieve \u2603", u"nieve \u2603", true}};
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(fw::ToUtf8(c.log));
    const String file = files(("log" + std::to_string(n++) + ".txt").c_str());
    screen().Press(u"BitBtnClear");
    server().log = String(c.log);
    FillInsertarContable(screen());
    ASSERT_EQ(PressAccept(face()).box.kind, BoxKind::Information);
    const auto log = screen().Log();
    ASSERT_EQ(log.back(), c.last);
    const demohost::Saved saved = screen().SaveLog(file);
    EXPECT_TRUE(saved.dialog);
    EXPECT_FALSE(saved.box.Shown()) << fw::ToUtf8(saved.box.text);
    std::string expectedItems = c.utf8 ? "\xEF\xBB\xBF" : "";
    for (const auto& l : log) {
      if (c.utf8) {
        expectedItems += fw::ToUtf8(l);
      } else {
        os::io::AppendAnsi(l, expectedItems);
      }
      expectedItems += "\r\n";
    }
    const std::string bytes = Bytes(file);
    EXPECT_EQ(bytes, expectedItems);
    EXPECT_NE(bytes.find(c.utf8 ? "Invocaci\xC3\xB3n" : "Invocaci\xF3n"), std::string::npos);
    if (!c.utf8) {
      EXPECT_NE(bytes.find("a\xF1o\r\n\r\n2024\r\n"), std::string::npos) << "an empty line is a line";
    }
    EXPECT_EQ(screen().Log(), log) << "saving leaves the log";
  }
}

// The old file stays as it was when the new one cannot be written (here the
// temporary file beside it, which a folder of its name blocks); the error
// reaches the person.
TEST_P(Screen, AFailedSaveLeavesTheOldFileAndShowsTheError) {
  const SavedFiles files;
  const String file = files("viejo.txt");
  os::WriteFileBytes(file, "contenido viejo\r\n");
  const fs::path temporal = fs::path(file + u".tmp" + os::io::ProcessTag());
  ASSERT_TRUE(fs::create_directory(temporal));
  OneRun(face());
  const auto log = screen().Log();
  const demohost::Saved saved = screen().SaveLog(file);
  fs::remove(temporal);
  EXPECT_TRUE(saved.dialog);
  EXPECT_EQ(saved.box.kind, BoxKind::Error);
  EXPECT_EQ(saved.box.count, 1);
  EXPECT_EQ(Bytes(file), "contenido viejo\r\n");
  EXPECT_EQ(screen().Log(), log);
}

}  // namespace
}  // namespace screen::tests
