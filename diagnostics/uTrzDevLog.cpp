#include "diagnostics/uTrzDevLog.h"

#include <algorithm>
#include <iterator>

#include "diagnostics/uTrzDateTimeHelper.h"
#include "diagnostics/uTrzUtils.h"
#include "framework/menus.h"
#include "framework/forms.h"
#include "platform/os.h"

namespace diagnostics {

namespace {

// The path with the extension of its file name replaced, or added when the
// name has none.
String WithExtension(StringView path, StringView extension) {
  const auto pos = path.find_last_of(u".\\/:");
  const auto cut = pos != StringView::npos && path[pos] == u'.' ? pos : path.size();
  return String(path.substr(0, cut)) + String(extension);
}

}  // namespace

TrzDevLog::TrzDevLog(fw::Component* aOwner) : Component(aOwner) {}

TrzDevLog::~TrzDevLog() { DestroyComponents(); }

void TrzDevLog::ConfigurarMenuDebug(fw::MainMenu* pMainMenu) {
  fw::MenuItem* root = pMainMenu->Items();
  auto* options = new fw::MenuItem(this);
  options->SetCaption(u"Opciones");
  root->Add(options);
  fw::MenuItem* last = root->Items(root->Count() - 1);
  auto* debug = new fw::MenuItem(this);
  debug->SetCaption(u"Debug");
  debug->SetTogglesCheck(false);
  debug->SetChecked(false);
  debug->OnClick = [this](fw::Object* sender) { MenuDebugClick(sender); };
  last->Add(debug);
}

void TrzDevLog::MenuDebugClick(fw::Object* Sender) {
  auto* item = dynamic_cast<fw::MenuItem*>(Sender);
  if (!item) return;
  item->SetChecked(!item->Checked());
  SetDebugMode(item->Checked());
}

TrzDevLog& TrzDevLog::CheckDebugRequest() {
  if (fw::Trim(FArchivo).empty()) return *this;
  const String flagFile = WithExtension(FArchivo, u".bgr");
  if (os::IsFile(flagFile)) {
    os::DeleteFile(flagFile);  // the request counts even when it stays
    SetDebugMode(true);
  }
  return *this;
}

TrzDevLog& TrzDevLog::setRutaArchivo(StringView pStCodProg) {
  SetArchivo(RutaProducto(u"\\Wrk\\" + fw::Trim(pStCodProg) + u".log"));
  return *this;
}

TrzDevLog& TrzDevLog::ClearLog() {
  FlstLOG.Clear();
  ForgetEncoded();
  return *this;
}

TrzDevLog& TrzDevLog::Clear() { return ClearLog(); }

TrzDevLog& TrzDevLog::GuardarLog(StringView pStCodProg) {
  if (!FDebugMode || !HayLog()) return *this;
  String path;
  bool belowUserFolder = false;
  if (!pStCodProg.empty()) {
    path = u"\\Quorvane\\Brelca\\Wrk\\" + fw::Trim(pStCodProg) + u".log";
    belowUserFolder = true;
  } else if (!FArchivo.empty()) {
    path = FArchivo;
  } else {
    return *this;
  }
  const String written = WriteBytesFile(Encoded(), path, belowUserFolder);
  if (belowUserFolder) SetArchivo(written);
  return *this;
}

TrzDevLog& TrzDevLog::SetLog(StringView pTexto) { return Add(pTexto); }

TrzDevLog& TrzDevLog::Add(StringView pTexto) {
  if (!FDebugMode) return *this;
  if (!HayLog()) {
    const String date = SelloFechaHora(true, true, true);
    switch (FEntorno) {
      case teCliente: FlstLOG.Add(u"[CLI] " + date); break;
      case teServidor: FlstLOG.Add(u"[SRV] " + date); break;
      default: FlstLOG.Add(date); break;
    }
  }
  const String time = SelloFechaHora(true, false, true);
  switch (FEntorno) {
    case teCliente: FlstLOG.Add(u"[CLI " + time + u"] " + String(pTexto)); break;
    case teServidor: FlstLOG.Add(u"[SRV " + time + u"] " + String(pTexto)); break;
    default: FlstLOG.Add(u"[" + time + u"]" + String(pTexto)); break;
  }
  return *this;
}

TrzDevLog& TrzDevLog::AddBreak() {
  if (FDebugMode) FlstLOG.Add(String());
  return *this;
}

TrzDevLog& TrzDevLog::AttachLog(StringView pTexto) {
  if (!FDebugMode || pTexto.empty()) return *this;
  ForgetEncoded();
  if (HayLog())
    FlstLOG.SetText(FlstLOG.Text() + u"\r" + String(pTexto));
  else
    FlstLOG.SetText(pTexto);
  return AddBreak();
}

namespace {

void AppendLine(std::string& content, StringView line) {
  const std::size_t from = content.size();
  content.resize(from + line.size() * fw::kUtf8Max + 2);
  const std::size_t n = fw::EncodeUtf8(line, content.data() + from);
  content[from + n] = '\r';
  content[from + n + 1] = '\n';
  content.resize(from + n + 2);
}

}  // namespace

const std::string& TrzDevLog::Encoded() {
  const std::vector<String>& lines = FlstLOG.Items();
  if (FEncoded.empty()) FEncoded = "\xEF\xBB\xBF";
  // Room for the new lines as ASCII, which most are: one allocation.
  std::size_t ascii = FEncoded.size();
  for (std::size_t i = FEncodedLines; i < lines.size(); ++i) ascii += lines[i].size() + 2;
  if (ascii > FEncoded.capacity()) FEncoded.reserve(std::max(ascii, 2 * FEncoded.capacity()));
  for (; FEncodedLines < lines.size(); ++FEncodedLines) {
    const String& input = lines[FEncodedLines];
    // An entry with breaks inside is as many lines of the file as the split
    // of the log's text gives it.
    if (input.find_first_of(u"\r\n") == String::npos) {
      AppendLine(FEncoded, input);
    } else {
      for (const String& line : fw::SplitAtBreaks(input)) AppendLine(FEncoded, line);
    }
  }
  return FEncoded;
}

void TrzDevLog::ForgetEncoded() {
  FEncoded.clear();
  FEncodedLines = 0;
}

String TrzDevLog::GetLog() const { return FlstLOG.Text(); }

String TrzDevLog::Text() const { return GetLog(); }

bool TrzDevLog::HayLog() const { return FlstLOG.Count() > 0; }

TrzDevLog& TrzDevLog::PrintParams(const fw::TParams* pParams) {
  if (!pParams) return *this;
  Add(u"TParams:");
  for (int i = 0; i < pParams->Count(); ++i) {
    const fw::Parameter& p = pParams->Items(i);
    Add(p.name + u" " + p.AsText());
  }
  return *this;
}

TrzDevLog& TrzDevLog::ShowLog() {
  if (FDebugMode && os::IsFile(FArchivo)) os::OpenWithAssociatedProgram(fw::Application().Handle(), FArchivo);
  return *this;
}

namespace {
constexpr char16_t kMascara[] = u"********";

struct Stretch {
  std::size_t begin, end;
};

// Where the password stands in the line: the characters that are it, or that
// read as it within an argument (as either reading decodes the line) or across a run of
// arguments its blanks split, from its first character to its last.
std::vector<Stretch> PasswordStretches(StringView line, StringView password) {
  std::vector<Stretch> found;
  // As it stands, also where neither reading decodes it so.
  for (std::size_t at = line.find(password); at != StringView::npos; at = line.find(password, at + 1))
    found.push_back({at, at + password.size()});
  for (const auto& reading : {fw::SplitCommandLineSpans(line), fw::SplitCommandLineAsRuntime(line)}) {
    for (std::size_t i = 0; i < reading.size(); ++i) {
      // The run of arguments from i on, joined by blanks, and where each
      // character of it stands in the line (a joining blank: its next one's).
      // A password that begins in the first argument ends within its
      // length past the first argument's end: the run stops there.
      String joined;
      std::vector<std::size_t> at;
      const std::size_t first = reading[i].text.size();
      for (std::size_t j = i; j < reading.size() && joined.size() < first + password.size(); ++j) {
        if (j > i) {
          joined += u' ';
          at.push_back(reading[j].begin);
        }
        joined += reading[j].text;
        at.insert(at.end(), reading[j].at.begin(), reading[j].at.end());
        bool seen = false;
        for (std::size_t p = joined.find(password); p != String::npos; p = joined.find(password, p + 1)) {
          seen = true;
          // A run counts where the password begins in its first argument
          // and ends in its last; within one argument, anywhere.
          const bool spans = j == i || (p < first && p + password.size() > joined.size() - reading[j].text.size());
          if (spans && !at.empty()) found.push_back({at[p], at[p + password.size() - 1] + 1});
        }
        if (seen) break;
      }
    }
  }
  return found;
}
}  // namespace

String TracedArgument(StringView pStLine, int n, StringView pStPassword) {
  const std::vector<fw::ArgumentSpan> args = fw::SplitCommandLineSpans(pStLine);
  if (n < 0 || n >= static_cast<int>(args.size())) return String();
  const fw::ArgumentSpan& arg = args[static_cast<std::size_t>(n)];
  if (pStPassword.empty()) return arg.text;
  for (const Stretch& s : PasswordStretches(pStLine, pStPassword))
    if (arg.begin < s.end && s.begin < arg.end) return kMascara;
  return arg.text;
}

String MaskAlways(StringView pStTexto) { return pStTexto.empty() ? String() : String(kMascara); }

}  // namespace diagnostics
