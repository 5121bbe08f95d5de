// Windows: the form's window: its controls' peers in reading order, the
// menu bar, the keyboard hook that gives it the dialog manager's keys and
// the focus it remembers.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "framework/forms.h"
#include "peers/win32/messages.h"
#include "peers/win32/support.h"
#include "platform/win32/owners.h"

namespace peers::win32 {

class FormPeer;

// The forms with a window, in the order they were made.
std::vector<FormPeer*>& Forms();

LRESULT CALLBACK FormProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);

class FormPeer : public ControlPeer {
 public:
  explicit FormPeer(TCustomForm& form) : form_(form) {}
  ~FormPeer() override;

  // Attributes
  THandle Handle() const override { return reinterpret_cast<THandle>(hwnd_); }
  HWND hwnd() const { return hwnd_; }
  HWND tooltip() const { return tooltip_.get(); }
  HFONT font() const { return font_.get(); }
  // A device context to measure text in: a window's would be fetched and
  // clipped anew for every label.
  HDC measureDc() const { return measure_.get(); }
  TCustomForm& model() const { return form_; }
  // The next child window's control id.
  UINT NextId() { return nextId_++; }

  // Operations
  void Create();
  // The controls' windows: made when the form is first shown, or once the
  // thread's message loop runs, whichever comes first. The start hands the
  // host its handle without waiting for them.
  void MakeChildren();
  void Bind(HWND h) { hwnd_ = h; }
  void Changed(Change what) override;
  // A menu item changed: the bar is rebuilt once the model is settled.
  void MenuChanged();
  LRESULT Proc(const Message& m);
  // A window of this form is getting the focus.
  void FocusMoving(HWND to);

 private:
  void Place();
  void BuildMenu();
  void AppendItems(HMENU menu, TMenuItem* parent);
  TButton* FindButton(bool wantDefault) const;
  void PressButton(bool wantDefault);
  bool CanFocus(HWND h) const;
  HWND FocusWindowOf(TWinControl* c) const;
  // The remembered control gets the focus back, else the first field.
  void RestoreFocus();

  TCustomForm& form_;
  HWND hwnd_ = nullptr;
  // The window that had the focus last, which it gets back whenever the
  // form is activated: after a message box, after the host.
  HWND focus_ = nullptr;
  win::UniqueWindow tooltip_;
  win::UniqueFont font_;
  win::UniqueDc measure_;
  win::UniqueMenu menu_;
  UINT nextId_ = 100;
  bool sizing_ = false;
  bool menuPosted_ = false;
  bool childrenMade_ = false;
  bool announced_ = false;  // the system holds the form's accessible name
  std::wstring name_;  // what ComponentName points to
  std::map<UINT, TMenuItem*> menuItems_;
};

}  // namespace peers::win32
