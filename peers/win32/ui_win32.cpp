// Windows: native peers for the control models, the form window, the date
// picker, the save dialog and the message boxes.
#include <windows.h>
#include <commctrl.h>
#include <commdlg.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "framework/exception.h"
#include "framework/forms.h"
#include "host/OBrelcaOPR.h"

namespace fw {

namespace {

// --- Small helpers ------------------------------------------------------------

std::wstring W(StringView s) { return std::wstring(s.begin(), s.end()); }

String U(const wchar_t* s, std::size_t n) { return String(s, s + n); }

String WindowText(HWND h) {
  const int n = GetWindowTextLengthW(h);
  std::wstring buf(static_cast<std::size_t>(n) + 1, L'\0');
  const int got = GetWindowTextW(h, buf.data(), n + 1);
  return U(buf.data(), static_cast<std::size_t>(std::max(got, 0)));
}

HMODULE ThisModule() {
  HMODULE m = nullptr;
  GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                     reinterpret_cast<LPCWSTR>(&ThisModule), &m);
  return m;
}

// Errors never leave a window procedure, hook or dialog callback: they go
// to the default error handler like any other event's.
template <class F>
LRESULT Guarded(LRESULT fallback, F&& f) noexcept {
  try {
    return f();
  } catch (...) {
    Application().HandleException(nullptr, std::current_exception());
    return fallback;
  }
}

// Model geometry is at 96 DPI.
int Dpi() {
  static const int dpi = [] {
    HDC dc = GetDC(nullptr);
    const int d = dc ? GetDeviceCaps(dc, LOGPIXELSY) : 96;
    if (dc) ReleaseDC(nullptr, dc);
    return d > 0 ? d : 96;
  }();
  return dpi;
}
int Px(int v) { return MulDiv(v, Dpi(), 96); }
int Dip(int v) { return MulDiv(v, 96, Dpi()); }

COLORREF ColorRef(TColor c) { return IsSystemColor(c) ? GetSysColor(SystemColorIndex(c)) : static_cast<COLORREF>(c); }

// System colours use the system's shared brushes; the few fixed colours of
// the screen get one brush each for the life of the module.
std::map<COLORREF, HBRUSH>& Brushes() {
  static std::map<COLORREF, HBRUSH> brushes;
  return brushes;
}

HBRUSH Brush(TColor c) {
  if (IsSystemColor(c)) return GetSysColorBrush(SystemColorIndex(c));
  HBRUSH& b = Brushes()[static_cast<COLORREF>(c)];
  if (!b) b = CreateSolidBrush(static_cast<COLORREF>(c));
  return b;
}

// --- Visual styles -------------------------------------------------------------

// A DLL does not get the process's manifest: the common controls version 6
// come from an activation context made from the module's own manifest
// (resource 2), active while windows and dialogs are made.
class VisualStyles {
 public:
  static HANDLE Context() {
    if (!ctx_) {
      wchar_t path[MAX_PATH] = {};
      GetModuleFileNameW(ThisModule(), path, MAX_PATH);
      ACTCTXW ac = {};
      ac.cbSize = sizeof ac;
      ac.dwFlags = ACTCTX_FLAG_HMODULE_VALID | ACTCTX_FLAG_RESOURCE_NAME_VALID;
      ac.hModule = ThisModule();
      ac.lpSource = path;
      ac.lpResourceName = MAKEINTRESOURCEW(2);
      HANDLE h = CreateActCtxW(&ac);
      ctx_ = h == INVALID_HANDLE_VALUE ? nullptr : h;
    }
    return ctx_;
  }
  static void Release() {
    if (ctx_) ReleaseActCtx(ctx_);
    ctx_ = nullptr;
  }

 private:
  static inline HANDLE ctx_ = nullptr;
};

class ScopedStyles {
 public:
  ScopedStyles() {
    if (HANDLE ctx = VisualStyles::Context()) active_ = ActivateActCtx(ctx, &cookie_) != FALSE;
    static bool initialised = [] {
      INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_STANDARD_CLASSES | ICC_TAB_CLASSES | ICC_DATE_CLASSES |
                                                  ICC_BAR_CLASSES | ICC_WIN95_CLASSES};
      return InitCommonControlsEx(&icc) != FALSE;
    }();
    (void)initialised;
  }
  ~ScopedStyles() {
    if (active_) DeactivateActCtx(0, cookie_);
  }
  ScopedStyles(const ScopedStyles&) = delete;
  ScopedStyles& operator=(const ScopedStyles&) = delete;

 private:
  ULONG_PTR cookie_ = 0;
  bool active_ = false;
};

// --- Window classes ----------------------------------------------------------

const wchar_t kPeerProp[] = L"VzPeer";
const wchar_t kNameProp[] = L"ComponentName";
const wchar_t kFormClass[] = L"VzForm";
const wchar_t kPaneClass[] = L"VzPane";
const wchar_t kPopupClass[] = L"VzDatePopup";
constexpr UINT kRebuildMenu = WM_APP + 1;
constexpr UINT kMakeChildren = WM_APP + 2;
constexpr UINT kFirstMenuId = 0x8000;

LRESULT CALLBACK FormProc(HWND, UINT, WPARAM, LPARAM);
LRESULT CALLBACK PopupProc(HWND, UINT, WPARAM, LPARAM);

// The classes belong to this module. Windows does not unregister a DLL's
// classes when it is unloaded, so they go with the last form: a plug-in
// loaded again, perhaps at another address, registers them anew.
bool gClassesRegistered = false;

void UnregisterClasses() {
  if (!gClassesRegistered) return;
  for (const wchar_t* name : {kFormClass, kPaneClass, kPopupClass}) UnregisterClassW(name, ThisModule());
  gClassesRegistered = false;
}

// What the module keeps for its forms (classes, brushes, the visual-styles
// context) goes with the last of them, so loading and unloading the plug-in
// leaks nothing.
void ReleaseModuleResources() {
  UnregisterClasses();
  for (auto& [color, brush] : Brushes()) DeleteObject(brush);
  Brushes().clear();
  VisualStyles::Release();
}

void RegisterClasses() {
  if (gClassesRegistered) return;
  auto reg = [](const wchar_t* name, WNDPROC proc, UINT style) {
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.style = style;
    wc.lpfnWndProc = proc;
    wc.hInstance = ThisModule();
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = name;
    RegisterClassExW(&wc);
  };
  reg(kFormClass, FormProc, CS_HREDRAW | CS_VREDRAW);
  reg(kPaneClass, DefWindowProcW, CS_HREDRAW | CS_VREDRAW);
  reg(kPopupClass, PopupProc, CS_DROPSHADOW);
  gClassesRegistered = true;
}

// --- Peers -------------------------------------------------------------------

class FormPeer;
class WinPeer;

WinPeer* PeerOf(HWND h) { return h ? static_cast<WinPeer*>(GetPropW(h, kPeerProp)) : nullptr; }

// The peer of hwnd or of its nearest ancestor below stop: a combo box's
// inner edit reports through the combo.
WinPeer* PeerBelow(HWND h, HWND stop) {
  for (; h && h != stop; h = GetParent(h))
    if (WinPeer* p = PeerOf(h)) return p;
  return nullptr;
}

// A native control mirroring one model. The peer reads the model's state
// whenever the model says what changed; the parent reflects notifications
// and colour requests back to the child's peer.
class WinPeer : public ControlPeer {
 public:
  WinPeer(TControl& model, FormPeer& form) : model_(&model), form_(form), name_(W(model.Name())) {}
  ~WinPeer() override { DestroyNative(); }

  THandle Handle() const override { return reinterpret_cast<THandle>(hwnd_); }
  HWND hwnd() const { return hwnd_; }
  TControl* model() const { return model_; }
  // The window that holds the peers of this control's children.
  virtual HWND ChildParent() const { return hwnd_; }
  // Runs once the children's peers exist.
  virtual void ChildrenMade() {}

