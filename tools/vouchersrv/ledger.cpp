/*
 * Keeps voucher books for three methods in memory and answers requests that arrive as VARIANT
 * arrays. The constructor rebuilds the books by passing each journal line to Replay. Process
 * unwraps the array, checks its shape and element types, turns the elements into text fields and
 * hands over to Post or Cancel. Both of these call Append first and change the maps in services_
 * only when it reports success, so a refused write leaves the book as it was.
 */
#include "tools/vouchersrv/ledger.h"

#include <oleauto.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "platform/os.h"
#include "remote/VoucherService.h"

namespace vouchersrv {

namespace {

using remote::TipoSolicitud;

// Any name other than the first two falls through to the budget service, so callers must have
// turned unknown methods away first, as Process does.
String ServiceName(const String& method) {
  if (method == remote::kProcesar) return u"Contabilidad";
  if (method == remote::kProcesarCXP) return u"Cuentas por Pagar";
  return u"Presupuesto";
}

TipoSolicitud KindOf(const String& method, bool insert) {
  if (method == remote::kProcesar) return insert ? TipoSolicitud::InsertarContable : TipoSolicitud::AnularContable;
  if (method == remote::kProcesarCXP) return insert ? TipoSolicitud::InsertarCxP : TipoSolicitud::AnularCxP;
  return insert ? TipoSolicitud::InsertarPresup : TipoSolicitud::AnularPresup;
}

// Gives the VARIANT type that Process demands for a layout entry; it must stay in step with the
// cases of VtName and FieldText.
VARTYPE VtOf(fw::VarType t) {
  switch (t) {
    case fw::VarType::Integer: return VT_I4;
    case fw::VarType::Double: return VT_R8;
    case fw::VarType::Date: return VT_DATE;
    case fw::VarType::String: return VT_BSTR;
    default: return VT_EMPTY;
  }
}

String VtName(VARTYPE vt) {
  switch (vt) {
    case VT_I4: return u"VT_I4";
    case VT_R8: return u"VT_R8";
    case VT_DATE: return u"VT_DATE";
    case VT_BSTR: return u"VT_BSTR";
    default: return u"tipo " + fw::IntToStr(vt);
  }
}

// A refusal carries the same text twice, as the response's log and as its error; a success leaves
// the error empty.
Answer Refused(std::int32_t result, String text) { return Answer{result, text, text}; }

// Seventeen significant digits read back to the same double, so two different values never share a
// text. 45292 gives "45292", and the longest result, with sign, point and exponent, fits well
// within 40 bytes.
std::string Number(double d) {
  char buffer[40];
  std::snprintf(buffer, sizeof buffer, "%.17g", d);
  return buffer;
}

// Empty parts are kept: "a<TAB><TAB>b" gives three. On the last part tab is npos, so the length
// passed to substr is huge and is clamped to the end of the line.
std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    parts.push_back(line.substr(start, tab - start));
    if (tab == std::string::npos) return parts;
    start = tab + 1;
  }
}

// Builds the key that tells requests apart. Each field ends in a tab, and FieldText escapes tabs
// inside texts, so "a","bc" and "ab","c" cannot give the same key.
std::string Join(const std::vector<std::string>& fields) {
  std::string key;
  for (const std::string& f : fields) key += f + '\t';
  return key;
}

}  // namespace

