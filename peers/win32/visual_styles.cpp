// Windows: the module's activation context and window classes.
#include "peers/win32/visual_styles.h"

#include <commctrl.h>

#include <cwchar>

#include "peers/win32/date_picker.h"
#include "peers/win32/form_peer.h"
#include "peers/win32/support.h"
#include "platform/win32/owners.h"

namespace peers::win32 {

namespace {

// A DLL does not get the process's manifest: the common controls version 6
// come from an activation context made from the module's own manifest
// (resource 2), active while windows and dialogs are made. It is made once
// and released with the module: made anew, it cost a sixth of every start.
os::win32::UniqueActCtx& Context() {
  static os::win32::UniqueActCtx context;
  return context;
}

HANDLE StylesContext() {
  os::win32::UniqueActCtx& context = Context();
  if (!context) {
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(ThisModule(), path, MAX_PATH);
    ACTCTXW ac = {};
    ac.cbSize = sizeof ac;
    ac.dwFlags = ACTCTX_FLAG_HMODULE_VALID | ACTCTX_FLAG_RESOURCE_NAME_VALID;
    ac.hModule = ThisModule();
    ac.lpSource = path;
    ac.lpResourceName = MAKEINTRESOURCEW(2);
    context.reset(CreateActCtxW(&ac));
  }
  return context ? context.get() : nullptr;
}

// The classes belong to this module. Windows does not unregister a DLL's
// classes when it is unloaded, so they go with the last form: a plug-in
// loaded again, perhaps at another address, registers them anew.
struct ClassOf {
  const wchar_t* name;
  WNDPROC proc;
  UINT style;
  bool registered;
};

ClassOf gClasses[] = {
    {kFormClass, FormProc, CS_HREDRAW | CS_VREDRAW, false},
    {kPaneClass, DefWindowProcW, CS_HREDRAW | CS_VREDRAW, false},
    {kPopupClass, PopupProc, CS_DROPSHADOW, false},
};

void UnregisterClasses() {
  for (ClassOf& c : gClasses)
    if (c.registered) {
      UnregisterClassW(c.name, ThisModule());
      c.registered = false;
    }
}

}  // namespace

ScopedStyles::ScopedStyles() {
  if (HANDLE ctx = StylesContext()) active_ = ActivateActCtx(ctx, &cookie_) != FALSE;
  static bool initialised = [] {
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_STANDARD_CLASSES | ICC_TAB_CLASSES | ICC_DATE_CLASSES |
                                                ICC_BAR_CLASSES | ICC_WIN95_CLASSES};
    return InitCommonControlsEx(&icc) != FALSE;
  }();
  (void)initialised;
}

ScopedStyles::~ScopedStyles() {
  if (active_) DeactivateActCtx(0, cookie_);
}

void RegisterWindowClass(const wchar_t* name) {
  for (ClassOf& c : gClasses) {
    if (wcscmp(c.name, name) != 0 || c.registered) continue;
    WNDCLASSEXW wc = {};
    wc.cbSize = sizeof wc;
    wc.style = c.style;
    wc.lpfnWndProc = c.proc;
    wc.hInstance = ThisModule();
    wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = c.name;
    RegisterClassExW(&wc);
    c.registered = true;
  }
}

void ReleaseModuleResources() {
  UnregisterClasses();
  ReleaseBrushes();
}

}  // namespace peers::win32
