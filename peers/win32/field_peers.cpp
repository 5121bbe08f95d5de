// Windows: labels, edit boxes, combo boxes, the memo, push buttons and flat
// picture buttons.
#include "peers/win32/field_peers.h"

#include <commctrl.h>

#include <algorithm>
#include <utility>

#include "framework/accessible_name.h"
#include "framework/fields.h"
#include "peers/win32/control_wrappers.h"
#include "peers/win32/form_peer.h"
#include "peers/win32/pictures.h"
#include "platform/win32/owners.h"
#include "platform/win32/wide.h"

namespace peers::win32 {

namespace {

// A label draws its own text: the static control is never given a font.
// Wine's keeps a font set on it in memory of its own that it never frees,
// a block for every label of every start.
class LabelPeer : public WinPeer {
 public:
  LabelPeer(Label& model, FormPeer& form, HWND parent) : WinPeer(model, form) {
    if (model.FontSize() > 0 || model.FontBold()) {
      LOGFONTW lf = {};
      GetObjectW(Font(), sizeof lf, &lf);
      if (model.FontSize() > 0) lf.lfHeight = -MulDiv(model.FontSize(), Dpi(), 72);
      if (model.FontBold()) lf.lfWeight = FW_BOLD;
      font_.reset(CreateFontIndirectW(&lf));
    }
    Make(0, WC_STATICW, SS_LEFTNOWORDWRAP, parent, nullptr, false);
    Place();
  }
  // As wide as its text at least: a caption is never cut to the designed box.
  void Place() override {
    const std::wstring text = os::win32::WideCopy(model_->Caption());
    RECT r{0, 0, 0, 0};
    {
      os::win32::ScopedSelect font(form_.MeasureDc(), LabelFont());
      DrawTextW(form_.MeasureDc(), text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_SINGLELINE);
    }
    MoveWindow(hwnd_, Px(model_->Left()), Px(model_->Top()), std::max<int>(Px(model_->Width()), r.right),
               std::max<int>(Px(model_->Height()), r.bottom), TRUE);
  }
  bool OnCtlColor(UINT msg, HDC dc, HWND child, LRESULT& result) override {
    if (msg != WM_CTLCOLORSTATIC) return false;
    result = Colors(dc);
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
    InvalidateRect(hwnd_, nullptr, TRUE);
  }
  // The static control paints at once on a new text or state, with no font
  // of ours: those only store and repaint.
  bool OnMessage(const Message& m, LRESULT& result) override {
    switch (m.id) {
      case WM_PAINT: {
        os::win32::ScopedPaint paint(hwnd_);
        Paint(paint.get());
        result = 0;
        return true;
      }
      case WM_PRINTCLIENT: Paint(m.PrintDc()); result = 0; return true;
      case WM_GETFONT: result = reinterpret_cast<LRESULT>(LabelFont()); return true;
      case WM_SETTEXT:
        result = DefWindowProcW(hwnd_, m.id, m.wp, m.lp);
        return true;
      case WM_ENABLE:
        InvalidateRect(hwnd_, nullptr, TRUE);
        result = 0;
        return true;
      default: return false;
    }
  }

 private:
  HFONT LabelFont() const { return font_ ? font_.get() : Font(); }
  // Transparent text on the background of what it sits on.
  LRESULT Colors(HDC dc) const { return TransparentOn(dc, PeerOf(GetParent(hwnd_)), GetSysColor(COLOR_BTNTEXT)); }
  // As the static control draws a left-aligned line, with this font.
  void Paint(HDC dc) const {
    RECT r;
    GetClientRect(hwnd_, &r);
    FillRect(dc, &r, reinterpret_cast<HBRUSH>(Colors(dc)));
    if (!IsWindowEnabled(hwnd_)) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
    const std::wstring text = os::win32::WideCopy(model_->Caption());
    os::win32::ScopedSelect font(dc, LabelFont());
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_LEFT | DT_EXPANDTABS | DT_SINGLELINE);
  }

