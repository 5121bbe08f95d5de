// Windows: the pictures the screen names instead of shipping bitmaps (the
// title band's logo, the date picker's calendar), drawn so they scale, and
// the peer of an image.
#pragma once

#include <windows.h>

#include <memory>

#include "framework/text.h"
#include "peers/win32/peer.h"

namespace peers::win32 {

// Draws the picture called name ("logo", "calendar") centred in r; an
// unknown name draws nothing.
void DrawPicture(HDC dc, RECT r, StringView name, bool enabled);

// Null when the model is not an image.
std::unique_ptr<WinPeer> MakePicturePeer(Control& c, FormPeer& form, HWND parent);

}  // namespace peers::win32
