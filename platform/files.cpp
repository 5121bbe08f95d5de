// Text files and folders for both platforms: byte-order marks, the
// encodings, line breaks, the save through a temporary file with its fallback
// to a rewrite in place, and the levels of a path. The platform adds only
// bytes, files, one folder and the ANSI code page (platform/file_io.h).
#include "platform/files.h"

#include <memory>
#include <string>

#include "framework/exception.h"
#include "framework/strings.h"
#include "platform/file_io.h"
#include "platform/os.h"

namespace os {

namespace {

// --- Writing ----------------------------------------------------------------

constexpr std::size_t kBuffer = 1 << 20;
// Code units encoded at a time: a long line goes in pieces that fit the
// buffer in any encoding.
constexpr std::size_t kPiece = 1 << 16;
static_assert(kPiece * fw::kUtf8Max + 2 <= kBuffer);

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }

// The bytes of a save go to the file through one buffer: a large log reaches
// the file without a copy of its own size.
class Buffered {
 public:
  Buffered(io::OutputFile& out, io::Failure& failure) : out_(out), failure_(failure), data_(new char[kBuffer]) {}

  // Room for n bytes (n <= kBuffer) at Tail(); false when the write that
  // made it failed.
  bool Reserve(std::size_t n) { return used_ + n <= kBuffer || Flush(); }
  char* Tail() { return data_.get() + used_; }
  void Advance(std::size_t n) { used_ += n; }
  bool Put(std::string_view bytes) {
    for (;;) {
      const std::size_t n = bytes.size() < kBuffer - used_ ? bytes.size() : kBuffer - used_;
      bytes.copy(Tail(), n);
      used_ += n;
      bytes.remove_prefix(n);
      if (bytes.empty()) return true;
      if (!Flush()) return false;
    }
  }
  bool Flush() {
    const std::size_t n = used_;
    used_ = 0;
    return n == 0 || out_.Write(data_.get(), n, failure_);
  }