  os::win32::UniqueFont font_;
};

// The background the model asks for, also while the box is disabled or
// read-only (then the control asks with WM_CTLCOLORSTATIC), and text that
// stands out on it. Greyed text may contrast less, as the system's does.
LRESULT FieldColors(HDC dc, const Control& model) {
  SetBkColor(dc, ColorRef(model.Background()));
  SetTextColor(dc, model.Enabled() ? ReadableOn(GetSysColor(COLOR_WINDOWTEXT), model.Background())
                                   : ReadableOn(GetSysColor(COLOR_GRAYTEXT), model.Background(), 3.0));
  return reinterpret_cast<LRESULT>(Brush(model.Background()));
}

// While it lasts, the control's notifications are the peer's own doing, not
// the person's; nested ones keep the flag set.
class Quiet {
 public:
  explicit Quiet(bool& updating) : updating_(updating), was_(std::exchange(updating, true)) {}
  ~Quiet() { updating_ = was_; }
  Quiet(const Quiet&) = delete;
  Quiet& operator=(const Quiet&) = delete;

 private:
  bool& updating_;
  bool was_;
};

class EditPeer : public WinPeer {
 public:
  EditPeer(EditBox& model, FormPeer& form, HWND parent) : WinPeer(model, form), edit_(model) {
    {
      const Quiet quiet(updating_);
      Make(WS_EX_CLIENTEDGE, WC_EDITW, WS_TABSTOP | ES_AUTOHSCROLL | (model.ReadOnly() ? ES_READONLY : 0), parent);
    }
    NativeEdit(hwnd_).SetLimitText(model.MaxLength());
  }
  bool OnCommand(WORD code, LRESULT& result) override {
    if (code != EN_CHANGE || updating_) return false;
    edit_.UserSetText(NativeWindow(hwnd_).Text());
    return false;
  }
  bool OnCtlColor(UINT msg, HDC dc, HWND child, LRESULT& result) override {
    result = FieldColors(dc, edit_);
    return true;
  }

 protected:
  void SetText() override {
    const Quiet quiet(updating_);
    WinPeer::SetText();
  }
  void ChangedMore(Change what) override {
    if (what == Change::MaxLength) NativeEdit(hwnd_).SetLimitText(edit_.MaxLength());
    if (what == Change::ReadOnly) NativeEdit(hwnd_).SetReadOnly(edit_.ReadOnly());
  }
  // A typed character passes the model's key filter first; a null one is
  // dropped, a changed one goes on in its place. F4 and Alt+Down open the
  // box's picker, as in a date field.
  bool OnMessage(const Message& m, LRESULT& result) override {
    if (m.id == WM_CHAR) {
      const char16_t key = edit_.KeyPress(m.Char());
      result = key == 0 ? 0 : Default(m.id, key, m.lp);
      return true;
    }
    if (m.DropDownKey()) {
      result = Default(m.id, m.wp, m.lp);
      edit_.UserDropDown();
      return true;
    }
    return false;
  }

