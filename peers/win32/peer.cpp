// Windows: the peer base and message reflection.
#include "peers/win32/peer.h"

#include "peers/win32/control_wrappers.h"
#include "peers/win32/form_peer.h"
#include "platform/win32/wide.h"

namespace peers::win32 {

WinPeer* PeerOf(HWND h) { return h ? static_cast<WinPeer*>(GetPropW(h, kPeerProp)) : nullptr; }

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

WinPeer::WinPeer(TControl& model, FormPeer& form) : model_(&model), form_(form), name_(win::WideCopy(model.Name())) {}

WinPeer::~WinPeer() { DestroyNative(); }

void WinPeer::DestroyNative() {
  if (!hwnd_) return;
  model_ = nullptr;  // the model is going: nothing may reach it now
  RemovePropW(hwnd_, kPeerProp);
  DestroyWindow(hwnd_);
  hwnd_ = nullptr;
}

void WinPeer::Changed(Change what) {
  if (!hwnd_ || !model_) return;
  switch (what) {
    case Change::Bounds: Place(); break;
    case Change::Visible: ShowWindow(hwnd_, model_->Visible() ? SW_SHOWNA : SW_HIDE); break;
    case Change::Enabled: EnableWindow(hwnd_, model_->Enabled()); break;
    case Change::Text:
    case Change::Caption: SetText(); break;
    case Change::Color: InvalidateRect(hwnd_, nullptr, TRUE); break;
    case Change::Hint: UpdateHint(); break;
    case Change::Focus: SetFocus(FocusTarget()); break;
    default: break;
  }
  ChangedMore(what);
}

void WinPeer::SetText() { Wnd(hwnd_).SetText(model_->Text()); }

void WinPeer::Place() {
  MoveWindow(hwnd_, Px(model_->Left()), Px(model_->Top()), Px(model_->Width()), Px(model_->Height()), TRUE);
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
    const Message m{msg, wp, lp};
    LRESULT result = 0;
    if (Reflect(h, m, result)) return result;
    // No part of the screen closes itself. A multi-line edit in dialog mode
    // posts WM_CLOSE to its parent on Esc, and a pane, group box or button
    // would destroy itself and everything in it.
    if (msg == WM_CLOSE) return 0;
    if (self->OnMessage(m, result)) return result;
    return DefSubclassProc(h, msg, wp, lp);
  });
}

HFONT WinPeer::Font() const { return form_.font(); }

void WinPeer::Make(DWORD exStyle, const wchar_t* cls, DWORD style, HWND parent, const wchar_t* text) {
  style |= WS_CHILD | WS_CLIPSIBLINGS;
  if (model_->Visible()) style |= WS_VISIBLE;
  if (!model_->Enabled()) style |= WS_DISABLED;
  const std::wstring caption = text ? std::wstring(text) : win::WideCopy(model_->Text());
  hwnd_ = CreateWindowExW(exStyle, cls, caption.c_str(), style, Px(model_->Left()), Px(model_->Top()),
                          Px(model_->Width()), Px(model_->Height()), parent,
                          reinterpret_cast<HMENU>(static_cast<UINT_PTR>(form_.NextId())), ThisModule(), nullptr);
  if (!hwnd_) return;
  SetPropW(hwnd_, kPeerProp, this);
  SetPropW(hwnd_, kNameProp, const_cast<wchar_t*>(name_.c_str()));
  SetWindowSubclass(hwnd_, &WinPeer::Subclass, 1, reinterpret_cast<DWORD_PTR>(this));
  Wnd(hwnd_).SetFont(Font());
  UpdateHint();
}

void WinPeer::UpdateHint() {
  const ToolTipWnd tip(form_.tooltip());
  if (!tip.get() || !hwnd_) return;
  tip.DelWindowTool(GetParent(hwnd_), hwnd_);
  if (model_->ShowHint()) tip.AddWindowTool(GetParent(hwnd_), hwnd_, model_->Hint());
}

LRESULT WinPeer::EraseBackground(HDC dc) const {
  RECT r;
  GetClientRect(hwnd_, &r);
  FillRect(dc, &r, Brush(Background()));
  return 1;
}

LRESULT TransparentOn(HDC dc, const WinPeer* under, COLORREF text) {
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, text);
  const TColor bg = under ? under->Background() : clBtnFace;
  SetBkColor(dc, ColorRef(bg));
  return reinterpret_cast<LRESULT>(Brush(bg));
}

}  // namespace peers::win32