std::string FieldText(const VARIANT& e) {
  switch (V_VT(&e)) {
    case VT_I4: return "I4:" + std::to_string(V_I4(&e));
    case VT_R8: return "R8:" + Number(V_R8(&e));
    case VT_DATE: return "DATE:" + Number(V_DATE(&e));
    case VT_BSTR: {
      const BSTR b = V_BSTR(&e);
      // SysStringLen takes the stored length, so text after an embedded NUL is kept. A null BSTR
      // counts as an empty text and gives "BSTR:".
      const std::string text = fw::ToUtf8(b ? fw::StringView(reinterpret_cast<const char16_t*>(b), SysStringLen(b))
                                            : fw::StringView());
      std::string out = "BSTR:";
      // Going byte by byte is fine in UTF-8, since the bytes of a multi-byte character are all
      // 0x80 or above and match none of these cases.
      for (char c : text) {
        switch (c) {
          case '\\': out += "\\\\"; break;
          case '\t': out += "\\t"; break;
          case '\n': out += "\\n"; break;
          case '\r': out += "\\r"; break;
          default: out += c;
        }
      }
      return out;
    }
    default: return "VT:" + std::to_string(V_VT(&e));
  }
}

String DefaultJournalPath() { return os::LocalAppDataFolder(true) + u"\\VoucherSrv\\diario.txt"; }

Ledger::Ledger(String journalPath) : path_(std::move(journalPath)) {
  // Binary mode leaves the CR of each CR LF in place, which the loop then strips, and does not
  // take a Ctrl-Z byte for the end of the file.
  std::ifstream in(reinterpret_cast<const wchar_t*>(path_.c_str()), std::ios::binary);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    Replay(line);
  }
}

// ALTA <method> <number> <fields...> | ANULA <method> <number>
void Ledger::Replay(const std::string& line) {
  const std::vector<std::string> parts = SplitTabs(line);
  // A line without a verb, a method and a number, such as an empty one, adds nothing to the book.
  if (parts.size() < 3) return;
  Service& service = services_[fw::FromUtf8(parts[1])];
  const std::int32_t number = std::atoi(parts[2].c_str());
  if (parts[0] == "ALTA") {
    service.vouchers[number] = Voucher{};
    // The fields are joined still escaped, as they were written, so the key equals the one Post
    // built for the same request.
    service.posted[Join({parts.begin() + 3, parts.end()})] = number;
    // Keeps next above the highest number read: after 1, 2 and 5 it is 6.
    if (number >= service.next) service.next = number + 1;
  } else if (parts[0] == "ANULA") {
    service.vouchers[number].cancelled = true;
  }
}