 private:
  EditBox& edit_;
  bool updating_ = false;
};

class ComboPeer : public WinPeer {
 public:
  ComboPeer(ComboBox& model, FormPeer& form, HWND parent) : WinPeer(model, form), combo_(model) {
    const Quiet quiet(updating_);
    Make(0, WC_COMBOBOXW, WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL, parent, L"");
    FillItems();
    FitHeight();
  }
  bool OnCommand(WORD code, LRESULT& result) override {
    if (updating_) return false;
    if (code == CBN_SELCHANGE) {
      const int i = NativeCombo(hwnd_).CurSel();
      if (i >= 0) combo_.UserSelect(i);
    } else if (code == CBN_EDITCHANGE) {
      combo_.UserSetText(NativeWindow(hwnd_).Text());
      ShowTypedChoice();
    } else if (code == CBN_KILLFOCUS) {
      // Its edit part keeps its selection drawn when the focus goes (Wine
      // leaves the selection in place): the highlight would read as a
      // second focus.
      NativeCombo(hwnd_).ClearEditSel();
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
    FitHeight();
  }
  void SetText() override { ShowState(); }
  void ChangedMore(Change what) override {
    if (what == Change::Items) FillItems();
    if (what == Change::ChosenItem) ShowState();
  }

 private:
  // The closed box takes its height from the font, not from its window: at
  // 144 DPI it came out shorter than the edits beside it. Wine's field
  // height reads back 2 more than was set, so the setting is corrected by
  // what the box became.
  void FitHeight() {
    const NativeCombo combo(hwnd_);
    const int want = Px(model_->Height());
    auto height = [&] {
      RECT r;
      GetWindowRect(hwnd_, &r);
      return static_cast<int>(r.bottom - r.top);
    };
    int field = combo.SelectionHeight();
    if (field == CB_ERR) return;
    for (int tries = 0, have = height(); have != want && tries < 3; ++tries, have = height()) {
      field += want - have;
      if (field <= 0) return;
      combo.SetSelectionHeight(field);
    }
  }
  void FillItems() {
    {
      const Quiet quiet(updating_);
      const NativeCombo combo(hwnd_);
      combo.ResetContent();
      for (const auto& item : combo_.Items()) combo.AddString(item);
    }
    ShowState();
  }
  // Typing leaves the control with no item chosen (CB_GETCURSEL -1), also
  // when the text is an item's; it is given the model's choice.
  void ShowTypedChoice() {
    if (!hwnd_) return;  // the change's handler may have closed the window
    const Quiet quiet(updating_);
    NativeCombo(hwnd_).SetListSel(combo_.ChosenItem());
  }
  void ShowState() {
    const Quiet quiet(updating_);
    NativeCombo(hwnd_).SetCurSel(combo_.ChosenItem());
    if (combo_.ChosenItem() < 0) NativeWindow(hwnd_).SetText(combo_.Text());
  }
  ComboBox& combo_;
  bool updating_ = false;
};

// A scroll bar's state, to tell whether a change moved it; a window without
// that bar reads as absent.
struct BarState {
  bool present = false;
  int min = 0, max = 0, page = 0, pos = 0;
  bool operator==(const BarState&) const = default;
};

BarState ReadBar(HWND h, int bar) {
  SCROLLINFO si = {};
  si.cbSize = sizeof si;
  si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
  if (!GetScrollInfo(h, bar, &si)) return {};
  return {true, si.nMin, si.nMax, static_cast<int>(si.nPage), si.nPos};
}

// The bar (OBJID_VSCROLL, OBJID_HSCROLL) is drawn again at the window's next
// paint, the rest of its frame left alone.
void InvalidateBar(HWND h, LONG bar) {
  SCROLLBARINFO info = {};
  info.cbSize = sizeof info;
  if (!GetScrollBarInfo(h, bar, &info)) return;
  MapWindowPoints(nullptr, h, reinterpret_cast<POINT*>(&info.rcScrollBar), 2);
  RedrawWindow(h, &info.rcScrollBar, nullptr, RDW_INVALIDATE | RDW_FRAME);
}

// The run log. Lines are appended at the end of the text, wherever the user
// left the caret; the text is never rewritten.
class MemoPeer : public WinPeer {
 public:
  MemoPeer(Memo& model, FormPeer& form, HWND parent) : WinPeer(model, form), memo_(model) {
    DWORD style = WS_TABSTOP | ES_MULTILINE | ES_AUTOVSCROLL | ES_NOHIDESEL;
    if (model.ReadOnly()) style |= ES_READONLY;
    const auto bars = model.ScrollBarsShown();
    if (bars == ScrollBars::Vertical || bars == ScrollBars::Both) style |= WS_VSCROLL;
    if (bars == ScrollBars::Horizontal || bars == ScrollBars::Both) style |= WS_HSCROLL | ES_AUTOHSCROLL;
    Make(WS_EX_CLIENTEDGE, WC_EDITW, style, parent, L"");
    NativeEdit(hwnd_).SetLimitText(0);
    for (const auto& line : model.Lines().Items()) Append(line);
  }
  bool OnCtlColor(UINT msg, HDC dc, HWND child, LRESULT& result) override {
    result = FieldColors(dc, memo_);
    return true;
  }

 protected:
  // The log is read, not typed in: it keeps the arrows, the characters
  // (Ctrl+C) and the selection and leaves Tab, Enter and Esc to the dialog
  // manager, as every field does. A multi-line edit that claims every key
  // sends those to its parent window instead, where Tab goes nowhere and Esc
  // closes the pane.
  bool OnMessage(const Message& m, LRESULT& result) override {
    if (m.id != WM_GETDLGCODE) return false;
    result = DLGC_WANTARROWS | DLGC_WANTCHARS | DLGC_HASSETSEL;
    return true;
  }
  void SetText() override {}
  void ChangedMore(Change what) override {
    if (what == Change::LineAdded && memo_.Lines().Count() > 0) Append(memo_.Lines()[memo_.Lines().Count() - 1]);
    if (what == Change::LinesCleared) SetWindowTextW(hwnd_, L"");
  }

