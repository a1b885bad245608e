// SDL_syswm.h brings in Xlib, whose macros (None, Bool, Status, ...) would reach the files a unity
// batch compiles after this one: it compiles alone.
#include "platform/window_placement.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>

namespace platform {

namespace {

bool X11WindowOf(SDL_Window* window, Display*& display, ::Window& xwindow) {
    if (window == nullptr) return false;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    display = info.info.x11.display;
    xwindow = info.info.x11.window;
    return display != nullptr && xwindow != 0;
}

int IgnoreXError(Display*, XErrorEvent*) { return 0; }

// The window a window's _NET_SUPPORTING_WM_CHECK property names, 0 without one.
::Window SupportingWindow(Display* display, ::Window of, Atom check) {
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    ::Window named = 0;
    if (XGetWindowProperty(display, of, check, 0, 1, False, XA_WINDOW, &type, &format, &count, &after, &data) ==
            Success &&
        type == XA_WINDOW && format == 32 && count == 1 && data != nullptr)
        named = *reinterpret_cast<::Window*>(data);
    if (data != nullptr) XFree(data);
    return named;
}

}  // namespace

bool WindowManagerPlacesWindow(SDL_Window* window) {
    Display* display = nullptr;
    ::Window xwindow = 0;
    if (!X11WindowOf(window, display, xwindow)) return true;
    const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, xwindow, &attributes) == 0) return true;
    // A manager that has gone leaves its property on the root behind, naming a window that no
    // longer exists: the look-up's error is expected, and the manager's own window must name itself.
    XSync(display, False);
    XErrorHandler previous = XSetErrorHandler(IgnoreXError);
    const ::Window manager = SupportingWindow(display, attributes.root, check);
    const bool running = manager != 0 && SupportingWindow(display, manager, check) == manager;
    XSync(display, False);
    XSetErrorHandler(previous);
    return running;
}

bool PlaceWindow(SDL_Window* window, int x, int y, int width, int height) {
    Display* display = nullptr;
    ::Window xwindow = 0;
    if (!X11WindowOf(window, display, xwindow) || width <= 0 || height <= 0) return false;
    XMoveResizeWindow(display, xwindow, x, y, unsigned(width), unsigned(height));
    XRaiseWindow(display, xwindow);
    XFlush(display);
    return true;
}

}  // namespace platform