  void Changed(Change what) override {
    if (!hwnd_ || !model_) return;
    switch (what) {
      case Change::Bounds: Place(); break;
      case Change::Visible: ShowWindow(hwnd_, model_->Visible() ? SW_SHOWNA : SW_HIDE); break;
      case Change::Enabled: EnableWindow(hwnd_, model_->Enabled()); break;
      case Change::Text:
      case Change::Caption: SetText(); break;
      case Change::Color: InvalidateRect(hwnd_, nullptr, TRUE); break;
      case Change::Hint: UpdateHint(); break;
      case Change::Focus: SetFocus(hwnd_); break;
      default: break;
    }
    ChangedMore(what);
  }

  // Reflected from the parent. Each returns true when it produced the answer.
  virtual bool OnCommand(WORD code, LRESULT& result) { return false; }
  virtual bool OnNotify(NMHDR* nm, LRESULT& result) { return false; }
  virtual bool OnCtlColor(UINT msg, HDC dc, HWND child, LRESULT& result) { return false; }
  virtual bool OnDrawItem(DRAWITEMSTRUCT* di) { return false; }

  // The colour this control paints its background with, which transparent
  // children (labels, radio buttons) show through.
  virtual TColor Background() const { return model_ ? model_->Color() : clBtnFace; }

 protected:
  virtual void ChangedMore(Change what) {}
  // Messages to the control itself, before its own procedure.
  virtual bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) { return false; }
  virtual void SetText() { SetWindowTextW(hwnd_, W(model_->Text()).c_str()); }
  virtual void Place() {
    MoveWindow(hwnd_, Px(model_->Left()), Px(model_->Top()), Px(model_->Width()), Px(model_->Height()), TRUE);
  }
  LRESULT Default(UINT msg, WPARAM wp, LPARAM lp) { return DefSubclassProc(hwnd_, msg, wp, lp); }

  // Makes the native control with the model's state.
  void Make(DWORD exStyle, const wchar_t* cls, DWORD style, HWND parent, const wchar_t* text = nullptr);
  void UpdateHint();
  HFONT Font() const;

  TControl* model_;
  FormPeer& form_;
  HWND hwnd_ = nullptr;

 private:
  static LRESULT CALLBACK Subclass(HWND h, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR ref);
  void DestroyNative() {
    if (!hwnd_) return;
    model_ = nullptr;  // the model is going: nothing may reach it now
    RemovePropW(hwnd_, kPeerProp);
    DestroyWindow(hwnd_);
    hwnd_ = nullptr;
  }
  std::wstring name_;  // what ComponentName points to
};

bool Reflect(HWND self, UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) {
  switch (msg) {
    case WM_COMMAND:
      if (lp == 0) return false;
      if (WinPeer* p = PeerBelow(reinterpret_cast<HWND>(lp), self)) return p->OnCommand(HIWORD(wp), result);
      return false;
    case WM_NOTIFY: {
      auto* nm = reinterpret_cast<NMHDR*>(lp);
      if (WinPeer* p = PeerBelow(nm->hwndFrom, self)) return p->OnNotify(nm, result);
      return false;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX:
      if (WinPeer* p = PeerBelow(reinterpret_cast<HWND>(lp), self))
        return p->OnCtlColor(msg, reinterpret_cast<HDC>(wp), reinterpret_cast<HWND>(lp), result);
      return false;
    case WM_DRAWITEM: {
      auto* di = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
      if (di->CtlType != ODT_MENU)
        if (WinPeer* p = PeerBelow(di->hwndItem, self)) {
          result = TRUE;
          return p->OnDrawItem(di);
        }
      return false;
    }
    default:
      return false;
  }
}

LRESULT CALLBACK WinPeer::Subclass(HWND h, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR id, DWORD_PTR ref) {
  auto* self = reinterpret_cast<WinPeer*>(ref);
  if (msg == WM_NCDESTROY) {
    // The window goes with its parent's: the peer forgets it.
    RemoveWindowSubclass(h, &WinPeer::Subclass, id);
    RemovePropW(h, kPeerProp);
    RemovePropW(h, kNameProp);
    if (self->hwnd_ == h) self->hwnd_ = nullptr;
    return DefSubclassProc(h, msg, wp, lp);
  }
  if (!self->model_) return DefSubclassProc(h, msg, wp, lp);
  return Guarded(0, [&]() -> LRESULT {
    LRESULT result = 0;
    if (Reflect(h, msg, wp, lp, result)) return result;
    if (self->OnMessage(msg, wp, lp, result)) return result;
    return DefSubclassProc(h, msg, wp, lp);
  });
}

// --- The form ----------------------------------------------------------------

std::vector<FormPeer*>& Forms() {
  static std::vector<FormPeer*> forms;
  return forms;
}

HHOOK gKeyHook = nullptr;
LRESULT CALLBACK KeyHook(int code, WPARAM wp, LPARAM lp);

class MenuItemPeer;

class FormPeer : public ControlPeer {
 public:
  explicit FormPeer(TCustomForm& form) : form_(form) {}
  ~FormPeer() override {
    auto& forms = Forms();
    forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
    if (forms.empty() && gKeyHook) {
      UnhookWindowsHookEx(gKeyHook);
      gKeyHook = nullptr;
    }
    if (tooltip_) DestroyWindow(tooltip_);
    if (hwnd_) {
      SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
      RemovePropW(hwnd_, kNameProp);
      // A window destroys the menu it holds; ours is destroyed below.
      SetMenu(hwnd_, nullptr);
      DestroyWindow(hwnd_);
    }
    if (menu_) DestroyMenu(menu_);
    if (font_) DeleteObject(font_);
    if (forms.empty()) ReleaseModuleResources();
  }

  THandle Handle() const override { return reinterpret_cast<THandle>(hwnd_); }
  HWND hwnd() const { return hwnd_; }
  HWND tooltip() const { return tooltip_; }
  HFONT font() const { return font_; }
  TCustomForm& model() const { return form_; }
  UINT NextId() { return nextId_++; }

  void Create();
  // The controls' windows: made when the form is first shown, or once the
  // thread's message loop runs, whichever comes first. The start hands the
  // host its handle without waiting for them.
  void MakeChildren();
  void Bind(HWND h) { hwnd_ = h; }

  void Changed(Change what) override {
    if (!hwnd_) return;
    switch (what) {
      case Change::Bounds:
        if (!sizing_) Place();
        break;
      case Change::Visible:
        if (!sizing_) ShowWindow(hwnd_, form_.Visible() ? SW_SHOW : SW_HIDE);
        break;
      case Change::Text:
      case Change::Caption: SetWindowTextW(hwnd_, W(form_.Caption()).c_str()); break;
      case Change::Color: InvalidateRect(hwnd_, nullptr, TRUE); break;
      default: break;
    }
  }

  void MenuChanged() {
    if (hwnd_ && !menuPosted_) menuPosted_ = PostMessageW(hwnd_, kRebuildMenu, 0, 0) != FALSE;
  }

  LRESULT Proc(UINT msg, WPARAM wp, LPARAM lp);

 private:
  void Place() {
    RECT r{0, 0, Px(form_.ClientWidth()), Px(form_.ClientHeight())};
    AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongW(hwnd_, GWL_STYLE)), GetMenu(hwnd_) != nullptr,
                       static_cast<DWORD>(GetWindowLongW(hwnd_, GWL_EXSTYLE)));
    SetWindowPos(hwnd_, nullptr, Px(form_.Left()), Px(form_.Top()), r.right - r.left, r.bottom - r.top,
                 SWP_NOZORDER | SWP_NOACTIVATE);
  }
  void BuildMenu();
  void AppendItems(HMENU menu, TMenuItem* parent);
  TButton* FindButton(TWinControl& in, bool wantDefault) const;
  void PressButton(bool wantDefault);

  TCustomForm& form_;
  HWND hwnd_ = nullptr;
  HWND tooltip_ = nullptr;
  HFONT font_ = nullptr;
  HMENU menu_ = nullptr;
  UINT nextId_ = 100;
  bool sizing_ = false;
  bool menuPosted_ = false;
  bool childrenMade_ = false;
  std::wstring name_;
  std::map<UINT, TMenuItem*> menuItems_;
};