 private:
  // The edit control redraws both scroll bars at once on every change,
  // moved or not: under Wine and Xvfb nearly all of a line's cost (a plain
  // control with the memo's styles, about 30 ms a line; without the bars,
  // 2). So the line goes in while the window does not draw, and what changed
  // (the text, and a bar only when it moved) is drawn at the next paint,
  // once for all the lines that came before it.
  void Append(const String& line) {
    const std::wstring text = os::win32::WideCopy(line) + L"\r\n";
    if (!IsWindowVisible(hwnd_)) {
      NativeEdit(hwnd_).AppendAtEnd(text.c_str());
      return;
    }
    const BarState vert = ReadBar(hwnd_, SB_VERT), horz = ReadBar(hwnd_, SB_HORZ);
    // Wine's edit control drops WM_SETREDRAW sent to it; the system's own
    // handler, asked directly, takes WS_VISIBLE away and gives it back.
    DefWindowProcW(hwnd_, WM_SETREDRAW, FALSE, 0);
    NativeEdit(hwnd_).AppendAtEnd(text.c_str());
    DefWindowProcW(hwnd_, WM_SETREDRAW, TRUE, 0);
    InvalidateRect(hwnd_, nullptr, TRUE);
    if (ReadBar(hwnd_, SB_VERT) != vert) InvalidateBar(hwnd_, OBJID_VSCROLL);
    if (ReadBar(hwnd_, SB_HORZ) != horz) InvalidateBar(hwnd_, OBJID_HSCROLL);
  }
  Memo& memo_;
};

class ButtonPeer : public WinPeer {
 public:
  ButtonPeer(PushButton& model, FormPeer& form, HWND parent)
      : ButtonPeer(model, form, parent, model.Default() ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) {}
  bool OnCommand(WORD code, LRESULT& result) override {
    if (code != BN_CLICKED) return false;
    model_->Click();
    result = 0;
    return true;
  }

 protected:
  ButtonPeer(PushButton& model, FormPeer& form, HWND parent, DWORD style, const wchar_t* text = nullptr)
      : WinPeer(model, form) {
    Make(0, WC_BUTTONW, (model.TabStop() ? WS_TABSTOP : 0) | style, parent, text);
  }
};

// Flat, its picture in place of a caption, an edge only while pressed; it
// never has the focus. Its window text, which it never paints, is its
// accessible name.
class FlatButtonPeer : public ButtonPeer {
 public:
  FlatButtonPeer(FlatButton& model, FormPeer& form, HWND parent)
      : ButtonPeer(model, form, parent, BS_OWNERDRAW, os::win32::WideCopy(AccessibleNameOf(model)).c_str()),
        flat_(model) {}
  bool OnDrawItem(DRAWITEMSTRUCT* di) override {
    RECT r = di->rcItem;
    const WinPeer* under = PeerOf(GetParent(hwnd_));
    FillRect(di->hDC, &r, Brush(under ? under->Background() : kButtonFaceColor));
    const bool pressed = (di->itemState & ODS_SELECTED) != 0;
    if (pressed) DrawEdge(di->hDC, &r, BDR_SUNKENOUTER, BF_RECT);
    RECT pic = r;
    if (pressed) OffsetRect(&pic, 1, 1);
    DrawPicture(di->hDC, pic, flat_.Picture, (di->itemState & ODS_DISABLED) == 0);
    return true;
  }

 protected:
  void SetText() override {}

 private:
  FlatButton& flat_;
};

}  // namespace

std::unique_ptr<WinPeer> MakeFieldPeer(Control& c, FormPeer& form, HWND parent) {
  if (auto* x = dynamic_cast<FlatButton*>(&c)) return std::make_unique<FlatButtonPeer>(*x, form, parent);
  if (auto* x = dynamic_cast<PushButton*>(&c)) return std::make_unique<ButtonPeer>(*x, form, parent);
  if (auto* x = dynamic_cast<Memo*>(&c)) return std::make_unique<MemoPeer>(*x, form, parent);
  if (auto* x = dynamic_cast<EditBox*>(&c)) return std::make_unique<EditPeer>(*x, form, parent);
  if (auto* x = dynamic_cast<ComboBox*>(&c)) return std::make_unique<ComboPeer>(*x, form, parent);
  if (auto* x = dynamic_cast<Label*>(&c)) return std::make_unique<LabelPeer>(*x, form, parent);
  return nullptr;
}

}  // namespace peers::win32
