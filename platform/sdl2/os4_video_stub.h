// Test hooks of SDL2's AmigaOS driver stand-in: events that the real driver meets inside its own
// calls, offered to tests on their own. Only tests include this; the system's code never does.
#pragma once

#include "platform/sdl2/os4_video.h"

extern "C" {

// Opens a new system window for the window and closes the old one, as the driver does on a
// switch to full screen.
int OS4SDL_ReplaceSystemWindow(SDL_Window *window);

}  // extern "C"
