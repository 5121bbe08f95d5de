// The screen started the way the host starts it, with a headless user
// interface, a fixed clock and locale, and the test server behind the
// connection.
#pragma once

#include <gtest/gtest.h>

#include <ostream>

#include "entry/UCrearProceso.h"
#include "framework/headless_ui.h"
#include "screen/UNmWsinc.h"
#include "screen/tests/ServidorPrueba.h"

namespace fw {
inline void PrintTo(const Variant& v, std::ostream* os) {
  static const char* const kTipos[] = {"Empty", "Integer", "Double", "Date", "String", "Array"};
  *os << kTipos[static_cast<int>(v.Type())] << "(";
  if (v.IsArray()) {
    for (const auto& e : v.Array()) {
      PrintTo(e, os);
      *os << " ";
    }
  } else if (auto* d = v.Get<double>()) {
    *os << *d;
  } else if (auto* d = v.Get<VarDate>()) {
    *os << d->value;
  } else {
    *os << ToUtf8(v.AsString());
  }
  *os << ")";
}
}  // namespace fw

namespace screen::testing {

inline fw::FormatSettings Regional() { return fw::FormatSettings{}; }  // dd/MM/yyyy HH:mm:ss

class PantallaTest : public ::testing::Test {
 public:
  PantallaTest() : scopedUi_(ui), settings_(Regional()) {
    ahora = fw::EncodeDateTime({2024, 3, 5, 14, 7, 9});
    fw::SetClockForTesting([this] { return ahora; });
    servidor = std::make_shared<ServidorPrueba>();
    enUso_ = std::make_unique<ServidorEnUso>(servidor);
    entry::Iniciar(0x4242, entry::TextosInicio{});
    f = screen::FrmNmWsinc;
  }
  ~PantallaTest() override {
    entry::Terminar();
    enUso_.reset();
    fw::SetClockForTesting({});
  }

  // Replaces a box's text the way a user does: backspaces, then typing.
  static void Escribir(fw::TEdit* edit, fw::StringView text) {
    while (!edit->Text().empty()) edit->TypeChar(8);
    edit->TypeText(text);
  }

  const std::vector<String>& Lineas() const { return f->MemInfo->Lines().Items(); }

  fw::HeadlessUi ui;
  fw::TDateTime ahora;
  std::shared_ptr<ServidorPrueba> servidor;
  TFrmNmWsinc* f = nullptr;

 private:
  fw::ScopedUi scopedUi_;
  fw::ScopedFormatSettings settings_;
  std::unique_ptr<ServidorEnUso> enUso_;
};

}  // namespace screen::testing