// Keyboard navigation: the host's message loop knows nothing of this
// library's windows, so a hook gives each form the dialog manager's keys
// (Tab, arrows, Enter for the default button, Esc for cancel).
LRESULT CALLBACK KeyHook(int code, WPARAM wp, LPARAM lp) {
  if (code == HC_ACTION && wp == PM_REMOVE) {
    Guarded(0, [&]() -> LRESULT {
      MSG* m = reinterpret_cast<MSG*>(lp);
      if (m->message < WM_KEYFIRST || m->message > WM_KEYLAST) return 0;
      for (FormPeer* f : Forms()) {
        HWND form = f->hwnd();
        if (!form || !(m->hwnd == form || IsChild(form, m->hwnd))) continue;
        if (IsDialogMessageW(form, m)) m->message = WM_NULL;
        break;
      }
      return 0;
    });
  }
  return CallNextHookEx(gKeyHook, code, wp, lp);
}

LRESULT CALLBACK FormProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
    SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
    static_cast<FormPeer*>(cs->lpCreateParams)->Bind(h);
  }
  auto* self = reinterpret_cast<FormPeer*>(GetWindowLongPtrW(h, GWLP_USERDATA));
  if (!self) return DefWindowProcW(h, msg, wp, lp);
  return Guarded(0, [&] { return self->Proc(msg, wp, lp); });
}

HFONT WinPeer::Font() const { return form_.font(); }

void WinPeer::Make(DWORD exStyle, const wchar_t* cls, DWORD style, HWND parent, const wchar_t* text) {
  style |= WS_CHILD | WS_CLIPSIBLINGS;
  if (model_->Visible()) style |= WS_VISIBLE;
  if (!model_->Enabled()) style |= WS_DISABLED;
  const std::wstring caption = text ? std::wstring(text) : W(model_->Text());
  hwnd_ = CreateWindowExW(exStyle, cls, caption.c_str(), style, Px(model_->Left()), Px(model_->Top()),
                          Px(model_->Width()), Px(model_->Height()), parent,
                          reinterpret_cast<HMENU>(static_cast<UINT_PTR>(form_.NextId())), ThisModule(), nullptr);
  if (!hwnd_) return;
  SetPropW(hwnd_, kPeerProp, this);
  SetPropW(hwnd_, kNameProp, const_cast<wchar_t*>(name_.c_str()));
  SetWindowSubclass(hwnd_, &WinPeer::Subclass, 1, reinterpret_cast<DWORD_PTR>(this));
  SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(Font()), FALSE);
  UpdateHint();
}

void WinPeer::UpdateHint() {
  HWND tip = form_.tooltip();
  if (!tip || !hwnd_) return;
  TOOLINFOW ti = {};
  ti.cbSize = sizeof ti;
  ti.hwnd = GetParent(hwnd_);
  ti.uId = reinterpret_cast<UINT_PTR>(hwnd_);
  SendMessageW(tip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
  if (!model_->ShowHint()) return;
  std::wstring text = W(model_->Hint());
  ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  ti.lpszText = text.data();  // the tool tip keeps its own copy
  SendMessageW(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
}

// Transparent text on the background of the control it sits on.
LRESULT TransparentOn(HDC dc, const WinPeer* under, COLORREF text) {
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, text);
  const TColor bg = under ? under->Background() : clBtnFace;
  SetBkColor(dc, ColorRef(bg));
  return reinterpret_cast<LRESULT>(Brush(bg));
}

// --- Containers: panels, the scroll box, tab sheets --------------------------

class PanePeer : public WinPeer {
 public:
  PanePeer(TControl& model, FormPeer& form, HWND parent, bool bevel) : WinPeer(model, form), bevel_(bevel) {
    Make(WS_EX_CONTROLPARENT, kPaneClass, WS_CLIPCHILDREN, parent);
  }

 protected:
  void SetText() override {
    WinPeer::SetText();
    InvalidateRect(hwnd_, nullptr, TRUE);
  }
  bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override {
    switch (msg) {
      case WM_ERASEBKGND: {
        RECT r;
        GetClientRect(hwnd_, &r);
        FillRect(reinterpret_cast<HDC>(wp), &r, Brush(Background()));
        result = 1;
        return true;
      }
      case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd_, &ps);
        RECT r;
        GetClientRect(hwnd_, &r);
        if (bevel_) DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT);
        const std::wstring text = W(model_->Caption());
        if (!text.empty()) {
          HGDIOBJ old = SelectObject(dc, Font());
          SetBkMode(dc, TRANSPARENT);
          SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
          RECT t = r;
          InflateRect(&t, -Px(8), 0);
          DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &t,
                    DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
          SelectObject(dc, old);
        }
        EndPaint(hwnd_, &ps);
        result = 0;
        return true;
      }
      default:
        return false;
    }
  }

 private:
  bool bevel_;
};

class PagesPeer;

class SheetPeer : public PanePeer {
 public:
  SheetPeer(TTabSheet& model, FormPeer& form, HWND parent) : PanePeer(model, form, parent, false), sheet_(model) {}
  void ChangedMore(Change what) override;

 protected:
  void SetText() override;
  void Place() override;  // the page control places its sheets

 private:
  TTabSheet& sheet_;
};

// --- Page control --------------------------------------------------------------

// Only the tabs that show are in the tab control; the active page's sheet
// is the one shown.
class PagesPeer : public WinPeer {
 public:
  PagesPeer(TPageControl& model, FormPeer& form, HWND parent) : WinPeer(model, form), pages_(model) {
    Make(WS_EX_CONTROLPARENT, WC_TABCONTROLW, WS_TABSTOP | WS_CLIPCHILDREN | TCS_FOCUSONBUTTONDOWN, parent, L"");
  }
  void ChildrenMade() override { Sync(); }

  void Sync() {
    if (!hwnd_ || !model_) return;
    TabCtrl_DeleteAllItems(hwnd_);
    tabs_.clear();
    for (int i = 0; i < pages_.PageCount(); ++i) {
      TTabSheet* p = pages_.Pages(i);
      if (!p->TabVisible()) continue;
      std::wstring text = W(p->Caption());
      TCITEMW item = {};
      item.mask = TCIF_TEXT;
      item.pszText = text.data();
      SendMessageW(hwnd_, TCM_INSERTITEMW, tabs_.size(), reinterpret_cast<LPARAM>(&item));
      tabs_.push_back(p);
    }
    const auto at = std::find(tabs_.begin(), tabs_.end(), pages_.ActivePage());
    TabCtrl_SetCurSel(hwnd_, at == tabs_.end() ? -1 : static_cast<int>(at - tabs_.begin()));
    LayoutSheets();
  }

