#include "framework/panes.h"

#include <algorithm>

namespace fw {

void ScrollBox::SetMinContentSize(int width, int height) {
  minWidth_ = std::max(width, 0);
  minHeight_ = std::max(height, 0);
  Layout();
}

void ScrollBox::SetScrollBarSize(int size) {
  barSize_ = std::max(size, 0);
  Layout();
}

// A scroll bar in one direction takes room from the other, which may then
// need its own.
void ScrollBox::Layout() {
  const int w = Width(), h = Height();
  bool vert = minHeight_ > h;
  const bool horz = minWidth_ > (vert ? w - barSize_ : w);
  if (horz && !vert) vert = minHeight_ > h - barSize_;
  const int viewW = std::max(w - (vert ? barSize_ : 0), 0), viewH = std::max(h - (horz ? barSize_ : 0), 0);
  const int contentW = std::max(viewW, minWidth_), contentH = std::max(viewH, minHeight_);
  const int dw = contentW - contentWidth_, dh = contentH - contentHeight_;
  const int left = std::clamp(scrollLeft_, 0, contentW - viewW), top = std::clamp(scrollTop_, 0, contentH - viewH);
  const bool changed = horz != horzBar_ || vert != vertBar_ || viewW != viewWidth_ || viewH != viewHeight_ || dw ||
                       dh || left != scrollLeft_ || top != scrollTop_;
  horzBar_ = horz;
  vertBar_ = vert;
  viewWidth_ = viewW;
  viewHeight_ = viewH;
  contentWidth_ = contentW;
  contentHeight_ = contentH;
  scrollLeft_ = left;
  scrollTop_ = top;
  if (dw || dh) ChildrenFollow(dw, dh);
  if (changed) Notify(Change::Scroll);
}

void ScrollBox::ScrollTo(int left, int top) {
  left = std::clamp(left, 0, contentWidth_ - viewWidth_);
  top = std::clamp(top, 0, contentHeight_ - viewHeight_);
  if (left == scrollLeft_ && top == scrollTop_) return;
  scrollLeft_ = left;
  scrollTop_ = top;
  Notify(Change::Scroll);
}

void ScrollBox::ScrollInView(int left, int top, int width, int height) {
  auto axis = [](int at, int start, int size, int view) {
    if (start + size > at + view) at = start + size - view;
    return std::min(at, start);
  };
  ScrollTo(axis(scrollLeft_, left, width, viewWidth_), axis(scrollTop_, top, height, viewHeight_));
}

}  // namespace fw
