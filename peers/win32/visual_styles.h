// Windows: the activation context that gives the plug-in's windows the
// common controls version 6, and the module's window classes.
#pragma once

#include <windows.h>

namespace peers::win32 {

inline constexpr wchar_t kFormClass[] = L"VzForm";
inline constexpr wchar_t kPaneClass[] = L"VzPane";
inline constexpr wchar_t kPopupClass[] = L"VzDatePopup";

// Windows and dialogs made in this scope get the module's visual styles.
class ScopedStyles {
 public:
  ScopedStyles();
  ~ScopedStyles();
  ScopedStyles(const ScopedStyles&) = delete;
  ScopedStyles& operator=(const ScopedStyles&) = delete;

 private:
  ULONG_PTR cookie_ = 0;
  bool active_ = false;
};

// Registers one of the classes above once, until ReleaseModuleResources.
// Each is registered when its first window is made: the start makes only
// the form.
void RegisterWindowClass(const wchar_t* name);

// What the module keeps for its forms (classes, brushes) goes with the last
// of them, and the visual-styles context with the module, so loading and
// unloading the plug-in leaks nothing.
void ReleaseModuleResources();

}  // namespace peers::win32
