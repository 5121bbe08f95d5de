// Windows: the peer base and message reflection.
#include "peers/win32/peer.h"

#include <map>

#include "framework/accessible_name.h"
#include "peers/win32/accessibility.h"
#include "peers/win32/control_wrappers.h"
#include "peers/win32/form_peer.h"
#include "platform/win32/wide.h"

namespace peers::win32 {

namespace {
std::map<HWND, WinPeer*>& Hooked() {
  static std::map<HWND, WinPeer*> hooked;
  return hooked;
}
}  // namespace

WNDPROC Hook(HWND h, WinPeer* peer, WNDPROC proc) {
  Hooked()[h] = peer;
  return reinterpret_cast<WNDPROC>(SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(proc)));
}

WinPeer* HookedPeer(HWND h) {
  const auto at = Hooked().find(h);
  return at == Hooked().end() ? nullptr : at->second;
}

void Unhook(HWND h) { Hooked().erase(h); }

WinPeer* PeerOf(HWND h) {
  WinPeer* p = HookedPeer(h);
  return p && p->Model() ? p : nullptr;
}

WinPeer* PeerBelow(HWND h, HWND stop) {
  for (; h && h != stop; h = GetParent(h))
    if (WinPeer* p = PeerOf(h)) return p;
  return nullptr;
}

bool Reflect(HWND self, const Message& m, LRESULT& result) {
  switch (m.id) {
    case WM_COMMAND:
      if (!m.CommandWindow()) return false;
      if (WinPeer* p = PeerBelow(m.CommandWindow(), self)) return p->OnCommand(m.CommandCode(), result);
      return false;
    case WM_NOTIFY:
      if (WinPeer* p = PeerBelow(m.Notify()->hwndFrom, self)) return p->OnNotify(m.Notify(), result);
      return false;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORLISTBOX:
      if (WinPeer* p = PeerBelow(m.ColorWindow(), self)) return p->OnCtlColor(m.id, m.ColorDc(), m.ColorWindow(), result);
      return false;
    case WM_DRAWITEM:
      if (m.DrawItem()->CtlType != ODT_MENU)
        if (WinPeer* p = PeerBelow(m.DrawItem()->hwndItem, self)) {
          result = TRUE;
          return p->OnDrawItem(m.DrawItem());
        }
      return false;
    default:
      return false;
  }
}

WinPeer::WinPeer(Control& model, FormPeer& form) : model_(&model), form_(form), name_(os::win32::WideCopy(model.Name())) {}

WinPeer::~WinPeer() { DestroyNative(); }

void WinPeer::DestroyNative() {
  if (!hwnd_) return;
  model_ = nullptr;  // the model is going: nothing may reach it now
  DestroyWindow(hwnd_);
  hwnd_ = nullptr;
}

void WinPeer::Changed(Change what) {
  if (!hwnd_ || !model_) return;
  switch (what) {
    case Change::Bounds:
      Place();
      UpdateHint();
      break;
    case Change::Visible:
      ShowWindow(hwnd_, model_->Visible() ? SW_SHOWNA : SW_HIDE);
      UpdateHint();
      break;
    case Change::Enabled: EnableWindow(hwnd_, model_->Enabled()); break;
    case Change::Text:
    case Change::Caption: SetText(); break;
    case Change::Background: InvalidateRect(hwnd_, nullptr, TRUE); break;
    case Change::Hint: UpdateHint(); break;
    case Change::Focus: SetFocus(FocusTarget()); break;
    default: break;
  }
  ChangedMore(what);
}

void WinPeer::SetText() { NativeWindow(hwnd_).SetText(model_->Text()); }

void WinPeer::Place() {
  MoveWindow(hwnd_, Px(model_->Left()), Px(model_->Top()), Px(model_->Width()), Px(model_->Height()), TRUE);
}

