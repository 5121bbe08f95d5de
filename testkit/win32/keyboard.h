// Keys as a person presses them: through SendInput, so they take the
// system's input path (the queue, the hooks, IsDialogMessage) to wherever
// the focus is.
#pragma once

#include <windows.h>

#include <string_view>
#include <vector>

namespace testkit::win32 {

// Modifier keys held through a key press.
constexpr unsigned kNoMods = 0, kShift = 1, kCtrl = 2, kAlt = 4;

namespace keyboard_detail {

inline bool Extended(WORD vk) {
  switch (vk) {
    case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN: case VK_HOME: case VK_END:
    case VK_PRIOR: case VK_NEXT: case VK_INSERT: case VK_DELETE: return true;
    default: return false;
  }
}
inline void Key(std::vector<INPUT>& in, WORD vk, bool down) {
  INPUT i = {};
  i.type = INPUT_KEYBOARD;
  i.ki.wVk = vk;
  i.ki.wScan = static_cast<WORD>(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
  i.ki.dwFlags = (down ? 0 : KEYEVENTF_KEYUP) | (Extended(vk) ? KEYEVENTF_EXTENDEDKEY : 0);
  in.push_back(i);
}
inline void Hold(std::vector<INPUT>& in, unsigned mods, bool down) {
  const std::pair<unsigned, WORD> keys[] = {{kCtrl, VK_CONTROL}, {kAlt, VK_MENU}, {kShift, VK_SHIFT}};
  if (down) {
    for (const auto& [mod, vk] : keys)
      if (mods & mod) Key(in, vk, true);
  } else {
    for (auto k = std::rbegin(keys); k != std::rend(keys); ++k)
      if (mods & k->first) Key(in, k->second, false);
  }
}
inline void Send(std::vector<INPUT>& in) {
  SendInput(static_cast<UINT>(in.size()), in.data(), sizeof(INPUT));
  Sleep(10);
}

}  // namespace keyboard_detail

// A key pressed and released with the modifiers held.
inline void PressKeys(WORD vk, unsigned mods = kNoMods) {
  using namespace keyboard_detail;
  std::vector<INPUT> in;
  Hold(in, mods, true);
  Key(in, vk, true);
  Key(in, vk, false);
  Hold(in, mods, false);
  Send(in);
}

// Key by key where the layout has a key for the character, else as a
// Unicode packet.
inline void TypeText(std::wstring_view text) {
  using namespace keyboard_detail;
  for (wchar_t c : text) {
    std::vector<INPUT> in;
    const SHORT scan = VkKeyScanW(c);
    if (scan == -1) {
      for (bool down : {true, false}) {
        INPUT i = {};
        i.type = INPUT_KEYBOARD;
        i.ki.wScan = c;
        i.ki.dwFlags = KEYEVENTF_UNICODE | (down ? 0 : KEYEVENTF_KEYUP);
        in.push_back(i);
      }
    } else {
      const unsigned mods =
          (HIBYTE(scan) & 1 ? kShift : 0) | (HIBYTE(scan) & 2 ? kCtrl : 0) | (HIBYTE(scan) & 4 ? kAlt : 0);
      Hold(in, mods, true);
      Key(in, LOBYTE(scan), true);
      Key(in, LOBYTE(scan), false);
      Hold(in, mods, false);
    }
    Send(in);
  }
}

}  // namespace testkit::win32
