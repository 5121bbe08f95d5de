// Windows only: the COM layer against a server object of this process,
// behind the real activation and call path, that answers with what each
// case asks: the shapes of a response, each argument as it arrives and comes
// back, a call held until the case lets it answer.
#include <gtest/gtest.h>

#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "framework/exception.h"
#include "framework/headless_ui.h"
#include "framework/scope_exit.h"
#include "host/OBrelcaOPR.h"
#include "platform/win32/com_owners.h"
#include "platform/win32/owners.h"
#include "remote/voucher_service.h"
#include "remote/win32/com_variant.h"
#include "remote/win32/tests/service_call.h"

namespace {

using fw::AutomationDate;
using fw::String;
using fw::Variant;
using fw::VariantArray;
using remote::win32::tests::Answer;
using remote::win32::tests::CallService;

// A COM object that lives as long as the test: no reference counting.
template <class I, const IID* Iid>
class Fixed : public I {
 public:
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
    *out = iid == IID_IUnknown || iid == *Iid ? static_cast<I*>(this) : nullptr;
    return *out ? S_OK : E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
  ULONG STDMETHODCALLTYPE Release() override { return 1; }
};

class ShapeServer : public Fixed<IDispatch, &IID_IDispatch> {
 public:
  // Gets the arguments first to last, as they came; its code is the call's.
  std::function<HRESULT(const std::vector<VARIANT*>& args)> answer;

  HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* n) override {
    *n = 0;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID* id) override {
    *id = 1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT* result, EXCEPINFO*,
                                   UINT*) override {
    std::vector<VARIANT*> args;
    for (UINT i = p->cArgs; i-- > 0;) args.push_back(&p->rgvarg[i]);
    V_VT(result) = VT_I4;
    V_I4(result) = 0;
    return answer(args);
  }
};

// The voucher service's response filled by `fill`, the rest left alone.
std::function<HRESULT(const std::vector<VARIANT*>&)> Respond(std::function<void(VARIANT&)> fill) {
  return [fill = std::move(fill)](const std::vector<VARIANT*>& args) {
    if (args.size() != 3 || V_VT(args[1]) != (VT_BYREF | VT_VARIANT)) return DISP_E_BADPARAMCOUNT;
    VARIANT& response = *V_VARIANTREF(args[1]);
    VariantClear(&response);
    fill(response);
    return S_OK;
  };
}

class ShapeFactory : public Fixed<IClassFactory, &IID_IClassFactory> {
 public:
  explicit ShapeFactory(ShapeServer& s) : server_(s) {}
  HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    return outer ? CLASS_E_NOAGGREGATION : server_.QueryInterface(iid, out);
  }
  HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

 private:
  ShapeServer& server_;
};

// A one-dimensional array of vt with the given lower bound; `fill` sets
// each element through a VARIANT of that type.
SAFEARRAY* ArrayOf(VARTYPE vt, LONG lower, std::vector<std::function<void(void*)>> fill) {
  SAFEARRAYBOUND bound{static_cast<ULONG>(fill.size()), lower};
  SAFEARRAY* a = SafeArrayCreate(vt, 1, &bound);
  for (std::size_t i = 0; i < fill.size(); ++i) {
    LONG index = lower + static_cast<LONG>(i);
    void* slot = nullptr;
    SafeArrayPtrOfIndex(a, &index, &slot);
    fill[i](slot);
  }
  return a;
}
auto Text(const wchar_t* t) {
  return [t](void* slot) { *static_cast<BSTR*>(slot) = SysAllocString(t); };
}
auto VarText(const wchar_t* t) {
  return [t](void* slot) {
    V_VT(static_cast<VARIANT*>(slot)) = VT_BSTR;
    V_BSTR(static_cast<VARIANT*>(slot)) = SysAllocString(t);
  };
}
template <class T>
auto VarOf(VARTYPE vt, T value) {
  return [vt, value](void* slot) {
    VARIANT* v = static_cast<VARIANT*>(slot);
    V_VT(v) = vt;
    *reinterpret_cast<T*>(&V_UI8(v)) = value;
  };
}
template <class T>
auto Plain(T value) {
  return [value](void* slot) { *static_cast<T*>(slot) = value; };
}
const auto kNone = [](void*) {};

