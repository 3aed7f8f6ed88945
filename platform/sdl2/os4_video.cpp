// The "EGL os4" video driver stand-in and SDL2's public video calls on top of it. SDL2's own
// checks before the driver's hooks are kept (an OpenGL window, a loaded GL driver, a null window
// when a null context is made current), since the hooks rely on them.

#include "platform/sdl2/os4_video.h"

#include <SDL2/SDL_error.h>

#include <cstdlib>

#include "platform/ogles2/intuition_window.h"
#include "platform/sdl2/os4_video_stub.h"
#include "port/sdl_gl/amigagl_hooks.h"

extern "C" {
// Keeps one heap-allocated video device in a file-wide pointer and runs the public calls against
// it. Most calls check the device, window or context first and then go through the device's hook
// slots, which CreateDevice points at the AmigaGL_ functions. OS4SDL_VideoInit has to come before
// windows and contexts can be made. Windows form a doubly linked list headed in the device, and
// each owns its driver data and system window. The device also records the current window and
// context, and counts the loads of the GL driver, one of which each OpenGL window holds.
OS4SDL_ResizeGLContextHook OS4SDL_ResizeGLContext = nullptr;
OS4SDL_UpdateGLWindowHook OS4SDL_UpdateGLWindow = nullptr;
}

namespace {

SDL_VideoDevice *device;

// The Intuition window's frame around the drawable.
constexpr int kBorderLeft = 4, kBorderTop = 20, kBorderRight = 4, kBorderBottom = 4;

// Takes the inner size and adds the frame: 640 by 480 gives a system window of 648 by 504. The
// title pointer is stored, not copied, so the string must outlive the window.
struct Window *NewSystemWindow(const char *title, int w, int h) {
    struct Window *syswin = static_cast<struct Window *>(calloc(1, sizeof(struct Window)));
    if (!syswin) {
        return nullptr;
    }
    syswin->BorderLeft = kBorderLeft;
    syswin->BorderTop = kBorderTop;
    syswin->BorderRight = kBorderRight;
    syswin->BorderBottom = kBorderBottom;
    syswin->Width = static_cast<int16>(w + kBorderLeft + kBorderRight);
    syswin->Height = static_cast<int16>(h + kBorderTop + kBorderBottom);
    syswin->Title = title;
    return syswin;
}

SDL_VideoDevice *CreateDevice() {
    SDL_VideoDevice *d = static_cast<SDL_VideoDevice *>(calloc(1, sizeof(SDL_VideoDevice)));
    SDL_VideoData *data = static_cast<SDL_VideoData *>(calloc(1, sizeof(SDL_VideoData)));
    // One path handles either failed allocation, since free accepts null.
    if (!d || !data) {
        free(d);
        free(data);
        SDL_OutOfMemory();
        return nullptr;
    }
    d->name = "EGL os4";
    d->driverdata = data;
    d->gl_config.depth_size = 16;
    d->gl_config.stencil_size = 0;
    d->GL_LoadLibrary = AmigaGL_LoadLibrary;
    d->GL_GetProcAddress = AmigaGL_GetProcAddress;
    d->GL_UnloadLibrary = AmigaGL_UnloadLibrary;
    d->GL_CreateContext = AmigaGL_CreateContext;
    d->GL_MakeCurrent = AmigaGL_MakeCurrent;
    d->GL_GetDrawableSize = AmigaGL_GetDrawableSize;
    d->GL_SetSwapInterval = AmigaGL_SetSwapInterval;
    d->GL_GetSwapInterval = AmigaGL_GetSwapInterval;
    d->GL_SwapWindow = AmigaGL_SwapWindow;
    d->GL_DeleteContext = AmigaGL_DeleteContext;
    // These two cells live outside the device and are set again on every init, which replaces
    // whatever a caller stored there before.
    OS4SDL_ResizeGLContext = AmigaGL_AlwaysTrue;
    OS4SDL_UpdateGLWindow = AmigaGL_UpdateWindowParams;
    return d;
}

// Sets the SDL error itself, so callers only have to return their own failure value.
bool Ready() {
    if (!device) {
        SDL_SetError("Video subsystem has not been initialized");
        return false;
    }
    return true;
}

bool HasContext(const SDL_Window *window) { return window->driverdata && window->driverdata->glContext; }

}  // namespace

