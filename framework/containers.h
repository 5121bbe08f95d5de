// The containers: controls that hold others under a caption or tabs (group
// boxes, radio groups, the page control and its tab sheets).
#pragma once

#include <vector>

#include "framework/control.h"
#include "framework/fields.h"

namespace fw {

class GroupBox : public WindowedControl {
 public:
  explicit GroupBox(Component* owner) : WindowedControl(owner) {}
};

class RadioGroup : public ItemChooser {
 public:
  explicit RadioGroup(Component* owner) : ItemChooser(owner) {}
  void SetChosenItem(int i);
  int Columns() const { return columns_; }
  void SetColumns(int c) { columns_ = c; }
  // The user clicked item i: it becomes the chosen one and OnClick runs
  // when the choice changed.
  void UserClick(int i);

 private:
  int columns_ = 1;
};

class PageControl;

class TabSheet : public WindowedControl {
 public:
  explicit TabSheet(Component* owner) : WindowedControl(owner) {}
  ~TabSheet() override;
  PageControl* Holder() const { return pageControl_; }
  void SetPageControl(PageControl* pc);
  bool TabShown() const { return tabShown_; }
  void SetTabShown(bool v);

 private:
  PageControl* pageControl_ = nullptr;
  bool tabShown_ = true;
};

class PageControl : public WindowedControl {
 public:
  explicit PageControl(Component* owner) : WindowedControl(owner) { tabStop_ = true; }
  int PageCount() const { return static_cast<int>(pages_.size()); }
  TabSheet* Pages(int i) const { return pages_.at(static_cast<std::size_t>(i)); }
  TabSheet* ActivePage() const { return active_; }
  void SetActivePage(TabSheet* page);
  // The user clicked the tab of a page.
  void UserSelectPage(TabSheet* page) { SetActivePage(page); }

 private:
  friend class TabSheet;
  void AddPage(TabSheet* p) { pages_.push_back(p); }
  void RemovePage(TabSheet* p);
  void TabShownChanged(TabSheet* p);
  std::vector<TabSheet*> pages_;
  TabSheet* active_ = nullptr;
};

}  // namespace fw
