// Windows: the page control and its sheets, group boxes and radio groups,
// and which peer a container gets.
#include "peers/win32/container_peers.h"

#include <commctrl.h>

#include <algorithm>
#include <vector>

#include "framework/containers.h"
#include "framework/panes.h"
#include "peers/win32/control_wrappers.h"
#include "peers/win32/form_peer.h"
#include "peers/win32/pane_peers.h"
#include "platform/win32/wide.h"

namespace peers::win32 {

namespace {

// The page control places its sheets and shows their tabs.
class SheetPeer : public PanePeer {
 public:
  SheetPeer(TabSheet& model, FormPeer& form, HWND parent) : PanePeer(model, form, parent, false), sheet_(model) {}
  void ChangedMore(Change what) override;

 protected:
  void SetText() override;
  void Place() override;

 private:
  TabSheet& sheet_;
};

// Only the tabs that show are in the tab control; the active page's sheet
// is the one shown.
class PagesPeer : public WinPeer {
 public:
  PagesPeer(PageControl& model, FormPeer& form, HWND parent) : WinPeer(model, form), pages_(model) {
    Make(WS_EX_CONTROLPARENT, WC_TABCONTROLW, WS_TABSTOP | WS_CLIPCHILDREN | TCS_FOCUSONBUTTONDOWN, parent, L"");
  }
  void ChildrenMade() override { Sync(); }

  void Sync() {
    if (!hwnd_ || !model_) return;
    const NativeTab tab(hwnd_);
    tab.DeleteAllItems();
    tabs_.clear();
    for (int i = 0; i < pages_.PageCount(); ++i) {
      TabSheet* p = pages_.Pages(i);
      if (!p->TabShown()) continue;
      tab.InsertItem(static_cast<int>(tabs_.size()), p->Caption());
      tabs_.push_back(p);
    }
    const auto at = std::find(tabs_.begin(), tabs_.end(), pages_.ActivePage());
    tab.SetCurSel(at == tabs_.end() ? -1 : static_cast<int>(at - tabs_.begin()));
    LayoutSheets();
  }

  void LayoutSheets() {
    RECT r;
    GetClientRect(hwnd_, &r);
    NativeTab(hwnd_).AdjustRect(false, r);
    for (int i = 0; i < pages_.PageCount(); ++i) {
      TabSheet* p = pages_.Pages(i);
      HWND sheet = p->Peer() ? reinterpret_cast<HWND>(p->Peer()->Handle()) : nullptr;
      if (!sheet) continue;
      MoveWindow(sheet, r.left, r.top, r.right - r.left, r.bottom - r.top, TRUE);
      const bool show = p == pages_.ActivePage() && p->Visible() && p->TabShown();
      ShowWindow(sheet, show ? SW_SHOWNA : SW_HIDE);
    }
  }

  bool OnNotify(NMHDR* nm, LRESULT& result) override {
    if (nm->hwndFrom != hwnd_ || nm->code != TCN_SELCHANGE) return false;
    const int i = NativeTab(hwnd_).CurSel();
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
    // The tab control must have its new size first, because LayoutSheets measures its client area.
    WinPeer::Place();
    LayoutSheets();
  }
  void SetText() override {}

 private:
  PageControl& pages_;
  std::vector<TabSheet*> tabs_;
};

PagesPeer* PagesOf(TabSheet& sheet) {
  PageControl* pc = sheet.Holder();
  return pc ? dynamic_cast<PagesPeer*>(pc->Peer()) : nullptr;
}

void SheetPeer::ChangedMore(Change what) {
  if (what == Change::TabShown || what == Change::Visible)
    if (PagesPeer* p = PagesOf(sheet_)) p->Sync();
}
void SheetPeer::SetText() {
  if (PagesPeer* p = PagesOf(sheet_)) p->Sync();
}
void SheetPeer::Place() {
  if (PagesPeer* p = PagesOf(sheet_)) p->LayoutSheets();
}

// A group box that holds its controls as child windows: it paints its own
// background (the button class does not) and passes its children's
// notifications on.
class GroupPeer : public WinPeer {
 public:
  GroupPeer(Control& model, FormPeer& form, HWND parent) : WinPeer(model, form) {
    Make(WS_EX_CONTROLPARENT, WC_BUTTONW, BS_GROUPBOX | WS_CLIPCHILDREN, parent);
  }
  bool OnCtlColor(UINT msg, HDC dc, HWND child, LRESULT& result) override {
    result = TransparentOn(dc, PeerOf(GetParent(hwnd_)), GetSysColor(COLOR_BTNTEXT));
    return true;
  }

