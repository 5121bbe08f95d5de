#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>

#include "diagnostics/uTrzDevLog.h"
#include "diagnostics/uTrzUtils.h"
#include "framework/convert.h"
#include "framework/exception.h"
#include "framework/menus.h"
#include "testkit/scratch.h"

namespace diagnostics::tests {
namespace {

using testkit::At;
using testkit::ReadBytes;
using testkit::ScratchFolder;
using testkit::WriteBytes;

// Each reading of the clock is one second after the last, from 14:07:09.
class SteppingClock {
 public:
  SteppingClock() {
    fw::SetClockForTesting([this] { return fw::MakeDateTime(At(2024, 3, 5, 14, 7, 9 + step_++)); });
  }
  ~SteppingClock() { fw::SetClockForTesting({}); }

 private:
  int step_ = 0;
};

// The break that ends the last entry gives no extra element, so an empty string at the end of a
// result stands for a real empty line.
std::vector<std::string> Lines(const TrzDevLog& log) {
  std::vector<std::string> out;
  for (const auto& l : fw::SplitLines(log.Text())) out.push_back(fw::ToUtf8(l));
  return out;
}

using Lns = std::vector<std::string>;

// The clock is declared before the log, so it is in place when the log is built and outlives it.
class DevLog : public ::testing::Test {
 protected:
  SteppingClock clock;
  // Held by pointer so that a test can free the log early and look at what remains.
  std::unique_ptr<TrzDevLog> log = std::make_unique<TrzDevLog>(nullptr);
};

TEST_F(DevLog, StartsEmptyUntaggedAndOff) {
  EXPECT_FALSE(log->DebugMode());
  EXPECT_EQ(log->Entorno(), teNoDefinido);
  EXPECT_TRUE(log->Archivo().empty());
  EXPECT_FALSE(log->HayLog());
  EXPECT_EQ(log->Text(), u"");
}

TEST_F(DevLog, HeaderAndLineFormatsOfTheThreeTags) {
  struct Case {
    TTipoEntorno tag;
    Lns expected;
  };
  // The header takes the first reading and each line one more, even for an empty text. With a tag
  // there is a space after the bracket, which stays when the text is empty; without one there is
  // none.
  const Case cases[] = {
      {teNoDefinido, {"2024-03-05 14:07:09", "[14:07:10]Ingresa", "[14:07:11]", "[14:07:12]otra"}},
      {teCliente, {"[CLI] 2024-03-05 14:07:09", "[CLI 14:07:10] Ingresa", "[CLI 14:07:11] ", "[CLI 14:07:12] otra"}},
      {teServidor, {"[SRV] 2024-03-05 14:07:09", "[SRV 14:07:10] Ingresa", "[SRV 14:07:11] ", "[SRV 14:07:12] otra"}},
  };
  for (const auto& c : cases) {
    // Restarts the stamps at 14:07:09 for each case. It displaces the fixture's clock, which is
    // not put back afterwards, so the fixture's own log is left unused here.
    SteppingClock fresh;
    TrzDevLog l(nullptr);
    l.SetEntorno(c.tag);
    l.SetDebugMode(true);
    l.Add(u"Ingresa").Add(u"").SetLog(u"otra");
    EXPECT_EQ(Lines(l), c.expected) << "tag " << c.tag;
  }
}

TEST_F(DevLog, ClearRemovesEverythingAndTheNextAddWritesANewHeader) {
  log->SetDebugMode(true);
  log->Add(u"a").Add(u"b");
  log->Clear();
  EXPECT_FALSE(log->HayLog());
  log->Add(u"c");
  EXPECT_EQ(Lines(*log), (Lns{"2024-03-05 14:07:12", "[14:07:13]c"}));
  log->ClearLog();
  EXPECT_EQ(log->GetLog(), u"");
}

TEST_F(DevLog, TextHasEveryEntryEndedByCrLfAndAnEntryKeepsItsBreaks) {
  log->SetDebugMode(true);
  log->Add(u"uno\r\ndos");
  // The break inside the entry is kept and starts no new entry, so "dos" has no stamp.
  EXPECT_EQ(log->Text(), u"2024-03-05 14:07:09\r\n[14:07:10]uno\r\ndos\r\n");
  EXPECT_EQ(log->GetLog(), log->Text());
}

TEST_F(DevLog, DebugModeOffChangesNothingButClearAndTheFilePath) {
  ScratchFolder dir;
  log->SetDebugMode(true);
  log->Add(u"antes");
  const fw::String before = log->Text();
  log->SetDebugMode(false);
  log->SetArchivo(dir(u"off.log"));
  fw::TParams params;
  params.Add(u"A", 1);
  log->Add(u"x").SetLog(u"y").AddBreak().AttachLog(u"z").PrintParams(&params).GuardarLog(u"").ShowLog();
  EXPECT_EQ(log->Text(), before);
  EXPECT_FALSE(std::filesystem::exists(dir.NativePath(u"off.log")));
  EXPECT_EQ(log->Archivo(), dir(u"off.log"));
  log->Clear();
  EXPECT_FALSE(log->HayLog());
}

TEST_F(DevLog, AttachLogJoinsAfterOneEmptyLineWithoutStamps) {
  log->SetDebugMode(true);
  log->AttachLog(u"");
  EXPECT_FALSE(log->HayLog()) << "an empty text adds nothing, not even the break";
  log->AttachLog(u"c");
  EXPECT_EQ(Lines(*log), (Lns{"c", ""}));
  log->Clear();
  // A lone line feed and a lone carriage return each end a line, and the attached text is followed
  // by an empty line.
  log->Add(u"a").AttachLog(u"b\nc\r");
  EXPECT_EQ(Lines(*log), (Lns{"2024-03-05 14:07:09", "[14:07:10]a", "", "b", "c", ""}));
  // An entry with breaks inside is split when text is attached.
  log->Clear();
  log->Add(u"x\r\ny");
  log->AttachLog(u"z");
  // The stamps go on from 11 because attaching text reads no clock: only the earlier Add took 09
  // and 10.
  EXPECT_EQ(Lines(*log), (Lns{"2024-03-05 14:07:11", "[14:07:12]x", "y", "", "z", ""}));
}

TEST_F(DevLog, AddBreakIsAnEmptyLineWithoutHeader) {
  log->SetDebugMode(true);
  log->AddBreak();
  EXPECT_EQ(log->Text(), u"\r\n");
}

TEST_F(DevLog, PrintParamsAddsOneStampedLinePerParameter) {
  log->PrintParams(nullptr);
  log->SetDebugMode(true);
  // The null list is tried with debug mode off and then on, since only the second call gets past
  // the mode.
  log->PrintParams(nullptr);
  EXPECT_FALSE(log->HayLog());
  fw::TParams empty;
  log->PrintParams(&empty);
  EXPECT_EQ(Lines(*log), (Lns{"2024-03-05 14:07:09", "[14:07:10]TParams:"}));
  log->Clear();
  fw::TParams params;
  params.Add(u"COD_EMPR", 12);
  params.Add(u"NOMBRE", u"Ana María");
  params.Add(u"VACIO", u"");
  log->PrintParams(&params);
  // The name and value are joined by one space, which remains after VACIO although its value is
  // empty. The literal is split after \xAD because the letter a is a hex digit and would be read
  // as part of the escape.
  EXPECT_EQ(Lines(*log), (Lns{"2024-03-05 14:07:11", "[14:07:12]TParams:", "[14:07:13]COD_EMPR 12",
                              "[14:07:14]NOMBRE Ana Mar\xC3\xAD" "a", "[14:07:15]VACIO "}));
}

TEST_F(DevLog, GuardarLogWithoutCodeRewritesArchivoWhole) {
  ScratchFolder dir;
  const fw::String path = dir(u"sub\\\\dev.log");
  log->SetArchivo(path);
  log->SetDebugMode(true);
  log->GuardarLog(u"");
  EXPECT_FALSE(std::filesystem::exists(dir.NativePath(u"sub\\dev.log"))) << "an empty log writes nothing";
  log->Add(u"uno\ndos").GuardarLog(u"");
  log->Add(u"tres").GuardarLog(u"");
  EXPECT_EQ(ReadBytes(dir.NativePath(u"sub\\dev.log")),
            "\xEF\xBB\xBF" "2024-03-05 14:07:09\r\n[14:07:10]uno\r\ndos\r\n[14:07:11]tres\r\n");
  EXPECT_EQ(log->Archivo(), path);
}

// A save keeps up with every change of the log: each one writes what
// GuardarTextoArchivo makes of the log's text at that moment.
TEST_F(DevLog, EverySaveWritesTheLogsTextAsGuardarTextoArchivoWould) {
  ScratchFolder dir;
  log->SetArchivo(dir(u"dev.log"));
  log->SetDebugMode(true);
  const std::function<void()> steps[] = {
      [&] { log->Add(u"uno"); },
      [&] { log->Add(u"dos\r\ntres\r\n"); },
      [&] { log->Add(u"cuatro\rcinco\n\n"); },
      [&] { log->AddBreak(); },
      [&] { log->AttachLog(u"adjunto\r\notro"); },
      [&] { log->Add(u"\xF1and\xFA \U0001F600 \xD800"); },
      [&] { log->Clear().Add(u"de nuevo"); },
      [&] { log->AttachLog(u"solo"); },
  };
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    steps[i]();
    log->GuardarLog(u"");
    GuardarTextoArchivo(log->Text(), dir(u"ref.log"), true, false, false);
    EXPECT_EQ(ReadBytes(dir.NativePath(u"dev.log")), ReadBytes(dir.NativePath(u"ref.log"))) << "after step " << i;
  }
}

TEST_F(DevLog, GuardarLogWithoutCodeOrFileDoesNothing) {
  log->SetDebugMode(true);
  log->Add(u"x");
  EXPECT_NO_THROW(log->GuardarLog(u""));
  EXPECT_TRUE(log->Archivo().empty());
}

TEST_F(DevLog, GuardarLogPassesWriteErrorsOn) {
  ScratchFolder dir;
  std::filesystem::create_directories(dir.NativePath(u"es_carpeta"));
  log->SetArchivo(dir(u"es_carpeta"));
  log->SetDebugMode(true);
  log->Add(u"x");
  EXPECT_THROW(log->GuardarLog(u""), fw::Exception);
}

TEST_F(DevLog, CheckDebugRequestConsumesTheFlagFile) {
  struct Case {
    fw::String file, flag;
  };
  const Case cases[] = {
      {u"QNmWsinc.log", u"QNmWsinc.bgr"},
      {u"sin_extension", u"sin_extension.bgr"},
      {u"dos.puntos.log", u"dos.puntos.bgr"},
  };
  for (const auto& c : cases) {
    ScratchFolder dir;
    TrzDevLog l(nullptr);
    l.SetArchivo(dir(c.file));
    l.CheckDebugRequest();
    EXPECT_FALSE(l.DebugMode()) << "no flag file yet";
    WriteBytes(dir.NativePath(c.flag), "");
    l.CheckDebugRequest();
    EXPECT_TRUE(l.DebugMode()) << fw::ToUtf8(c.flag);
    EXPECT_FALSE(std::filesystem::exists(dir.NativePath(c.flag))) << "the request is consumed";
    l.CheckDebugRequest();
    EXPECT_TRUE(l.DebugMode()) << "the check never switches debug mode off";
  }
}

TEST_F(DevLog, CheckDebugRequestLooksAtTheFileNameOnlyAndNeedsAPath) {
  ScratchFolder dir;
  std::filesystem::create_directories(dir.NativePath(u"una.carpeta"));
  // The dot of the folder is not the file's extension.
  WriteBytes(dir.NativePath(u"una.carpeta\\log.bgr"), "");
  WriteBytes(dir.NativePath(u"una.bgr"), "");
  log->SetArchivo(dir(u"una.carpeta\\log"));
  log->CheckDebugRequest();
  EXPECT_TRUE(log->DebugMode());
  EXPECT_TRUE(std::filesystem::exists(dir.NativePath(u"una.bgr")));
  TrzDevLog blank(nullptr);
  blank.SetArchivo(u"   ");
  blank.CheckDebugRequest();
  EXPECT_FALSE(blank.DebugMode());
}

TEST_F(DevLog, DebugMenuItemStartsUncheckedAndItsCheckMarkDrivesDebugMode) {
  fw::MainMenu menu(nullptr);
  auto* file = new fw::MenuItem(&menu);
  file->SetCaption(u"Archivo");
  menu.Items()->Add(file);
  log->SetDebugMode(true);
  log->ConfigurarMenuDebug(&menu);
  ASSERT_EQ(menu.Items()->Count(), 2);
  fw::MenuItem* options = menu.Items()->Items(1);
  EXPECT_EQ(options->Caption(), u"Opciones");
  ASSERT_EQ(options->Count(), 1);
  fw::MenuItem* debug = options->Items(0);
  EXPECT_EQ(debug->Caption(), u"Debug");
  EXPECT_FALSE(debug->TogglesCheck());
  EXPECT_FALSE(debug->Checked()) << "unchecked although debug mode is on";

  debug->Click();
  EXPECT_TRUE(debug->Checked());
  EXPECT_TRUE(log->DebugMode());
  debug->Click();
  EXPECT_FALSE(debug->Checked());
  EXPECT_FALSE(log->DebugMode());
  debug->Click();
  EXPECT_TRUE(log->DebugMode());

  log->ConfigurarMenuDebug(&menu);
  ASSERT_EQ(menu.Items()->Count(), 3) << "each call adds a further pair";
  EXPECT_EQ(menu.Items()->Items(2)->Items(0)->Caption(), u"Debug");
  EXPECT_FALSE(menu.Items()->Items(2)->Items(0)->Checked());
  // The items belong to the log: freeing it takes them off the menu.
  log.reset();
  EXPECT_EQ(menu.Items()->Count(), 1);
}

// Argument 5 as the framework reads it, masked wherever the password stands
// in the line, however the host quoted it: the framework's copy of a quoted
// password is not the password's text.
TEST(TracedArgument, MasksThePasswordByItsPlaceHoweverTheLineQuotesIt) {
  struct Case {
    const char* what;
    const char16_t* line;
    const char16_t* password;
    const char16_t* expected;
  } cases[] = {
      {"plain", u"h.exe a b c d secreto", u"secreto", u"********"},
      {"another argument", u"h.exe a b c d usuario secreto", u"secreto", u"usuario"},
      {"inside an argument", u"h.exe a b c d /p=secreto", u"secreto", u"********"},
      {"an escaped quote", uR"(h.exe a b c d "Zq8\"Quote" e)", uR"(Zq8"Quote)", u"********"},
      {"an escaped quote, unquoted", uR"(h.exe a b c d Zq8\"Quote e)", uR"(Zq8"Quote)", u"********"},
      {"a quote doubled inside quotes", uR"(h.exe a b c d "Zq8""Quote" e)", uR"(Zq8"Quote)", u"********"},
      {"backslashes", uR"(h.exe a b c d "C:\dir\\x\"y" e)", uR"(C:\dir\\x"y)", u"********"},
      {"a trailing backslash", uR"(h.exe a b c d "pw\\" e)", uR"(pw\)", u"********"},
      {"blanks, quoted", u"h.exe a b c d \"mi clave\" e", u"mi clave", u"********"},
      {"blanks, unquoted: its first word", u"h.exe a b c d mi clave", u"mi clave", u"********"},
      {"blanks, unquoted: its last word", u"h.exe a b c mi clave", u"mi clave", u"********"},
      {"not ASCII", u"h.exe a b c d \"contraseña€\"", u"contraseña€", u"********"},
      {"an empty password", u"h.exe a b c d usuario \"\"", u"", u"usuario"},
      {"no argument 5", u"h.exe a b", u"secreto", u""},
      // A folder ending in a backslash: read as a program in C reads it, its
      // closing quote is escaped and its argument runs on to the end.
      {"after a folder the C runtime runs on", uR"("C:\Host.exe" "C:\Program Files\Host\" b c d usuario secreto)",
       u"secreto", u"usuario"},
      {"its first word the end of a long argument",
       u"h.exe a b c d aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaamy  pass e", u"my pass", u"********"},
      {"as it stands, though no reading decodes it so", uR"(h.exe a b c d "Zq8"Quote)", uR"(Zq8"Quote)", u"********"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TracedArgument(c.line, 5, c.password), c.expected) << c.what;
}

TEST(MaskAlways, MasksAnyTextTheSameAndLeavesNothingAsNothing) {
  EXPECT_EQ(MaskAlways(u"S3cr3t-Pw!"), u"********");
  EXPECT_EQ(MaskAlways(u"x"), u"********");
  EXPECT_EQ(MaskAlways(u"una clave mucho más larga que la máscara"), u"********");
  EXPECT_EQ(MaskAlways(u" "), u"********") << "a blank is a password too";
  EXPECT_EQ(MaskAlways(u""), u"");
}

}  // namespace
}  // namespace diagnostics::tests
