// Windows: the form's window: its controls' peers in reading order, the
// menu bar, the keyboard hook that gives it the dialog manager's keys and
// the focus it remembers.
#pragma once

#include <windows.h>

#include <map>
#include <string>
#include <vector>

#include "framework/fields.h"
#include "framework/forms.h"
#include "framework/menus.h"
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
  explicit FormPeer(Form& form) : form_(form) {}
  ~FormPeer() override;

  // Attributes
  NativeHandle Handle() const override { return reinterpret_cast<NativeHandle>(hwnd_); }
  HWND Hwnd() const { return hwnd_; }
  HWND Tooltip() const { return tooltip_.get(); }
  HFONT Font() const { return font_.get(); }
  // A device context to measure text in: a window's would be fetched and
  // clipped anew for every label.
  HDC MeasureDc() const { return measure_.get(); }
  Form& Model() const { return form_; }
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
  void AppendItems(HMENU menu, MenuItem* parent);
  PushButton* FindButton(bool wantDefault) const;
  void PressButton(bool wantDefault);
  bool CanFocus(HWND h) const;
  HWND FocusWindowOf(WindowedControl* c) const;
  // The remembered control gets the focus back, else the first field.
  void RestoreFocus();

  Form& form_;
  HWND hwnd_ = nullptr;
  // The window that had the focus last, which it gets back whenever the
  // form is activated: after a message box, after the host.
  HWND focus_ = nullptr;
  os::win32::UniqueWindow tooltip_;
  os::win32::UniqueFont font_;
  os::win32::UniqueDc measure_;
  os::win32::UniqueMenu menu_;
  UINT nextId_ = 100;
  bool sizing_ = false;
  bool menuPosted_ = false;
  bool childrenMade_ = false;
  bool announced_ = false;  // the system holds the form's accessible name
  std::wstring name_;  // what ComponentName points to
  std::map<UINT, MenuItem*> menuItems_;
};

}  // namespace peers::win32
