// A window manager that follows the EWMH names its own window on the root window's
// _NET_SUPPORTING_WM_CHECK, and that window names itself the same way; one that is gone may
// leave the property naming a window that no longer exists, or another one. The states it
// carries out are listed in the root window's _NET_SUPPORTED.
#include "hosts/window/WindowManager.h"

#include <SDL.h>
#include <SDL_syswm.h>

#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <vector>
#endif

namespace {

#if defined(SDL_VIDEO_DRIVER_X11)

// EWMH lists a few dozen atoms; a list longer than this is read only this far.
constexpr long LongestAtomList = 1024;

// A request about a window that has just gone fails with BadWindow, which Xlib's own handler
// answers by ending the process; while the properties are read, such an error only counts.
bool RequestFailed = false;
int NoteFailure(Display*, XErrorEvent*) {
  RequestFailed = true;
  return 0;
}

// The values of `owner`'s property `name` of `type`, each 32-bit item as a long as Xlib gives it.
std::vector<unsigned long> Property(Display* display, Window owner, Atom name, Atom type) {
  Atom actualType = None;
  int format = 0;
  unsigned long count = 0, left = 0;
  unsigned char* data = nullptr;
  std::vector<unsigned long> values;
  if (XGetWindowProperty(display, owner, name, 0, LongestAtomList, False, type, &actualType, &format, &count, &left,
                         &data) == Success &&
      actualType == type && format == 32 && data != nullptr) {
    const auto* items = reinterpret_cast<const unsigned long*>(data);
    values.assign(items, items + count);
  }
  if (data != nullptr) XFree(data);
  return values;
}

bool ManagerDoesFullscreen(Display* display) {
  const Window root = DefaultRootWindow(display);
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", False);
  const Atom supported = XInternAtom(display, "_NET_SUPPORTED", False);
  const Atom fullscreen = XInternAtom(display, "_NET_WM_STATE_FULLSCREEN", False);
  XSync(display, False);
  RequestFailed = false;
  const auto previous = XSetErrorHandler(NoteFailure);
  const std::vector<unsigned long> named = Property(display, root, check, XA_WINDOW);
  bool present = named.size() == 1;
  if (present) {
    const std::vector<unsigned long> self = Property(display, Window(named[0]), check, XA_WINDOW);
    present = self.size() == 1 && self[0] == named[0];
  }
  XSync(display, False);
  XSetErrorHandler(previous);
  if (!present || RequestFailed) return false;
  for (const unsigned long atom : Property(display, root, supported, XA_ATOM)) {
    if (Atom(atom) == fullscreen) return true;
  }
  return false;
}

#endif

}  // namespace

bool SystemDoesFullscreen(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE) return true;
#if defined(SDL_VIDEO_DRIVER_X11)
  if (info.subsystem == SDL_SYSWM_X11) return ManagerDoesFullscreen(info.info.x11.display);
#endif
  return true;
}
