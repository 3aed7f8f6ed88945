// SDL2's OpenGL context hooks of the AmigaOS 4 driver, on the agl context bridge.

#include "port/sdl_gl/amigagl_hooks.h"

#include <SDL2/SDL_error.h>

#include <cstdlib>

#include "platform/amiga/graphics.h"
#include "platform/gl4es/gl4es_gl.h"
#include "port/vantel/agl_gl4es.h"

namespace {

// The handles created here and not yet destroyed. A handle that no window holds any more can
// still be deleted once, but a handle that is already gone must never reach the library again.
struct LiveHandle {
    SDL_GLContext context;
    LiveHandle *next;
};
LiveHandle *liveHandles;

bool TrackHandle(SDL_GLContext context) {
    LiveHandle *node = static_cast<LiveHandle *>(malloc(sizeof(LiveHandle)));
    if (!node) {
        return false;
    }
    node->context = context;
    node->next = liveHandles;
    liveHandles = node;
    return true;
}

// Removes the handle from the live ones; false when it was not live.
bool ForgetHandle(SDL_GLContext context) {
    for (LiveHandle **link = &liveHandles; *link; link = &(*link)->next) {
        if ((*link)->context == context) {
            LiveHandle *node = *link;
            *link = node->next;
            free(node);
            return true;
        }
    }
    return false;
}

void DestroyHandle(SDL_GLContext context) {
    ForgetHandle(context);
    aglDestroyContext_gl4es(context);
}

void InstallHooks(SDL_VideoDevice *_this) {
    _this->GL_GetProcAddress = AmigaGL_GetProcAddress;
    _this->GL_UnloadLibrary = AmigaGL_UnloadLibrary;
    _this->GL_CreateContext = AmigaGL_CreateContext;
    _this->GL_MakeCurrent = AmigaGL_MakeCurrent;
    _this->GL_GetDrawableSize = AmigaGL_GetDrawableSize;
    _this->GL_SetSwapInterval = AmigaGL_SetSwapInterval;
    _this->GL_GetSwapInterval = AmigaGL_GetSwapInterval;
    _this->GL_SwapWindow = AmigaGL_SwapWindow;
    _this->GL_DeleteContext = AmigaGL_DeleteContext;
    OS4SDL_ResizeGLContext = AmigaGL_AlwaysTrue;
    OS4SDL_UpdateGLWindow = AmigaGL_UpdateWindowParams;
}

}  // namespace

extern "C" {

// gl4es and ogles2.library were opened at start-up; there is no library to load here.
int AmigaGL_LoadLibrary(SDL_VideoDevice *_this, const char *) {
    InstallHooks(_this);
    return 0;
}

void *AmigaGL_GetProcAddress(SDL_VideoDevice *, const char *proc) {
    void *function = aglGetProcAddress(proc);
    if (!function) {
        SDL_SetError("Failed to load function");
    }
    return function;
}

void AmigaGL_UnloadLibrary(SDL_VideoDevice *) {}

SDL_GLContext AmigaGL_CreateContext(SDL_VideoDevice *_this, SDL_Window *window) {
    SDL_WindowData *data = window->driverdata;
    if (data->glContext) {
        DestroyHandle(data->glContext);
        data->glContext = nullptr;
    }

    struct TagItem tags[] = {
        {0x80000001, reinterpret_cast<uintptr_t>(data->syswin)},
        {0x80000005, 0},
        {0x80000003, static_cast<uintptr_t>(_this->gl_config.depth_size)},
        {0x80000004, static_cast<uintptr_t>(_this->gl_config.stencil_size)},
        {0x8000000C, 1},
        {0x8000000E, 2},
        {TAG_DONE, 0},
    };
    uint32 errCode = 0;
    data->glContext = aglCreateContext2_gl4es(&errCode, tags);
    if (!data->glContext) {
        SDL_SetError("Failed to create OGLES2 context");
        return nullptr;
    }
    if (!TrackHandle(data->glContext)) {
        aglDestroyContext_gl4es(data->glContext);
        data->glContext = nullptr;
        SDL_SetError("Failed to create OGLES2 context");
        return nullptr;
    }

    // SDL2 takes the new context as current, so it is made current here.
    aglMakeCurrent_gl4es(data->glContext);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glViewport(0, 0, window->w, window->h);
    return data->glContext;
}

int AmigaGL_MakeCurrent(SDL_VideoDevice *, SDL_Window *window, SDL_GLContext context) {
    // SDL2 releases the current context with a null window; the library's stays as it is.
    if (!window) {
        return 0;
    }
    if (context == window->driverdata->glContext) {
        aglMakeCurrent_gl4es(context);
        return 0;
    }
    return SDL_SetError("Context pointer mismatch");
}

void AmigaGL_DeleteContext(SDL_VideoDevice *_this, SDL_GLContext context) {
    if (!context) {
        return;
    }
    for (SDL_Window *window = _this->windows; window; window = window->next) {
        if (window->driverdata && window->driverdata->glContext == context) {
            DestroyHandle(context);
            window->driverdata->glContext = nullptr;
            return;
        }
    }
    // No window holds it (its window was destroyed first): destroyed once, if still live.
    if (ForgetHandle(context)) {
        aglDestroyContext_gl4es(context);
    }
}

int AmigaGL_SetSwapInterval(SDL_VideoDevice *_this, int interval) {
    if (static_cast<unsigned int>(interval) > 1) {
        return -1;
    }
    _this->driverdata->vsyncEnabled = static_cast<uint16>(interval);
    return 0;
}

int AmigaGL_GetSwapInterval(SDL_VideoDevice *_this) { return _this->driverdata->vsyncEnabled ? 1 : 0; }

int AmigaGL_SwapWindow(SDL_VideoDevice *_this, SDL_Window *window) {
    if (!window->driverdata->glContext) {
        return -1;
    }
    glFinish();
    if (_this->driverdata->vsyncEnabled) {
        IGraphics->WaitTOF();
    }
    aglSwapBuffers_gl4es();
    return 0;
}

void AmigaGL_GetDrawableSize(SDL_VideoDevice *_this, SDL_Window *window, int *w, int *h) {
    OS4SDL_GetWindowInnerSize(_this, window, w, h);
}

void AmigaGL_UpdateWindowParams(SDL_VideoDevice *, SDL_Window *window) {
    struct TagItem tags[] = {
        {0x80000001, reinterpret_cast<uintptr_t>(window->driverdata->syswin)},
        {TAG_DONE, 0},
    };
    aglSetParams2_gl4es(tags);
}

SDL_bool AmigaGL_AlwaysTrue(SDL_VideoDevice *, SDL_Window *) { return SDL_TRUE; }

void AmigaGL_DestroyWindowHook(SDL_VideoDevice *, struct SDL_WindowData *) {}

int AmigaGL_ReturnOne(SDL_VideoDevice *, SDL_Window *) { return 1; }

void AmigaGL_ResetContexts(void) {
    while (liveHandles) {
        LiveHandle *node = liveHandles;
        liveHandles = node->next;
        free(node);
    }
}

}  // extern "C"