extern "C" {

// Reports 0 by 0 when there is no window or no system window; either output pointer may be null.
void OS4SDL_GetWindowInnerSize(SDL_VideoDevice *, SDL_Window *window, int *w, int *h) {
    struct Window *syswin = window && window->driverdata ? window->driverdata->syswin : nullptr;
    if (w) *w = syswin ? IntuitionWindow_InnerWidth(syswin) : 0;
    if (h) *h = syswin ? IntuitionWindow_InnerHeight(syswin) : 0;
}

int OS4SDL_VideoInit(void) {
    // A second init tears down the first device with its windows, so window pointers from before
    // it become invalid.
    if (device) {
        OS4SDL_VideoQuit();
    }
    device = CreateDevice();
    return device ? 0 : -1;
}

void OS4SDL_VideoQuit(void) {
    if (!device) {
        return;
    }
    // Destroying the head moves the list on to the next window, which ends the loop. The device
    // must still exist here, because OS4SDL_DestroyWindow does nothing without it.
    while (device->windows) {
        OS4SDL_DestroyWindow(device->windows);
    }
    if (device->gl_config.driver_loaded) {
        OS4SDL_GL_UnloadLibrary();
    }
    free(device->driverdata);
    free(device);
    device = nullptr;
}

SDL_VideoDevice *OS4SDL_GetVideoDevice(void) { return device; }

int OS4SDL_GL_SetAttribute(SDL_GLattr attribute, int value) {
    if (!Ready()) {
        return -1;
    }
    switch (attribute) {
    case SDL_GL_DEPTH_SIZE: device->gl_config.depth_size = value; return 0;
    case SDL_GL_STENCIL_SIZE: device->gl_config.stencil_size = value; return 0;
    default: return SDL_SetError("Unknown OpenGL attribute");
    }
}

int OS4SDL_GL_LoadLibrary(const char *path) {
    if (!Ready()) {
        return -1;
    }
    // Only the first load reaches the driver; later ones raise the count and ignore the path. With
    // two OpenGL windows and no other loads the count is 2, and the driver is unloaded when the
    // second window goes.
    if (device->gl_config.driver_loaded) {
        device->gl_config.driver_loaded++;
        return 0;
    }
    int result = device->GL_LoadLibrary(device, path);
    // A failed load leaves the count at 0, so the next attempt asks the driver again.
    if (result == 0) {
        device->gl_config.driver_loaded = 1;
    }
    return result;
}

void OS4SDL_GL_UnloadLibrary(void) {
    if (!device || device->gl_config.driver_loaded == 0) {
        return;
    }
    if (--device->gl_config.driver_loaded == 0 && device->GL_UnloadLibrary) {
        device->GL_UnloadLibrary(device);
    }
}

SDL_Window *OS4SDL_CreateWindow(const char *title, int w, int h, Uint32 flags) {
    if (!Ready()) {
        return nullptr;
    }
    if (w < 1 || h < 1) {
        SDL_SetError("Window is too small");
        return nullptr;
    }
    // This load belongs to the window and is given back in OS4SDL_DestroyWindow.
    if ((flags & SDL_WINDOW_OPENGL) && OS4SDL_GL_LoadLibrary(nullptr) < 0) {
        return nullptr;
    }
    SDL_Window *window = static_cast<SDL_Window *>(calloc(1, sizeof(SDL_Window)));
    SDL_WindowData *data = static_cast<SDL_WindowData *>(calloc(1, sizeof(SDL_WindowData)));
    struct Window *syswin = NewSystemWindow(title, w, h);
    if (!window || !data || !syswin) {
        free(window);
        free(data);
        free(syswin);
        SDL_OutOfMemory();
        return nullptr;
    }
    data->syswin = syswin;
    window->title = title;
    window->w = w;
    window->h = h;
    window->flags = flags;
    window->driverdata = data;
    // New windows go to the front. Their prev stays null from calloc, which is how
    // OS4SDL_DestroyWindow recognises the head.
    window->next = device->windows;
    if (device->windows) {
        device->windows->prev = window;
    }
    device->windows = window;
    return window;
}

void OS4SDL_SetWindowSize(SDL_Window *window, int w, int h) {
    if (!window || w < 1 || h < 1) {
        return;
    }
    window->w = w;
    window->h = h;
    struct Window *syswin = window->driverdata->syswin;
    // The size passed in is the inner one, so the frame is added again: 800 by 600 becomes 808 by
    // 624. Both sizes are stored before the hook runs, so that it sees the new values.
    syswin->Width = static_cast<int16>(w + syswin->BorderLeft + syswin->BorderRight);
    syswin->Height = static_cast<int16>(h + syswin->BorderTop + syswin->BorderBottom);
    if (HasContext(window) && OS4SDL_ResizeGLContext) {
        OS4SDL_ResizeGLContext(device, window);
    }
}

int OS4SDL_ReplaceSystemWindow(SDL_Window *window) {
    if (!window) {
        return -1;
    }
    // Built before the old system window is touched, so a failed allocation leaves the window as
    // it was.
    struct Window *syswin = NewSystemWindow(window->title, window->w, window->h);
    if (!syswin) {
        return SDL_OutOfMemory();
    }
    struct Window *old = window->driverdata->syswin;
    window->driverdata->syswin = syswin;
    if ((window->flags & SDL_WINDOW_OPENGL) && HasContext(window) && OS4SDL_UpdateGLWindow) {
        OS4SDL_UpdateGLWindow(device, window);
    }
    // Freed only after the hook has run, so the old system window stays valid memory while the
    // context is moved to the new one.
    free(old);
    return 0;
}

void OS4SDL_DestroyWindow(SDL_Window *window) {
    if (!window || !device) {
        return;
    }
    // Releases the current context while the window and its driver data still exist; otherwise the
    // device would go on pointing at a freed window.
    if (device->current_glwin == window) {
        OS4SDL_GL_MakeCurrent(window, nullptr);
    }
    if (window->flags & SDL_WINDOW_OPENGL) {
        // Runs before the unload, which may be the last one, and before the driver data it
        // receives is freed.
        AmigaGL_DestroyWindowHook(device, window->driverdata);
        OS4SDL_GL_UnloadLibrary();
    }
    if (window->prev) {
        window->prev->next = window->next;
    } else {
        device->windows = window->next;
    }
    if (window->next) {
        window->next->prev = window->prev;
    }
    free(window->driverdata->syswin);
    free(window->driverdata);
    free(window);
}

SDL_GLContext OS4SDL_GL_CreateContext(SDL_Window *window) {
    if (!Ready()) {
        return nullptr;
    }
    if (!window || !(window->flags & SDL_WINDOW_OPENGL)) {
        SDL_SetError("The specified window isn't an OpenGL window");
        return nullptr;
    }
    SDL_GLContext context = device->GL_CreateContext(device, window);
    // A new context is taken as current without asking the driver again.
    if (context) {
        device->current_glwin = window;
        device->current_glctx = context;
    }
    return context;
}

int OS4SDL_GL_MakeCurrent(SDL_Window *window, SDL_GLContext context) {
    if (!Ready()) {
        return -1;
    }
    // Releasing ignores the window passed in, so the driver gets null for both and no window stays
    // recorded as current.
    if (!context) {
        window = nullptr;
    } else if (!window || !(window->flags & SDL_WINDOW_OPENGL)) {
        return SDL_SetError("The specified window isn't an OpenGL window");
    }
    int result = device->GL_MakeCurrent(device, window, context);
    // When the driver refuses, the previous window and context stay recorded as current.
    if (result == 0) {
        device->current_glwin = window;
        device->current_glctx = context;
    }
    return result;
}

SDL_Window *OS4SDL_GL_GetCurrentWindow(void) { return device ? device->current_glwin : nullptr; }

SDL_GLContext OS4SDL_GL_GetCurrentContext(void) { return device ? device->current_glctx : nullptr; }

void *OS4SDL_GL_GetProcAddress(const char *proc) {
    if (!Ready()) {
        return nullptr;
    }
    if (!device->gl_config.driver_loaded) {
        SDL_SetError("No GL driver has been loaded");
        return nullptr;
    }
    return device->GL_GetProcAddress(device, proc);
}

int OS4SDL_GL_SwapWindow(SDL_Window *window) {
    if (!Ready()) {
        return -1;
    }
    if (!window || !(window->flags & SDL_WINDOW_OPENGL)) {
        return SDL_SetError("The specified window isn't an OpenGL window");
    }
    if (device->current_glwin != window) {
        return SDL_SetError("The specified window has not been made current");
    }
    return device->GL_SwapWindow(device, window);
}

int OS4SDL_GL_SetSwapInterval(int interval) {
    if (!Ready()) {
        return -1;
    }
    if (!device->current_glctx) {
        return SDL_SetError("No OpenGL context has been made current");
    }
    return device->GL_SetSwapInterval(device, interval);
}

int OS4SDL_GL_GetSwapInterval(void) {
    // Without a device or a current context this returns 0 and sets no error, unlike the setter.
    if (!device || !device->current_glctx) {
        return 0;
    }
    return device->GL_GetSwapInterval(device);
}

void OS4SDL_GL_DeleteContext(SDL_GLContext context) {
    if (!device || !context) {
        return;
    }
    // Released first, so that current_glctx is cleared before the driver deletes the context it
    // names.
    if (device->current_glctx == context) {
        OS4SDL_GL_MakeCurrent(nullptr, nullptr);
    }
    device->GL_DeleteContext(device, context);
}

// Without a device or window the outputs are left untouched, so callers should initialise them.
void OS4SDL_GL_GetDrawableSize(SDL_Window *window, int *w, int *h) {
    if (!device || !window) {
        return;
    }
    device->GL_GetDrawableSize(device, window, w, h);
}

}  // extern "C"
