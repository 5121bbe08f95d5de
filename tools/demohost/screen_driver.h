// What a person does on the plug-in's screen and what they read there, by
// component name. Win32ScreenDriver (win32_screen_driver.h) drives the real
// window, for the demo host's scripted session and the Windows tests; the
// screen's tests drive the control models through a headless one. Portable:
// no system header.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace demohost {

using Text = std::u16string;

// The message box an action showed: none, a run's outcome (information, or
// a failure to read in the log), or an error the action raised.
enum class BoxKind { None, Information, Failure, Error };

struct Box {
  BoxKind kind = BoxKind::None;
  Text text;
  int count = 0;  // how many came: kind and text are the first one's
  bool Shown() const { return kind != BoxKind::None; }
};

struct Day {
  int year = 0, month = 0, day = 0;
  friend bool operator==(const Day&, const Day&) = default;
};

struct Saved {
  bool dialog = false;  // the save dialog came up
  Box box;              // what came after it: the error of a failed save
};

class ScreenDriver {
 public:
  virtual ~ScreenDriver() = default;

  // Acting. The operations that act on one control answer false when it is
  // missing or out of a person's reach (disabled, or not showing).

  // Empties the box, then types the text key by key: the key filter sees
  // every character.
  virtual bool Type(const char16_t* box, const Text& text) = 0;
  // Types the keys after what the box holds; u'\b' is backspace.
  virtual bool Keys(const char16_t* box, const Text& keys) = 0;
  // Puts the text in place of the box's, as a paste does: no key filter.
  virtual bool Paste(const char16_t* box, const Text& text) = 0;
  // Clicks an item of a radio group; true when it is then the chosen one.
  virtual bool Choose(const char16_t* group, int item) = 0;
  // Picks an item of a combo box's list.
  virtual bool Select(const char16_t* combo, int item) = 0;
  virtual bool Focus(const char16_t* control) = 0;
  // Presses the button; the message box it shows is read and closed with OK.
  virtual Box Press(const char16_t* button) = 0;
  Box PressAccept() { return Press(u"BitBtnAcepta"); }
  // Opens the date picker, then picks the day or, with none, closes the
  // calendar without one. The day the calendar opened on; nothing when no
  // calendar came.
  virtual std::optional<Day> PickDate(const char16_t* picker, const std::optional<Day>& day) = 0;
  // Presses "Guardar Log" and confirms the file name, or cancels without one;
  // a prompt to replace a file is answered yes.
  virtual Saved SaveLog(const std::optional<Text>& file) = 0;

  // Reading.

  // The run log's lines.
  virtual std::vector<Text> Log() const = 0;
  // An edit's or combo's text, a label's, box's or button's caption.
  virtual Text TextOf(const char16_t* control) const = 0;
  virtual bool Enabled(const char16_t* control) const = 0;
  // Whether a person can see it: it and its parents show, on the active page.
  virtual bool Shown(const char16_t* control) const = 0;
  // The background the control is painted in, 0x00BBGGRR; a driver without
  // a screen answers a system colour as 0x80000000 | its index.
  virtual std::uint32_t Background(const char16_t* control) const = 0;
  // A radio group's or combo box's items, and the chosen one (-1: none).
  virtual std::vector<Text> Items(const char16_t* control) const = 0;
  virtual int ChosenItem(const char16_t* control) const = 0;
  // The tip shown while the pointer rests on the control; empty: none.
  virtual Text Hint(const char16_t* control) const = 0;
  // The captions of a page control's tabs that show, in order.
  virtual std::vector<Text> Tabs(const char16_t* pages) const = 0;
  // The component with the input focus; a combo box for its edit, a radio
  // group for its items.
  virtual Text Focused() const = 0;
};

}  // namespace demohost
