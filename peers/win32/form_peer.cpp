// Windows: the form peer, the tree of its controls' peers, its menu bar and
// the keyboard hook.
#include "peers/win32/form_peer.h"

#include <commctrl.h>

#include <algorithm>
#include <memory>

#include "framework/reading_order.h"
#include "peers/win32/accessibility.h"
#include "peers/win32/container_peers.h"
#include "peers/win32/field_peers.h"
#include "peers/win32/peer.h"
#include "peers/win32/pictures.h"
#include "peers/win32/visual_styles.h"
#include "platform/win32/wide.h"

namespace peers::win32 {

namespace {

constexpr UINT kRebuildMenu = WM_APP + 1;
constexpr UINT kMakeChildren = WM_APP + 2;
constexpr UINT kFirstMenuId = 0x8000;

os::win32::UniqueHook gKeyHook;
os::win32::UniqueHook gFocusHook;

// Keyboard navigation: the host's message loop knows nothing of this
// library's windows, so a hook gives each form the dialog manager's keys
// (Tab, arrows, Enter for the default button, Esc for cancel).
LRESULT CALLBACK KeyHook(int code, WPARAM wp, LPARAM lp) {
  if (code == HC_ACTION && wp == PM_REMOVE) {
    Guarded(0, [&]() -> LRESULT {
      MSG* m = reinterpret_cast<MSG*>(lp);
      if (m->message < WM_KEYFIRST || m->message > WM_KEYLAST) return 0;
      for (FormPeer* f : Forms()) {
        HWND form = f->Hwnd();
        if (!form || !(m->hwnd == form || IsChild(form, m->hwnd))) continue;
        if (IsDialogMessageW(form, m)) m->message = WM_NULL;
        break;
      }
      return 0;
    });
  }
  return CallNextHookEx(gKeyHook.get(), code, wp, lp);
}

// Every focus change on the thread, whatever made it (a key, a click, the
// code): the form the window belongs to remembers it. A control that never
// takes the focus (a flat button, which a click presses) does not get it:
// the focus stays where it was.
LRESULT CALLBACK FocusHook(int code, WPARAM wp, LPARAM lp) {
  if (code == HCBT_SETFOCUS) {
    const LRESULT refused = Guarded(0, [&]() -> LRESULT {
      HWND to = reinterpret_cast<HWND>(wp);
      if (WinPeer* p = PeerOf(to))
        if (auto* c = dynamic_cast<WindowedControl*>(p->Model()); c && !c->TakesFocus()) return 1;
      for (FormPeer* f : Forms())
        if (to && f->Hwnd() && IsChild(f->Hwnd(), to)) {
          f->FocusMoving(to);
          break;
        }
      return 0;
    });
    if (refused) return refused;
  }
  return CallNextHookEx(gFocusHook.get(), code, wp, lp);
}

// Menu items tell the form to rebuild its bar once the model is settled.
class MenuItemPeer : public ControlPeer {
 public:
  explicit MenuItemPeer(FormPeer& form) : form_(form) {}
  void Changed(Change) override { form_.MenuChanged(); }
  NativeHandle Handle() const override { return 0; }

 private:
  FormPeer& form_;
};

// The first kind that knows the model makes its peer; any other container
// becomes a plain pane.
std::unique_ptr<WinPeer> MakePeer(Control& c, FormPeer& form, HWND parent) {
  if (auto p = MakeFieldPeer(c, form, parent)) return p;
  if (auto p = MakePicturePeer(c, form, parent)) return p;
  return MakeContainerPeer(c, form, parent);
}

// Tab order and z-order follow reading order: the windows are made in it,
// each new child going below its siblings, with no restacking after.
void BuildChildren(WindowedControl& parent, HWND parentHwnd, FormPeer& form) {
  std::vector<Control*> children;
  for (int i = 0; i < parent.ChildCount(); ++i) children.push_back(parent.Child(i));
  for (Control* c : ReadingOrder(std::move(children))) {
    auto peer = MakePeer(*c, form, parentHwnd);
    if (!peer || !peer->Hwnd()) continue;
    WinPeer* raw = peer.get();
    c->AttachPeer(std::move(peer));
    if (auto* w = dynamic_cast<WindowedControl*>(c)) BuildChildren(*w, raw->ChildParent(), form);
    raw->ChildrenMade();
  }
}

}  // namespace

std::vector<FormPeer*>& Forms() {
  static std::vector<FormPeer*> forms;
  return forms;
}

LRESULT CALLBACK FormProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  const Message m{msg, wp, lp};
  if (msg == WM_NCCREATE) {
    SetWindowLongPtrW(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(m.CreateParam()));
    static_cast<FormPeer*>(m.CreateParam())->Bind(h);
  }
  auto* self = reinterpret_cast<FormPeer*>(GetWindowLongPtrW(h, GWLP_USERDATA));
  if (!self) return DefWindowProcW(h, msg, wp, lp);
  return Guarded(0, [&] { return self->Proc(m); });
}

