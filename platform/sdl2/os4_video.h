// SDL2's AmigaOS 4 video driver ("EGL os4") as far as the port's OpenGL context hooks meet it: the
// video device with its OpenGL hook slots, windows with their driver data, and the public calls a
// program makes. The public calls carry the prefix OS4SDL_ so that they never meet the real
// libSDL2's exports, which the host links for SDL_SetError and SDL_GetError.
#pragma once

#include <SDL2/SDL_video.h>

#include "platform/amiga/exec.h"

struct Window;
typedef struct SDL_VideoDevice SDL_VideoDevice;

// The driver's data of one window: its Intuition window and the window's OpenGL context.
struct SDL_WindowData {
    struct Window *syswin;
    SDL_GLContext glContext;  // null while the window has none
};

// The driver's data of the device.
struct SDL_VideoData {
    uint16 vsyncEnabled;  // the swap-interval flag, 0 at start
};

struct SDL_Window {
    const char *title;
    int w, h;
    Uint32 flags;
    struct SDL_WindowData *driverdata;
    SDL_Window *prev;
    SDL_Window *next;
};

struct SDL_VideoDevice {
    const char *name;
    SDL_Window *windows;  // each window links to the next
    struct {
        int depth_size;    // SDL2's default 16
        int stencil_size;  // SDL2's default 0
        int driver_loaded;
    } gl_config;
    struct SDL_VideoData *driverdata;
    SDL_Window *current_glwin;
    SDL_GLContext current_glctx;

    int (*GL_LoadLibrary)(SDL_VideoDevice *_this, const char *path);
    void *(*GL_GetProcAddress)(SDL_VideoDevice *_this, const char *proc);
    void (*GL_UnloadLibrary)(SDL_VideoDevice *_this);
    SDL_GLContext (*GL_CreateContext)(SDL_VideoDevice *_this, SDL_Window *window);
    int (*GL_MakeCurrent)(SDL_VideoDevice *_this, SDL_Window *window, SDL_GLContext context);
    void (*GL_GetDrawableSize)(SDL_VideoDevice *_this, SDL_Window *window, int *w, int *h);
    int (*GL_SetSwapInterval)(SDL_VideoDevice *_this, int interval);
    int (*GL_GetSwapInterval)(SDL_VideoDevice *_this);
    int (*GL_SwapWindow)(SDL_VideoDevice *_this, SDL_Window *window);
    void (*GL_DeleteContext)(SDL_VideoDevice *_this, SDL_GLContext context);
};

extern "C" {

// The driver-wide hook cells: called after a window with a context was moved or resized, and
// after the system window of an OpenGL window with a context was replaced.
typedef SDL_bool (*OS4SDL_ResizeGLContextHook)(SDL_VideoDevice *_this, SDL_Window *window);
typedef void (*OS4SDL_UpdateGLWindowHook)(SDL_VideoDevice *_this, SDL_Window *window);
extern OS4SDL_ResizeGLContextHook OS4SDL_ResizeGLContext;
extern OS4SDL_UpdateGLWindowHook OS4SDL_UpdateGLWindow;

// The driver's own routine: the inner size of a window's system window.
void OS4SDL_GetWindowInnerSize(SDL_VideoDevice *_this, SDL_Window *window, int *w, int *h);

// ---- the public side (SDL_VideoInit, SDL_CreateWindow, SDL_GL_* ...) ----
int OS4SDL_VideoInit(void);
void OS4SDL_VideoQuit(void);
SDL_VideoDevice *OS4SDL_GetVideoDevice(void);
int OS4SDL_GL_SetAttribute(SDL_GLattr attribute, int value);
int OS4SDL_GL_LoadLibrary(const char *path);
void OS4SDL_GL_UnloadLibrary(void);
SDL_Window *OS4SDL_CreateWindow(const char *title, int w, int h, Uint32 flags);
// Resizes the window (the user dragged its size gadget).
void OS4SDL_SetWindowSize(SDL_Window *window, int w, int h);
void OS4SDL_DestroyWindow(SDL_Window *window);
SDL_GLContext OS4SDL_GL_CreateContext(SDL_Window *window);
int OS4SDL_GL_MakeCurrent(SDL_Window *window, SDL_GLContext context);
SDL_Window *OS4SDL_GL_GetCurrentWindow(void);
SDL_GLContext OS4SDL_GL_GetCurrentContext(void);
void *OS4SDL_GL_GetProcAddress(const char *proc);
int OS4SDL_GL_SwapWindow(SDL_Window *window);
int OS4SDL_GL_SetSwapInterval(int interval);
int OS4SDL_GL_GetSwapInterval(void);
void OS4SDL_GL_DeleteContext(SDL_GLContext context);
void OS4SDL_GL_GetDrawableSize(SDL_Window *window, int *w, int *h);

}  // extern "C"