  void LayoutSheets() {
    RECT r;
    GetClientRect(hwnd_, &r);
    TabCtrl_AdjustRect(hwnd_, FALSE, &r);
    for (int i = 0; i < pages_.PageCount(); ++i) {
      TTabSheet* p = pages_.Pages(i);
      HWND sheet = p->Peer() ? reinterpret_cast<HWND>(p->Peer()->Handle()) : nullptr;
      if (!sheet) continue;
      MoveWindow(sheet, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
      const bool show = p == pages_.ActivePage() && p->Visible() && p->TabVisible();
      ShowWindow(sheet, show ? SW_SHOWNA : SW_HIDE);
    }
  }

  bool OnNotify(NMHDR* nm, LRESULT& result) override {
    if (nm->hwndFrom != hwnd_ || nm->code != TCN_SELCHANGE) return false;
    const int i = TabCtrl_GetCurSel(hwnd_);
    if (i >= 0 && i < static_cast<int>(tabs_.size())) pages_.UserSelectPage(tabs_[static_cast<std::size_t>(i)]);
    Sync();
    result = 0;
    return true;
  }

 protected:
  void ChangedMore(Change what) override {
    if (what == Change::ActivePage || what == Change::Items) Sync();
  }
  void Place() override {
    WinPeer::Place();
    LayoutSheets();
  }
  void SetText() override {}

 private:
  TPageControl& pages_;
  std::vector<TTabSheet*> tabs_;
};

PagesPeer* PagesOf(TTabSheet& sheet) {
  TPageControl* pc = sheet.PageControl();
  return pc ? dynamic_cast<PagesPeer*>(pc->Peer()) : nullptr;
}

void SheetPeer::ChangedMore(Change what) {
  if (what == Change::TabVisible || what == Change::Visible)
    if (PagesPeer* p = PagesOf(sheet_)) p->Sync();
}
void SheetPeer::SetText() {
  if (PagesPeer* p = PagesOf(sheet_)) p->Sync();
}
void SheetPeer::Place() {
  if (PagesPeer* p = PagesOf(sheet_)) p->LayoutSheets();
}

// --- Group boxes and radio groups --------------------------------------------

// A group box that holds its controls as child windows: it paints its own
// background (the button class does not) and passes its children's
// notifications on.
class GroupPeer : public WinPeer {
 public:
  GroupPeer(TControl& model, FormPeer& form, HWND parent) : WinPeer(model, form) {
    Make(WS_EX_CONTROLPARENT, WC_BUTTONW, BS_GROUPBOX | WS_CLIPCHILDREN, parent);
  }
  bool OnCtlColor(UINT msg, HDC dc, HWND child, LRESULT& result) override {
    result = TransparentOn(dc, PeerOf(GetParent(hwnd_)), GetSysColor(COLOR_BTNTEXT));
    return true;
  }

 protected:
  bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override {
    if (msg != WM_ERASEBKGND) return false;
    RECT r;
    GetClientRect(hwnd_, &r);
    FillRect(reinterpret_cast<HDC>(wp), &r, Brush(Background()));
    result = 1;
    return true;
  }
};

class RadioGroupPeer : public GroupPeer {
 public:
  RadioGroupPeer(TRadioGroup& model, FormPeer& form, HWND parent) : GroupPeer(model, form, parent), group_(model) {
    MakeButtons();
  }

 protected:
  void ChangedMore(Change what) override {
    switch (what) {
      case Change::Items: MakeButtons(); break;
      case Change::ItemIndex: Check(); break;
      case Change::Bounds: LayoutButtons(); break;
      case Change::Enabled:
        for (HWND b : buttons_) EnableWindow(b, model_->Enabled());
        break;
      default: break;
    }
  }
  bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override {
    if (msg == WM_COMMAND && HIWORD(wp) == BN_CLICKED) {
      const auto at = std::find(buttons_.begin(), buttons_.end(), reinterpret_cast<HWND>(lp));
      if (at == buttons_.end()) return false;
      group_.UserClick(static_cast<int>(at - buttons_.begin()));
      Check();  // the model decides which one is chosen
      result = 0;
      return true;
    }
    if (msg == WM_CTLCOLORSTATIC || msg == WM_CTLCOLORBTN) {
      result = TransparentOn(reinterpret_cast<HDC>(wp), this, GetSysColor(COLOR_BTNTEXT));
      return true;
    }
    return GroupPeer::OnMessage(msg, wp, lp, result);
  }

 private:
  void MakeButtons() {
    for (HWND b : buttons_) DestroyWindow(b);
    buttons_.clear();
    for (std::size_t i = 0; i < group_.Items().size(); ++i) {
      DWORD style = WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP : 0);
      if (!model_->Enabled()) style |= WS_DISABLED;
      HWND b = CreateWindowExW(0, WC_BUTTONW, W(group_.Items()[i]).c_str(), style, 0, 0, 0, 0, hwnd_,
                               reinterpret_cast<HMENU>(static_cast<UINT_PTR>(form_.NextId())), ThisModule(), nullptr);
      SendMessageW(b, WM_SETFONT, reinterpret_cast<WPARAM>(Font()), FALSE);
      buttons_.push_back(b);
    }
    LayoutButtons();
    Check();
  }
  // Items run down the columns, each column as high as the tallest.
  void LayoutButtons() {
    const int n = static_cast<int>(buttons_.size());
    if (n == 0) return;
    const int cols = std::max(1, std::min(group_.Columns(), n));
    const int perCol = (n + cols - 1) / cols;
    RECT r;
    GetClientRect(hwnd_, &r);
    const int top = model_->Caption().empty() ? Px(6) : Px(16);
    const int left = Px(10), bottom = Px(4);
    const int colW = static_cast<int>(r.right - left - Px(4)) / cols;
    const int rowH = std::max<int>(1, (r.bottom - top - bottom) / perCol);
    const int h = std::min(rowH, Px(20));
    for (int i = 0; i < n; ++i) {
      const int c = i / perCol, row = i % perCol;
      MoveWindow(buttons_[static_cast<std::size_t>(i)], left + c * colW, top + row * rowH + (rowH - h) / 2,
                 colW - Px(4), h, TRUE);
    }
  }
  // The chosen item carries the tab stop, as in a dialog.
  void Check() {
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
      const bool on = static_cast<int>(i) == group_.ItemIndex();
      SendMessageW(buttons_[i], BM_SETCHECK, on ? BST_CHECKED : BST_UNCHECKED, 0);
      const bool stop = on || (group_.ItemIndex() < 0 && i == 0);
      LONG style = GetWindowLongW(buttons_[i], GWL_STYLE);
      SetWindowLongW(buttons_[i], GWL_STYLE, stop ? style | WS_TABSTOP : style & ~WS_TABSTOP);
    }
  }

  TRadioGroup& group_;
  std::vector<HWND> buttons_;
};

// --- Labels and pictures --------------------------------------------------------

class LabelPeer : public WinPeer {
 public:
  LabelPeer(TLabel& model, FormPeer& form, HWND parent) : WinPeer(model, form) {
    Make(0, WC_STATICW, SS_LEFTNOWORDWRAP, parent);
    if (model.FontSize() > 0 || model.FontBold()) {
      LOGFONTW lf = {};
      GetObjectW(Font(), sizeof lf, &lf);
      if (model.FontSize() > 0) lf.lfHeight = -MulDiv(model.FontSize(), Dpi(), 72);
      if (model.FontBold()) lf.lfWeight = FW_BOLD;
      font_ = CreateFontIndirectW(&lf);
      SendMessageW(hwnd_, WM_SETFONT, reinterpret_cast<WPARAM>(font_), FALSE);
    }
    Place();
  }
  // As wide as its text at least: a caption is never cut to the designed box.
  void Place() override {
    std::wstring text = W(model_->Caption());
    HDC dc = GetDC(hwnd_);
    HGDIOBJ old = SelectObject(dc, font_ ? font_ : Font());
    RECT r{0, 0, 0, 0};
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_SINGLELINE);
    SelectObject(dc, old);
    ReleaseDC(hwnd_, dc);
    MoveWindow(hwnd_, Px(model_->Left()), Px(model_->Top()), std::max<int>(Px(model_->Width()), r.right),
               std::max<int>(Px(model_->Height()), r.bottom), TRUE);
  }
  ~LabelPeer() override {
    if (font_) {
      if (hwnd()) SendMessageW(hwnd(), WM_SETFONT, 0, FALSE);
      DeleteObject(font_);
    }
  }
  bool OnCtlColor(UINT msg, HDC dc, HWND child, LRESULT& result) override {
    if (msg != WM_CTLCOLORSTATIC) return false;
    (void)child;
    result = TransparentOn(dc, PeerOf(GetParent(hwnd_)), GetSysColor(COLOR_BTNTEXT));
    return true;
  }

 protected:
  void SetText() override {
    WinPeer::SetText();
    Place();
    // Transparent text leaves the old one behind unless the parent repaints.
    RECT r;
    GetWindowRect(hwnd_, &r);
    MapWindowPoints(nullptr, GetParent(hwnd_), reinterpret_cast<POINT*>(&r), 2);
    InvalidateRect(GetParent(hwnd_), &r, TRUE);
  }

 private:
  HFONT font_ = nullptr;
};