FormPeer::~FormPeer() {
  auto& forms = Forms();
  forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
  if (forms.empty()) {
    gKeyHook.reset();
    gFocusHook.reset();
  }
  tooltip_.reset();
  if (hwnd_) {
    SetWindowLongPtrW(hwnd_, GWLP_USERDATA, 0);
    RemovePropW(hwnd_, kNameProp);
    if (announced_) ForgetName(hwnd_);
    // A window destroys the menu it holds; ours is destroyed below.
    SetMenu(hwnd_, nullptr);
    DestroyWindow(hwnd_);
  }
  menu_.reset();
  measure_.reset();
  font_.reset();
  if (forms.empty()) ReleaseModuleResources();
}

void FormPeer::Create() {
  RegisterWindowClass(kFormClass);
  LOGFONTW lf = {};
  lf.lfHeight = -MulDiv(8, Dpi(), 72);
  lf.lfWeight = FW_NORMAL;
  lf.lfCharSet = DEFAULT_CHARSET;
  lf.lfQuality = CLEARTYPE_QUALITY;
  const std::wstring face = os::win32::WideCopy(form_.FontName());
  wcsncpy(lf.lfFaceName, face.c_str(), LF_FACESIZE - 1);
  font_.reset(CreateFontIndirectW(&lf));
  measure_.reset(CreateCompatibleDC(nullptr));

  const DWORD style = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
  const DWORD exStyle = WS_EX_CONTROLPARENT;
  RECT r{0, 0, Px(form_.ClientWidth()), Px(form_.ClientHeight())};
  AdjustWindowRectEx(&r, style, FALSE, exStyle);
  hwnd_ = CreateWindowExW(exStyle, kFormClass, os::win32::Wide(form_.Caption()), style, Px(form_.Left()), Px(form_.Top()),
                          r.right - r.left, r.bottom - r.top, reinterpret_cast<HWND>(Application().Handle()),
                          nullptr, ThisModule(), this);
  if (!hwnd_) return;
  name_ = os::win32::WideCopy(form_.Name());
  SetPropW(hwnd_, kNameProp, const_cast<wchar_t*>(name_.c_str()));
  Forms().push_back(this);
  if (!gKeyHook) gKeyHook.reset(SetWindowsHookExW(WH_GETMESSAGE, KeyHook, nullptr, GetCurrentThreadId()));

  PostMessageW(hwnd_, kMakeChildren, 0, 0);
  if (form_.Visible()) ShowWindow(hwnd_, SW_SHOW);
}

void FormPeer::MakeChildren() {
  if (childrenMade_ || !hwnd_) return;
  childrenMade_ = true;
  RegisterWindowClass(kPaneClass);
  ScopedStyles styles;
  tooltip_.reset(CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                                 CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, hwnd_, nullptr,
                                 ThisModule(), nullptr));
  {
    // The form's name goes with its controls': at the start it would enter
    // COM for one name.
    const NameBatch names;
    // The caption is a component name; screen readers say the given one.
    if (!form_.AccessibleName().empty() && form_.AccessibleName() != form_.Caption())
      announced_ = AnnounceName(hwnd_, form_.AccessibleName());
    BuildChildren(form_, hwnd_, *this);
  }
  // Only now: until there are controls to focus there is no focus to watch,
  // and the hook would be called for every window made.
  if (!gFocusHook) gFocusHook.reset(SetWindowsHookExW(WH_CBT, FocusHook, nullptr, GetCurrentThreadId()));
  if (MainMenu* m = form_.Menu()) {
    std::vector<MenuItem*> todo{m->Items()};
    while (!todo.empty()) {
      MenuItem* i = todo.back();
      todo.pop_back();
      i->AttachPeer(std::make_unique<MenuItemPeer>(*this));
      for (int k = 0; k < i->Count(); ++k) todo.push_back(i->Items(k));
    }
  }
  BuildMenu();
  Place();
  // Activated before its controls were there.
  if (GetActiveWindow() == hwnd_) RestoreFocus();
}

