// Requests whose outcome is unknown, on the control models: a call that got
// no answer is remembered, the same request is sent again only after a Yes,
// also after a restart; a late answer reaches the run log and ends the
// doubt; the busy box's two choices; traces during a press.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "diagnostics/uTrzDevLog.h"
#include "entry/datamodule/DNmWsinc.h"
#include "entry/startup/UCrearProceso.h"
#include "framework/trace.h"
#include "screen/Dudas.h"
#include "screen/tests/RequestKinds.h"
#include "screen/tests/HeadlessScreen.h"

namespace screen::testing {
namespace {

bool Contains(const String& text, const String& part) { return text.find(part) != String::npos; }

std::string U8(const String& s) { return fw::ToUtf8(s); }

// --- The memory ---------------------------------------------------------------

class UnknownOutcomes : public ::testing::Test {
 protected:
  Carpeta carpeta;
  const String archivo = carpeta(u"dudas.txt");
};

// What one screen notes, another started later reads back exactly: every
// element type, texts that the file's own separators and escapes could
// break, doubles to the last bit.
TEST_F(UnknownOutcomes, ANewScreenReadsBackEveryDoubtExactly) {
  const std::vector<TDuda> dudas = {
      {RequestKind::InsertarContable,
       {Variant(0), Variant(VarDate{45292.123456789012}), Variant(VarDate{45322.0}), Variant(-2147483647 - 1),
        Variant(u"a\tb\r\nc\\d\u0001\"; e"), Variant(u"")},
       45400.5,
       u"Error al invocar Procesar: la llamada remota falló (0x800706BE)\r\nsegunda línea"},
      {RequestKind::InsertarCxP,
       {Variant(0), Variant(20240131.0), Variant(u"\xD800solo"), Variant(u"\U0001F600 ñandú \\u0041")},
       0.1,
       u""},
      {RequestKind::AnularPresup, {Variant(1), Variant(2147483647)}, 1e-300, u"\\"},
  };
  {
    TDudas primera(archivo);
    for (const TDuda& d : dudas) primera.Anotar(d);
  }
  TDudas segunda(archivo);
  for (const TDuda& d : dudas) {
    SCOPED_TRACE(U8(d.motivo));
    const auto leida = segunda.Buscar(d.tipo, d.elementos);
    ASSERT_TRUE(leida);
    EXPECT_EQ(leida->elementos, d.elementos);
    EXPECT_EQ(leida->enviada, d.enviada);
    EXPECT_EQ(leida->motivo, d.motivo);
  }
}

// Only the very same request: kind, and each element's type and value.
TEST_F(UnknownOutcomes, OnlyTheSameKindTypesAndValuesAreTheSameRequest) {
  TDudas dudas(archivo);
  const fw::VariantArray elementos{Variant(0), Variant(5032024.0), Variant(u"FC"), Variant(u"987")};
  dudas.Anotar({RequestKind::InsertarCxP, elementos, 45400.0, u"x"});
  struct Caso {
    const char* que;
    RequestKind tipo;
    fw::VariantArray elementos;
    bool misma;
  } casos[] = {
      {"the same", RequestKind::InsertarCxP, elementos, true},
      {"another kind", RequestKind::AnularCxP, elementos, false},
      {"a text as a number", RequestKind::InsertarCxP, {Variant(0), Variant(5032024.0), Variant(u"FC"), Variant(987)},
       false},
      {"another value", RequestKind::InsertarCxP,
       {Variant(0), Variant(5032024.0), Variant(u"FC"), Variant(u"987 ")}, false},
      {"one element less", RequestKind::InsertarCxP, {Variant(0), Variant(5032024.0), Variant(u"FC")}, false},
  };
  for (const Caso& c : casos) EXPECT_EQ(TDudas(archivo).Buscar(c.tipo, c.elementos).has_value(), c.misma) << c.que;
}

// A doubt noted again replaces the earlier one; the last one forgotten
// takes the file with it; a line that does not read leaves the others.
TEST_F(UnknownOutcomes, NotedAgainReplacesForgottenGoesAndABadLineIsSkipped) {
  const fw::VariantArray a{Variant(1), Variant(8)}, b{Variant(1), Variant(9)};
  TDudas dudas(archivo);
  dudas.Anotar({RequestKind::AnularContable, a, 1.0, u"primera"});
  dudas.Anotar({RequestKind::AnularContable, a, 2.0, u"segunda"});
  dudas.Anotar({RequestKind::AnularContable, b, 3.0, u"otra"});
  EXPECT_EQ(TDudas(archivo).Buscar(RequestKind::AnularContable, a)->motivo, u"segunda");

  {
    std::ofstream out(carpeta.Nativa(u"dudas.txt"), std::ios::app | std::ios::binary);
    out << "AnularContable\tno es un número\tx\tI4:1\tI4:7\r\n";
  }
  EXPECT_TRUE(TDudas(archivo).Buscar(RequestKind::AnularContable, b));
  EXPECT_FALSE(TDudas(archivo).Buscar(RequestKind::AnularContable, {Variant(1), Variant(7)}));

  dudas.Olvidar(RequestKind::AnularContable, a);
  EXPECT_FALSE(TDudas(archivo).Buscar(RequestKind::AnularContable, a));
  dudas.Olvidar(RequestKind::AnularContable, b);
  EXPECT_FALSE(std::filesystem::exists(carpeta.Nativa(u"dudas.txt"))) << "nothing in doubt, no file";
}

// A file that cannot be written or read (a folder stands in its place)
// never raises: the screen that noted the doubt still knows it.
TEST_F(UnknownOutcomes, AFileThatCannotBeWrittenKeepsTheDoubtInMemory) {
  std::filesystem::create_directories(carpeta.Nativa(u"dudas.txt"));
  TDudas dudas(archivo);
  const fw::VariantArray a{Variant(1), Variant(8)};
  EXPECT_NO_THROW(dudas.Anotar({RequestKind::AnularContable, a, 1.0, u"x"}));
  EXPECT_TRUE(dudas.Buscar(RequestKind::AnularContable, a));
  EXPECT_NO_THROW(dudas.Olvidar(RequestKind::AnularContable, a));
  EXPECT_FALSE(dudas.Buscar(RequestKind::AnularContable, a));
}

// --- The screen -----------------------------------------------------------------

class UnknownOutcomesOnScreen : public HeadlessScreen {
 protected:
  String Quedo(const Clase& c) const { return c.EsAnulacion() ? u"anulado" : u"registrado"; }
  // The lines of a press of a request in doubt that the person did not send.
  std::vector<String> NoEnviada(const Clase& c, const String& enviada) const {
    auto l = c.Encabezado();
    l.push_back(T + u" - No se envió: la misma solicitud se envió el " + enviada +
                u" y no se sabe si el comprobante quedó " + Quedo(c));
    return l;
  }
};

// For every kind: the server's process ends during the call. The run says
// the outcome is unknown; the same request again asks first, and only Yes
// sends it; a restart of the plug-in still asks; once sent and answered,
// it is asked no more.
TEST_F(UnknownOutcomesOnScreen, ACallWithoutAnswerIsAskedForBeforeItGoesAgain) {
  for (const Clase& c : Clases()) {
    SCOPED_TRACE(c.nombre);
    face.Restart();
    servidor->Reiniciar();
    ui.questions.clear();
    face.ahora = fw::EncodeDateTime({2024, 3, 5, 14, 7, 9});
    const String enviada = fw::DateTimeToStr(face.ahora);
    servidor->sinRespuesta = u"Error al invocar: la llamada remota falló (0x800706BE)";
    c.llenar(face.Screen());
    Pressed p = PressAccept(face);
    EXPECT_EQ(servidor->invocaciones, 1);
    auto esperadas = c.HastaLaLlamada();
    esperadas.push_back(T + u" - La llamada al servidor terminó sin respuesta: no se sabe si el comprobante quedó " +
                        Quedo(c) + u". Verifique en Zelto antes de repetir el proceso");
    EXPECT_EQ(p.added, esperadas);
    EXPECT_EQ(p.box.kind, BoxKind::Error);
    EXPECT_EQ(p.box.text, u"Error al invocar: la llamada remota falló (0x800706BE).\r\n\r\nEl comprobante puede "
                          u"haber quedado " +
                              Quedo(c) + u" o no. Verifique en Zelto antes de repetir el proceso.");
    servidor->sinRespuesta.reset();

    // No (the default, as Enter answers): nothing is sent, no box.
    face.ahora += 1.0 / 24;
    p = PressAccept(face);
    EXPECT_EQ(servidor->invocaciones, 1) << "sent without a Yes";
    ASSERT_EQ(ui.questions.size(), 1u);
    EXPECT_TRUE(Contains(ui.questions[0], u"se envió al servidor de aplicaciones el " + enviada))
        << U8(ui.questions[0]);
    EXPECT_TRUE(Contains(ui.questions[0], u"no se sabe si el comprobante quedó " + Quedo(c))) << U8(ui.questions[0]);
    EXPECT_TRUE(Contains(ui.questions[0], u"la llamada remota falló (0x800706BE)")) << U8(ui.questions[0]);
    EXPECT_EQ(p.added, NoEnviada(c, enviada));
    EXPECT_FALSE(p.box.Shown());

    // A new start of the plug-in knows it still.
    face.Restart();
    c.llenar(face.Screen());
    p = PressAccept(face);
    EXPECT_EQ(servidor->invocaciones, 0);
    EXPECT_EQ(ui.questions.size(), 2u) << "a restart forgot the doubt";

    // Yes: sent once; answered, the doubt goes.
    ui.yesNoAnswers = {true};
    p = PressAccept(face);
    EXPECT_EQ(servidor->invocaciones, 1);
    EXPECT_EQ(p.added, c.Completas(c.trasExito));
    EXPECT_EQ(p.box.text, c.mensajeExito);
    p = PressAccept(face);
    EXPECT_EQ(servidor->invocaciones, 2);
    EXPECT_EQ(ui.questions.size(), 3u) << "asked again once the outcome was known";
  }
}

// Only the request in doubt is asked for; a failure the server answered,
// or one before the call went, leaves nothing in doubt.
TEST_F(UnknownOutcomesOnScreen, OnlyTheRequestInDoubtIsAskedFor) {
  LlenarAnularContable(face.Screen());
  servidor->sinRespuesta = u"murió";
  PressAccept(face);
  servidor->sinRespuesta.reset();
  ASSERT_TRUE(face.Screen().Type(u"EdtComprobante", u"1235"));
  EXPECT_EQ(PressAccept(face).box.kind, BoxKind::Information);
  servidor->excepcion = u"El servidor falló";
  PressAccept(face);
  servidor->excepcion.reset();
  face.SetReachable(false);
  face.Restart();
  ASSERT_TRUE(face.Screen().Choose(u"RdgOperacion", 1));
  ASSERT_TRUE(face.Screen().Type(u"EdtComprobante", u"1236"));
  EXPECT_EQ(PressAccept(face).box.kind, BoxKind::Error);
  face.SetReachable(true);
  for (const char16_t* numero : {u"1235", u"1236"}) {
    ASSERT_TRUE(face.Screen().Type(u"EdtComprobante", numero));
    EXPECT_EQ(PressAccept(face).box.kind, BoxKind::Information);
  }
  EXPECT_TRUE(ui.questions.empty());
  ASSERT_TRUE(face.Screen().Type(u"EdtComprobante", u"1234"));
  PressAccept(face);
  EXPECT_EQ(ui.questions.size(), 1u);
}

// A call given up in the busy box, for every kind, answered later: its
// answer goes to the run log after a line that names when the call was
// left, as a run would write it; the doubt goes with it.
TEST_F(UnknownOutcomesOnScreen, TheLateAnswerGoesToTheRunLogAndEndsTheDoubt) {
  for (bool exito : {true, false}) {
    for (const Clase& c : Clases()) {
      SCOPED_TRACE(std::string(c.nombre) + (exito ? " answered" : " failed"));
      face.Restart();
      servidor->Reiniciar();
      servidor->demoras = 1;
      ui.busyAnswers = {true};
      c.llenar(face.Screen());
      Pressed p = PressAccept(face);
      ASSERT_TRUE(servidor->dejada);
      EXPECT_EQ(ui.busyBoxes.back(), c.metodo);
      EXPECT_EQ(p.box.kind, BoxKind::Error);
      const String dejada = fw::DateTimeToStr(servidor->dejada->cuando);

      if (!exito) servidor->resultado = Variant(7);
      const auto antes = face.Screen().Log();
      servidor->ResponderTarde();
      const auto despues = face.Screen().Log();
      ASSERT_GE(despues.size(), antes.size());
      std::vector<String> tardias(despues.begin() + static_cast<std::ptrdiff_t>(antes.size()), despues.end());
      const String linea = u" - Respuesta tardía de la llamada que se dejó de esperar el " + dejada + u": ";
      std::vector<String> esperadas{
          fw::DateTimeToStr(face.ahora) + linea +
              (exito ? u"proceso terminado exitosamente" : u"proceso terminado con errores"),
          u"LOG del servidor"};
      const bool conError = c.tipo == RequestKind::InsertarCxP || c.tipo == RequestKind::InsertarPresup;
      if (!exito && conError) esperadas.push_back(u"Error al ejecutar el proceso: ERR del servidor");
      EXPECT_EQ(tardias, esperadas);

      const auto preguntas = ui.questions.size();
      servidor->demoras = 0;
      p = PressAccept(face);
      EXPECT_EQ(ui.questions.size(), preguntas) << "still in doubt after its answer came";
      EXPECT_EQ(servidor->invocaciones, 2);
    }
  }
}

// A late answer that is no answer either (the server's process ended after
// the person left) says so and keeps the doubt; a late error the server
// answered ends it.
TEST_F(UnknownOutcomesOnScreen, ALateFailureSaysWhatItKnows) {
  struct Caso {
    bool sinRespuesta;
    const char16_t* error;
    bool sigueEnDuda;
    const char16_t* comprobante;
  } casos[] = {{true, u"la llamada remota falló (0x800706BE)", true, u"2001"},
               {false, u"El servidor falló", false, u"2002"}};
  for (const Caso& caso : casos) {
    SCOPED_TRACE(U8(caso.error));
    servidor->Reiniciar();
    servidor->demoras = 1;
    ui.busyAnswers = {true};
    LlenarAnulacion(face.Screen(), 0, u"RdgOperacion", u"EdtComprobante", caso.comprobante);
    PressAccept(face);
    ASSERT_TRUE(servidor->dejada);
    if (caso.sinRespuesta) servidor->sinRespuesta = caso.error;
    else servidor->excepcion = caso.error;
    servidor->ResponderTarde();
    const String ultima = Lineas().back();
    EXPECT_TRUE(Contains(ultima, u" - Respuesta tardía de la llamada que se dejó de esperar el ")) << U8(ultima);
    EXPECT_TRUE(Contains(ultima, caso.error)) << U8(ultima);
    EXPECT_EQ(Contains(ultima, u"no se sabe si el comprobante quedó anulado"), caso.sigueEnDuda) << U8(ultima);
    servidor->Reiniciar();
    const auto preguntas = ui.questions.size();
    PressAccept(face);
    EXPECT_EQ(ui.questions.size(), preguntas + (caso.sigueEnDuda ? 1 : 0));
  }
}

// The busy box, headless: it comes after each delay; "keep waiting" lets the
// answer come as a run's; "stop waiting" leaves the outcome unknown.
TEST_F(UnknownOutcomesOnScreen, TheBusyBoxKeepsWaitingOrGivesUp) {
  LlenarAnularContable(face.Screen());
  const Clase& c = Clases()[1];
  servidor->demoras = 2;
  ui.busyAnswers = {false};
  Pressed p = PressAccept(face);
  EXPECT_EQ(ui.busyBoxes, (std::vector<String>{u"Procesar", u"Procesar"})) << "the box stays up until the answer";
  EXPECT_EQ(p.added, c.Completas(c.trasExito));
  EXPECT_EQ(p.box.text, c.mensajeExito);

  ui.busyBoxes.clear();
  ui.busyAnswers = {false, true};
  p = PressAccept(face);
  EXPECT_EQ(ui.busyBoxes.size(), 2u);
  auto esperadas = c.HastaLaLlamada();
  esperadas.push_back(T + u" - Se dejó de esperar la respuesta del servidor: no se sabe si el comprobante quedó anulado");
  EXPECT_EQ(p.added, esperadas);
  EXPECT_EQ(p.box.kind, BoxKind::Error);
  EXPECT_TRUE(servidor->dejada);
}

// A trace that comes during a press (the connection's, as it opens) goes to
// the developer log only once the press is over, and a log that cannot be
// written never turns the call into a failure.
TEST_F(UnknownOutcomesOnScreen, ATraceDuringAPressWaitsForItsEndAndNeverFailsIt) {
  fw::ScopedTraceSink sink(&entry::Trazar);
  diagnostics::TrzDevLog& log = *entry::DtmNmWsinc->grzDevLog;
  log.SetDebugMode(true);
  LlenarAnularContable(face.Screen());
  for (bool escribible : {true, false}) {
    SCOPED_TRACE(escribible);
    log.SetArchivo(escribible ? face.carpeta(u"QNmWsinc.log") : face.carpeta(u""));  // the folder itself: no file
    String duranteLaLlamada;
    servidor->duranteLlamada = [&] {
      fw::Trace(u"DCOMCnction: una nota");
      duranteLaLlamada = log.Text();
    };
    const String antes = log.Text();
    const Pressed p = PressAccept(face);
    EXPECT_EQ(duranteLaLlamada, antes) << "written from inside the press";
    EXPECT_TRUE(Contains(log.Text(), u"]DCOMCnction: una nota")) << U8(log.Text());
    EXPECT_EQ(p.box.kind, BoxKind::Information) << U8(p.box.text);
    EXPECT_TRUE(ui.errors.empty());
  }
}

}  // namespace
}  // namespace screen::testing
