#pragma once

struct SDL_Window;

// Where SDL's record of a window and the window on the screen can part. On X11 a full-screen
// request is a message to the window manager; on a server without one nothing carries it out,
// while SDL records the full-screen place and size all the same.
namespace platform {

// True unless the window sits on an X server that no (EWMH) window manager looks after; other
// window systems, and headless drivers, carry out SDL's requests themselves.
bool WindowManagerPlacesWindow(SDL_Window* window);

// Moves and sizes the window on the X server itself, as no window manager will, and raises it;
// SDL learns the new place from the server's notice. False where the window is not an X window.
bool PlaceWindow(SDL_Window* window, int x, int y, int width, int height);

}  // namespace platform