void FormPeer::Changed(Change what) {
  if (!hwnd_) return;
  switch (what) {
    case Change::Bounds:
      if (!sizing_) Place();
      break;
    case Change::Visible:
      if (!sizing_) ShowWindow(hwnd_, form_.Visible() ? SW_SHOW : SW_HIDE);
      break;
    case Change::Text:
    case Change::Caption: SetWindowTextW(hwnd_, os::win32::Wide(form_.Caption())); break;
    case Change::Background: InvalidateRect(hwnd_, nullptr, TRUE); break;
    default: break;
  }
}

void FormPeer::MenuChanged() {
  if (hwnd_ && !menuPosted_) menuPosted_ = PostMessageW(hwnd_, kRebuildMenu, 0, 0) != FALSE;
}

void FormPeer::Place() {
  RECT r{0, 0, Px(form_.ClientWidth()), Px(form_.ClientHeight())};
  AdjustWindowRectEx(&r, static_cast<DWORD>(GetWindowLongW(hwnd_, GWL_STYLE)), GetMenu(hwnd_) != nullptr,
                     static_cast<DWORD>(GetWindowLongW(hwnd_, GWL_EXSTYLE)));
  SetWindowPos(hwnd_, nullptr, Px(form_.Left()), Px(form_.Top()), r.right - r.left, r.bottom - r.top,
               SWP_NOZORDER | SWP_NOACTIVATE);
}

void FormPeer::AppendItems(HMENU menu, MenuItem* parent) {
  for (int i = 0; i < parent->Count(); ++i) {
    MenuItem* item = parent->Items(i);
    const std::wstring caption = os::win32::WideCopy(item->Caption());
    if (caption == L"-") {
      AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
    } else if (item->Count() > 0) {
      os::win32::UniqueMenu sub(CreatePopupMenu());
      AppendItems(sub.get(), item);
      // From here the parent menu destroys it.
      if (AppendMenuW(menu, MF_POPUP | MF_STRING, reinterpret_cast<UINT_PTR>(sub.get()), caption.c_str()))
        (void)sub.release();
    } else {
      const UINT id = kFirstMenuId + static_cast<UINT>(menuItems_.size());
      menuItems_[id] = item;
      AppendMenuW(menu, MF_STRING | (item->Checked() ? MF_CHECKED : 0), id, caption.c_str());
    }
  }
}

void FormPeer::BuildMenu() {
  menuPosted_ = false;
  MainMenu* m = form_.Menu();
  os::win32::UniqueMenu bar;
  menuItems_.clear();
  if (m && m->Items()->Count() > 0) {
    bar.reset(CreateMenu());
    AppendItems(bar.get(), m->Items());
  }
  SetMenu(hwnd_, bar.get());
  menu_ = std::move(bar);  // frees the bar the window no longer holds
  DrawMenuBar(hwnd_);
}

PushButton* FormPeer::FindButton(bool wantDefault) const {
  return static_cast<PushButton*>(FindControl(form_, [&](const Control& c) {
    auto* b = dynamic_cast<const PushButton*>(&c);
    return b && (wantDefault ? b->Default() : b->Cancel());
  }));
}

// Enter and Esc from the dialog manager: the default or the cancel button,
// when it can be pressed.
void FormPeer::PressButton(bool wantDefault) {
  PushButton* b = FindButton(wantDefault);
  if (!b || !b->Peer()) return;
  HWND h = reinterpret_cast<HWND>(b->Peer()->Handle());
  if (h && IsWindowEnabled(h) && IsWindowVisible(h)) b->Click();
}

