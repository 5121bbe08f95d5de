// The screen on both faces, as a person sees and uses it: what shows at
// start, the service and operation switches with their enabling and
// colours, the process date's key filter, the date pickers, clearing and
// saving the run log.
#include <filesystem>
#include <span>
#include <string>

#include "platform/file_io.h"
#include "platform/os.h"
#include "screen/tests/RequestKinds.h"

namespace screen::testing {
namespace {

using Text = demohost::Text;

enum class Fondo { Blanco, Apagado, Ventana, Igual };  // Igual: the colour it had

std::uint32_t ColorDe(Face& face, Fondo f) {
  const Face::Palette p = face.Colours();
  return f == Fondo::Blanco ? p.white : f == Fondo::Apagado ? p.off : p.window;
}

const String kHintToper = u"Validar el tipo de operaciòn en ZGnToper de Zelto";

TEST_P(Screen, WhatTheUserSeesAtStart) {
  struct Campo {
    const char16_t* nombre;
    int servicio;  // the sheet it is on
    const char16_t* texto;
    bool habilitado;
    Fondo fondo;
    const char16_t* hint;
  } campos[] = {
      {u"EdtFeciNIC", 0, u"", true, Fondo::Ventana, u""},
      {u"EdtFecFINA", 0, u"", true, Fondo::Ventana, u""},
      {u"EdtTOP_CODI", 0, u"", true, Fondo::Ventana, kHintToper.c_str()},
      {u"EdtNumDoc", 0, u"", true, Fondo::Ventana, u""},
      {u"EdtComprobante", 0, u"", false, Fondo::Apagado, kHintToper.c_str()},
      {u"CmbTipo", 0, u"Nomina", true, Fondo::Ventana, u""},
      {u"QsFchFecInic", 0, nullptr, true, Fondo::Igual, u"Fecha"},
      {u"QsFchFecFina", 0, nullptr, true, Fondo::Igual, u"Fecha"},
      {u"EdtFecPCxp", 1, u"", true, Fondo::Ventana, u""},
      {u"EdtTipOpCxp", 1, u"", true, Fondo::Ventana, u""},
      {u"EdtNumDocCxP", 1, u"", true, Fondo::Ventana, u""},
      {u"EdtCompCxP", 1, u"", false, Fondo::Apagado, kHintToper.c_str()},
      {u"CmbTipCxP", 1, u"Nomina", true, Fondo::Ventana, u""},
      {u"EdtFecProcPres", 2, u"", true, Fondo::Ventana, u""},
      {u"QsFecProcPresu", 2, nullptr, true, Fondo::Igual, u""},
      {u"EdtCompPresup", 2, u"", false, Fondo::Apagado, u""},
  };
  const char16_t* hojas[] = {u"TbsContabilidad", u"TbsCxp", u"TbsPresupuesto"};
  const char16_t* pestanas[] = {u"Contabilidad", u"Cuentas por Pagar", u"Presupuesto"};
  EXPECT_EQ(screen().Tabs(u"PageControl1"), std::vector<Text>{u"Contabilidad"});
  for (int servicio = 0; servicio < 3; ++servicio) {
    // Only the accounting sheet shows at start; the others are read where
    // they show.
    if (servicio > 0) {
      ASSERT_TRUE(screen().Choose(u"RdgServicio", servicio));
    }
    EXPECT_EQ(screen().Tabs(u"PageControl1"), std::vector<Text>{pestanas[servicio]});
    for (int h = 0; h < 3; ++h) EXPECT_EQ(screen().Shown(hojas[h]), h == servicio) << fw::ToUtf8(hojas[h]);
    for (const Campo& c : campos) {
      if (c.servicio != servicio) continue;
      SCOPED_TRACE(fw::ToUtf8(c.nombre));
      EXPECT_TRUE(screen().Shown(c.nombre));
      if (c.texto) {
        EXPECT_EQ(screen().TextOf(c.nombre), c.texto);
      }
      EXPECT_EQ(screen().Enabled(c.nombre), c.habilitado);
      if (c.fondo != Fondo::Igual) {
        EXPECT_EQ(screen().Color(c.nombre), ColorDe(face(), c.fondo));
      }
      EXPECT_EQ(screen().Hint(c.nombre), c.hint);
    }
  }

  // Choices.
  const std::vector<Text> operaciones{u"Insertar Comprobante", u"Anular Comprobante"};
  for (const char16_t* g : {u"RdgOperacion", u"RdgOpcCxP", u"RdgOpcPresup"}) {
    EXPECT_EQ(screen().Items(g), operaciones);
    EXPECT_EQ(screen().ItemIndex(g), 0);
    EXPECT_EQ(screen().TextOf(g), u"Operación a Efectuar");
  }
  EXPECT_EQ(screen().Items(u"RdgServicio"), (std::vector<Text>{u"Contabilidad", u"Cuentas por Pagar", u"Presupuesto"}));
  EXPECT_EQ(screen().Items(u"CmbTipo"),
            (std::vector<Text>{u"Nomina", u"Parafiscales", u"Provisiones", u"Seg. Social", u"Otros", u"Todos"}));
  EXPECT_EQ(screen().ItemIndex(u"CmbTipo"), -1) << "the box shows Nomina with no item chosen";
  EXPECT_EQ(screen().Items(u"CmbTipCxP"),
            (std::vector<Text>{u"Nomina", u"Parafiscales", u"Provisiones", u"Seg. Social", u"Otros"}));
  EXPECT_EQ(screen().ItemIndex(u"CmbTipCxP"), 0);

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
    int servicio;
    const char16_t* operacion;
    int item;
    const char16_t* caja;
    std::size_t limite;  // 0: none
  } casos[] = {
      {0, u"RdgOperacion", 0, u"EdtFeciNIC", 10},    {0, u"RdgOperacion", 0, u"EdtFecFINA", 10},
      {0, u"RdgOperacion", 0, u"EdtTOP_CODI", 10},   {0, u"RdgOperacion", 0, u"EdtNumDoc", 0},
      {0, u"RdgOperacion", 1, u"EdtComprobante", 10}, {1, u"RdgOpcCxP", 0, u"EdtFecPCxp", 10},
      {1, u"RdgOpcCxP", 0, u"EdtTipOpCxp", 0},       {1, u"RdgOpcCxP", 0, u"EdtNumDocCxP", 0},
      {1, u"RdgOpcCxP", 1, u"EdtCompCxP", 10},       {2, u"RdgOpcPresup", 0, u"EdtFecProcPres", 10},
      {2, u"RdgOpcPresup", 1, u"EdtCompPresup", 0},
  };
  const Text largo = u"123456789012345678901234567890";
  for (const auto& c : casos) {
    SCOPED_TRACE(fw::ToUtf8(c.caja));
    ASSERT_TRUE(screen().Choose(u"RdgServicio", c.servicio));
    ASSERT_TRUE(screen().Choose(c.operacion, c.item));
    ASSERT_TRUE(screen().Type(c.caja, largo));
    EXPECT_EQ(screen().TextOf(c.caja), c.limite ? largo.substr(0, c.limite) : largo);
  }
}

TEST_P(Screen, OnlyTheChosenServicesSheetShowsAndSheetsKeepTheirContents) {
  ASSERT_TRUE(screen().Choose(u"RdgOperacion", 1));
  ASSERT_TRUE(screen().Type(u"EdtComprobante", u"77"));
  const char16_t* hojas[] = {u"TbsContabilidad", u"TbsCxp", u"TbsPresupuesto"};
  const char16_t* pestanas[] = {u"Contabilidad", u"Cuentas por Pagar", u"Presupuesto"};
  for (int servicio : {1, 2, 0, 2, 1, 0}) {
    SCOPED_TRACE(servicio);
    ASSERT_TRUE(screen().Choose(u"RdgServicio", servicio));
    EXPECT_EQ(screen().Tabs(u"PageControl1"), std::vector<Text>{pestanas[servicio]});
    for (int h = 0; h < 3; ++h) EXPECT_EQ(screen().Shown(hojas[h]), h == servicio) << fw::ToUtf8(hojas[h]);
    if (servicio == 1) {
      EXPECT_TRUE(screen().Keys(u"EdtTipOpCxp", u"X"));
    }
  }
  EXPECT_EQ(screen().ItemIndex(u"RdgOperacion"), 1);
  EXPECT_EQ(screen().TextOf(u"EdtComprobante"), u"77");
  EXPECT_TRUE(screen().Enabled(u"EdtComprobante"));
  EXPECT_EQ(screen().Color(u"EdtComprobante"), face().Colours().white);
  EXPECT_FALSE(screen().Enabled(u"EdtFeciNIC"));
  ASSERT_TRUE(screen().Choose(u"RdgServicio", 1));
  EXPECT_EQ(screen().TextOf(u"EdtTipOpCxp"), u"XX");
}

// Each sheet's cancel layout switches on only the voucher box, in white;
// insert again switches the rest back on, white now where they were in the
// window colour; a field without a colour of its own keeps the one it had.
TEST_P(Screen, OperationSwitchEnablesEachSheetsFieldsAndColoursThem) {
  struct Campo {
    const char16_t* nombre;
    bool enInsercion;  // enabled in the insert layout
    Fondo insercion, anulacion;
  };
  const Fondo w = Fondo::Blanco, off = Fondo::Apagado, igual = Fondo::Igual;
  const struct Hoja {
    int servicio;
    const char16_t* grupo;
    const char* foto;
    std::vector<Campo> campos;
  } hojas[] = {
      {0,
       u"RdgOperacion",
       "cancel_contabilidad.png",
       {{u"EdtFeciNIC", true, w, off},
        {u"EdtFecFINA", true, w, off},
        {u"EdtNumDoc", true, w, off},
        {u"EdtTOP_CODI", true, w, off},
        {u"QsFchFecInic", true, igual, igual},
        {u"QsFchFecFina", true, igual, igual},
        {u"EdtComprobante", false, off, w},
        {u"CmbTipo", true, igual, igual}}},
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
       {{u"EdtCompPresup", false, off, w}, {u"EdtFecProcPres", true, w, off}, {u"QsFecProcPresu", true, igual, igual}}},
  };
  for (const Hoja& h : hojas) {
    ASSERT_TRUE(screen().Choose(u"RdgServicio", h.servicio));
    std::vector<std::uint32_t> inicial;
    for (const Campo& c : h.campos) inicial.push_back(screen().Color(c.nombre));
    bool foto = false;
    for (int operacion : {1, 0, 1, 0}) {
      ASSERT_TRUE(screen().Choose(h.grupo, operacion));
      const bool insercion = operacion == 0;
      for (std::size_t i = 0; i < h.campos.size(); ++i) {
        const Campo& c = h.campos[i];
        SCOPED_TRACE(fw::ToUtf8(c.nombre) + " operation " + std::to_string(operacion));
        EXPECT_EQ(screen().Enabled(c.nombre), c.enInsercion == insercion);
        const Fondo esperado = insercion ? c.insercion : c.anulacion;
        EXPECT_EQ(screen().Color(c.nombre), esperado == igual ? inicial[i] : ColorDe(face(), esperado));
      }
      if (operacion == 1 && !foto) face().Picture(h.foto);
      foto = true;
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
  Text todas;
  for (char16_t k = 1; k < 0x200; ++k)
    if (k != 8) todas += k;
  ASSERT_TRUE(screen().Type(u"EdtFecPCxp", todas));
  EXPECT_EQ(screen().TextOf(u"EdtFecPCxp"), u"0123456789");
}

struct Selector {
  const char16_t* picker;
  const char16_t* caja;
  int servicio;
};
const Selector kSelectores[] = {
    {u"QsFchFecInic", u"EdtFeciNIC", 0}, {u"QsFchFecFina", u"EdtFecFINA", 0}, {u"QsFecProcPresu", u"EdtFecProcPres", 2}};

// A picked day fills the box; a calendar closed without one leaves it.
TEST_P(Screen, PickersFillTheirBoxUnlessClosedWithoutADay) {
  for (const Selector& p : kSelectores) {
    SCOPED_TRACE(fw::ToUtf8(p.picker));
    ASSERT_TRUE(screen().Choose(u"RdgServicio", p.servicio));
    EXPECT_TRUE(screen().PickDate(p.picker, Day{2024, 7, 14}).has_value());
    EXPECT_EQ(screen().TextOf(p.caja), Fecha(2024, 7, 14));
    EXPECT_TRUE(screen().PickDate(p.picker, std::nullopt).has_value());
    EXPECT_EQ(screen().TextOf(p.caja), Fecha(2024, 7, 14));
  }
}

// The picker buttons are pressed, never focused: the focus stays in the
// field the person was in, also once a day is picked, so Enter is never the
// button's.
TEST_P(Screen, PickerButtonsTakeNoFocus) {
  for (const Selector& p : kSelectores) {
    SCOPED_TRACE(fw::ToUtf8(p.picker));
    ASSERT_TRUE(screen().Choose(u"RdgServicio", p.servicio));
    ASSERT_TRUE(screen().Focus(p.caja));
    EXPECT_FALSE(screen().Focus(p.picker));
    EXPECT_EQ(screen().Focused(), p.caja);
    EXPECT_TRUE(screen().PickDate(p.picker, Day{2024, 7, 14}).has_value());
    EXPECT_EQ(screen().Focused(), p.caja) << "once a day is picked";
  }
}

// The short date without leading zeros, as a person may type it.
String SinCeros(const String& fecha) {
  String out;
  for (std::size_t i = 0; i < fecha.size(); ++i) {
    const bool inicio = i == 0 || fecha[i - 1] < u'0' || fecha[i - 1] > u'9';
    const bool sigue = i + 1 < fecha.size() && fecha[i + 1] >= u'0' && fecha[i + 1] <= u'9';
    if (!(fecha[i] == u'0' && inicio && sigue)) out += fecha[i];
  }
  return out;
}

// A picker opens on the date in its box; with none there, on today. Closed
// without a day it leaves the box; the day it opened on, picked at once,
// goes into the box in the short date format.
TEST_P(Screen, PickersOpenOnTheDateInTheirBoxOrOnToday) {
  const auto hoy = fw::DecodeDateTime(fw::Now());
  const Day today{hoy.year, hoy.month, hoy.day};
  const struct {
    String texto;
    Day abre;
  } casos[] = {
      {Fecha(2024, 7, 14), Day{2024, 7, 14}}, {SinCeros(Fecha(2023, 2, 1)), Day{2023, 2, 1}}, {u"", today},
      {u"   ", today},  {u"31/02/2024", today}, {u"14072024", today}, {u"99/99/99", today},
  };
  for (const Selector& p : kSelectores) {
    ASSERT_TRUE(screen().Choose(u"RdgServicio", p.servicio));
    // The texts on the first picker; each of the others starts from its own box.
    for (const auto& c : &p == kSelectores ? std::span(casos) : std::span(casos, 1)) {
      SCOPED_TRACE(fw::ToUtf8(String(p.picker) + u" " + c.texto));
      ASSERT_TRUE(screen().Type(p.caja, c.texto));
      EXPECT_EQ(screen().PickDate(p.picker, std::nullopt), c.abre);
      EXPECT_EQ(screen().TextOf(p.caja), c.texto) << "closed without a day";
    }
    ASSERT_TRUE(screen().Type(p.caja, u""));
    EXPECT_EQ(screen().PickDate(p.picker, today), today);
    EXPECT_EQ(screen().TextOf(p.caja), Fecha(today.year, today.month, today.day));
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
class Archivos {
 public:
  Archivos() : carpeta_(fs::temp_directory_path() / ("vzsave" + fw::ToUtf8(os::io::ProcessTag()))) {
    fs::remove_all(carpeta_);
    fs::create_directories(carpeta_);
  }
  ~Archivos() {
    std::error_code ec;
    fs::remove_all(carpeta_, ec);
  }
  String operator()(const char* nombre) const { return (carpeta_ / nombre).u16string(); }

 private:
  fs::path carpeta_;
};

// A failed cancel: three lines, the header, and an error box.
void UnaCorrida(Face& face) {
  LlenarAnularContable(face.Screen());
  ASSERT_TRUE(face.Screen().Type(u"EdtComprobante", u""));
  ASSERT_EQ(PressAccept(face).added.size(), 3u);
}

TEST_P(Screen, TheEmptyLogAtStartSavesAnEmptyFile) {
  const Archivos archivos;
  const String archivo = archivos("vacio.txt");
  ASSERT_TRUE(screen().Enabled(u"BitBtnSave"));
  const demohost::Saved saved = screen().SaveLog(archivo);
  EXPECT_TRUE(saved.dialog);
  EXPECT_FALSE(saved.box.Shown()) << fw::ToUtf8(saved.box.text);
  EXPECT_TRUE(os::FileExists(archivo));
  EXPECT_EQ(Bytes(archivo), "");
}

TEST_P(Screen, ClearEmptiesTheLogAndDisablesSaveUntilTheNextLine) {
  UnaCorrida(face());
  EXPECT_TRUE(screen().Enabled(u"BitBtnSave"));
  EXPECT_FALSE(screen().Press(u"BitBtnClear").Shown()) << "clears without asking";
  EXPECT_TRUE(screen().Log().empty());
  EXPECT_FALSE(screen().Enabled(u"BitBtnSave"));
  UnaCorrida(face());
  EXPECT_TRUE(screen().Enabled(u"BitBtnSave"));
}

TEST_P(Screen, ACancelledSaveDialogWritesNothing) {
  const Archivos archivos;
  UnaCorrida(face());
  const auto log = screen().Log();
  const demohost::Saved saved = screen().SaveLog(std::nullopt);
  EXPECT_TRUE(saved.dialog);
  EXPECT_FALSE(saved.box.Shown());
  EXPECT_TRUE(fs::is_empty(fs::path(archivos("x")).parent_path()));
  EXPECT_EQ(screen().Log(), log);
}

// Line for line with CR LF, in the ANSI code page; all of it as UTF-8 with
// a byte-order mark once a line holds a character the page lacks (the
// server's log may).
TEST_P(Screen, TheLogIsSavedAsAnsiWithCrLfOrAsUtf8WhenAnsiCannotHoldIt) {
  ASSERT_TRUE(os::FitsAnsiCodePage(u"Invocación año")) << "a code page without ó and ñ";
  ASSERT_FALSE(os::FitsAnsiCodePage(u"\u2603")) << "a code page with a snowman";
  const Archivos archivos;
  struct Caso {
    const char16_t* log;  // the server's log, one line of the run log for each of its lines
    const char16_t* ultima;
    bool utf8;
  } casos[] = {{u"año\r\n\r\n2024", u"2024", false}, {u"nieve \u2603", u"nieve \u2603", true}};
  int n = 0;
  for (const auto& c : casos) {
    SCOPED_TRACE(fw::ToUtf8(c.log));
    const String archivo = archivos(("log" + std::to_string(n++) + ".txt").c_str());
    screen().Press(u"BitBtnClear");
    server().log = String(c.log);
    LlenarInsertarContable(screen());
    ASSERT_EQ(PressAccept(face()).box.kind, BoxKind::Information);
    const auto log = screen().Log();
    ASSERT_EQ(log.back(), c.ultima);
    const demohost::Saved saved = screen().SaveLog(archivo);
    EXPECT_TRUE(saved.dialog);
    EXPECT_FALSE(saved.box.Shown()) << fw::ToUtf8(saved.box.text);
    std::string esperados = c.utf8 ? "\xEF\xBB\xBF" : "";
    for (const auto& l : log) {
      if (c.utf8) {
        esperados += fw::ToUtf8(l);
      } else {
        os::io::AppendAnsi(l, esperados);
      }
      esperados += "\r\n";
    }
    const std::string bytes = Bytes(archivo);
    EXPECT_EQ(bytes, esperados);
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
  const Archivos archivos;
  const String archivo = archivos("viejo.txt");
  os::WriteFileBytes(archivo, "contenido viejo\r\n");
  const fs::path temporal = fs::path(archivo + u".tmp" + os::io::ProcessTag());
  ASSERT_TRUE(fs::create_directory(temporal));
  UnaCorrida(face());
  const auto log = screen().Log();
  const demohost::Saved saved = screen().SaveLog(archivo);
  fs::remove(temporal);
  EXPECT_TRUE(saved.dialog);
  EXPECT_EQ(saved.box.kind, BoxKind::Error);
  EXPECT_EQ(saved.box.count, 1);
  EXPECT_EQ(Bytes(archivo), "contenido viejo\r\n");
  EXPECT_EQ(screen().Log(), log);
}

}  // namespace
}  // namespace screen::testing
