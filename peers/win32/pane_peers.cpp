// Windows: panes and the scroll box.
#include "peers/win32/pane_peers.h"

#include <commctrl.h>

#include <algorithm>
#include <string>

#include "peers/win32/form_peer.h"
#include "peers/win32/visual_styles.h"
#include "platform/win32/owners.h"
#include "platform/win32/wide.h"

namespace peers::win32 {

PanePeer::PanePeer(Control& model, FormPeer& form, HWND parent, bool bevel) : WinPeer(model, form), bevel_(bevel) {
  Make(WS_EX_CONTROLPARENT, kPaneClass, WS_CLIPCHILDREN, parent);
}

void PanePeer::SetText() {
  WinPeer::SetText();
  InvalidateRect(hwnd_, nullptr, TRUE);
}

bool PanePeer::OnMessage(const Message& m, LRESULT& result) {
  switch (m.id) {
    case WM_ERASEBKGND:
      result = EraseBackground(m.EraseDc());
      return true;
    case WM_PAINT:
      Paint();
      result = 0;
      return true;
    default:
      return false;
  }
}

void PanePeer::Paint() {
  os::win32::ScopedPaint paint(hwnd_);
  RECT r;
  GetClientRect(hwnd_, &r);
  if (bevel_) DrawEdge(paint.get(), &r, BDR_RAISEDINNER, BF_RECT);
  const std::wstring text = os::win32::WideCopy(model_->Caption());
  if (text.empty()) return;
  os::win32::ScopedSelect font(paint.get(), Font());
  SetBkMode(paint.get(), TRANSPARENT);
  SetTextColor(paint.get(), GetSysColor(COLOR_BTNTEXT));
  RECT t = r;
  InflateRect(&t, -Px(8), 0);
  DrawTextW(paint.get(), text.c_str(), static_cast<int>(text.size()), &t,
            DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
}

namespace {

// The scroll box's own window shows the scroll bars; an inner pane as large
// as the content holds the children and moves to scroll, so the children
// keep their places in content coordinates.
class ScrollBoxPeer : public PanePeer {
 public:
  ScrollBoxPeer(ScrollBox& model, FormPeer& form, HWND parent) : PanePeer(model, form, parent, false), box_(model) {
    if (!hwnd_) return;
    content_ = CreateWindowExW(WS_EX_CONTROLPARENT, kPaneClass, L"", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 0,
                               0, hwnd_, reinterpret_cast<HMENU>(static_cast<UINT_PTR>(form.NextId())), ThisModule(),
                               nullptr);
    if (content_) {
      // The children's backgrounds are the box's.
      Hook(content_, this, &ScrollBoxPeer::ContentProc);
    }
    box_.SetScrollBarSize(Dip(GetSystemMetrics(SM_CXVSCROLL)));
    Sync();
  }
  // The inner pane goes with the box's window, after this part of the peer.
  ~ScrollBoxPeer() override {
    if (content_) Unhook(content_);
  }
  HWND ChildParent() const override { return content_ ? content_ : hwnd_; }

  // With a little of what surrounds the field, its group's frame.
  void Reveal(HWND focused) override {
    if (!content_ || !IsChild(content_, focused)) return;
    RECT r;
    GetWindowRect(focused, &r);
    MapWindowPoints(nullptr, content_, reinterpret_cast<POINT*>(&r), 2);
    constexpr int kMargin = 4;
    box_.ScrollInView(Dip(r.left) - kMargin, Dip(r.top) - kMargin, Dip(r.right - r.left) + 2 * kMargin,
                      Dip(r.bottom - r.top) + 2 * kMargin);
  }

 protected:
  void ChangedMore(Change what) override {
    if (what == Change::Scroll) Sync();
  }
  bool OnMessage(const Message& m, LRESULT& result) override {
    switch (m.id) {
      case WM_HSCROLL:
      case WM_VSCROLL:
        Scroll(m.id == WM_VSCROLL ? SB_VERT : SB_HORZ, m.ScrollCode());
        result = 0;
        return true;
      case WM_MOUSEWHEEL:
        if (!box_.ShowsVerticalBar()) return false;
        box_.ScrollTo(box_.ScrollLeft(), box_.ScrollTop() - m.WheelDelta() * 3 * kLine / WHEEL_DELTA);
        result = 0;
        return true;
      default:
        return PanePeer::OnMessage(m, result);
    }
  }

 private:
  static constexpr int kLine = 16;

  void Sync() {
    ShowScrollBar(hwnd_, SB_HORZ, box_.ShowsHorizontalBar());
    ShowScrollBar(hwnd_, SB_VERT, box_.ShowsVerticalBar());
    SetBar(SB_HORZ, box_.ContentWidth(), box_.ViewWidth(), box_.ScrollLeft());
    SetBar(SB_VERT, box_.ContentHeight(), box_.ViewHeight(), box_.ScrollTop());
    if (content_)
      MoveWindow(content_, -Px(box_.ScrollLeft()), -Px(box_.ScrollTop()), Px(box_.ContentWidth()),
                 Px(box_.ContentHeight()), TRUE);
  }
  void SetBar(int bar, int content, int view, int at) const {
    SCROLLINFO si = {};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMax = std::max(Px(content) - 1, 0);
    si.nPage = static_cast<UINT>(Px(view));
    si.nPos = Px(at);
    SetScrollInfo(hwnd_, bar, &si, TRUE);
  }
  void Scroll(int bar, WORD code) {
    const bool vert = bar == SB_VERT;
    const int view = vert ? box_.ViewHeight() : box_.ViewWidth();
    int at = vert ? box_.ScrollTop() : box_.ScrollLeft();
    switch (code) {
      case SB_LINEUP: at -= kLine; break;
      case SB_LINEDOWN: at += kLine; break;
      case SB_PAGEUP: at -= view; break;
      case SB_PAGEDOWN: at += view; break;
      case SB_TOP: at = 0; break;
      case SB_BOTTOM: at = vert ? box_.ContentHeight() : box_.ContentWidth(); break;
      case SB_THUMBTRACK:
      case SB_THUMBPOSITION: {
        SCROLLINFO si = {};
        si.cbSize = sizeof si;
        si.fMask = SIF_TRACKPOS;
        GetScrollInfo(hwnd_, bar, &si);
        at = Dip(si.nTrackPos);
        break;
      }
      default: return;
    }
    if (vert) box_.ScrollTo(box_.ScrollLeft(), at);
    else box_.ScrollTo(at, box_.ScrollTop());
  }

  // The pane is of this module's own class, whose procedure is
  // DefWindowProcW.
  static LRESULT CALLBACK ContentProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
    auto* self = static_cast<ScrollBoxPeer*>(HookedPeer(h));
    if (!self) return DefWindowProcW(h, msg, wp, lp);
    if (msg == WM_NCDESTROY) {
      Unhook(h);
      self->content_ = nullptr;
      return DefWindowProcW(h, msg, wp, lp);
    }
    return Guarded(0, [&]() -> LRESULT {
      const Message m{msg, wp, lp};
      LRESULT result = 0;
      if (self->model_ && Reflect(h, m, result)) return result;
      if (msg == WM_CLOSE) return 0;  // as every part of the screen
      if (msg == WM_ERASEBKGND) {
        RECT r;
        GetClientRect(h, &r);
        FillRect(m.EraseDc(), &r, Brush(self->Background()));
        return 1;
      }
      return DefWindowProcW(h, msg, wp, lp);
    });
  }

  ScrollBox& box_;
  HWND content_ = nullptr;
};

}  // namespace

std::unique_ptr<WinPeer> MakeScrollBoxPeer(ScrollBox& box, FormPeer& form, HWND parent) {
  return std::make_unique<ScrollBoxPeer>(box, form, parent);
}

}  // namespace peers::win32