void FormPeer::FocusMoving(HWND to) {
  focus_ = to;
  if (WinPeer* p = PeerBelow(to, hwnd_))
    if (auto* c = dynamic_cast<WindowedControl*>(p->Model())) form_.SetFocusedControl(c);
  for (HWND h = GetParent(to); h && h != hwnd_; h = GetParent(h))
    if (WinPeer* p = PeerOf(h)) p->Reveal(to);
}

bool FormPeer::CanFocus(HWND h) const {
  return h && IsWindow(h) && IsChild(hwnd_, h) && IsWindowVisible(h) && IsWindowEnabled(h);
}

HWND FormPeer::FocusWindowOf(WindowedControl* c) const {
  auto* peer = c ? dynamic_cast<WinPeer*>(c->Peer()) : nullptr;
  HWND h = peer ? peer->FocusTarget() : nullptr;
  return CanFocus(h) ? h : nullptr;
}

// The window last focused, while it can take the focus (it may have been
// disabled or hidden since); else the model's focused control, which code
// may have set before there were windows; else the first field.
void FormPeer::RestoreFocus() {
  HWND to = CanFocus(focus_) ? focus_ : FocusWindowOf(form_.FocusedControl());
  if (!to) to = FocusWindowOf(form_.FirstField());
  if (to) SetFocus(to);
}

LRESULT FormPeer::Proc(const Message& m) {
  LRESULT result = 0;
  if (Reflect(hwnd_, m, result)) return result;
  switch (m.id) {
    case WM_COMMAND:
      if (m.CommandWindow()) break;
      if (m.CommandCode() == 0 && m.CommandId() >= kFirstMenuId) {
        auto it = menuItems_.find(m.CommandId());
        if (it != menuItems_.end()) it->second->Click();
        return 0;
      }
      PressButton(m.CommandId() != IDCANCEL);
      return 0;
    case DM_GETDEFID:
      if (PushButton* b = FindButton(true); b && b->Peer())
        return MAKELRESULT(GetDlgCtrlID(reinterpret_cast<HWND>(b->Peer()->Handle())), DC_HASDEFID);
      return 0;
    case WM_SIZE:
      if (m.SizeKind() != SIZE_MINIMIZED && !sizing_) {
        sizing_ = true;
        form_.SetClientSize(Dip(m.ClientWidth()), Dip(m.ClientHeight()));
        sizing_ = false;
      }
      return 0;
    case WM_WINDOWPOSCHANGING:
      if (m.WindowPos()->flags & SWP_SHOWWINDOW) MakeChildren();
      break;
    case kMakeChildren:
      MakeChildren();
      return 0;
    case WM_SHOWWINDOW:
      if (m.Shown()) MakeChildren();
      if (!sizing_) {
        sizing_ = true;
        form_.SetVisible(m.Shown());
        sizing_ = false;
      }
      break;
    case WM_CLOSE:
      form_.Close();
      return 0;
    // A plain window gives the focus to itself when activated; a form gives
    // it to its controls, as a dialog does.
    case WM_ACTIVATE:
      if (m.ActivateKind() == WA_INACTIVE) {
        if (HWND f = GetFocus(); f && IsChild(hwnd_, f)) focus_ = f;
      } else if (!m.ActivateMinimized()) {
        RestoreFocus();
      }
      return 0;
    case WM_SETFOCUS:
      RestoreFocus();
      return 0;
    case kRebuildMenu:
      BuildMenu();
      return 0;
    case WM_NCDESTROY: {
      // Destroyed from outside (the host's window went): forget it.
      HWND h = hwnd_;
      SetWindowLongPtrW(h, GWLP_USERDATA, 0);
      RemovePropW(h, kNameProp);
      if (announced_) ForgetName(h);
      hwnd_ = nullptr;
      (void)tooltip_.release();  // went with the window
      (void)menu_.release();     // likewise
      return DefWindowProcW(h, m.id, m.wp, m.lp);
    }
    default:
      break;
  }
  return DefWindowProcW(hwnd_, m.id, m.wp, m.lp);
}

}  // namespace peers::win32