void Hold(VARIANT& v, SAFEARRAY* a) {
  VARTYPE vt = VT_EMPTY;
  SafeArrayGetVartype(a, &vt);
  V_VT(&v) = VT_ARRAY | vt;
  V_ARRAY(&v) = a;
}

// A HeadlessUi that runs `atWait` as each call's wait begins.
class WatchingUi : public fw::HeadlessUi {
 public:
  std::function<void()> atWait;
  fw::WaitEnd WaitForServer(const fw::ServerWait& wait) override {
    if (atWait) atWait();
    return HeadlessUi::WaitForServer(wait);
  }
};

class ComShapes : public ::testing::Test {
 protected:
  static constexpr CLSID kClass = {0x6f1d2a31, 0x3c2b, 0x4e8a, {0x9a, 0x51, 0x7b, 0x0e, 0x21, 0x55, 0x4c, 0x90}};
  void SetUp() override {
    apartment_.emplace(COINIT_MULTITHREADED);
    ASSERT_EQ(CoRegisterClassObject(kClass, &factory_, CLSCTX_LOCAL_SERVER, REGCLS_MULTIPLEUSE, &cookie_), S_OK);
    connection_.ServerGUID = u"{6F1D2A31-3C2B-4E8A-9A51-7B0E21554C90}";
    connection_.ServerName = u"Prueba.Formas";
  }
  void TearDown() override {
    connection_.Close();
    CoRevokeClassObject(cookie_);
    apartment_.reset();
  }
  // The response as the library reads it with `leading` texts; the error
  // when the read raises.
  struct Read {
    Variant texts = u"(not read)";
    std::string error;
  };
  Read ReadResponse(std::function<void(VARIANT&)> fill, std::size_t leading) {
    server_.answer = Respond(std::move(fill));
    try {
      const Answer a = CallService(connection_.DispatchInterface(), remote::kProcesar, {1, 5}, leading);
      EXPECT_EQ(a.result, 0);
      return {a.response, {}};
    } catch (const fw::Exception& e) {
      return {u"(not read)", e.what()};
    }
  }

  std::optional<os::win32::Apartment> apartment_;
  ShapeServer server_;
  ShapeFactory factory_{server_};
  DWORD cookie_ = 0;
  host::ServerConnection connection_{nullptr};
};

Variant TextArray(std::initializer_list<const char16_t*> texts) {
  VariantArray a;
  for (const char16_t* t : texts) a.push_back(Variant(t));
  return fw::ArrayVariant(std::move(a));
}