// The title band's logo: a ledger sheet with a tick, drawn so it scales.
void DrawLogo(HDC dc, RECT r) {
  const int s = std::min(r.right - r.left, r.bottom - r.top);
  const int x = r.left + (r.right - r.left - s) / 2, y = r.top + (r.bottom - r.top - s) / 2;
  auto at = [&](int px, int py) { return POINT{x + MulDiv(px, s, 32), y + MulDiv(py, s, 32)}; };
  HBRUSH blue = CreateSolidBrush(RGB(0, 84, 147));
  HPEN none = static_cast<HPEN>(GetStockObject(NULL_PEN));
  HGDIOBJ oldPen = SelectObject(dc, none), oldBrush = SelectObject(dc, blue);
  const POINT a = at(1, 1), b = at(31, 31);
  RoundRect(dc, a.x, a.y, b.x, b.y, MulDiv(8, s, 32), MulDiv(8, s, 32));
  HBRUSH paper = CreateSolidBrush(RGB(255, 255, 255));
  SelectObject(dc, paper);
  const POINT p1 = at(8, 6), p2 = at(22, 26);
  Rectangle(dc, p1.x, p1.y, p2.x, p2.y);
  HPEN line = CreatePen(PS_SOLID, std::max(1, s / 24), RGB(120, 160, 200));
  SelectObject(dc, line);
  for (int row = 10; row <= 22; row += 4) {
    const POINT l1 = at(10, row), l2 = at(20, row);
    MoveToEx(dc, l1.x, l1.y, nullptr);
    LineTo(dc, l2.x, l2.y);
  }
  HPEN tick = CreatePen(PS_SOLID, std::max(2, s / 10), RGB(46, 170, 80));
  SelectObject(dc, tick);
  const POINT t1 = at(16, 20), t2 = at(20, 25), t3 = at(28, 12);
  MoveToEx(dc, t1.x, t1.y, nullptr);
  LineTo(dc, t2.x, t2.y);
  LineTo(dc, t3.x, t3.y);
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(tick);
  DeleteObject(line);
  DeleteObject(paper);
  DeleteObject(blue);
}

class ImagePeer : public WinPeer {
 public:
  ImagePeer(TImage& model, FormPeer& form, HWND parent) : WinPeer(model, form), image_(model) {
    Make(0, kPaneClass, 0, parent, L"");
  }
  TColor Background() const override {
    const WinPeer* under = PeerOf(GetParent(hwnd()));
    return under ? under->Background() : clBtnFace;
  }

 protected:
  void SetText() override {}
  bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override {
    if (msg == WM_ERASEBKGND) {
      RECT r;
      GetClientRect(hwnd_, &r);
      FillRect(reinterpret_cast<HDC>(wp), &r, Brush(Background()));
      result = 1;
      return true;
    }
    if (msg != WM_PAINT) return false;
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd_, &ps);
    RECT r;
    GetClientRect(hwnd_, &r);
    if (image_.Picture == u"logo") DrawLogo(dc, r);
    EndPaint(hwnd_, &ps);
    result = 0;
    return true;
  }

 private:
  TImage& image_;
};

// --- Edit boxes, combo boxes, the memo -----------------------------------------

