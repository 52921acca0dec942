// What the desktop does for the window on its own. On X11 full screen is the window manager's
// work: SDL asks for it through the window's _NET_WM_STATE and takes the display's size as the
// window's at once, sure of an answer. An X server without a window manager (a kiosk, a bare
// Xvfb, a session that runs one program) gives none: the window keeps its size while SDL
// draws for the display's.
#pragma once

struct SDL_Window;

// Whether asking the system for full screen makes `window` full screen: true on Wayland and
// the other systems, where the compositor always answers; on X11, whether a window manager
// runs that says it does full screen.
bool SystemDoesFullscreen(SDL_Window* window);
