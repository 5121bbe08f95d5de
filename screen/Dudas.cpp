/*
 * Keeps a list of requests with unknown outcome in step with a text file, one tab-separated line
 * per request. Lookups and changes first reload the list through Leer, and changes then rewrite
 * the whole file through Guardar. Linea and LeerLinea are the two directions of the format, built
 * on matching pairs for numbers, escaped text and typed elements, so a change to one side needs
 * the same change to the other. When the file fails, the list in memory takes over, and
 * sinGuardar_ tells the next reload not to overwrite it.
 */
#include "screen/Dudas.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "diagnostics/uTrzUtils.h"
#include "framework/exception.h"
#include "platform/os.h"

namespace screen {

namespace {

using remote::RequestKind;
using fw::StringView;

// One line a doubt, its fields split by tabs:
//   kind, time sent, reason, then each element as TYPE:value
// The time is the automation date's number; the numbers are written so that
// they read back to the same double; texts have \\, \t, \n, \r and the other
// control characters and unpaired surrogates escaped as \uXXXX.
constexpr char16_t kCabecera[] =
    u"# Solicitudes enviadas al servidor de aplicaciones cuyo resultado no se conoce (VUzEdida)";

// Both directions use this table: Linea writes the name and LeerLinea looks it up. A kind without
// a row would be written with an empty first field, which LeerLinea rejects, and renaming a row
// makes lines already on disk unreadable.
constexpr struct {
  RequestKind tipo;
  const char16_t* nombre;
} kTipos[] = {
    {RequestKind::InsertarContable, u"InsertarContable"}, {RequestKind::AnularContable, u"AnularContable"},
    {RequestKind::InsertarCxP, u"InsertarCxP"},           {RequestKind::AnularCxP, u"AnularCxP"},
    {RequestKind::InsertarPresup, u"InsertarPresup"},     {RequestKind::AnularPresup, u"AnularPresup"},
};

// to_chars without a precision gives the shortest text that reads back to the same double,
// whatever the locale. It adds no terminating null, so the string ends at r.ptr.
String Numero(double d) {
  char buffer[32];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, d);
  return String(buffer, r.ptr);
}

// The number must fill the whole field: 1.5 reads, while 1.5x stops early and an empty field
// fails.
bool LeerNumero(StringView texto, double& d) {
  const std::string ascii(texto.begin(), texto.end());
  const auto r = std::from_chars(ascii.data(), ascii.data() + ascii.size(), d);
  return r.ec == std::errc() && r.ptr == ascii.data() + ascii.size();
}

bool Alto(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool Bajo(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

String Escapar(StringView texto) {
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  String out;
  for (std::size_t i = 0; i < texto.size(); ++i) {
    const char16_t c = texto[i];
    // A surrogate counts as paired when its other half is right beside it, so both halves of a
    // valid pair are copied unchanged and only a lone one is escaped.
    const bool par = (Alto(c) && i + 1 < texto.size() && Bajo(texto[i + 1])) || (Bajo(c) && i > 0 && Alto(texto[i - 1]));
    if (c == u'\\') out += u"\\\\";
    else if (c == u'\t') out += u"\\t";
    else if (c == u'\n') out += u"\\n";
    else if (c == u'\r') out += u"\\r";
    else if (c < 0x20 || ((Alto(c) || Bajo(c)) && !par)) {
      out += u"\\u";
      for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(c >> shift) & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

bool Desescapar(StringView texto, String& out) {
  out.clear();
  for (std::size_t i = 0; i < texto.size(); ++i) {
    if (texto[i] != u'\\') {
      out += texto[i];
      continue;
    }
    // A backslash at the very end escapes nothing, so the text is refused.
    if (++i == texto.size()) return false;
    switch (texto[i]) {
      case u'\\': out += u'\\'; break;
      case u't': out += u'\t'; break;
      case u'n': out += u'\n'; break;
      case u'r': out += u'\r'; break;
      case u'u': {
        // Here i stands on the u, so the last digit is at i + 4 and must lie inside the text.
        if (i + 4 >= texto.size()) return false;
        char16_t c = 0;
        for (int k = 1; k <= 4; ++k) {
          const char16_t h = texto[i + k];
          // Only upper-case digits count, as Escapar writes them; anything else gives -1 and
          // refuses the text.
          const int v = h >= u'0' && h <= u'9' ? h - u'0' : h >= u'A' && h <= u'F' ? h - u'A' + 10 : -1;
          if (v < 0) return false;
          c = static_cast<char16_t>(c * 16 + v);
        }
        out += c;
        i += 4;
        break;
      }
      default: return false;
    }
  }
  return true;
}

String Elemento(const fw::Variant& v) {
  switch (v.Type()) {
    case fw::VarType::Integer: return u"I4:" + fw::IntToStr(*v.Get<std::int32_t>());
    case fw::VarType::Double: return u"R8:" + Numero(*v.Get<double>());
    case fw::VarType::Date: return u"DATE:" + Numero(v.Get<fw::VarDate>()->value);
    case fw::VarType::String: return u"BSTR:" + Escapar(*v.Get<String>());
    case fw::VarType::Empty:
    case fw::VarType::Array: break;  // no request holds one
  }
  return u"EMPTY:";
}

bool LeerElemento(StringView campo, fw::Variant& v) {
  const auto dos = campo.find(u':');
  if (dos == StringView::npos) return false;
  const StringView tipo = campo.substr(0, dos), valor = campo.substr(dos + 1);
  double d = 0;
  if (tipo == u"I4") {
    std::int32_t i = 0;
    // The value must be spelled exactly as IntToStr writes it, so 007 is refused even if it parses
    // as 7.
    if (!fw::TryStrToInt(valor, i) || fw::IntToStr(i) != valor) return false;
    v = fw::Variant(i);
  } else if (tipo == u"R8" && LeerNumero(valor, d)) {
    v = fw::Variant(d);
  } else if (tipo == u"DATE" && LeerNumero(valor, d)) {
    v = fw::Variant(fw::VarDate{d});
  } else if (tipo == u"BSTR") {
    String s;
    if (!Desescapar(valor, s)) return false;
    v = fw::Variant(std::move(s));
  } else if (tipo == u"EMPTY" && valor.empty()) {
    v = fw::Variant();
  } else {
    // Unknown types land here, and so do R8 and DATE fields whose number did not read.
    return false;
  }
  return true;
}

String Linea(const TDuda& d) {
  String linea;
  for (const auto& t : kTipos)
    if (t.tipo == d.tipo) linea = t.nombre;
  linea += u"\t" + Numero(d.enviada) + u"\t" + Escapar(d.motivo);
  for (const fw::Variant& e : d.elementos) linea += u"\t" + Elemento(e);
  return linea;
}

// Empty fields are kept, so a line ending in a tab yields a last empty one. The views point into
// linea and are valid only as long as its text.
std::vector<StringView> Campos(StringView linea) {
  std::vector<StringView> campos;
  for (std::size_t from = 0;;) {
    const auto tab = linea.find(u'\t', from);
    campos.push_back(linea.substr(from, tab == StringView::npos ? StringView::npos : tab - from));
    if (tab == StringView::npos) return campos;
    from = tab + 1;
  }
}

// A line that does not read is left out, and goes at the next write.
std::optional<TDuda> LeerLinea(StringView linea) {
  const auto campos = Campos(linea);
  // Kind, time, reason and at least one element.
  if (campos.size() < 4) return std::nullopt;
  TDuda d;
  const auto tipo = std::find_if(std::begin(kTipos), std::end(kTipos), [&](const auto& t) { return campos[0] == t.nombre; });
  if (tipo == std::end(kTipos) || !LeerNumero(campos[1], d.enviada) || !Desescapar(campos[2], d.motivo)) return std::nullopt;
  d.tipo = tipo->tipo;
  for (std::size_t i = 3; i < campos.size(); ++i) {
    fw::Variant v;
    if (!LeerElemento(campos[i], v)) return std::nullopt;
    d.elementos.push_back(std::move(v));
  }
  return d;
}

// Time and reason are left out of the comparison, so the same request sent later still matches.
bool Misma(const TDuda& d, RequestKind tipo, const fw::VariantArray& elementos) {
  return d.tipo == tipo && d.elementos == elementos;
}

String& ArchivoDePrueba() {
  static String archivo;
  return archivo;
}

}  // namespace

void TDudas::Leer() {
  // A change the file could not take stays authoritative until it can.
  if (archivo_.empty() || sinGuardar_) return;
  std::vector<TDuda> leidas;
  try {
    if (os::FileExists(archivo_)) {
      for (const String& linea : os::ReadTextFile(archivo_).lines) {
        if (linea.empty() || linea[0] == u'#') continue;
        if (auto d = LeerLinea(linea)) leidas.push_back(std::move(*d));
      }
    }
  } catch (const fw::Exception&) {
    return;  // unreadable for now: what this screen knows holds
  }
  // Replaced only after the whole file was read, so a failure halfway leaves the old list. A
  // missing file gives an empty list, since Guardar deletes the file once no doubt is left.
  dudas_ = std::move(leidas);
}

void TDudas::Guardar() {
  // Set before anything can fail: every early return or exception below leaves it set, and Leer
  // then keeps the list in memory. With no file name it stays set for good.
  sinGuardar_ = true;
  if (archivo_.empty()) return;
  std::vector<String> lineas{kCabecera};
  for (const TDuda& d : dudas_) lineas.push_back(Linea(d));
  try {
    if (dudas_.empty()) {
      // If the file cannot be deleted, the change stays pending; otherwise the next Leer would
      // bring the forgotten doubts back.
      if (os::FileExists(archivo_) && !os::DeleteFile(archivo_)) return;
    } else {
      os::WriteTextFile(archivo_, lineas, os::Encoding::Utf8);
    }
    sinGuardar_ = false;
  } catch (const fw::Exception&) {
    // Kept in memory; the next change tries again.
  }
}

std::optional<TDuda> TDudas::Buscar(RequestKind tipo, const fw::VariantArray& elementos) {
  Leer();
  for (const TDuda& d : dudas_)
    if (Misma(d, tipo, elementos)) return d;
  return std::nullopt;
}

void TDudas::Anotar(TDuda duda) {
  Leer();
  // Erased before adding, so a request has one entry with the latest time and reason. The
  // comparison also has to come before duda is moved from.
  std::erase_if(dudas_, [&](const TDuda& d) { return Misma(d, duda.tipo, duda.elementos); });
  dudas_.push_back(std::move(duda));
  Guardar();
}

void TDudas::Olvidar(RequestKind tipo, const fw::VariantArray& elementos) {
  Leer();
  const auto antes = dudas_.size();
  std::erase_if(dudas_, [&](const TDuda& d) { return Misma(d, tipo, elementos); });
  // Nothing is written when no doubt matched, unless an earlier change is still waiting for the
  // file.
  if (dudas_.size() != antes || sinGuardar_) Guardar();
}

String ArchivoDudas() {
  if (!ArchivoDePrueba().empty()) return ArchivoDePrueba();
  return diagnostics::RutaProducto(u"QNmWsinc.dudas.txt");
}

void SetArchivoDudasForTesting(String archivo) { ArchivoDePrueba() = std::move(archivo); }

}  // namespace screen
