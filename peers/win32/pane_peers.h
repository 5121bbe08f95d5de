// Windows: panes, the windows of the module's pane class that hold other
// controls' windows and paint their own background, an edge and a caption
// (panels, tab sheets, any other container), and the scroll box, a pane
// whose content scrolls.
#pragma once

#include <windows.h>

#include <memory>

#include "framework/panes.h"
#include "peers/win32/peer.h"

namespace peers::win32 {

class PanePeer : public WinPeer {
 public:
  // bevel: a raised edge round it, as panels have.
  PanePeer(Control& model, FormPeer& form, HWND parent, bool bevel);

 protected:
  void SetText() override;
  bool OnMessage(const Message& m, LRESULT& result) override;

 private:
  void Paint();

  bool bevel_;
};

std::unique_ptr<WinPeer> MakeScrollBoxPeer(ScrollBox& box, FormPeer& form, HWND parent);

}  // namespace peers::win32