 private:
  io::OutputFile& out_;
  io::Failure& failure_;
  std::unique_ptr<char[]> data_;
  std::size_t used_ = 0;
};

// The next piece of the text to encode; never between the halves of a pair.
std::size_t PieceOf(fw::StringView text) {
  if (text.size() <= kPiece) return text.size();
  return IsHighSurrogate(text[kPiece - 1]) ? kPiece - 1 : kPiece;
}

bool PutUtf8(Buffered& out, fw::StringView text) {
  while (!text.empty()) {
    const std::size_t n = PieceOf(text);
    if (!out.Reserve(n * fw::kUtf8Max)) return false;
    out.Advance(fw::EncodeUtf8(text.substr(0, n), out.Tail()));
    text.remove_prefix(n);
  }
  return true;
}

bool PutUtf16(Buffered& out, fw::StringView text, bool bigEndian) {
  while (!text.empty()) {
    const std::size_t n = PieceOf(text);
    if (!out.Reserve(n * 2)) return false;
    char* p = out.Tail();
    for (std::size_t i = 0; i < n; ++i) {
      const char lo = static_cast<char>(text[i] & 0xFF), hi = static_cast<char>(text[i] >> 8);
      *p++ = bigEndian ? hi : lo;
      *p++ = bigEndian ? lo : hi;
    }
    out.Advance(n * 2);
    text.remove_prefix(n);
  }
  return true;
}

// The code page's conversion runs on whole lines, some at a time: a line is
// converted exactly as it would be within the whole text.
bool PutAnsi(Buffered& out, const std::vector<String>& lines) {
  String text;
  std::string bytes;
  auto convert = [&] {
    io::AppendAnsi(text, bytes);
    text.clear();
    const bool ok = out.Put(bytes);
    bytes.clear();
    return ok;
  };
  for (const String& line : lines) {
    text += line;
    text += u"\r\n";
    if (text.size() >= kPiece && !convert()) return false;
  }
  return convert();
}

// Every line followed by CR LF, after the byte-order mark of the encoding.
bool PutLines(io::OutputFile& file, const std::vector<String>& lines, Encoding encoding, io::Failure& failure) {
  Buffered out(file, failure);
  bool ok = true;
  switch (encoding) {
    case Encoding::Ansi:
      ok = PutAnsi(out, lines);
      break;
    case Encoding::Utf8:
      ok = out.Put("\xEF\xBB\xBF");
      for (auto it = lines.begin(); ok && it != lines.end(); ++it) ok = PutUtf8(out, *it) && out.Put("\r\n");
      break;
    case Encoding::Utf16LE:
    case Encoding::Utf16BE: {
      const bool big = encoding == Encoding::Utf16BE;
      ok = out.Put(big ? "\xFE\xFF" : "\xFF\xFE");
      for (auto it = lines.begin(); ok && it != lines.end(); ++it) ok = PutUtf16(out, *it, big) && PutUtf16(out, u"\r\n", big);
      break;
    }
  }
  return ok && out.Flush();
}

[[noreturn]] void CannotWrite(fw::StringView path, const io::Failure& failure) {
  throw fw::Exception(u"No se puede crear el archivo \"" + String(path) + u"\". " + failure.text);
}

// Deletes the temporary file on every way out but a successful replace.
class TemporaryFile {
 public:
  TemporaryFile() = default;
  ~TemporaryFile() {
    if (!path_.empty()) DeleteFile(path_);
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  void Adopt(String path) { path_ = std::move(path); }
  void Keep() { path_.clear(); }

 private:
  String path_;
};

// The whole content (put writes it into the file it is given) goes into a
// temporary file beside the target, which then takes the target's place: a
// failed write leaves the old file as it was. False when the replace was
// refused in a way a rewrite in place may get around; every other failure
// raises.
template <class Put>
bool SaveBeside(const String& target, const Put& put) {
  const String temporary = target + u".tmp" + io::ProcessTag();
  io::Failure failure;
  // Declared first so that it deletes the file only once it is closed.
  TemporaryFile cleanup;
  std::unique_ptr<io::OutputFile> out = io::CreateAlone(temporary, failure);
  if (!out) CannotWrite(target, failure);
  cleanup.Adopt(temporary);
  if (!put(*out, failure) || !out->Close(failure)) CannotWrite(target, failure);
  out.reset();
  if (io::Replace(temporary, target, failure)) {
    cleanup.Keep();
    return true;
  }
  if (!failure.blocked) CannotWrite(target, failure);
  return false;
}

// A file another program holds open (a viewer that follows the log) cannot
// be replaced but can be written over, as a plain rewrite would.
template <class Put>
void RewriteInPlace(const String& target, const Put& put) {
  io::Failure failure;
  std::unique_ptr<io::OutputFile> out = io::OpenToRewrite(target, failure);
  if (!out || !put(*out, failure) || !out->Close(failure)) CannotWrite(target, failure);
}

template <class Put>
void Save(fw::StringView path, const Put& put) {
  const String target(path);
  if (io::MayReplace(target) && SaveBeside(target, put)) return;
  RewriteInPlace(target, put);
}

// --- Reading ----------------------------------------------------------------

String FromUtf16(std::string_view bytes, bool bigEndian) {
  String text;
  text.reserve(bytes.size() / 2);
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
    text += static_cast<char16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a));
  }
  return text;
}

bool StartsWith(std::string_view bytes, std::string_view mark) { return bytes.substr(0, mark.size()) == mark; }

// --- Folders ----------------------------------------------------------------

bool IsSeparator(char16_t c) { return c == u'\\' || c == u'/'; }

// Where the path's component that starts at from ends.
std::size_t EndOfComponent(fw::StringView path, std::size_t from) {
  while (from < path.size() && !IsSeparator(path[from])) ++from;
  return from;
}

