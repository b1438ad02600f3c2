// How the sdl backend's window presents itself on the outer desktop: as
// desknote (the class that task bars and the desktop entry's StartupWMClass
// group it by), with desknote's own icon, not as "display_server".
//
// Threading: the SDL thread, around SDL_Init and SDL_CreateWindow.
#ifndef _SDL_WINDOW_IDENTITY_H
#define _SDL_WINDOW_IDENTITY_H

#include <SDL.h>

// Before SDL_Init: the X11 class and the Wayland application id, unless the
// environment already names them.
void SetSessionWindowClass();

// The 32 x 32 icon of the desknote executable beside this server, from its
// resources; the window keeps SDL's default when there is none.
void SetSessionWindowIcon(SDL_Window* window);

#endif  // _SDL_WINDOW_IDENTITY_H