// The background the model asks for, also while the box is disabled or
// read-only (then the control asks with WM_CTLCOLORSTATIC).
LRESULT FieldColors(HDC dc, const TControl& model) {
  SetBkColor(dc, ColorRef(model.Color()));
  SetTextColor(dc, GetSysColor(model.Enabled() ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
  return reinterpret_cast<LRESULT>(Brush(model.Color()));
}

class EditPeer : public WinPeer {
 public:
  EditPeer(TEdit& model, FormPeer& form, HWND parent) : WinPeer(model, form), edit_(model) {
    updating_ = true;
    Make(WS_EX_CLIENTEDGE, WC_EDITW, WS_TABSTOP | ES_AUTOHSCROLL | (model.ReadOnly() ? ES_READONLY : 0), parent);
    updating_ = false;
    SendMessageW(hwnd_, EM_SETLIMITTEXT, static_cast<WPARAM>(model.MaxLength()), 0);
  }
  bool OnCommand(WORD code, LRESULT& result) override {
    if (code != EN_CHANGE || updating_) return false;
    edit_.UserSetText(WindowText(hwnd_));
    return false;
  }
  bool OnCtlColor(UINT msg, HDC dc, HWND child, LRESULT& result) override {
    result = FieldColors(dc, edit_);
    return true;
  }

 protected:
  void SetText() override {
    updating_ = true;
    WinPeer::SetText();
    updating_ = false;
  }
  void ChangedMore(Change what) override {
    if (what == Change::MaxLength) SendMessageW(hwnd_, EM_SETLIMITTEXT, static_cast<WPARAM>(edit_.MaxLength()), 0);
    if (what == Change::ReadOnly) SendMessageW(hwnd_, EM_SETREADONLY, edit_.ReadOnly(), 0);
  }
  // A typed character passes the model's key filter first; a null one is
  // dropped, a changed one goes on in its place.
  bool OnMessage(UINT msg, WPARAM wp, LPARAM lp, LRESULT& result) override {
    if (msg != WM_CHAR) return false;
    const char16_t key = edit_.KeyPress(static_cast<char16_t>(wp));
    result = key == 0 ? 0 : Default(msg, key, lp);
    return true;
  }

 private:
  TEdit& edit_;
  bool updating_ = false;
};

class ComboPeer : public WinPeer {
 public:
  ComboPeer(TComboBox& model, FormPeer& form, HWND parent) : WinPeer(model, form), combo_(model) {
    updating_ = true;
    Make(0, WC_COMBOBOXW, WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL, parent, L"");
    FillItems();
    updating_ = false;
  }
  bool OnCommand(WORD code, LRESULT& result) override {
    if (updating_) return false;
    if (code == CBN_SELCHANGE) {
      const int i = static_cast<int>(SendMessageW(hwnd_, CB_GETCURSEL, 0, 0));
      if (i >= 0) combo_.UserSelect(i);
    } else if (code == CBN_EDITCHANGE) {
      combo_.UserSetText(WindowText(hwnd_));
    }
    return false;
  }
  bool OnCtlColor(UINT msg, HDC dc, HWND child, LRESULT& result) override {
    if (msg == WM_CTLCOLORLISTBOX) return false;
    result = FieldColors(dc, combo_);
    return true;
  }

 protected:
  // The window's height includes the drop-down list.
  void Place() override {
    MoveWindow(hwnd_, Px(model_->Left()), Px(model_->Top()), Px(model_->Width()), Px(model_->Height() + 160), TRUE);
  }
  void SetText() override { ShowState(); }
  void ChangedMore(Change what) override {
    if (what == Change::Items) FillItems();
    if (what == Change::ItemIndex) ShowState();
  }

 private:
  void FillItems() {
    updating_ = true;
    SendMessageW(hwnd_, CB_RESETCONTENT, 0, 0);
    for (const auto& item : combo_.Items()) SendMessageW(hwnd_, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(W(item).c_str()));
    updating_ = false;
    ShowState();
  }
  void ShowState() {
    updating_ = true;
    SendMessageW(hwnd_, CB_SETCURSEL, static_cast<WPARAM>(combo_.ItemIndex()), 0);
    if (combo_.ItemIndex() < 0) SetWindowTextW(hwnd_, W(combo_.Text()).c_str());
    updating_ = false;
  }

  TComboBox& combo_;
  bool updating_ = false;
};

// The run log. Lines are appended at the end of the text, wherever the user
// left the caret; the text is never rewritten.
class MemoPeer : public WinPeer {
 public:
  MemoPeer(TMemo& model, FormPeer& form, HWND parent) : WinPeer(model, form), memo_(model) {
    DWORD style = WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | ES_NOHIDESEL;
    if (model.ReadOnly()) style |= ES_READONLY;
    const auto bars = model.ScrollBars();
    if (bars == TScrollStyle::Vertical || bars == TScrollStyle::Both) style |= WS_VSCROLL;
    if (bars == TScrollStyle::Horizontal || bars == TScrollStyle::Both) style |= WS_HSCROLL | ES_AUTOHSCROLL;
    Make(WS_EX_CLIENTEDGE, WC_EDITW, style, parent, L"");
    // Without this the control stops at 30,000 characters.
    SendMessageW(hwnd_, EM_SETLIMITTEXT, 0, 0);
    for (const auto& line : model.Lines().Items()) Append(line);
  }
  bool OnCtlColor(UINT msg, HDC dc, HWND child, LRESULT& result) override {
    result = FieldColors(dc, memo_);
    return true;
  }

 protected:
  void SetText() override {}
  void ChangedMore(Change what) override {
    if (what == Change::LineAdded && memo_.Lines().Count() > 0) Append(memo_.Lines()[memo_.Lines().Count() - 1]);
    if (what == Change::LinesCleared) SetWindowTextW(hwnd_, L"");
  }

 private:
  void Append(const String& line) {
    // EM_SETSEL(-1, -1) would leave the caret where the user clicked.
    const LRESULT end = GetWindowTextLengthW(hwnd_);
    SendMessageW(hwnd_, EM_SETSEL, static_cast<WPARAM>(end), end);
    const std::wstring text = W(line) + L"\r\n";
    SendMessageW(hwnd_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(text.c_str()));
  }
  TMemo& memo_;
};

// --- Buttons -------------------------------------------------------------------

class ButtonPeer : public WinPeer {
 public:
  ButtonPeer(TButton& model, FormPeer& form, HWND parent) : WinPeer(model, form) {
    Make(0, WC_BUTTONW, WS_TABSTOP | (model.Default() ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON), parent);
  }
  bool OnCommand(WORD code, LRESULT& result) override {
    if (code != BN_CLICKED) return false;
    model_->Click();
    result = 0;
    return true;
  }

 protected:
  ButtonPeer(TButton& model, FormPeer& form, HWND parent, DWORD style) : WinPeer(model, form) {
    Make(0, WC_BUTTONW, WS_TABSTOP | style, parent);
  }
};

// A small month page: header band, rings and a grid of days.
void DrawCalendar(HDC dc, RECT r, bool enabled) {
  const int s = std::min(r.right - r.left, r.bottom - r.top) - Px(4);
  if (s <= 4) return;
  const int x = r.left + (r.right - r.left - s) / 2, y = r.top + (r.bottom - r.top - s) / 2;
  const COLORREF frame = enabled ? RGB(60, 60, 60) : GetSysColor(COLOR_GRAYTEXT);
  const COLORREF band = enabled ? RGB(200, 40, 40) : GetSysColor(COLOR_GRAYTEXT);
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  HBRUSH head = CreateSolidBrush(band);
  HBRUSH dots = CreateSolidBrush(frame);
  HPEN pen = CreatePen(PS_SOLID, 1, frame);
  HGDIOBJ oldPen = SelectObject(dc, pen), oldBrush = SelectObject(dc, white);
  Rectangle(dc, x, y + s / 8, x + s, y + s);
  RECT h{x + 1, y + s / 8 + 1, x + s - 1, y + s / 8 + s / 4};
  FillRect(dc, &h, head);
  for (int i = 1; i <= 2; ++i) {
    const int rx = x + i * s / 3;
    MoveToEx(dc, rx, y, nullptr);
    LineTo(dc, rx, y + s / 4);
  }
  const int cell = std::max(2, (s - 4) / 4);
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 4; ++col) {
      const int cx = x + 2 + col * cell + cell / 4, cy = y + s / 8 + s / 4 + 2 + row * (s * 5 / 8 - 4) / 3;
      RECT d{cx, cy, cx + std::max(1, cell / 2), cy + std::max(1, cell / 3)};
      FillRect(dc, &d, dots);
    }
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(pen);
  DeleteObject(dots);
  DeleteObject(head);
  DeleteObject(white);
}

// The date picker's button: flat, a calendar picture, an edge only while
// pressed or focused.
class DateButtonPeer : public ButtonPeer {
 public:
  DateButtonPeer(TButton& model, FormPeer& form, HWND parent) : ButtonPeer(model, form, parent, BS_OWNERDRAW) {}
  bool OnDrawItem(DRAWITEMSTRUCT* di) override {
    RECT r = di->rcItem;
    const WinPeer* under = PeerOf(GetParent(hwnd_));
    FillRect(di->hDC, &r, Brush(under ? under->Background() : clBtnFace));
    const bool pressed = (di->itemState & ODS_SELECTED) != 0;
    if (pressed) DrawEdge(di->hDC, &r, BDR_SUNKENOUTER, BF_RECT);
    RECT pic = r;
    if (pressed) OffsetRect(&pic, 1, 1);
    DrawCalendar(di->hDC, pic, (di->itemState & ODS_DISABLED) == 0);
    if (di->itemState & ODS_FOCUS) {
      InflateRect(&r, -2, -2);
      DrawFocusRect(di->hDC, &r);
    }
    return true;
  }
};

// --- Building the tree ---------------------------------------------------------

std::unique_ptr<WinPeer> MakePeer(TControl& c, FormPeer& form, HWND parent) {
  if (auto* x = dynamic_cast<host::TQsFecha*>(&c)) return std::make_unique<DateButtonPeer>(*x, form, parent);
  if (auto* x = dynamic_cast<TButton*>(&c)) return std::make_unique<ButtonPeer>(*x, form, parent);
  if (auto* x = dynamic_cast<TTabSheet*>(&c)) return std::make_unique<SheetPeer>(*x, form, parent);
  if (auto* x = dynamic_cast<TPageControl*>(&c)) return std::make_unique<PagesPeer>(*x, form, parent);
  if (auto* x = dynamic_cast<TRadioGroup*>(&c)) return std::make_unique<RadioGroupPeer>(*x, form, parent);
  if (dynamic_cast<TGroupBox*>(&c)) return std::make_unique<GroupPeer>(c, form, parent);
  if (auto* x = dynamic_cast<TMemo*>(&c)) return std::make_unique<MemoPeer>(*x, form, parent);
  if (auto* x = dynamic_cast<TEdit*>(&c)) return std::make_unique<EditPeer>(*x, form, parent);
  if (auto* x = dynamic_cast<TComboBox*>(&c)) return std::make_unique<ComboPeer>(*x, form, parent);
  if (auto* x = dynamic_cast<TLabel*>(&c)) return std::make_unique<LabelPeer>(*x, form, parent);
  if (auto* x = dynamic_cast<TImage*>(&c)) return std::make_unique<ImagePeer>(*x, form, parent);
  if (dynamic_cast<TPanel*>(&c)) return std::make_unique<PanePeer>(c, form, parent, true);
  if (dynamic_cast<TWinControl*>(&c)) return std::make_unique<PanePeer>(c, form, parent, false);
  return nullptr;
}

// Tab order and z-order follow reading order: rows from top to bottom (a
// control whose top lies above the middle of the row's first one shares its
// row), left to right within a row. A label goes right before the field it
// names, which is where screen readers look for a field's name.
std::vector<TControl*> ReadingOrder(std::vector<TControl*> cs) {
  std::stable_sort(cs.begin(), cs.end(), [](TControl* a, TControl* b) { return a->Top() < b->Top(); });
  std::vector<TControl*> out;
  for (std::size_t i = 0; i < cs.size();) {
    const int middle = cs[i]->Top() + std::max(cs[i]->Height(), 2) / 2;
    std::size_t j = i + 1;
    while (j < cs.size() && cs[j]->Top() < middle) ++j;
    std::stable_sort(cs.begin() + static_cast<long>(i), cs.begin() + static_cast<long>(j),
                     [](TControl* a, TControl* b) { return a->Left() < b->Left(); });
    out.insert(out.end(), cs.begin() + static_cast<long>(i), cs.begin() + static_cast<long>(j));
    i = j;
  }
  for (TControl* c : std::vector<TControl*>(out)) {
    auto* label = dynamic_cast<TLabel*>(c);
    if (!label || !label->FocusControl()) continue;
    auto field = std::find(out.begin(), out.end(), static_cast<TControl*>(label->FocusControl()));
    if (field == out.end()) continue;
    out.erase(std::find(out.begin(), out.end(), c));
    field = std::find(out.begin(), out.end(), static_cast<TControl*>(label->FocusControl()));
    out.insert(field, c);
  }
  return out;
}

void BuildChildren(TWinControl& parent, HWND parentHwnd, FormPeer& form) {
  std::vector<TControl*> made;
  for (int i = 0; i < parent.ControlCount(); ++i) {
    TControl* c = parent.Controls(i);
    auto peer = MakePeer(*c, form, parentHwnd);
    if (!peer || !peer->hwnd()) continue;
    WinPeer* raw = peer.get();
    c->AttachPeer(std::move(peer));
    if (auto* w = dynamic_cast<TWinControl*>(c)) BuildChildren(*w, raw->ChildParent(), form);
    raw->ChildrenMade();
    made.push_back(c);
  }
  HWND after = HWND_TOP;
  for (TControl* c : ReadingOrder(made)) {
    HWND h = reinterpret_cast<HWND>(c->Peer()->Handle());
    SetWindowPos(h, after, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    after = h;
  }
}

// Menu items tell the form to rebuild its bar once the model is settled.
class MenuItemPeer : public ControlPeer {
 public:
  explicit MenuItemPeer(FormPeer& form) : form_(form) {}
  void Changed(Change) override { form_.MenuChanged(); }
  THandle Handle() const override { return 0; }

 private:
  FormPeer& form_;
};

void FormPeer::Create() {
  RegisterClasses();
  LOGFONTW lf = {};
  lf.lfHeight = -MulDiv(8, Dpi(), 72);
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfQuality = CLEARTYPE_QUALITY;
  const std::wstring face = W(form_.FontName());
  wcsncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
  font_ = CreateFontIndirectW(&lf);

  const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  const DWORD exStyle = WS_EX_CONTROLPARENT;
  RECT r{0, 0, Px(form_.ClientWidth()), Px(form_.ClientHeight())};
  AdjustWindowRectEx(&r, style, FALSE, exStyle);
  hwnd_ = CreateWindowExW(exStyle, kFormClass, W(form_.Caption()).c_str(), style, Px(form_.Left()), Px(form_.Top()),
                          r.right - r.left, r.bottom - r.top, reinterpret_cast<HWND>(Application().Handle()),
                          nullptr, ThisModule(), this);
  if (!hwnd_) return;
  name_ = W(form_.Name());
  SetPropW(hwnd_, kNameProp, const_cast<wchar_t*>(name_.c_str()));
  Forms().push_back(this);
  if (!gKeyHook) gKeyHook = SetWindowsHookExW(WH_GETMESSAGE, KeyHook, nullptr, GetCurrentThreadId());

  PostMessageW(hwnd_, kMakeChildren, 0, 0);
  if (form_.Visible()) ShowWindow(hwnd_, SW_SHOW);
}

void FormPeer::MakeChildren() {
  if (childrenMade_ || !hwnd_) return;
  childrenMade_ = true;
  ScopedStyles styles;
  tooltip_ = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                             CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr,
                             ThisModule(), nullptr);
  BuildChildren(form_, hwnd_, *this);
  if (TMainMenu* m = form_.Menu()) {
    std::vector<TMenuItem*> todo{m->Items()};
    while (!todo.empty()) {
      TMenuItem* i = todo.back();
      todo.pop_back();
      i->AttachPeer(std::make_unique<MenuItemPeer>(*this));
      for (int k = 0; k < i->Count(); ++k) todo.push_back(i->Items(k));
    }
  }
  BuildMenu();
  Place();
  if (TWinControl* active = form_.ActiveControl())
    if (active->Peer()) SetFocus(reinterpret_cast<HWND>(active->Peer()->Handle()));
}

void FormPeer::AppendItems(HMENU menu, TMenuItem* parent) {
  for (int i = 0; i < parent->Count(); ++i) {
    TMenuItem* item = parent->Items(i);
    const std::wstring caption = W(item->Caption());
    if (caption == L"-") {
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    } else if (item->Count() > 0) {
      HMENU sub = CreatePopupMenu();
      AppendItems(sub, item);
      AppendMenuW(menu, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(sub), caption.c_str());
    } else {
      const UINT id = kFirstMenuId + static_cast<UINT>(menuItems_.size());
      menuItems_[id] = item;
      AppendMenuW(menu, MF_STRING | (item->Checked() ? MF_CHECKED : 0), id, caption.c_str());
    }
  }
}

void FormPeer::BuildMenu() {
  menuPosted_ = false;
  TMainMenu* m = form_.Menu();
  HMENU bar = nullptr;
  menuItems_.clear();
  if (m && m->Items()->Count() > 0) {
    bar = CreateMenu();
    AppendItems(bar, m->Items());
  }
  SetMenu(hwnd_, bar);
  if (menu_) DestroyMenu(menu_);
  menu_ = bar;
  DrawMenuBar(hwnd_);
}

TButton* FormPeer::FindButton(TWinControl& in, bool wantDefault) const {
  for (int i = 0; i < in.ControlCount(); ++i) {
    TControl* c = in.Controls(i);
    if (auto* b = dynamic_cast<TButton*>(c); b && (wantDefault ? b->Default() : b->Cancel())) return b;
    if (auto* w = dynamic_cast<TWinControl*>(c))
      if (TButton* b = FindButton(*w, wantDefault)) return b;
  }
  return nullptr;
}

// Enter and Esc from the dialog manager: the default or the cancel button,
// when it can be pressed.
void FormPeer::PressButton(bool wantDefault) {
  TButton* b = FindButton(form_, wantDefault);
  if (!b || !b->Peer()) return;
  HWND h = reinterpret_cast<HWND>(b->Peer()->Handle());
  if (h && IsWindowEnabled(h) && IsWindowVisible(h)) b->Click();
}

LRESULT FormPeer::Proc(UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT result = 0;
  if (Reflect(hwnd_, msg, wp, lp, result)) return result;
  switch (msg) {
    case WM_COMMAND:
      if (lp == 0 && HIWORD(wp) == 0 && LOWORD(wp) >= kFirstMenuId) {
        auto it = menuItems_.find(LOWORD(wp));
        if (it != menuItems_.end()) it->second->Click();
        return 0;
      }
      if (lp == 0 && LOWORD(wp) == IDCANCEL) {
        PressButton(false);
        return 0;
      }
      if (lp == 0) {
        PressButton(true);
        return 0;
      }
      break;
    case DM_GETDEFID:
      if (TButton* b = FindButton(form_, true); b && b->Peer())
        return MAKELRESULT(GetDlgCtrlID(reinterpret_cast<HWND>(b->Peer()->Handle())), DC_HASDEFID);
      return 0;
    case WM_SIZE:
      if (wp != SIZE_MINIMIZED && !sizing_) {
        sizing_ = true;
        form_.SetClientSize(Dip(LOWORD(lp)), Dip(HIWORD(lp)));
        sizing_ = false;
      }
      return 0;
    case WM_WINDOWPOSCHANGING:
      if (reinterpret_cast<WINDOWPOS*>(lp)->flags & SWP_SHOWWINDOW) MakeChildren();
      break;
    case kMakeChildren:
      MakeChildren();
      return 0;
    case WM_SHOWWINDOW:
      if (wp) MakeChildren();
      if (!sizing_) {
        sizing_ = true;
        form_.SetVisible(wp != FALSE);
        sizing_ = false;
      }
      break;
    case WM_CLOSE:
      form_.Close();
      return 0;
    case kRebuildMenu:
      BuildMenu();
      return 0;
    case WM_NCDESTROY: {
      // Destroyed from outside (the host's window went): forget it.
      HWND h = hwnd_;
      SetWindowLongPtrW(h, GWLP_USERDATA, 0);
      RemovePropW(h, kNameProp);
      hwnd_ = nullptr;
      tooltip_ = nullptr;
      menu_ = nullptr;  // went with the window
      return DefWindowProcW(h, msg, wp, lp);
    }
    default:
      break;
  }
  return DefWindowProcW(hwnd_, msg, wp, lp);
}

// --- The date picker's popup -----------------------------------------------------

struct PickState {
  HWND calendar = nullptr;
  bool done = false;
  std::optional<SYSTEMTIME> day;
};

LRESULT CALLBACK PopupProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_NCCREATE)
    SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams));
  auto* st = reinterpret_cast<PickState*>(GetWindowLongPtrW(h, GWLP_USERDATA));
  if (st) {
    if (msg == WM_NOTIFY) {
      auto* nm = reinterpret_cast<NMHDR*>(lp);
      if (nm->hwndFrom == st->calendar && nm->code == MCN_SELECT) {
        st->day = reinterpret_cast<NMSELCHANGE*>(lp)->stSelStart;
        st->done = true;
        return 0;
      }
    }
    if (msg == WM_CLOSE || msg == WM_CANCELMODE) {
      st->done = true;
      return 0;
    }
    // Destroyed with its owner (the host's window went): the picker's loop
    // must end too.
    if (msg == WM_NCDESTROY) st->done = true;
  }
  return DefWindowProcW(h, msg, wp, lp);
}

