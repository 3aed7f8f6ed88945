// The OpenGL context hooks that SDL2's AmigaOS 4 driver calls: each window gets an OpenGL ES 2
// context of ogles2.library through the agl bridge, and function look-ups go to gl4es.
#pragma once

#include "platform/sdl2/os4_video.h"

extern "C" {

int AmigaGL_LoadLibrary(SDL_VideoDevice *_this, const char *path);
void *AmigaGL_GetProcAddress(SDL_VideoDevice *_this, const char *proc);
void AmigaGL_UnloadLibrary(SDL_VideoDevice *_this);
SDL_GLContext AmigaGL_CreateContext(SDL_VideoDevice *_this, SDL_Window *window);
int AmigaGL_MakeCurrent(SDL_VideoDevice *_this, SDL_Window *window, SDL_GLContext context);
void AmigaGL_GetDrawableSize(SDL_VideoDevice *_this, SDL_Window *window, int *w, int *h);
int AmigaGL_SetSwapInterval(SDL_VideoDevice *_this, int interval);
int AmigaGL_GetSwapInterval(SDL_VideoDevice *_this);
int AmigaGL_SwapWindow(SDL_VideoDevice *_this, SDL_Window *window);
void AmigaGL_DeleteContext(SDL_VideoDevice *_this, SDL_GLContext context);

SDL_bool AmigaGL_AlwaysTrue(SDL_VideoDevice *_this, SDL_Window *window);
void AmigaGL_UpdateWindowParams(SDL_VideoDevice *_this, SDL_Window *window);
void AmigaGL_DestroyWindowHook(SDL_VideoDevice *_this, struct SDL_WindowData *data);
int AmigaGL_ReturnOne(SDL_VideoDevice *_this, SDL_Window *window);

// Host-only, for tests: forgets which handles the hooks created (without destroying them).
void AmigaGL_ResetContexts(void);

}  // extern "C"