bool Ledger::Append(const std::string& line) {
  const String folder = path_.substr(0, path_.rfind(u'\\'));
  if (!os::FolderExists(folder) && !os::CreateFolders(folder)) return false;
  // With FILE_APPEND_DATA as the only write right, the data goes to the end of the file. While the
  // handle is open, others may open the file to read but not to write.
  HANDLE file = CreateFileW(reinterpret_cast<const wchar_t*>(path_.c_str()), FILE_APPEND_DATA, FILE_SHARE_READ,
                            nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  const std::string data = line + "\r\n";
  DWORD written = 0;
  // True only when the whole record was taken and flushed; the flush is tried only after a
  // complete write.
  const bool ok = WriteFile(file, data.data(), static_cast<DWORD>(data.size()), &written, nullptr) &&
                  written == data.size() && FlushFileBuffers(file);
  CloseHandle(file);
  return ok;
}

Answer Ledger::Process(const String& method, const VARIANT& request) {
  if (method != remote::kProcesar && method != remote::kProcesarCXP && method != remote::kProcesarPresup)
    return Refused(1, u"Método desconocido: " + method);
  const VARIANT* value = &request;
  // A client may pass the array inside a by-reference variant; one such level is followed.
  if (V_VT(value) == (VT_BYREF | VT_VARIANT)) value = V_VARIANTREF(value);
  if (!value || V_VT(value) != (VT_ARRAY | VT_VARIANT) || !V_ARRAY(value))
    return Refused(1, u"Solicitud inválida: no es un arreglo de variantes");
  SAFEARRAY* array = V_ARRAY(value);
  LONG lower = 0;
  // One dimension starting at 0 makes items[i] element i of the request and rgsabound[0] its
  // count, which the code below relies on.
  if (SafeArrayGetDim(array) != 1 || FAILED(SafeArrayGetLBound(array, 1, &lower)) || lower != 0)
    return Refused(1, u"Solicitud inválida: se esperaba un arreglo de una dimensión con límite inferior 0");

  VARIANT* items = nullptr;
  if (FAILED(SafeArrayAccessData(array, reinterpret_cast<void**>(&items))))
    return Refused(1, u"Solicitud inválida: el arreglo no se puede leer");
  const std::size_t count = array->rgsabound[0].cElements;
  Answer answer;
  std::vector<std::string> fields;
  // The checks run in a lambda so that each early return still reaches SafeArrayUnaccessData,
  // which releases the lock taken above.
  [&] {
    if (count == 0 || V_VT(&items[0]) != VT_I4) {
      answer = Refused(1, u"Solicitud inválida: el elemento 0 debe ser la operación, VT_I4");
      return;
    }
    const bool insert = V_I4(&items[0]) == 0;
    const auto layout = remote::LayoutDe(KindOf(method, insert));
    // The count must match before the loop indexes both the layout and the items with the same i.
    if (count != layout.size()) {
      answer = Refused(1, u"Solicitud inválida: se esperaban " + fw::IntToStr(layout.size()) + u" elementos y llegaron " +
                              fw::IntToStr(count));
      return;
    }
    for (std::size_t i = 0; i < count; ++i) {
      const VARTYPE want = VtOf(layout[i]);
      if (V_VT(&items[i]) != want) {
        answer = Refused(1, u"Solicitud inválida: el elemento " + fw::IntToStr(i) + u" debe ser " + VtName(want) +
                                u" y es " + VtName(V_VT(&items[i])));
        return;
      }
      fields.push_back(FieldText(items[i]));
    }
    Service& service = services_[method];
    answer = insert ? Post(method, service, fields) : Cancel(method, service, V_I4(&items[1]));
  }();
  SafeArrayUnaccessData(array);
  return answer;
}

Answer Ledger::Post(const String& method, Service& service, const std::vector<std::string>& fields) {
  const std::string key = Join(fields);
  if (auto it = service.posted.find(key); it != service.posted.end())
    return Refused(2, u"La solicitud ya fue registrada en el comprobante " + fw::IntToStr(it->second) +
                          u" de " + ServiceName(method) + u"; no se registra de nuevo");
  const std::int32_t number = service.next;
  // The key without its closing tab is the record's field list. It cannot be empty, since Process
  // refuses a request without elements.
  if (!Append("ALTA\t" + fw::ToUtf8(method) + "\t" + std::to_string(number) + "\t" + key.substr(0, key.size() - 1)))
    return Refused(5, u"No se pudo escribir el diario del servidor: " + path_);
  // Reached only once the record is on disk. After a failed write next is unchanged, so the number
  // goes to the following post.
  service.next = number + 1;
  service.vouchers[number] = Voucher{};
  service.posted[key] = number;
  return Answer{0, u"Comprobante " + fw::IntToStr(number) + u" registrado en " + ServiceName(method), String()};
}

// Only a voucher that exists and is still active is cancelled; the two refusals come before the
// write, so neither leaves a record.
Answer Ledger::Cancel(const String& method, Service& service, std::int32_t number) {
  auto it = service.vouchers.find(number);
  if (it == service.vouchers.end())
    return Refused(3, u"El comprobante " + fw::IntToStr(number) + u" no existe en " + ServiceName(method));
  if (it->second.cancelled)
    return Refused(4, u"El comprobante " + fw::IntToStr(number) + u" de " + ServiceName(method) + u" ya está anulado");
  if (!Append("ANULA\t" + fw::ToUtf8(method) + "\t" + std::to_string(number)))
    return Refused(5, u"No se pudo escribir el diario del servidor: " + path_);
  it->second.cancelled = true;
  return Answer{0, u"Comprobante " + fw::IntToStr(number) + u" anulado en " + ServiceName(method), String()};
}

}  // namespace vouchersrv
