// Presses of Accept on both faces: each of the six kinds against every
// answer the server may give, and what the runs send, write and keep.
#include <algorithm>
#include <string>

#include "screen/tests/RequestKinds.h"

namespace screen::testing {
namespace {

// What reached the server: one call, by name, three by-reference arguments
// (request, empty response, empty error text), the request with its types.
void EsperarLlamada(const RecordingServer& s, const Clase& c) {
  ASSERT_EQ(s.llamadas.size(), 1u);
  const Llamada& l = s.llamadas[0];
  EXPECT_EQ(l.metodo, c.metodo);
  EXPECT_EQ(remote::MethodOf(c.tipo), c.metodo);
  ASSERT_EQ(l.argumentos.size(), 3u);
  ASSERT_TRUE(l.argumentos[0].esVariante);
  ASSERT_TRUE(l.argumentos[1].esVariante);
  EXPECT_FALSE(l.argumentos[2].esVariante);
  EXPECT_EQ(l.argumentos[0].variante, fw::VarArrayOf(c.solicitud));
  const auto layout = remote::LayoutOf(c.tipo);
  ASSERT_EQ(l.argumentos[0].variante.Array().size(), layout.size());
  for (std::size_t i = 0; i < layout.size(); ++i)
    EXPECT_EQ(l.argumentos[0].variante.Element(i).Type(), layout[i]) << "element " << i;
  EXPECT_EQ(l.argumentos[1].variante, fw::VarArrayOf({}));
  EXPECT_EQ(l.argumentos[2].texto, u"");
}

bool Contains(const String& text, const String& part) { return text.find(part) != String::npos; }

// Each kind against every answer the server may give, one press after the
// other on one screen; last, a start whose connection finds no server.
TEST_P(Accept, EveryKindOnSuccessFailureErrorAndMissingLog) {
  enum class Respuesta { Exito, Fallo, ExcepcionEnLlamada, SinElemento0, NoEsArreglo, SinConexion };
  for (Respuesta r : {Respuesta::Exito, Respuesta::Fallo, Respuesta::ExcepcionEnLlamada, Respuesta::SinElemento0,
                      Respuesta::NoEsArreglo, Respuesta::SinConexion}) {
    if (r == Respuesta::SinConexion) {
      face().SetReachable(false);
      face().Restart();
    }
    for (const Clase& c : Clases()) {
      SCOPED_TRACE(std::string(c.nombre) + " answer " + std::to_string(static_cast<int>(r)));
      RecordingServer& s = server();
      s.Reiniciar();
      if (r == Respuesta::Fallo) s.resultado = Variant(7);
      if (r == Respuesta::ExcepcionEnLlamada) s.excepcion = u"El servidor falló";
      if (r == Respuesta::SinElemento0) s.log.reset();
      if (r == Respuesta::NoEsArreglo) s.respuestaCruda = Variant();

      c.llenar(screen());
      const Pressed p = PressAccept(face());

      switch (r) {
        case Respuesta::Exito:
        case Respuesta::Fallo: {
          const bool exito = r == Respuesta::Exito;
          EsperarLlamada(s, c);
          EXPECT_EQ(p.added, c.Completas(exito ? c.trasExito : c.trasFallo));
          EXPECT_EQ(p.box.kind, exito ? BoxKind::Information : BoxKind::Failure);
          EXPECT_EQ(p.box.text, exito ? c.mensajeExito : c.mensajeFallo);
          EXPECT_EQ(p.box.count, 1);
          break;
        }
        case Respuesta::ExcepcionEnLlamada:
          // The call line stays last; the error box names the server's error.
          EsperarLlamada(s, c);
          EXPECT_EQ(p.added, c.HastaLaLlamada());
          EXPECT_EQ(p.box.kind, BoxKind::Error);
          EXPECT_TRUE(Contains(p.box.text, u"El servidor falló")) << fw::ToUtf8(p.box.text);
          EXPECT_EQ(p.box.count, 1);
          break;
        case Respuesta::SinConexion:
          EXPECT_EQ(s.invocaciones, 0);
          EXPECT_EQ(p.added, c.HastaLaLlamada());
          EXPECT_EQ(p.box.kind, BoxKind::Error);
          EXPECT_TRUE(Contains(p.box.text, u"No se puede conectar con el servidor de aplicaciones"))
              << fw::ToUtf8(p.box.text);
          EXPECT_EQ(p.box.count, 1);
          break;
        case Respuesta::SinElemento0:
        case Respuesta::NoEsArreglo: {
          // The lines before the step that reads element 0 stay; the run's
          // own message is not shown, on success or on failure.
          auto esperadas = c.Completas(c.trasExito);
          auto corte = std::find_if(esperadas.begin(), esperadas.end(),
                                    [](const String& l) { return Contains(l, u"LOG del servidor"); });
          esperadas.erase(corte, esperadas.end());
          EXPECT_EQ(p.added, esperadas);
          EXPECT_EQ(p.box.kind, BoxKind::Error);
          EXPECT_EQ(p.box.count, 1);
          break;
        }
      }
    }
  }
}

TEST_P(Accept, AFailedInsertWithMissingLogKeepsItsFailureLine) {
  server().resultado = Variant(3);
  server().log.reset();
  LlenarInsertarContable(screen());
  const Pressed p = PressAccept(face());
  ASSERT_FALSE(p.added.empty());
  EXPECT_EQ(p.added.back(), T + u" - La importación de datos a ZELTO ha terminado con errores: ");
  EXPECT_EQ(p.box.kind, BoxKind::Error) << "an error, not the run's own message";
  EXPECT_EQ(p.box.count, 1);
}

TEST_P(Accept, EmptyServerErrorTextIsStillWrittenAfterAFailedInsert) {
  server().resultado = Variant(1);
  server().error = u"";
  LlenarInsertarPresup(screen());
  const Pressed p = PressAccept(face());
  ASSERT_FALSE(p.added.empty());
  EXPECT_EQ(p.added.back(), u"Error al ejecutar el proceso: ");
  EXPECT_EQ(p.box.kind, BoxKind::Failure);
}

TEST_P(Accept, ResultIsConvertedToAnInteger) {
  struct Caso {
    Variant resultado;
    bool exito;
  } casos[] = {{Variant(u"0"), true}, {Variant(0.0), true}, {Variant(u"5"), false}, {Variant(-1), false}};
  LlenarAnularContable(screen());
  for (const auto& c : casos) {
    SCOPED_TRACE(fw::ToUtf8(c.resultado.AsString()));
    server().resultado = c.resultado;
    const Pressed p = PressAccept(face());
    EXPECT_EQ(p.box.kind, c.exito ? BoxKind::Information : BoxKind::Failure);
    EXPECT_EQ(p.box.text == kConErrores, !c.exito);
  }
}

// The letter follows the chosen item: none at start, while the box shows
// "Nomina", and none again once the person types over the choice.
TEST_P(Accept, PayrollTypeLetterFollowsTheItemNotTheText) {
  LlenarCamposContables(screen());
  ASSERT_EQ(screen().TextOf(u"CmbTipo"), u"Nomina");
  struct Caso {
    int item;  // -1: as the screen starts, -2: text typed
    const char16_t* letra;
  } casos[] = {{-1, u""}, {0, u"N"}, {1, u"A"}, {2, u"P"}, {3, u"S"}, {4, u"O"}, {5, u"T"}, {-2, u""}};
  for (const auto& c : casos) {
    SCOPED_TRACE(c.item);
    server().llamadas.clear();
    if (c.item >= 0) {
      EXPECT_TRUE(screen().Select(u"CmbTipo", c.item));
    }
    if (c.item == -2) {
      EXPECT_TRUE(screen().Type(u"CmbTipo", u"Todos"));
    }
    const Pressed p = PressAccept(face());
    EXPECT_EQ(p.box.kind, BoxKind::Information) << fw::ToUtf8(p.box.text);
    ASSERT_EQ(server().llamadas.size(), 1u);
    EXPECT_EQ(server().llamadas[0].argumentos[0].variante.Element(5), Variant(c.letra));
  }
}

TEST_P(Accept, BlankDocumentNumberIsSentAndEqualDatesPass) {
  LlenarInsertarContable(screen());
  ASSERT_TRUE(screen().Type(u"EdtNumDoc", u"   "));
  Pressed p = PressAccept(face());
  EXPECT_EQ(p.box.kind, BoxKind::Information) << fw::ToUtf8(p.box.text);
  ASSERT_EQ(server().llamadas.size(), 1u);
  EXPECT_EQ(server().llamadas[0].argumentos[0].variante.Element(4), Variant(u"   "));
  // Equal dates pass the order check.
  ASSERT_TRUE(screen().Type(u"EdtFecFINA", Fecha(2024, 1, 1)));
  p = PressAccept(face());
  EXPECT_EQ(p.box.kind, BoxKind::Information) << fw::ToUtf8(p.box.text);
  EXPECT_EQ(server().llamadas.size(), 2u);
}

// A run keeps nothing for the next: the log only grows, and no field is
// cleared or changed, whether the run succeeds or fails.
TEST_P(Accept, RunsOnlyAddLinesAndChangeNoField) {
  LlenarInsertarContable(screen());
  const Pressed primera = PressAccept(face());
  server().resultado = Variant(2);
  const Pressed segunda = PressAccept(face());
  EXPECT_EQ(segunda.added.size(), primera.added.size() + 1) << "the failure adds one line";
  EXPECT_EQ(screen().Log().size(), primera.added.size() + segunda.added.size());
  EXPECT_EQ(screen().TextOf(u"EdtFeciNIC"), Fecha(2024, 1, 1));
  EXPECT_EQ(screen().TextOf(u"EdtFecFINA"), Fecha(2024, 1, 31));
  EXPECT_EQ(screen().TextOf(u"EdtTOP_CODI"), u"42");
  EXPECT_EQ(screen().TextOf(u"EdtNumDoc"), u"D-77");
  EXPECT_EQ(screen().ItemIndex(u"CmbTipo"), 1);
  EXPECT_TRUE(screen().Enabled(u"BitBtnAcepta"));
}

}  // namespace
}  // namespace screen::testing