LRESULT CALLBACK WinPeer::Proc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  WinPeer* self = HookedPeer(h);
  if (!self) return DefWindowProcW(h, msg, wp, lp);  // not reached: hooked until destroyed
  // Its tips go while the window is still whole. Wine's tool tip does not
  // unhook itself from a window whose tool is deleted, only from one that is
  // destroyed: a tool deleted at WM_NCDESTROY, once that unhooking is done,
  // hooks the window again for good, and its memory is never freed.
  if (msg == WM_DESTROY) self->DropHint(h);
  if (msg == WM_NCDESTROY) {
    // The window goes with its parent's: the peer forgets it.
    Unhook(h);
    RemovePropW(h, kNameProp);
    if (self->announced_) ForgetName(h);
    if (self->hwnd_ == h) self->hwnd_ = nullptr;
    return CallWindowProcW(self->original_, h, msg, wp, lp);
  }
  if (!self->model_) return self->Default(msg, wp, lp);
  return Guarded(0, [&]() -> LRESULT {
    const Message m{msg, wp, lp};
    LRESULT result = 0;
    if (Reflect(h, m, result)) return result;
    // No part of the screen closes itself. A multi-line edit in dialog mode
    // posts WM_CLOSE to its parent on Esc, and a pane, group box or button
    // would destroy itself and everything in it.
    if (msg == WM_CLOSE) return 0;
    if (self->OnMessage(m, result)) return result;
    return self->Default(msg, wp, lp);
  });
}

HFONT WinPeer::Font() const { return form_.Font(); }

void WinPeer::Make(DWORD exStyle, const wchar_t* cls, DWORD style, HWND parent, const wchar_t* text, bool formFont) {
  style |= WS_CHILD | WS_CLIPSIBLINGS;
  if (model_->Visible()) style |= WS_VISIBLE;
  if (!model_->Enabled()) style |= WS_DISABLED;
  const std::wstring caption = text ? std::wstring(text) : os::win32::WideCopy(model_->Text());
  hwnd_ = CreateWindowExW(exStyle, cls, caption.c_str(), style, Px(model_->Left()), Px(model_->Top()),
                          Px(model_->Width()), Px(model_->Height()), parent,
                          reinterpret_cast<HMENU>(static_cast<UINT_PTR>(form_.NextId())), ThisModule(), nullptr);
  if (!hwnd_) return;
  SetPropW(hwnd_, kNameProp, const_cast<wchar_t*>(name_.c_str()));
  original_ = Hook(hwnd_, this, &WinPeer::Proc);
  if (formFont) NativeWindow(hwnd_).SetFont(Font());
  UpdateHint();
  // An edit's or a combo's text is its value; the name comes from a label,
  // a group or the model, which the system's own proxies may not see.
  const String name = AccessibleNameOf(*model_);
  if (!name.empty() && (HoldsValue(*model_) || !model_->AccessibleName().empty()) && name != NativeWindow(hwnd_).Text())
    announced_ = AnnounceName(hwnd_, name);
}

void WinPeer::UpdateHint() {
  if (!hwnd_) return;
  DropHint(hwnd_);
  const NativeToolTip tip(form_.Tooltip());
  if (!tip.Hwnd() || !model_->ShowHint()) return;
  tip.AddWindowTool(GetParent(hwnd_), hwnd_, model_->Hint());
  // A disabled window gets no mouse messages: they go to the window under
  // it, which is not its parent when that is transparent to the mouse (a
  // group box). That window shows the same tip over the control's area,
  // in its own coordinates: the control's moves and shows renew it.
  if (!model_->Visible()) return;
  RECT r;
  GetWindowRect(hwnd_, &r);
  const POINT middle{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  HWND under = GetParent(hwnd_);
  while (under && SendMessageW(under, WM_NCHITTEST, 0, MAKELPARAM(middle.x, middle.y)) == HTTRANSPARENT &&
         (GetWindowLongW(under, GWL_STYLE) & WS_CHILD))
    under = GetParent(under);
  if (!under) return;
  MapWindowPoints(nullptr, under, reinterpret_cast<POINT*>(&r), 2);
  tip.AddAreaTool(under, AreaId(hwnd_), r, model_->Hint());
  areaOwner_ = under;
}

void WinPeer::DropHint(HWND h) {
  const NativeToolTip tip(form_.Tooltip());
  if (!tip.Hwnd()) return;
  tip.DelWindowTool(GetParent(h), h);
  if (areaOwner_) tip.DelAreaTool(areaOwner_, AreaId(h));
  areaOwner_ = nullptr;
}

LRESULT WinPeer::EraseBackground(HDC dc) const {
  RECT r;
  GetClientRect(hwnd_, &r);
  FillRect(dc, &r, Brush(Background()));
  return 1;
}

LRESULT TransparentOn(HDC dc, const WinPeer* under, COLORREF text) {
  const Color bg = under ? under->Background() : kButtonFaceColor;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, ReadableOn(text, bg));
  SetBkColor(dc, ColorRef(bg));
  return reinterpret_cast<LRESULT>(Brush(bg));
}

}  // namespace peers::win32
