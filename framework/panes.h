// The panes: plain holders of other controls (the panel) and the scroll box,
// whose content scrolls.
#pragma once

#include "framework/control.h"

namespace fw {

class Panel : public WindowedControl {
 public:
  explicit Panel(Component* owner) : WindowedControl(owner) {}
};

// Shows its content through scroll bars while the box is smaller than the
// content's least size. Children are placed in content coordinates; the
// scroll position says which part of the content the box shows.
class ScrollBox : public WindowedControl {
 public:
  explicit ScrollBox(Component* owner) : WindowedControl(owner) {}

  // The least size the content is laid out in, its designed size: a
  // smaller box scrolls, a larger one gives the rest to its anchored
  // children.
  void SetMinContentSize(int width, int height);
  // How thick a scroll bar is; the platform knows.
  void SetScrollBarSize(int size);

  bool ShowsHorizontalBar() const { return horzBar_; }
  bool ShowsVerticalBar() const { return vertBar_; }
  // The box less the scroll bars it shows.
  int ViewWidth() const { return viewWidth_; }
  int ViewHeight() const { return viewHeight_; }
  // The view, or the least size where that is larger.
  int ContentWidth() const { return contentWidth_; }
  int ContentHeight() const { return contentHeight_; }
  // The content's point at the view's top left.
  int ScrollLeft() const { return scrollLeft_; }
  int ScrollTop() const { return scrollTop_; }
  // Kept within the content.
  void ScrollTo(int left, int top);
  // Scrolls as little as brings the rectangle (content coordinates) into
  // view; of one larger than the view, its top left.
  void ScrollInView(int left, int top, int width, int height);

 protected:
  void Resized(int dw, int dh) override { Layout(); }

 private:
  void Layout();
  int minWidth_ = 0, minHeight_ = 0, barSize_ = 0;
  bool horzBar_ = false, vertBar_ = false;
  int viewWidth_ = 0, viewHeight_ = 0, contentWidth_ = 0, contentHeight_ = 0;
  int scrollLeft_ = 0, scrollTop_ = 0;
};

}  // namespace fw