 protected:
  bool OnMessage(const Message& m, LRESULT& result) override {
    if (m.id != WM_ERASEBKGND) return false;
    result = EraseBackground(m.EraseDc());
    return true;
  }
};

// The items are plain radio buttons, children of the group's window that
// have no peers of their own.
class RadioGroupPeer : public GroupPeer {
 public:
  RadioGroupPeer(RadioGroup& model, FormPeer& form, HWND parent) : GroupPeer(model, form, parent), group_(model) {
    MakeButtons();
  }
  // The chosen item, as the dialog manager would choose.
  HWND FocusTarget() const override {
    const int i = group_.ChosenItem();
    if (i >= 0 && i < static_cast<int>(buttons_.size())) return buttons_[static_cast<std::size_t>(i)];
    return buttons_.empty() ? hwnd_ : buttons_.front();
  }

 protected:
  void ChangedMore(Change what) override {
    switch (what) {
      case Change::Items: MakeButtons(); break;
      case Change::ChosenItem: Check(); break;
      case Change::Bounds: LayoutButtons(); break;
      case Change::Enabled:
        for (HWND b : buttons_) EnableWindow(b, model_->Enabled());
        break;
      default: break;
    }
  }
  bool OnMessage(const Message& m, LRESULT& result) override {
    if (m.id == WM_COMMAND && m.CommandCode() == BN_CLICKED) {
      const auto at = std::find(buttons_.begin(), buttons_.end(), m.CommandWindow());
      if (at == buttons_.end()) return false;
      group_.UserClick(static_cast<int>(at - buttons_.begin()));
      Check();  // the model decides which one is chosen
      result = 0;
      return true;
    }
    if (m.id == WM_CTLCOLORSTATIC || m.id == WM_CTLCOLORBTN) {
      result = TransparentOn(m.ColorDc(), this, GetSysColor(COLOR_BTNTEXT));
      return true;
    }
    return GroupPeer::OnMessage(m, result);
  }

 private:
  void MakeButtons() {
    for (HWND b : buttons_) DestroyWindow(b);
    buttons_.clear();
    for (std::size_t i = 0; i < group_.Items().size(); ++i) {
      DWORD style = WS_CHILD | WS_VISIBLE | BS_AUTORADIOBUTTON | (i == 0 ? WS_GROUP : 0);
      if (!model_->Enabled()) style |= WS_DISABLED;
      HWND b = CreateWindowExW(0, WC_BUTTONW, os::win32::Wide(group_.Items()[i]), style, 0, 0, 0, 0, hwnd_,
                               reinterpret_cast<HMENU>(static_cast<UINT_PTR>(form_.NextId())), ThisModule(), nullptr);
      NativeWindow(b).SetFont(Font());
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
      const bool on = static_cast<int>(i) == group_.ChosenItem();
      NativeButton(buttons_[i]).SetCheck(on);
      const bool stop = on || (group_.ChosenItem() < 0 && i == 0);
      LONG style = GetWindowLongW(buttons_[i], GWL_STYLE);
      SetWindowLongW(buttons_[i], GWL_STYLE, stop ? style | WS_TABSTOP : style & ~WS_TABSTOP);
    }
  }

  RadioGroup& group_;
  std::vector<HWND> buttons_;
};

}  // namespace

std::unique_ptr<WinPeer> MakeContainerPeer(Control& c, FormPeer& form, HWND parent) {
  if (auto* x = dynamic_cast<TabSheet*>(&c)) return std::make_unique<SheetPeer>(*x, form, parent);
  if (auto* x = dynamic_cast<PageControl*>(&c)) return std::make_unique<PagesPeer>(*x, form, parent);
  if (auto* x = dynamic_cast<RadioGroup*>(&c)) return std::make_unique<RadioGroupPeer>(*x, form, parent);
  if (auto* x = dynamic_cast<ScrollBox*>(&c)) return MakeScrollBoxPeer(*x, form, parent);
  if (dynamic_cast<GroupBox*>(&c)) return std::make_unique<GroupPeer>(c, form, parent);
  if (dynamic_cast<Panel*>(&c)) return std::make_unique<PanePeer>(c, form, parent, true);
  if (dynamic_cast<WindowedControl*>(&c)) return std::make_unique<PanePeer>(c, form, parent, false);
  return nullptr;
}

}  // namespace peers::win32
