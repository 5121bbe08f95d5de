// Windows only: the three arguments of Procesar, ProcesarCXP and
// ProcesarPresup as late-bound clients pass them. Each may come as the typed
// reference (VT_BYREF|VT_ARRAY|VT_VARIANT, VT_BYREF|VT_BSTR) or as a
// reference to a variant holding that type (VT_BYREF|VT_VARIANT), as
// scripts and programs that keep every argument in a Variant do; the request
// may also come by value.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <vector>

#include "tools/vouchersrv/request.h"

namespace vouchersrv::win32 {

struct Arguments {
  std::vector<Element> request;
  String malformed;  // why the request is no array of variants; empty when it is
  // Where the response goes: a variant, or the array reference itself.
  VARIANT* responseVariant = nullptr;
  SAFEARRAY** responseArray = nullptr;
  // Where the error text goes: a variant, or the BSTR reference itself.
  VARIANT* errorVariant = nullptr;
  BSTR* errorText = nullptr;
};

// S_OK, or the dispatch error for arguments no answer can be written to
// (their count, names, or an output that is no reference), with *argError
// set to the index in rgvarg of the argument at fault.
HRESULT ReadArguments(const DISPPARAMS* params, Arguments& out, UINT* argError);

// Element 0 of the response is the log; no log, an empty array. `extra`,
// when given, goes into element 1. Raises fw::Exception when out of memory,
// before either argument is touched.
void WriteResponse(const Arguments& args, const String* log, IUnknown* extra = nullptr);
void WriteError(const Arguments& args, const String& text);

// "VT_I2", "VT_BYREF|VT_ARRAY|VT_VARIANT", for refusals.
String TypeName(VARTYPE vt);

}  // namespace vouchersrv::win32