std::optional<TDateTime> RunPicker(TControl& anchor) {
  ScopedStyles styles;
  RegisterClasses();
  HWND anchorHwnd = anchor.Peer() ? reinterpret_cast<HWND>(anchor.Peer()->Handle()) : nullptr;
  HWND owner = anchorHwnd ? GetAncestor(anchorHwnd, GA_ROOT) : reinterpret_cast<HWND>(Application().Handle());
  PickState st;
  HWND popup = CreateWindowExW(WS_EX_TOOLWINDOW, kPopupClass, L"", WS_POPUP | WS_BORDER, 0, 0, 10, 10, owner,
                               nullptr, ThisModule(), &st);
  if (!popup) return std::nullopt;
  st.calendar = CreateWindowExW(0, MONTHCAL_CLASSW, L"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 10, 10, popup,
                                reinterpret_cast<HMENU>(1), ThisModule(), nullptr);
  RECT need{};
  SendMessageW(st.calendar, MCM_GETMINREQRECT, 0, reinterpret_cast<LPARAM>(&need));
  const int w = std::max<int>(need.right - need.left, Px(180)), hgt = std::max<int>(need.bottom - need.top, Px(150));
  MoveWindow(st.calendar, 0, 0, w, hgt, FALSE);
  RECT frame{0, 0, w, hgt};
  AdjustWindowRectEx(&frame, WS_POPUP | WS_BORDER, FALSE, WS_EX_TOOLWINDOW);
  RECT a{0, 0, 0, 0};
  if (anchorHwnd) GetWindowRect(anchorHwnd, &a);
  const int fw = frame.right - frame.left, fh = frame.bottom - frame.top;
  MONITORINFO mi = {};
  mi.cbSize = sizeof mi;
  GetMonitorInfoW(MonitorFromPoint(POINT{a.left, a.bottom}, MONITOR_DEFAULTTONEAREST), &mi);
  int x = std::min<int>(a.left, mi.rcWork.right - fw), y = a.bottom;
  if (y + fh > mi.rcWork.bottom) y = a.top - fh;
  SetWindowPos(popup, HWND_TOP, std::max<int>(x, mi.rcWork.left), std::max<int>(y, mi.rcWork.top), fw, fh,
               SWP_SHOWWINDOW);
  SetFocus(st.calendar);

  // A modal loop of its own: Enter takes the highlighted day, Esc or a
  // click outside closes the picker without one.
  MSG m;
  while (!st.done) {
    const BOOL got = GetMessageW(&m, nullptr, 0, 0);
    if (got <= 0) {
      if (got == 0) PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    const bool inside = m.hwnd == popup || IsChild(popup, m.hwnd);
    if (m.message == WM_KEYDOWN && inside && (m.wParam == VK_ESCAPE || m.wParam == VK_RETURN)) {
      if (m.wParam == VK_RETURN) {
        SYSTEMTIME day{};
        if (SendMessageW(st.calendar, MCM_GETCURSEL, 0, reinterpret_cast<LPARAM>(&day))) st.day = day;
      }
      st.done = true;
      continue;
    }
    if ((m.message == WM_LBUTTONDOWN || m.message == WM_RBUTTONDOWN || m.message == WM_NCLBUTTONDOWN) && !inside) {
      st.done = true;
      continue;
    }
    TranslateMessage(&m);
    DispatchMessageW(&m);
  }
  SetWindowLongPtrW(popup, GWLP_USERDATA, 0);
  DestroyWindow(popup);
  if (anchorHwnd && IsWindow(anchorHwnd)) SetFocus(anchorHwnd);
  if (!st.day) return std::nullopt;
  return EncodeDate(st.day->wYear, st.day->wMonth, st.day->wDay);
}

// --- The user interface ----------------------------------------------------------

HWND BoxOwner() {
  for (auto it = Forms().rbegin(); it != Forms().rend(); ++it)
    if ((*it)->hwnd() && IsWindowVisible((*it)->hwnd())) return (*it)->hwnd();
  // The host's window may be gone too (closed during a call): a box without
  // an owner still shows.
  HWND host = reinterpret_cast<HWND>(Application().Handle());
  return IsWindow(host) ? host : nullptr;
}

std::wstring BoxTitle() {
  HWND owner = BoxOwner();
  if (owner) {
    for (FormPeer* f : Forms())
      if (f->hwnd() == owner) return W(f->model().Caption());
  }
  return L"";
}

class Win32Ui : public Ui {
 public:
  THandle CreateFormWindow(TCustomForm& form) override {
    ScopedStyles styles;
    auto peer = std::make_unique<FormPeer>(form);
    FormPeer* raw = peer.get();
    form.AttachPeer(std::move(peer));
    raw->Create();
    // Without a window the host would get a null handle as if all went well.
    if (!raw->hwnd()) throw Exception(u"No se pudo crear la ventana de la forma " + form.Name());
    return reinterpret_cast<THandle>(raw->hwnd());
  }
  void ShowMessage(const String& text) override {
    ScopedStyles styles;
    MessageBoxW(BoxOwner(), W(text).c_str(), BoxTitle().c_str(), MB_OK);
  }
  void ShowError(const String& message) override {
    ScopedStyles styles;
    MessageBoxW(BoxOwner(), W(message).c_str(), L"Error", MB_OK | MB_ICONERROR);
  }
  bool ExecuteSaveDialog(TSaveDialog& dialog) override {
    ScopedStyles styles;
    // The filter's "|" separators become the dialog's NULs; it ends in two.
    std::wstring filter = W(dialog.filter);
    std::replace(filter.begin(), filter.end(), L'|', L'\0');
    filter.append(2, L'\0');
    std::wstring file = W(dialog.fileName);
    file.resize(std::max<std::size_t>(file.size() + 1, 32768), L'\0');
    const std::wstring ext = W(dialog.defaultExt), title = W(dialog.title);
    OPENFILENAMEW ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = BoxOwner();
    ofn.lpstrFilter = dialog.filter.empty() ? nullptr : filter.c_str();
    ofn.nFilterIndex = 1;
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(file.size());
    ofn.lpstrDefExt = ext.empty() ? nullptr : ext.c_str();
    ofn.lpstrTitle = title.empty() ? nullptr : title.c_str();
    ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR |
                (dialog.overwritePrompt ? OFN_OVERWRITEPROMPT : 0);
    if (!GetSaveFileNameW(&ofn)) return false;
    dialog.fileName = U(file.c_str(), wcslen(file.c_str()));
    return true;
  }
  std::optional<TDateTime> PickDate(TControl& anchor) override { return RunPicker(anchor); }
};

}  // namespace

Ui& PlatformUi() {
  static Win32Ui ui;
  return ui;
}

}  // namespace fw