// The length of the root, with its separator: "C:\", "C:", "\",
// "\\server\share\", "\\?\C:\", "\\?\UNC\server\share\"; 0 for a relative
// path.
std::size_t RootLength(fw::StringView path) {
  if (path.empty()) return 0;
  auto withSeparator = [&](std::size_t end) { return end < path.size() ? end + 1 : end; };
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    std::size_t at = 2;
    if (path.size() >= 4 && (path[2] == u'?' || path[2] == u'.') && IsSeparator(path[3])) {
      // A device or long-path prefix: a drive or a volume, unless it names
      // a share.
      at = 4;
      if (fw::UpperCaseAscii(path.substr(4, 3)) != u"UNC" || path.size() < 8 || !IsSeparator(path[7]))
        return withSeparator(EndOfComponent(path, at));
      at = 8;
    }
    const std::size_t server = EndOfComponent(path, at);
    return withSeparator(server < path.size() ? EndOfComponent(path, server + 1) : server);
  }
  if (path.size() >= 2 && path[1] == u':') return path.size() >= 3 && IsSeparator(path[2]) ? 3 : 2;
  return IsSeparator(path[0]) ? 1 : 0;
}

}  // namespace

std::vector<String> FolderLevels(fw::StringView path) {
  std::vector<String> levels;
  for (std::size_t i = RootLength(path); i < path.size(); ++i)
    if (!IsSeparator(path[i]) && (i + 1 == path.size() || IsSeparator(path[i + 1])))
      levels.emplace_back(path.substr(0, i + 1));
  return levels;
}

// The folder is there at every start but the first: one look at it, not
// one at each of its levels.
bool CreateFolders(StringView path) {
  if (!path.empty() && IsFolder(path)) return true;
  const std::vector<String> levels = FolderLevels(path);
  if (levels.empty()) return false;
  for (const String& level : levels)
    if (!IsFolder(level) && !io::MakeFolder(level)) return false;
  return true;
}

TextFile ReadTextFile(StringView path) {
  std::string bytes;
  io::Failure failure;
  if (!io::ReadWhole(path, bytes, failure))
    throw fw::Exception(u"No se puede abrir el archivo \"" + String(path) + u"\". " + failure.text);
  TextFile file;
  const std::string_view b(bytes);
  String text;
  if (StartsWith(b, "\xEF\xBB\xBF")) {
    file.encoding = Encoding::Utf8;
    text = fw::FromUtf8(b.substr(3));
  } else if (StartsWith(b, "\xFF\xFE") || StartsWith(b, "\xFE\xFF")) {
    const bool big = b[0] == '\xFE';
    file.encoding = big ? Encoding::Utf16BE : Encoding::Utf16LE;
    text = FromUtf16(b.substr(2), big);
  } else {
    text = io::FromAnsi(b);
  }
  file.lines = fw::SplitLines(text);
  return file;
}

FileBytes ReadFileStart(StringView path, std::size_t n) {
  FileBytes out;
  io::Failure failure;
  if (!io::ReadWhole(path, out.bytes, failure, n)) {
    out.bytes.clear();
    out.failure = failure.text;
    return out;
  }
  out.read = true;
  return out;
}

FileBytes ReadFileBytes(StringView path, std::size_t limit) {
  // The file may grow while it is read: one byte more than the limit says so.
  FileBytes out = ReadFileStart(path, limit + 1);
  if (out.read && out.bytes.size() > limit) {
    out.bytes.clear();
    out.read = false;
    out.tooLong = true;
  }
  return out;
}

void WriteTextFile(StringView path, const std::vector<String>& lines, Encoding encoding) {
  Save(path, [&](io::OutputFile& out, io::Failure& failure) { return PutLines(out, lines, encoding, failure); });
}

void WriteFileBytes(StringView path, std::string_view bytes) {
  Save(path, [&](io::OutputFile& out, io::Failure& failure) { return out.Write(bytes.data(), bytes.size(), failure); });
}

}  // namespace os
