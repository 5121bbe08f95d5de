// Windows: message boxes and the save dialog.
#include "peers/win32/dialogs.h"

#include <windows.h>
#include <commdlg.h>

#include <algorithm>
#include <cwchar>
#include <string>

#include "framework/accessible_name.h"
#include "peers/win32/form_peer.h"
#include "peers/win32/visual_styles.h"
#include "platform/win32/wide.h"

namespace peers::win32 {

namespace {

// The last visible form, else the host's window.
HWND BoxOwner() {
  for (auto it = Forms().rbegin(); it != Forms().rend(); ++it)
    if ((*it)->Hwnd() && IsWindowVisible((*it)->Hwnd())) return (*it)->Hwnd();
  // The host's window may be gone too (closed during a call): a box without
  // an owner still shows.
  HWND host = reinterpret_cast<HWND>(Application().Handle());
  return IsWindow(host) ? host : nullptr;
}

std::wstring BoxTitle(HWND owner) {
  if (owner) {
    for (FormPeer* f : Forms())
      if (f->Hwnd() == owner) return os::win32::WideCopy(AccessibleNameOf(f->Model()));
  }
  return L"";
}

}  // namespace

void ShowMessageBox(const String& text, MessageKind kind) {
  ScopedStyles styles;
  HWND owner = BoxOwner();
  // The error icon stays with the errors a press raises (the default
  // handler's box): a run the server turned down is a warning to read the
  // log.
  const UINT icon = kind == MessageKind::Failure ? MB_ICONWARNING : MB_ICONINFORMATION;
  MessageBoxW(owner, os::win32::Wide(text), BoxTitle(owner).c_str(), MB_OK | icon);
}

bool AskYesNoBox(const String& text) {
  ScopedStyles styles;
  HWND owner = BoxOwner();
  return MessageBoxW(owner, os::win32::Wide(text), BoxTitle(owner).c_str(), MB_YESNO | MB_DEFBUTTON2 | MB_ICONWARNING) ==
         IDYES;
}

void ShowErrorBox(const String& message) {
  ScopedStyles styles;
  MessageBoxW(BoxOwner(), os::win32::Wide(message), L"Error", MB_OK | MB_ICONERROR);
}

bool ShowSaveDialogBox(SaveDialog& dialog) {
  ScopedStyles styles;
  // The filter's "|" separators become the dialog's NULs; it ends in two.
  std::wstring filter = os::win32::WideCopy(dialog.Filter);
  std::replace(filter.begin(), filter.end(), L'|', L'\0');
  filter.append(2, L'\0');
  std::wstring file = os::win32::WideCopy(dialog.FileName);
  file.resize(std::max<std::size_t>(file.size() + 1, 32768), L'\0');
  const std::wstring ext = os::win32::WideCopy(dialog.DefaultExtension), title = os::win32::WideCopy(dialog.Title);
  OPENFILENAMEW ofn = {};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = BoxOwner();
  ofn.lpstrFilter = dialog.Filter.empty() ? nullptr : filter.c_str();
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file.data();
  ofn.nMaxFile = static_cast<DWORD>(file.size());
  ofn.lpstrDefExt = ext.empty() ? nullptr : ext.c_str();
  ofn.lpstrTitle = title.empty() ? nullptr : title.c_str();
  ofn.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST | OFN_NOCHANGEDIR |
              (dialog.OverwritePrompt ? OFN_OVERWRITEPROMPT : 0);
  if (!GetSaveFileNameW(&ofn)) return false;
  dialog.FileName = os::win32::FromWide(file.c_str());
  return true;
}

}  // namespace peers::win32
