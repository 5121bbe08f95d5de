#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "diagnostics/tests/viewer.h"
#include "diagnostics/uTrzUtils.h"
#include "framework/exception.h"
#include "testkit/scratch.h"

namespace diagnostics::tests {
namespace {

using testkit::ReadBytes;
using testkit::ScratchFolder;
using tests::Viewer;
using testkit::WriteBytes;

const std::string kBom = "\xEF\xBB\xBF";

// Bytes shown with escapes, so a failure shows where the files differ.
std::string Shown(const std::string& b) {
  std::string out;
  for (unsigned char c : b) {
    if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    }
  }
  return out;
}

std::vector<std::string> Entries(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(GuardarTextoArchivo, WritesExactBytes) {
  struct Case {
    const char* name;
    bool existing;
    std::string before;
    fw::String text;
    bool utf8, append;
    std::string expected;
  };
  const Case cases[] = {
      {"utf8 gets the BOM and CR LF", false, "", u"a\r\nb", true, false, kBom + "a\r\nb\r\n"},
      {"lone CR and LF become CR LF", false, "", u"a\rb\nc", true, false, kBom + "a\r\nb\r\nc\r\n"},
      {"trailing break makes no empty line", false, "", u"a\r\n", true, false, kBom + "a\r\n"},
      {"inner empty lines are kept", false, "", u"a\r\n\r\nb\n\n", true, false, kBom + "a\r\n\r\nb\r\n\r\n"},
      {"empty text in UTF-8 is the BOM alone", false, "", u"", true, false, kBom},
      {"empty text in ANSI is an empty file", false, "", u"", false, false, ""},
      {"ANSI has no BOM", false, "", u"a\xF1o \x20AC", false, false, "a\xF1o \x80\r\n"},
      {"UTF-8 of accented text", false, "", u"\xE1\x20AC", true, false, kBom + "\xC3\xA1\xE2\x82\xAC\r\n"},
      {"a surrogate pair is one 4-byte character", false, "", u"\xD83D\xDE00", true, false,
       kBom + "\xF0\x9F\x98\x80\r\n"},
      {"a lone surrogate becomes U+FFFD", false, "", u"a\xD800", true, false, kBom + "a\xEF\xBF\xBD\r\n"},
      {"without append the old file goes", true, "old\r\nlines\r\n", u"new", true, false, kBom + "new\r\n"},
      {"append keeps a, b, one empty line, c", true, "a\r\nb\r\n", u"c", true, true,
       kBom + "a\r\nb\r\n\r\nc\r\n"},
      {"append in ANSI stays ANSI", true, "a\r\nb\r\n", u"c", false, true, "a\r\nb\r\n\r\nc\r\n"},
      {"append reads ANSI", true, "\xF1\r\n", u"\xF1", true, true, kBom + "\xC3\xB1\r\n\r\n\xC3\xB1\r\n"},
      {"append keeps the file's UTF-8", true, kBom + "x\r\n", u"\xF1", false, true, kBom + "x\r\n\r\n\xC3\xB1\r\n"},
      {"append keeps the file's UTF-16", true, std::string("\xFF\xFEx\0\r\0\n\0", 8), u"y", false, true,
       std::string("\xFF\xFEx\0\r\0\n\0\r\0\n\0y\0\r\0\n\0", 18)},
      {"append of an empty text ends in the empty line", true, "a\r\n", u"", true, true, kBom + "a\r\n\r\n"},
      {"append to a missing file is a plain write", false, "", u"c", false, true, "c\r\n"},
  };
  for (const auto& c : cases) {
    ScratchFolder dir;
    if (c.existing) WriteBytes(dir.NativePath(u"f.txt"), c.before);
    const fw::String path = dir(u"f.txt");
    EXPECT_EQ(GuardarTextoArchivo(c.text, path, c.utf8, false, c.append), path) << c.name;
    EXPECT_EQ(Shown(ReadBytes(dir.NativePath(u"f.txt"))), Shown(c.expected)) << c.name;
  }
}

// A line longer than the writer encodes at a time, and than its buffer: a
// surrogate pair on the edge of a piece stays one character.
TEST(GuardarTextoArchivo, AVeryLongLineKeepsItsPairsWhole) {
  const fw::String line = fw::String(65535, u'a') + u"\xD83D\xDE00" + fw::String(400000, u'\xF1') + u"z";
  ScratchFolder dir;
  GuardarTextoArchivo(line, dir(u"largo.txt"), true, false, false);
  const std::string bytes = ReadBytes(dir.NativePath(u"largo.txt"));
  EXPECT_TRUE(bytes == kBom + fw::ToUtf8(line) + "\r\n") << bytes.size() << " bytes";
  EXPECT_EQ(bytes.find("\xEF\xBF\xBD"), std::string::npos) << "a pair was cut";
}

// The viewer keeps its handle and sees each save: the file is written over,
// not replaced.
TEST(GuardarTextoArchivo, AFileAViewerHoldsOpenIsWrittenOverInPlace) {
  struct Case {
    const char* name;
    std::string before;
    fw::String text;
    bool utf8, append;
    std::string expected;
  };
  const Case cases[] = {
      {"a longer log", kBom + "uno\r\n", u"uno\r\ndos\r\ntres", true, false, kBom + "uno\r\ndos\r\ntres\r\n"},
      {"a shorter one keeps nothing of the old end", kBom + "uno\r\ndos\r\ntres\r\n", u"x", true, false,
       kBom + "x\r\n"},
      {"an empty one", "viejo\r\n", u"", false, false, ""},
      {"ANSI", "viejo\r\n", u"a\xF1o", false, false, "a\xF1o\r\n"},
      {"append reads past the viewer's hold", "a\r\n", u"b", false, true, "a\r\n\r\nb\r\n"},
  };
  for (const auto& c : cases) {
    ScratchFolder dir;
    WriteBytes(dir.NativePath(u"f.log"), c.before);
    const fw::String path = dir(u"f.log");
    Viewer viewer(path);
    ASSERT_TRUE(viewer.Holding()) << c.name;
    EXPECT_EQ(GuardarTextoArchivo(c.text, path, c.utf8, false, c.append), path) << c.name;
    EXPECT_EQ(Shown(ReadBytes(dir.NativePath(u"f.log"))), Shown(c.expected)) << c.name;
    EXPECT_EQ(Shown(viewer.Read()), Shown(c.expected)) << c.name << ": the viewer reads the same file";
    EXPECT_EQ(Entries(dir.Path()), std::vector<std::string>{"f.log"}) << c.name << ": no temporary file";
  }
}

TEST(GuardarTextoArchivo, CreatesEveryMissingFolderReadingDoubledSeparatorsAsOne) {
  ScratchFolder dir;
  const fw::String path = dir(u"uno\\dos\\\\tres\\f.log");
  EXPECT_EQ(GuardarTextoArchivo(u"x", path, true, false, false), path);
  EXPECT_EQ(ReadBytes(dir.NativePath(u"uno\\dos\\tres\\f.log")), kBom + "x\r\n");
}

TEST(GuardarTextoArchivo, FailedWritesRaiseAndLeaveNothingBehind) {
  ScratchFolder dir;
  // A folder where the file should go.
  std::filesystem::create_directories(dir.NativePath(u"carpeta\\dentro"));
  EXPECT_THROW(GuardarTextoArchivo(u"x", dir(u"carpeta"), true, false, false), fw::Exception);
  EXPECT_TRUE(std::filesystem::is_directory(dir.NativePath(u"carpeta\\dentro")));
  // A file where a folder of the path should be: the folder cannot be made.
  WriteBytes(dir.NativePath(u"archivo"), "keep");
  EXPECT_THROW(GuardarTextoArchivo(u"x", dir(u"archivo\\sub\\f.txt"), true, false, false), fw::Exception);
  EXPECT_EQ(ReadBytes(dir.NativePath(u"archivo")), "keep");
  // No temporary file is left over.
  EXPECT_EQ(Entries(dir.Path()), (std::vector<std::string>{"archivo", "carpeta"}));
}

TEST(GuardarTextoArchivo, TheErrorNamesTheFile) {
  ScratchFolder dir;
  std::filesystem::create_directories(dir.NativePath(u"carpeta"));
  try {
    GuardarTextoArchivo(u"x", dir(u"carpeta"), true, false, false);
    FAIL() << "no error raised";
  } catch (const fw::Exception& e) {
    EXPECT_NE(e.Message().find(dir(u"carpeta")), fw::String::npos) << fw::ToUtf8(e.Message());
  }
}

}  // namespace
}  // namespace diagnostics::tests
