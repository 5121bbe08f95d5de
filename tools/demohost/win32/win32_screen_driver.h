// Windows: the plug-in's real screen driven as a person drives it, by
// component name: typing with WM_CHAR (the key filters run), clicks with
// BM_CLICK, the date picker's calendar closed with real keys, its message
// boxes and the save dialog answered from a watcher thread. Runs on the
// form's GUI thread.
#pragma once

#include <windows.h>

#include <string>

#include "tools/demohost/screen_driver.h"

namespace demohost::win32 {

inline std::wstring Wide(const Text& s) { return std::wstring(s.begin(), s.end()); }
inline Text Utf16(const std::wstring& s) { return Text(s.begin(), s.end()); }

class Win32ScreenDriver : public ScreenDriver {
 public:
  explicit Win32ScreenDriver(HWND form) : form_(form) {}

  HWND Form() const { return form_; }
  // Null when the form has no such component.
  HWND Find(const char16_t* name) const;

  bool Type(const char16_t* box, const Text& text) override;
  bool Keys(const char16_t* box, const Text& keys) override;
  bool Paste(const char16_t* box, const Text& text) override;
  bool Choose(const char16_t* group, int item) override;
  bool Select(const char16_t* combo, int item) override;
  bool Focus(const char16_t* control) override;
  Box Press(const char16_t* button) override;
  std::optional<Day> PickDate(const char16_t* picker, const std::optional<Day>& day) override;
  Saved SaveLog(const std::optional<Text>& file) override;

  std::vector<Text> Log() const override;
  Text TextOf(const char16_t* control) const override;
  bool Enabled(const char16_t* control) const override;
  bool Shown(const char16_t* control) const override;
  std::uint32_t Background(const char16_t* control) const override;
  std::vector<Text> Items(const char16_t* control) const override;
  int ChosenItem(const char16_t* control) const override;
  Text Hint(const char16_t* control) const override;
  std::vector<Text> Tabs(const char16_t* pages) const override;
  Text Focused() const override;

 private:
  // The control, when a person can reach it; null otherwise.
  HWND Reachable(const char16_t* name) const;
  // Where the keys for the box go, given the focus: the box, or a combo
  // box's edit; null when the box is out of reach.
  HWND TypingInto(const char16_t* box) const;

  HWND form_;
};

// A date as the user types it: the locale's short date format.
Text ShortDate(double automationDate);
double AutomationDate(int year, int month, int day);

// The voucher number a server log text names ("Comprobante 12 ..."), or -1.
int VoucherNumberIn(const Text& log);

}  // namespace demohost::win32
