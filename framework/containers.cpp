#include "framework/containers.h"

#include <algorithm>

namespace fw {

// --- RadioGroup -------------------------------------------------------------

void RadioGroup::SetChosenItem(int i) {
  if (ChooseItem(i)) Notify(Change::ChosenItem);
}

void RadioGroup::UserClick(int i) {
  if (!IsItem(i) || i == ChosenItem()) return;
  SetChosenItem(i);
  Click();
}

// --- Pages -------------------------------------------------------------------

TabSheet::~TabSheet() {
  // Its page control must not keep it among its pages or as the active one.
  if (pageControl_) pageControl_->RemovePage(this);
  pageControl_ = nullptr;
}

void TabSheet::SetPageControl(PageControl* pc) {
  if (pageControl_) pageControl_->RemovePage(this);
  pageControl_ = pc;
  SetParent(pc);
  if (pc) pc->AddPage(this);
}

void TabSheet::SetTabShown(bool v) {
  if (v == tabShown_) return;
  tabShown_ = v;
  Notify(Change::TabShown);
  if (pageControl_) pageControl_->TabShownChanged(this);
}

void PageControl::SetActivePage(TabSheet* page) {
  if (page == active_) return;
  active_ = page;
  Notify(Change::ActivePage);
}

void PageControl::RemovePage(TabSheet* p) {
  pages_.erase(std::remove(pages_.begin(), pages_.end(), p), pages_.end());
  if (active_ == p) SetActivePage(nullptr);
}

// The active page always has a showing tab: hiding it moves the page control
// to the first page whose tab shows, and a tab shown on a page control with
// no active page makes its page active.
void PageControl::TabShownChanged(TabSheet* p) {
  if (p->TabShown()) {
    if (!active_) SetActivePage(p);
    return;
  }
  if (active_ != p) return;
  TabSheet* next = nullptr;
  for (TabSheet* q : pages_)
    if (q->TabShown()) { next = q; break; }
  SetActivePage(next);
}

}  // namespace fw
