#include "screen/doubts.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "diagnostics/uTrzUtils.h"
#include "framework/convert.h"
#include "framework/exception.h"
#include "platform/os.h"
#include "screen/request_kinds.h"

namespace screen {

namespace {

using remote::Sent;

// A record far larger than any number of doubts a person leaves is damage,
// and reading it would stall the press.
constexpr std::size_t kLimit = 1 << 20;
// How long a press waits for another host process's change of the file.
constexpr unsigned kLockWaitMs = 3000;
constexpr char kBom[] = "\xEF\xBB\xBF";
constexpr char16_t kAside[] = u".ilegible.";
constexpr char16_t kSeen[] = u".revisado.";
constexpr char16_t kAnyScope[] = u"todos";
constexpr std::size_t kExcerpt = 200;

String Stem(const String& file) {
  String name = file.substr(diagnostics::FolderOf(file).size());
  if (name.size() > 4 && name.ends_with(u".txt")) name.resize(name.size() - 4);
  return name;
}

String ScopeOf(remote::RequestKind kind) { return DescriptionOf(kind).scope; }

// A line as the bytes were, shown: what does not read as UTF-8 becomes
// U+FFFD, control characters escaped.
String Excerpt(std::string_view bytes) {
  String text = fw::FromUtf8(bytes.substr(0, kExcerpt * 3));
  if (text.size() > kExcerpt) text = text.substr(0, kExcerpt) + u"…";
  String out;
  for (char16_t c : text) out += c < 0x20 ? u'·' : c;
  return out;
}

// The bytes of a line read back exactly as UTF-8, or nothing.
std::optional<String> StrictUtf8(std::string_view bytes) {
  String text = fw::FromUtf8(bytes);
  if (fw::ToUtf8(text) != bytes) return std::nullopt;
  return text;
}

std::vector<std::string_view> SplitLines(std::string_view bytes) {
  std::vector<std::string_view> lines;
  while (!bytes.empty()) {
    const auto lf = bytes.find('\n');
    std::string_view line = bytes.substr(0, lf);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    if (lf == std::string_view::npos) break;
    bytes.remove_prefix(lf + 1);
  }
  return lines;
}

bool EqualKeys(const fw::Variant& a, const fw::Variant& b, VoucherKey::Compare compare) {
  switch (compare) {
    case VoucherKey::TrimmedText:
      return a.IsArray() == b.IsArray() && !a.IsArray() && fw::Trim(a.AsText()) == fw::Trim(b.AsText());
    case VoucherKey::Integer: {
      // The accounts-payable document goes as text that must be a number.
      std::int32_t x = 0, y = 0;
      const bool ix = fw::TryTextToInteger(a.IsArray() ? String() : a.AsText(), x);
      const bool iy = fw::TryTextToInteger(b.IsArray() ? String() : b.AsText(), y);
      if (ix && iy) return x == y;
      return !ix && !iy && !a.IsArray() && !b.IsArray() && fw::Trim(a.AsText()) == fw::Trim(b.AsText());
    }
    case VoucherKey::Day: {
      const auto* x = a.Get<fw::AutomationDate>();
      const auto* y = b.Get<fw::AutomationDate>();
      return x && y && std::floor(x->value) == std::floor(y->value);
    }
  }
  return false;
}

bool SameRequest(const Sent& a, const Sent& b) { return a.kind == b.kind && a.at == b.at && a.request == b.request; }

String& TestFile() {
  static String file;
  return file;
}

}  // namespace

bool SameVoucher(const Sent& a, const Sent& b) {
  if (a.kind != b.kind) return false;
  const VoucherKey& key = DescriptionOf(a.kind).key;
  if (key.element >= a.request.size() || key.element >= b.request.size()) return false;
  return EqualKeys(a.request[key.element], b.request[key.element], key.compare);
}

String Doubts::LockPath() const { return diagnostics::FolderOf(file_) + Stem(file_) + u".bloqueo"; }
String Doubts::AsidePrefix() const { return Stem(file_) + kAside; }

namespace {

// What one read of the file found.
struct Reading {
  std::vector<Doubt> doubts;
  std::vector<std::pair<String, std::string>> aside;  // scope, the damaged lines' bytes
  bool wholeAside = false;                             // the whole file goes aside
  String reason;
};

// A name no other file has, for what goes aside now.
String AsideName(const String& folder, const String& prefix, const String& scope) {
  const String stamp = fw::FormatByPicture(u"yyyyMMddHHmmss", fw::Now());
  for (int n = 1;; ++n) {
    String name = folder + prefix + stamp + u"-" + fw::IntegerToText(n) + u"." + scope + u".txt";
    if (!os::IsFile(name)) return name;
  }
}

}  // namespace

bool Doubts::Reload() {
  unreadable_.reset();
  const os::FileBytes f = os::ReadFileBytes(file_, kLimit);
  if (!f.read && !f.tooLong) {
    if (!os::IsFile(file_) && !os::IsFolder(file_)) {
      fileDoubts_.clear();  // none noted
      return true;
    }
    unreadable_ = DamagedRecord{file_, {}, f.failure, {}};
    return false;
  }
  Reading r;
  if (f.tooLong) {
    r.wholeAside = true;
    r.reason = u"mide más de 1 MiB";
  } else if (!f.bytes.starts_with(kBom)) {
    r.wholeAside = true;
    r.reason = u"no empieza como un registro de solicitudes";
  } else {
    const auto lines = SplitLines(std::string_view(f.bytes).substr(3));
    if (lines.empty() || StrictUtf8(lines[0]) != String(kRecordHeader)) {
      r.wholeAside = true;
      r.reason = u"no empieza como un registro de solicitudes";
    }
    for (std::size_t i = 1; !r.wholeAside && i < lines.size(); ++i) {
      if (lines[i].empty()) continue;
      const std::optional<String> text = StrictUtf8(lines[i]);
      if (text && (*text)[0] == u'#') continue;
      std::optional<Doubt> d = text ? DoubtOf(*text) : std::nullopt;
      if (d) {
        r.doubts.push_back(std::move(*d));
        continue;
      }
      const auto kind = text ? KindOfLine(*text) : std::nullopt;
      const String scope = kind ? ScopeOf(*kind) : String(kAnyScope);
      auto group = std::find_if(r.aside.begin(), r.aside.end(), [&](const auto& g) { return g.first == scope; });
      if (group == r.aside.end()) group = r.aside.insert(r.aside.end(), {scope, std::string()});
      group->second.append(lines[i]).append("\r\n");
    }
  }

  const String folder = diagnostics::FolderOf(file_);
  if (r.wholeAside) {
    // Moved whole, as it is; a file that cannot be moved is asked about
    // where it stands, and never written over.
    const String failure = os::RenameFile(file_, AsideName(folder, AsidePrefix(), kAnyScope));
    if (!failure.empty()) {
      unreadable_ = DamagedRecord{file_, {}, r.reason + u"; no se puede apartar: " + failure, {}};
      return false;
    }
    fileDoubts_.clear();
    return true;
  }
  for (const auto& [scope, bytes] : r.aside) {
    try {
      os::WriteFileBytes(AsideName(folder, AsidePrefix(), scope), bytes);
    } catch (const fw::Exception& e) {
      unreadable_ = DamagedRecord{file_, {}, u"tiene líneas que no se pueden leer ni apartar: " + e.Message(),
                                  Excerpt(bytes)};
      fileDoubts_ = std::move(r.doubts);
      return false;
    }
  }
  fileDoubts_ = std::move(r.doubts);
  if (!r.aside.empty()) {
    // The lines kept aside leave the record; a failed rewrite leaves them
    // in it, to be kept aside again.
    String reason;
    WriteFile(fileDoubts_, reason);
  }
  return true;
}

void Doubts::Rebuild() {
  doubts_ = fileDoubts_;
  for (const Change& c : pending_) {
    if (c.note) {
      std::erase_if(doubts_, [&](const Doubt& d) { return SameVoucher(d.sent, c.note->sent); });
      doubts_.push_back(*c.note);
    }
    if (c.gone) std::erase_if(doubts_, [&](const Doubt& d) { return SameRequest(d.sent, *c.gone); });
  }
}

bool Doubts::WriteFile(const std::vector<Doubt>& doubts, String& reason) {
  try {
    if (doubts.empty()) {
      if (os::IsFile(file_) && !os::DeleteFile(file_)) {
        reason = u"no se puede borrar";
        return false;
      }
      return true;
    }
    std::vector<String> lines{String(kRecordHeader)};
    for (const Doubt& d : doubts) lines.push_back(LineOf(d));
    os::WriteTextFile(file_, lines, os::Encoding::Utf8);
    return true;
  } catch (const fw::Exception& e) {
    reason = e.Message();
    return false;
  }
}

Written Doubts::Update(Change change) {
  pending_.push_back(std::move(change));
  if (file_.empty()) {
    Rebuild();
    pending_.clear();
    fileDoubts_ = doubts_;
    return {};
  }
  const os::Locked lock = os::LockFile(LockPath(), kLockWaitMs);
  if (!lock.lock) {
    Rebuild();
    return {false, u"no se puede bloquear " + LockPath() + u": " + lock.failure};
  }
  const bool readable = Reload();
  Rebuild();
  if (!readable) return {false, unreadable_->reason};
  String reason;
  if (!WriteFile(doubts_, reason)) return {false, reason};
  fileDoubts_ = doubts_;
  pending_.clear();
  return {};
}

std::vector<Question> Doubts::Before(const Sent& sent) {
  std::vector<Question> questions;
  std::optional<DamagedRecord> locked;
  if (!file_.empty()) {
    const os::Locked lock = os::LockFile(LockPath(), kLockWaitMs);
    if (lock.lock) Reload();
    else locked = DamagedRecord{file_, {}, u"no se puede bloquear " + LockPath() + u": " + lock.failure, {}};
    Rebuild();
  }
  for (const Doubt& d : doubts_)
    if (SameVoucher(d.sent, sent)) questions.push_back({d, std::nullopt});
  if (file_.empty()) return questions;

  const String folder = diagnostics::FolderOf(file_), scope = ScopeOf(sent.kind);
  std::vector<String> names = os::FilesIn(folder, AsidePrefix());
  std::sort(names.begin(), names.end());
  for (const String& name : names) {
    // prefix, stamp-n, scope, txt
    const String rest = name.substr(AsidePrefix().size());
    const auto dot = rest.find(u'.'), last = rest.rfind(u'.');
    const String itsScope = dot == String::npos || last <= dot ? String(kAnyScope) : rest.substr(dot + 1, last - dot - 1);
    if ((itsScope != scope && itsScope != kAnyScope) ||
        std::find(answeredPaths_.begin(), answeredPaths_.end(), folder + name) != answeredPaths_.end())
      continue;
    const os::FileBytes bytes = os::ReadFileStart(folder + name, kExcerpt * 3);
    questions.push_back({std::nullopt, DamagedRecord{folder + name, itsScope == kAnyScope ? String() : itsScope, {},
                                                     bytes.read ? Excerpt(bytes.bytes) : String()}});
  }
  for (const std::optional<DamagedRecord>& d : {unreadable_, locked})
    if (d && std::find(answeredReasons_.begin(), answeredReasons_.end(), d->reason) == answeredReasons_.end())
      questions.push_back({std::nullopt, *d});
  return questions;
}

void Doubts::Answered(const std::vector<Question>& questions) {
  for (const Question& q : questions) {
    if (!q.damaged) continue;
    if (q.damaged->path == file_) {
      answeredReasons_.push_back(q.damaged->reason);
      continue;
    }
    // Seen, and kept: the person may want it still.
    String seen = q.damaged->path;
    const auto at = seen.rfind(kAside);
    if (at != String::npos) seen.replace(at, std::char_traits<char16_t>::length(kAside), kSeen);
    if (!os::RenameFile(q.damaged->path, seen).empty()) answeredPaths_.push_back(q.damaged->path);
  }
}

Written Doubts::Note(const Doubt& doubt) { return Update({doubt, std::nullopt}); }

Written Doubts::Forget(const Sent& sent) { return Update({std::nullopt, sent}); }

String DoubtsFile() {
  if (!TestFile().empty()) return TestFile();
  return diagnostics::RutaProducto(u"QNmWsinc.dudas.txt");
}

void SetDoubtsFileForTesting(String file) { TestFile() = std::move(file); }

}  // namespace screen
