// Presses of Accept on both faces: each of the six kinds against every
// answer the server may give, and what the runs send, write and keep.
#include <algorithm>
#include <string>

#include "screen/tests/request_kinds.h"

namespace screen::tests {
using namespace testkit;
namespace {

// What reached the server: one call, by name, three by-reference arguments
// (request, empty response, empty error text), the request with its types.
void ExpectOneCall(const RecordingServer& s, const KindClass& c) {
  ASSERT_EQ(s.calls.size(), 1u);
  const Call& l = s.calls[0];
  EXPECT_EQ(l.method, c.method);
  EXPECT_EQ(remote::MethodOf(c.kind), c.method);
  ASSERT_EQ(l.arguments.size(), 3u);
  ASSERT_TRUE(l.arguments[0].isVariant);
  ASSERT_TRUE(l.arguments[1].isVariant);
  EXPECT_FALSE(l.arguments[2].isVariant);
  // Each element of its type and value (the server's table of the same
  // layouts is held to the rows' in the reference server's contract test).
  EXPECT_EQ(l.arguments[0].variant, fw::ArrayVariant(c.request));
  EXPECT_EQ(l.arguments[1].variant, fw::ArrayVariant({}));
  EXPECT_EQ(l.arguments[2].text, u"");
}

bool Contains(const String& text, const String& part) { return text.find(part) != String::npos; }

// Each kind against every answer the server may give, one press after the
// other on one screen; last, a start whose connection finds no server.
TEST_P(Accept, EveryKindOnSuccessFailureErrorAndMissingLog) {
  enum class Response { Success, Failed, ExceptionInCall, WithoutElement0, NotAnArray, Unreachable };
  for (Response r : {Response::Success, Response::Failed, Response::ExceptionInCall, Response::WithoutElement0,
                     Response::NotAnArray, Response::Unreachable}) {
    if (r == Response::Unreachable) {
      face().SetReachable(false);
      face().Restart();
    }
    for (const KindClass& c : KindClasses()) {
      SCOPED_TRACE(std::string(c.name) + " answer " + std::to_string(static_cast<int>(r)));
      RecordingServer& s = server();
      s.Restart();
      if (r == Response::Failed) s.result = Variant(7);
      if (r == Response::ExceptionInCall) s.exception = u"El servidor falló";
      if (r == Response::WithoutElement0) s.log.reset();
      if (r == Response::NotAnArray) s.rawResponse = Variant();

      c.fill(screen());
      const Pressed p = PressAccept(face());

      switch (r) {
        case Response::Success:
        case Response::Failed: {
          const bool success = r == Response::Success;
          ExpectOneCall(s, c);
          EXPECT_EQ(p.added, c.AllLines(success ? c.afterSuccess : c.afterFailure));
          EXPECT_EQ(p.box.kind, success ? BoxKind::Information : BoxKind::Failure);
          EXPECT_EQ(p.box.text, success ? c.successMessage : c.failureMessage);
          EXPECT_EQ(p.box.count, 1);
          break;
        }
        case Response::ExceptionInCall:
          // The call line stays last; the error box names the server's error.
          ExpectOneCall(s, c);
          EXPECT_EQ(p.added, c.UntilTheCall());
          EXPECT_EQ(p.box.kind, BoxKind::Error);
          EXPECT_TRUE(Contains(p.box.text, u"El servidor falló")) << fw::ToUtf8(p.box.text);
          EXPECT_EQ(p.box.count, 1);
          break;
        case Response::Unreachable:
          EXPECT_EQ(s.invocations, 0);
          EXPECT_EQ(p.added, c.UntilTheCall());
          EXPECT_EQ(p.box.kind, BoxKind::Error);
          EXPECT_TRUE(Contains(p.box.text, u"No se puede conectar con el servidor de aplicaciones"))
              << fw::ToUtf8(p.box.text);
          EXPECT_EQ(p.box.count, 1);
          break;
        case Response::WithoutElement0:
        case Response::NotAnArray: {
          // The lines before the step that reads element 0 stay; the run's
          // own message is not shown, on success or on failure.
          auto expectedLines = c.AllLines(c.afterSuccess);
          auto cut = std::find_if(expectedLines.begin(), expectedLines.end(),
                                  [](const String& l) { return Contains(l, u"LOG del servidor"); });
          expectedLines.erase(cut, expectedLines.end());
          EXPECT_EQ(p.added, expectedLines);
          EXPECT_EQ(p.box.kind, BoxKind::Error);
          EXPECT_EQ(p.box.text, u"La respuesta del servidor de aplicaciones no tiene el elemento 0 (su registro del proceso)");
          EXPECT_EQ(p.box.count, 1);
          break;
        }
      }
    }
  }
}

TEST_P(Accept, AFailedInsertWithMissingLogKeepsItsFailureLine) {
  server().result = Variant(3);
  server().log.reset();
  FillInsertarContable(screen());
  const Pressed p = PressAccept(face());
  ASSERT_FALSE(p.added.empty());
  EXPECT_EQ(p.added.back(), T + u" - La importación de datos a ZELTO ha terminado con errores: ");
  EXPECT_EQ(p.box.kind, BoxKind::Error) << "an error, not the run's own message";
  EXPECT_EQ(p.box.count, 1);
}

TEST_P(Accept, EmptyServerErrorTextIsStillWrittenAfterAFailedInsert) {
  server().result = Variant(1);
  server().error = u"";
  FillInsertarPresup(screen());
  const Pressed p = PressAccept(face());
  ASSERT_FALSE(p.added.empty());
  EXPECT_EQ(p.added.back(), u"Error al ejecutar el proceso: ");
  EXPECT_EQ(p.box.kind, BoxKind::Failure);
}

TEST_P(Accept, ResultIsConvertedToAnInteger) {
  struct Case {
    Variant result;
    bool success;
  } cases[] = {{Variant(u"0"), true}, {Variant(0.0), true}, {Variant(u"5"), false}, {Variant(-1), false}};
  FillAnularContable(screen());
  for (const auto& c : cases) {
    SCOPED_TRACE(fw::ToUtf8(c.result.AsText()));
    server().result = c.result;
    const Pressed p = PressAccept(face());
    EXPECT_EQ(p.box.kind, c.success ? BoxKind::Information : BoxKind::Failure);
    EXPECT_EQ(p.box.text == kWithErrors, !c.success);
  }
}

// The letter follows the chosen item: none at start, while the box shows
// "Nomina" (as the screen starts); an item picked or typed as it stands in
// the list sends its letter; an empty box sends none. A text that is no item
// is refused (check 21), so what goes is never other than what shows.
TEST_P(Accept, PayrollTypeLetterFollowsTheChosenItem) {
  FillAccountingFields(screen());
  ASSERT_EQ(screen().TextOf(u"CmbTipo"), u"Nomina");
  struct Case {
    int item;             // -1: as the screen starts; else picked from the list
    const char16_t* typed;  // typed instead, when set
    const char16_t* letter;
  } cases[] = {{-1, nullptr, u""}, {0, nullptr, u"N"}, {1, nullptr, u"A"}, {2, nullptr, u"P"},
               {3, nullptr, u"S"},  {4, nullptr, u"O"}, {5, nullptr, u"T"}, {-1, u"Todos", u"T"},
               {-1, u"Seg. Social", u"S"}, {-1, u"", u""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed ? fw::ToUtf8(c.typed) : std::to_string(c.item));
    server().calls.clear();
    if (c.item >= 0) {
      EXPECT_TRUE(screen().Select(u"CmbTipo", c.item));
    }
    if (c.typed) {
      EXPECT_TRUE(screen().Type(u"CmbTipo", c.typed));
    }
    const Pressed p = PressAccept(face());
    EXPECT_EQ(p.box.kind, BoxKind::Information) << fw::ToUtf8(p.box.text);
    ASSERT_EQ(server().calls.size(), 1u);
    EXPECT_EQ(server().calls[0].arguments[0].variant.Element(5), Variant(c.letter));
  }
}

TEST_P(Accept, BlankDocumentNumberIsSentAndEqualDatesPass) {
  FillInsertarContable(screen());
  ASSERT_TRUE(screen().Type(u"EdtNumDoc", u"   "));
  Pressed p = PressAccept(face());
  EXPECT_EQ(p.box.kind, BoxKind::Information) << fw::ToUtf8(p.box.text);
  ASSERT_EQ(server().calls.size(), 1u);
  EXPECT_EQ(server().calls[0].arguments[0].variant.Element(4), Variant(u"   "));
  // Equal dates pass the order check.
  ASSERT_TRUE(screen().Type(u"EdtFecFINA", TypedDate(2024, 1, 1)));
  p = PressAccept(face());
  EXPECT_EQ(p.box.kind, BoxKind::Information) << fw::ToUtf8(p.box.text);
  EXPECT_EQ(server().calls.size(), 2u);
}

// A run keeps nothing for the next: the log only grows, and no field is
// cleared or changed, whether the run succeeds or fails.
TEST_P(Accept, RunsOnlyAddLinesAndChangeNoField) {
  FillInsertarContable(screen());
  const Pressed first = PressAccept(face());
  server().result = Variant(2);
  const Pressed second = PressAccept(face());
  EXPECT_EQ(second.added.size(), first.added.size() + 1) << "the failure adds one line";
  EXPECT_EQ(screen().Log().size(), first.added.size() + second.added.size());
  EXPECT_EQ(screen().TextOf(u"EdtFeciNIC"), TypedDate(2024, 1, 1));
  EXPECT_EQ(screen().TextOf(u"EdtFecFINA"), TypedDate(2024, 1, 31));
  EXPECT_EQ(screen().TextOf(u"EdtTOP_CODI"), u"42");
  EXPECT_EQ(screen().TextOf(u"EdtNumDoc"), u"D-77");
  EXPECT_EQ(screen().ChosenItem(u"CmbTipo"), 1);
  EXPECT_TRUE(screen().Enabled(u"BitBtnAcepta"));
}

}  // namespace
}  // namespace screen::tests
