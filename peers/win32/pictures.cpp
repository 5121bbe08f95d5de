// Windows: the logo, the calendar glyph and the image peer.
#include "peers/win32/pictures.h"

#include <algorithm>

#include "framework/pictures.h"
#include "peers/win32/visual_styles.h"
#include "platform/win32/owners.h"

namespace peers::win32 {

namespace {

// A ledger sheet with a tick.
void DrawLogo(HDC dc, RECT r) {
  const int s = std::min(r.right - r.left, r.bottom - r.top);
  const int x = r.left + (r.right - r.left - s) / 2, y = r.top + (r.bottom - r.top - s) / 2;
  auto at = [&](int px, int py) { return POINT{x + MulDiv(px, s, 32), y + MulDiv(py, s, 32)}; };
  // The objects outlive their selection: the selections below end first.
  const os::win32::UniqueBrush blue(CreateSolidBrush(RGB(0, 84, 147)));
  const os::win32::UniqueBrush paper(CreateSolidBrush(RGB(255, 255, 255)));
  const os::win32::UniquePen line(CreatePen(PS_SOLID, std::max(1, s / 24), RGB(120, 160, 200)));
  const os::win32::UniquePen tick(CreatePen(PS_SOLID, std::max(2, s / 10), RGB(46, 170, 80)));

  os::win32::ScopedSelect noPen(dc, GetStockObject(NULL_PEN));
  {
    os::win32::ScopedSelect brush(dc, blue.get());
    const POINT a = at(1, 1), b = at(31, 31);
    RoundRect(dc, a.x, a.y, b.x, b.y, MulDiv(8, s, 32), MulDiv(8, s, 32));
  }
  os::win32::ScopedSelect brush(dc, paper.get());
  const POINT p1 = at(8, 6), p2 = at(22, 26);
  Rectangle(dc, p1.x, p1.y, p2.x, p2.y);
  {
    os::win32::ScopedSelect pen(dc, line.get());
    for (int row = 10; row <= 22; row += 4) {
      const POINT l1 = at(10, row), l2 = at(20, row);
      MoveToEx(dc, l1.x, l1.y, nullptr);
      LineTo(dc, l2.x, l2.y);
    }
  }
  os::win32::ScopedSelect pen(dc, tick.get());
  const POINT t1 = at(16, 20), t2 = at(20, 25), t3 = at(28, 12);
  MoveToEx(dc, t1.x, t1.y, nullptr);
  LineTo(dc, t2.x, t2.y);
  LineTo(dc, t3.x, t3.y);
}

// A small month page: header band, rings and a grid of days.
void DrawCalendar(HDC dc, RECT r, bool enabled) {
  const int s = std::min(r.right - r.left, r.bottom - r.top) - Px(4);
  if (s <= 4) return;
  const int x = r.left + (r.right - r.left - s) / 2, y = r.top + (r.bottom - r.top - s) / 2;
  const COLORREF frame = enabled ? RGB(60, 60, 60) : GetSysColor(COLOR_GRAYTEXT);
  const COLORREF band = enabled ? RGB(200, 40, 40) : GetSysColor(COLOR_GRAYTEXT);
  const os::win32::UniqueBrush white(CreateSolidBrush(RGB(255, 255, 255)));
  const os::win32::UniqueBrush head(CreateSolidBrush(band));
  const os::win32::UniqueBrush dots(CreateSolidBrush(frame));
  const os::win32::UniquePen pen(CreatePen(PS_SOLID, 1, frame));
  os::win32::ScopedSelect selectPen(dc, pen.get());
  os::win32::ScopedSelect selectBrush(dc, white.get());
  Rectangle(dc, x, y + s / 8, x + s, y + s);
  RECT h{x + 1, y + s / 8 + 1, x + s - 1, y + s / 8 + s / 4};
  FillRect(dc, &h, head.get());
  for (int i = 1; i <= 2; ++i) {
    const int rx = x + i * s / 3;
    MoveToEx(dc, rx, y, nullptr);
    LineTo(dc, rx, y + s / 4);
  }
  const int cell = std::max(2, (s - 4) / 4);
  for (int row = 0; row < 3; ++row)
    for (int col = 0; col < 4; ++col) {
      const int cx = x + 2 + col * cell + cell / 4, cy = y + s / 8 + s / 4 + 2 + row * (s * 5 / 8 - 4) / 3;
      RECT d{cx, cy, cx + std::max(1, cell / 2), cy + std::max(1, cell / 3)};
      FillRect(dc, &d, dots.get());
    }
}

// Drawn on the background of the control it sits on.
class ImagePeer : public WinPeer {
 public:
  ImagePeer(Image& model, FormPeer& form, HWND parent) : WinPeer(model, form), image_(model) {
    Make(0, kPaneClass, 0, parent, L"");
  }
  Color Background() const override {
    const WinPeer* under = PeerOf(GetParent(Hwnd()));
    return under ? under->Background() : kButtonFaceColor;
  }

 protected:
  void SetText() override {}
  bool OnMessage(const Message& m, LRESULT& result) override {
    if (m.id == WM_ERASEBKGND) {
      result = EraseBackground(m.EraseDc());
      return true;
    }
    if (m.id != WM_PAINT) return false;
    os::win32::ScopedPaint paint(hwnd_);
    RECT r;
    GetClientRect(hwnd_, &r);
    DrawPicture(paint.get(), r, image_.Picture, true);
    result = 0;
    return true;
  }

 private:
  Image& image_;
};

}  // namespace

void DrawPicture(HDC dc, RECT r, StringView name, bool enabled) {
  if (name == u"logo") DrawLogo(dc, r);
  if (name == u"calendar") DrawCalendar(dc, r, enabled);
}

std::unique_ptr<WinPeer> MakePicturePeer(Control& c, FormPeer& form, HWND parent) {
  if (auto* x = dynamic_cast<Image*>(&c)) return std::make_unique<ImagePeer>(*x, form, parent);
  return nullptr;
}

}  // namespace peers::win32
