// Windows: the peer base: a native control mirroring one model, and the
// reflection of notifications and colour requests from a parent window to
// its children's peers.
#pragma once

#include <windows.h>
#include <commctrl.h>

#include <string>

#include "framework/control.h"
#include "peers/win32/messages.h"
#include "peers/win32/support.h"

namespace peers::win32 {

class FormPeer;
class WinPeer;

// The component name, by which tests and tools find a control's window.
inline constexpr wchar_t kNameProp[] = L"ComponentName";

// The peer behind a window, none while it is being destroyed.
WinPeer* PeerOf(HWND h);
// Puts proc in front of h's own procedure, which it returns, and makes peer
// h's peer until h is destroyed. The peers are kept in the process and the
// procedure is replaced directly: a window property, and comctl32's
// subclass chain, cost Wine a round trip to its server on every look-up,
// which was on every message.
WNDPROC Hook(HWND h, WinPeer* peer, WNDPROC proc);
// h's peer, also while it is being destroyed.
WinPeer* HookedPeer(HWND h);
void Unhook(HWND h);
// The peer of h or of its nearest ancestor below stop: a combo box's inner
// edit reports through the combo.
WinPeer* PeerBelow(HWND h, HWND stop);

// Hands WM_COMMAND, WM_NOTIFY, WM_CTLCOLOR* and WM_DRAWITEM that self got
// from a child to the child's peer; true when that peer gave the answer.
bool Reflect(HWND self, const Message& m, LRESULT& result);

// The peer reads the model's state whenever the model says what changed.
class WinPeer : public ControlPeer {
 public:
  WinPeer(Control& model, FormPeer& form);
  ~WinPeer() override;

  // Attributes
  NativeHandle Handle() const override { return reinterpret_cast<NativeHandle>(hwnd_); }
  HWND Hwnd() const { return hwnd_; }
  Control* Model() const { return model_; }
  // The window that holds the peers of this control's children.
  virtual HWND ChildParent() const { return hwnd_; }
  // The colour this control paints its background with, which transparent
  // children (labels, radio buttons) show through.
  virtual Color Background() const { return model_ ? model_->Background() : kButtonFaceColor; }
  // The window that takes the focus for this control.
  virtual HWND FocusTarget() const { return hwnd_; }

  // Overridables
  // Runs once the children's peers exist.
  virtual void ChildrenMade() {}
  void Changed(Change what) override;
  // Reflected from the parent. Each returns true when it produced the answer.
  virtual bool OnCommand(WORD code, LRESULT& result) { return false; }
  virtual bool OnNotify(NMHDR* nm, LRESULT& result) { return false; }
  virtual bool OnCtlColor(UINT msg, HDC dc, HWND child, LRESULT& result) { return false; }
  virtual bool OnDrawItem(DRAWITEMSTRUCT* di) { return false; }
  // A window inside this one got the focus: a container that scrolls
  // brings it into view.
  virtual void Reveal(HWND focused) {}

 protected:
  virtual void ChangedMore(Change what) {}
  // Messages to the control itself, before its own procedure.
  virtual bool OnMessage(const Message& m, LRESULT& result) { return false; }
  virtual void SetText();
  virtual void Place();

  // Operations
  // Makes the native control with the model's state and, unless it draws
  // its own text, the form's font, and tells screen readers its name where
  // the window's text does not say it.
  void Make(DWORD exStyle, const wchar_t* cls, DWORD style, HWND parent, const wchar_t* text = nullptr,
            bool formFont = true);
  // The hint shows over the control, enabled or not.
  void UpdateHint();
  HFONT Font() const;
  // The control's own procedure.
  LRESULT Default(UINT msg, WPARAM wp, LPARAM lp) { return CallWindowProcW(original_, hwnd_, msg, wp, lp); }
  // WM_ERASEBKGND's answer: the whole client area in Background().
  LRESULT EraseBackground(HDC dc) const;

  Control* model_;
  FormPeer& form_;
  HWND hwnd_ = nullptr;

 private:
  static LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
  void DestroyNative();
  void DropHint(HWND h);
  // The area tool's id: the control's id, which no window handle equals.
  UINT_PTR AreaId(HWND h) const { return static_cast<UINT_PTR>(GetDlgCtrlID(h)); }
  WNDPROC original_ = DefWindowProcW;  // the control's own procedure
  std::wstring name_;  // what ComponentName points to
  HWND areaOwner_ = nullptr;  // the window that shows the tip over a disabled control
  bool announced_ = false;  // the system holds an accessible name for the window
};

// Transparent text on the background of the control it sits on, in text
// unless that would not stand out on a fixed background; the brush for a
// WM_CTLCOLOR* answer.
LRESULT TransparentOn(HDC dc, const WinPeer* under, COLORREF text);

}  // namespace peers::win32