TEST_F(ComShapes, LeadingTextsOfEveryArrayTheContractAllows) {
  static SAFEARRAY* variantsByReference =
      ArrayOf(VT_VARIANT, 0, {VarText(L"por referencia"), VarOf<LONGLONG>(VT_I8, 9)});
  static SAFEARRAY* stringsByReference = ArrayOf(VT_BSTR, -1, {Text(L"antes"), Text(L"cero")});
  static SAFEARRAY* noArray = nullptr;
  const auto byReference = [](VARTYPE vt, SAFEARRAY** a) {
    return [vt, a](VARIANT& v) {
      V_VT(&v) = VT_BYREF | VT_ARRAY | vt;
      V_ARRAYREF(&v) = a;
    };
  };
  const auto strings = [](VARIANT& v) { Hold(v, ArrayOf(VT_BSTR, 0, {Text(L"uno"), Text(L"dos")})); };
  const auto wide = [](VARIANT& v) {
    Hold(v, ArrayOf(VT_VARIANT, 0,
                    {VarText(L"log"), VarOf<LONGLONG>(VT_I8, 1LL << 40), VarOf<ULONG>(VT_UI4, 4000000000u),
                     VarOf<ULONGLONG>(VT_UI8, ~0ULL)}));
  };
  const auto objectSecond = [](VARIANT& v) {
    Hold(v, ArrayOf(VT_VARIANT, 0, {VarText(L"log"), VarOf<IUnknown*>(VT_UNKNOWN, nullptr)}));
  };
  const auto objects = [](VARIANT& v) { Hold(v, ArrayOf(VT_UNKNOWN, 0, {kNone})); };
  const auto square = [](VARIANT& v) {
    SAFEARRAYBOUND bounds[] = {{2, 0}, {2, 0}};
    Hold(v, SafeArrayCreate(VT_VARIANT, 2, bounds));
  };
  struct Case {
    const char* what;
    std::function<void(VARIANT&)> fill;
    std::size_t leading;
    Variant texts;                // as read
    const char* error = nullptr;  // the read raises this instead
  };
  const Case cases[] = {
      {"strings, none asked", strings, 0, TextArray({})},
      {"strings, the first", strings, 1, TextArray({u"uno"})},
      {"strings, more asked than held", strings, 3, TextArray({u"uno", u"dos"})},
      {"variants of 64-bit and unsigned integers, as digits", wide, 4,
       TextArray({u"log", u"1099511627776", u"4000000000", u"18446744073709551615"})},
      {"an element without text after those asked is never looked at", objectSecond, 1, TextArray({u"log"})},
      {"an element without text among those asked", objectSecond, 2, {}, "no se puede leer: Tipo de variante"},
      {"variants by reference", byReference(VT_VARIANT, &variantsByReference), 2, TextArray({u"por referencia", u"9"})},
      {"strings by reference, lower bound below 0", byReference(VT_BSTR, &stringsByReference), 1,
       TextArray({u"antes"})},
      {"no array by reference", byReference(VT_VARIANT, &noArray), 1, TextArray({})},
      {"one-based", [](VARIANT& v) { Hold(v, ArrayOf(VT_VARIANT, 1, {VarText(L"uno"), VarText(L"dos")})); }, 2,
       TextArray({u"uno", u"dos"})},
      {"32-bit integers from lower bound 5, more asked than held",
       [](VARIANT& v) { Hold(v, ArrayOf(VT_I4, 5, {Plain<LONG>(-7), Plain<LONG>(8)})); }, 9, TextArray({u"-7", u"8"})},
      {"unsigned", [](VARIANT& v) { Hold(v, ArrayOf(VT_UI4, 0, {Plain<ULONG>(4000000000u)})); }, 1,
       TextArray({u"4000000000"})},
      {"Booleans",
       [](VARIANT& v) {
         Hold(v, ArrayOf(VT_BOOL, 0, {Plain<VARIANT_BOOL>(VARIANT_TRUE), Plain<VARIANT_BOOL>(VARIANT_FALSE)}));
       },
       2, TextArray({u"-1", u"0"})},
      {"a double", [](VARIANT& v) { Hold(v, ArrayOf(VT_VARIANT, 0, {VarOf<double>(VT_R8, 2.5)})); }, 1,
       fw::ArrayVariant({fw::DoubleToText(2.5)})},
      {"dates", [](VARIANT& v) { Hold(v, ArrayOf(VT_DATE, 0, {Plain<DATE>(45292.5)})); }, 1,
       fw::ArrayVariant({fw::DateTimeToText(45292.5)})},
      {"an empty element", [](VARIANT& v) { Hold(v, ArrayOf(VT_VARIANT, 0, {kNone})); }, 1, TextArray({u""})},
      {"an empty array", [](VARIANT& v) { Hold(v, ArrayOf(VT_VARIANT, 0, {})); }, 1, TextArray({})},
      {"a text, no array", [](VARIANT& v) { VarText(L"hola")(&v); }, 1, TextArray({})},
      {"objects, none asked", objects, 0, TextArray({})},
      {"objects", objects, 1, {}, "no admitido en los elementos de la respuesta: arreglo de 13"},
      {"two dimensions, none asked", square, 0, TextArray({})},
      {"two dimensions", square, 1, {}, "no es un arreglo de una dimensión"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Read got = ReadResponse(c.fill, c.leading);
    if (c.error) {
      EXPECT_NE(got.error.find(c.error), std::string::npos) << got.error;
    } else {
      EXPECT_EQ(got.error, "");
      EXPECT_EQ(got.texts, c.texts);
    }
  }
}

TEST_F(ComShapes, AnElementZeroWithoutTextNamesTheMethodAndTheServer) {
  const Read got =
      ReadResponse([](VARIANT& v) { Hold(v, ArrayOf(VT_VARIANT, 0, {VarOf<IUnknown*>(VT_UNKNOWN, nullptr)})); }, 1);
  EXPECT_NE(got.error.find("Procesar"), std::string::npos) << got.error;
  EXPECT_NE(got.error.find("Prueba.Formas"), std::string::npos) << got.error;
  EXPECT_NE(got.error.find("resultado 0"), std::string::npos) << got.error;
}

// Each argument goes by reference as it was given: a variant, or a BSTR of
// its text. Each comes back as its ReadBack asks: whole, as the server left
// it; or, read for nothing, never looked at, even when it holds what no
// conversion takes.
TEST_F(ComShapes, EachArgumentGoesByReferenceAndComesBackAsItsReadBackAsks) {
  std::vector<VARTYPE> types;
  std::vector<Variant> came;
  server_.answer = [&](const std::vector<VARIANT*>& args) {
    for (VARIANT* a : args) {
      types.push_back(V_VT(a));
      came.push_back(remote::win32::FromVariant(*a));
    }
    if (args.size() != 5) return DISP_E_BADPARAMCOUNT;
    VARIANT& whole = *V_VARIANTREF(args[0]);
    VariantClear(&whole);
    Hold(whole, ArrayOf(VT_VARIANT, 0, {VarOf<LONG>(VT_I4, 7), VarText(L"siete")}));
    SysFreeString(*V_BSTRREF(args[1]));
    *V_BSTRREF(args[1]) = SysAllocString(L"después");
    VARIANT& ignored = *V_VARIANTREF(args[2]);
    VariantClear(&ignored);
    VarOf<IUnknown*>(VT_UNKNOWN, nullptr)(&ignored);
    SysFreeString(*V_BSTRREF(args[3]));
    *V_BSTRREF(args[3]) = SysAllocString(L"no leído");
    return S_OK;  // the fifth left as it came
  };
  const Variant sent = fw::ArrayVariant({1, String(u"uno"), 2.5});
  const fw::Argument args[] = {
      {sent},
      {String(u"antes"), true},
      {String(u"x"), false, fw::ReadBack::Nothing},
      {String(u"y"), true, fw::ReadBack::Nothing},
      {AutomationDate{45292.25}},
  };
  const fw::Reply reply = connection_.DispatchInterface().Invoke(remote::kProcesar, args);
  const VARTYPE variant = VT_BYREF | VT_VARIANT, bstr = VT_BYREF | VT_BSTR;
  EXPECT_EQ(types, (std::vector<VARTYPE>{variant, bstr, variant, bstr, variant}));
  EXPECT_EQ(came, (std::vector<Variant>{sent, String(u"antes"), String(u"x"), String(u"y"), AutomationDate{45292.25}}));
  EXPECT_EQ(reply.result, Variant(0));
  EXPECT_EQ(reply.arguments, (std::vector<Variant>{fw::ArrayVariant({7, String(u"siete")}), String(u"después"),
                                                   Variant(), Variant(), AutomationDate{45292.25}}));
}

// Given up, a call is still out until its answer comes; the answer then
// reaches the connection with the caller's tag as it was given, and the
// next call goes out.
TEST_F(ComShapes, AGivenUpCallIsStillOutUntilItsLateAnswerBringsItsTagBack) {
  WatchingUi ui;
  fw::ScopedUi scoped(ui);
  connection_.Open();
  connection_.BusyDelayMs = 50;
  ui.busyAnswers = {true};
  // The server answers once the test lets it, or after a bound that only
  // turns a hang into a failure.
  const os::win32::UniqueKernelHandle go(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  const fw::ScopeExit letGo([&go] { SetEvent(go.get()); });
  server_.answer = Respond([&go](VARIANT& response) {
    WaitForSingleObject(go.get(), 30000);
    Hold(response, ArrayOf(VT_BSTR, 0, {Text(L"tarde"), Text(L"dos"), Text(L"tres")}));
  });
  std::vector<std::optional<fw::CallStillOut>> atWaits;
  ui.atWait = [&] { atWaits.push_back(connection_.StillOut()); };
  std::vector<fw::LateAnswer> late;
  std::optional<fw::CallStillOut> whenHeard = fw::CallStillOut{};
  connection_.OnLateAnswer = [&](const fw::LateAnswer& a) {
    late.push_back(a);
    whenHeard = connection_.StillOut();
  };

  EXPECT_FALSE(connection_.StillOut()) << "before the call";
  struct Tag {
    std::shared_ptr<int> identity;
    VariantArray request;
  };
  const Tag tag{std::make_shared<int>(7), {0, 42}};
  const fw::DateTime before = fw::Now();
  EXPECT_THROW(CallService(connection_.DispatchInterface(), remote::kProcesar, tag.request, 2, tag), fw::CallAbandoned);
  const fw::DateTime after = fw::Now();
  ASSERT_EQ(atWaits.size(), 1u);
  EXPECT_FALSE(atWaits[0]) << "still out while the call was waited for";
  const std::optional<fw::CallStillOut> out = connection_.StillOut();
  ASSERT_TRUE(out) << "given up and not answered, yet not still out";
  EXPECT_EQ(out->method, remote::kProcesar);
  EXPECT_GE(out->leftAt, before);
  EXPECT_LE(out->leftAt, after);

  // Meanwhile a call is refused at once: nothing goes out, nothing waits.
  try {
    CallService(connection_.DispatchInterface(), remote::kProcesar, {1, 5});
    ADD_FAILURE() << "a call went out behind the one still out";
  } catch (const fw::CallOutcomeUnknown& e) {
    ADD_FAILURE() << e.what();
  } catch (const fw::Exception& e) {
    EXPECT_NE(std::string(e.what()).find("aún no ha respondido a la llamada a Procesar"), std::string::npos)
        << e.what();
  }
  EXPECT_EQ(atWaits.size(), 1u) << "the refused call waited";

  SetEvent(go.get());
  const DWORD until = GetTickCount() + 20000;
  while (late.empty() && GetTickCount() < until) {
    ui.RunPosted();
    Sleep(10);
  }
  ASSERT_EQ(late.size(), 1u) << "no late answer";
  EXPECT_FALSE(whenHeard) << "still out when its answer was heard";
  EXPECT_FALSE(connection_.StillOut()) << "after its answer";
  EXPECT_EQ(late[0].method, remote::kProcesar);
  EXPECT_EQ(late[0].leftAt, out->leftAt);
  EXPECT_FALSE(late[0].error);
  const Tag* back = std::any_cast<Tag>(&late[0].tag);
  ASSERT_NE(back, nullptr) << "the tag did not come back";
  EXPECT_EQ(back->identity, tag.identity);
  EXPECT_EQ(back->request, tag.request);
  EXPECT_EQ(late[0].reply.result, Variant(0));
  EXPECT_EQ(late[0].reply.arguments, (std::vector<Variant>{Variant(), TextArray({u"tarde", u"dos"}), String()}));

  server_.answer = Respond([](VARIANT& v) { Hold(v, ArrayOf(VT_BSTR, 0, {Text(L"otra")})); });
  EXPECT_EQ(CallService(connection_.DispatchInterface(), remote::kProcesar, {1, 5}).Log(), u"otra");
  // It waited to reach the server again, then for the call: nothing still out.
  EXPECT_EQ(atWaits.size(), 3u);
  for (std::size_t i = 1; i < atWaits.size(); ++i) EXPECT_FALSE(atWaits[i]) << "wait " << i;
}

}  // namespace
