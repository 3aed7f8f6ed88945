// The Mesa backend: each context is an EGL context of Mesa's software renderer with a pbuffer the
// size of the window it renders into. Mesa is reached only through dlopen with RTLD_LOCAL, so none
// of its gl* and egl* names ever meets a name of this program. There is no display server: the
// display is Mesa's software device (EGL_EXT_platform_device), or its surfaceless platform.

#define EGL_NO_X11 1
// These must be set before the headers are included: with 0 the headers give the types of the
// functions but declare no prototypes, so a direct call cannot slip in.
#define EGL_EGL_PROTOTYPES 0
#define GL_GLES_PROTOTYPES 0
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GLES2/gl2.h>
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/amiga/intuition_internal.h"
#include "platform/ogles2/intuition_window.h"
#include "platform/ogles2/ogles2_internal.h"
#include "platform/ogles2/ogles2_stub.h"

namespace {

// Load requires the members up to GetError. The three EXT ones are extensions, looked up and
// checked in SoftwareDisplay.
struct EglFunctions {
    PFNEGLGETPROCADDRESSPROC GetProcAddress;
    PFNEGLQUERYSTRINGPROC QueryString;
    PFNEGLINITIALIZEPROC Initialize;
    PFNEGLTERMINATEPROC Terminate;
    PFNEGLBINDAPIPROC BindAPI;
    PFNEGLCHOOSECONFIGPROC ChooseConfig;
    PFNEGLCREATECONTEXTPROC CreateContext;
    PFNEGLDESTROYCONTEXTPROC DestroyContext;
    PFNEGLCREATEPBUFFERSURFACEPROC CreatePbufferSurface;
    PFNEGLDESTROYSURFACEPROC DestroySurface;
    PFNEGLMAKECURRENTPROC MakeCurrent;
    PFNEGLGETERRORPROC GetError;
    PFNEGLQUERYDEVICESEXTPROC QueryDevicesEXT;
    PFNEGLQUERYDEVICESTRINGEXTPROC QueryDeviceStringEXT;
    PFNEGLGETPLATFORMDISPLAYEXTPROC GetPlatformDisplayEXT;
};

// Mesa's own OpenGL ES 2 entry points, without the interface in front.
struct GlFunctions {
// Built from the same list as the interface's slots, so the two tables cannot drift apart; the
// difference is the leading Self parameter, which is absent here.
#define OGLES2_MESA_POINTER(ret, name, stem, params, args) ret(*name) params;
    OGLES2_FUNCTIONS(OGLES2_MESA_POINTER)
#undef OGLES2_MESA_POINTER
};

// Its address is the handle the caller gets. The struct owns the EGL context, the surface and the
// frame, while window and bitmap belong to the caller. The frame's size is stored apart from the
// pbuffer's because the pbuffer may be resized right after a swap.
struct MesaContext {
    EGLContext context;
    EGLSurface surface;
    EGLConfig config;
    struct Window *window;
    struct BitMap *bitmap;
    int width, height;     // of the pbuffer
    uint8_t *frame;        // last presented frame, RGBA, top row first
    int frameWidth, frameHeight;
    MesaContext *next;
};

// Loading is tried once per process, and a failure is remembered, so later calls neither retry nor
// print the message again.
bool loadTried;
bool loaded;
void *libEGL;
void *libGLES;
EglFunctions egl;
GlFunctions gl;
EGLDisplay display = EGL_NO_DISPLAY;
// Linked list of the live contexts, newest first. A handle counts as valid only while it is found
// here.
MesaContext *contexts;
MesaContext *current;
// A copy of its own, not a pointer into a context, so the last frame outlives the context that
// drew it.
uint8_t *lastFrame;
int lastFrameWidth, lastFrameHeight;

// Looks in the library first and then asks eglGetProcAddress. That fallback works only once
// egl.GetProcAddress itself is bound, which is why Load binds it before the others.
template <typename T>
bool Bind(T &slot, void *library, const char *name) {
    void *symbol = library ? dlsym(library, name) : nullptr;
    if (!symbol && egl.GetProcAddress) {
        symbol = reinterpret_cast<void *>(egl.GetProcAddress(name));
    }
    slot = reinterpret_cast<T>(symbol);
    return symbol != nullptr;
}

EGLDisplay SoftwareDisplay() {
    // Asking without a display returns the client extensions, which are needed before a display
    // can be chosen. A null answer means EGL cannot report them, and the search ends there.
    const char *client = egl.QueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS);
    egl.GetPlatformDisplayEXT =
        reinterpret_cast<PFNEGLGETPLATFORMDISPLAYEXTPROC>(egl.GetProcAddress("eglGetPlatformDisplayEXT"));
    if (!client || !egl.GetPlatformDisplayEXT) {
        return EGL_NO_DISPLAY;
    }
    if (strstr(client, "EGL_EXT_platform_device")) {
        egl.QueryDevicesEXT = reinterpret_cast<PFNEGLQUERYDEVICESEXTPROC>(egl.GetProcAddress("eglQueryDevicesEXT"));
        egl.QueryDeviceStringEXT =
            reinterpret_cast<PFNEGLQUERYDEVICESTRINGEXTPROC>(egl.GetProcAddress("eglQueryDeviceStringEXT"));
        EGLDeviceEXT devices[16];
        EGLint count = 0;
        if (egl.QueryDevicesEXT && egl.QueryDeviceStringEXT && egl.QueryDevicesEXT(16, devices, &count)) {
            for (EGLint i = 0; i < count; i++) {
                const char *extensions = egl.QueryDeviceStringEXT(devices[i], EGL_EXTENSIONS);
                // Devices without the software extension are passed over, so this route does not
                // pick a hardware GPU. If none of the first 16 devices fits, the surfaceless
                // platform is tried next.
                if (extensions && strstr(extensions, "EGL_MESA_device_software")) {
                    EGLDisplay d = egl.GetPlatformDisplayEXT(EGL_PLATFORM_DEVICE_EXT, devices[i], nullptr);
                    if (d != EGL_NO_DISPLAY) {
                        return d;
                    }
                }
            }
        }
    }
    if (strstr(client, "EGL_MESA_platform_surfaceless")) {
        return egl.GetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    }
    return EGL_NO_DISPLAY;
}

// Works in stages: open the libraries, bind EGL, bind the OpenGL ES functions, then initialise a
// display. The flag loaded is set only after the last stage, so code that finds it true can use
// both tables and the display.
bool Load() {
    if (loadTried) {
        return loaded;
    }
    loadTried = true;
    libEGL = dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
    // A null result is not fatal here, because Bind then asks eglGetProcAddress for each function.
    libGLES = dlopen("libGLESv2.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!libEGL) {
        fprintf(stderr, "ogles2.library: cannot load libEGL.so.1: %s\n", dlerror());
        return false;
    }
    bool ok = Bind(egl.GetProcAddress, libEGL, "eglGetProcAddress");
    // Bind stands left of && so that the remaining slots are still filled after one has failed.
    ok = Bind(egl.QueryString, libEGL, "eglQueryString") && ok;
    ok = Bind(egl.Initialize, libEGL, "eglInitialize") && ok;
    ok = Bind(egl.Terminate, libEGL, "eglTerminate") && ok;
    ok = Bind(egl.BindAPI, libEGL, "eglBindAPI") && ok;
    ok = Bind(egl.ChooseConfig, libEGL, "eglChooseConfig") && ok;
    ok = Bind(egl.CreateContext, libEGL, "eglCreateContext") && ok;
    ok = Bind(egl.DestroyContext, libEGL, "eglDestroyContext") && ok;
    ok = Bind(egl.CreatePbufferSurface, libEGL, "eglCreatePbufferSurface") && ok;
    ok = Bind(egl.DestroySurface, libEGL, "eglDestroySurface") && ok;
    ok = Bind(egl.MakeCurrent, libEGL, "eglMakeCurrent") && ok;
    ok = Bind(egl.GetError, libEGL, "eglGetError") && ok;
    if (!ok) {
        fprintf(stderr, "ogles2.library: libEGL.so.1 lacks an EGL 1.4 entry point\n");
        return false;
    }
// Goes on after a missing function, so one run names all that are lacking.
#define OGLES2_MESA_BIND(ret, name, stem, params, args)                                  \
    if (!Bind(gl.name, libGLES, #name)) {                                                 \
        fprintf(stderr, "ogles2.library: Mesa has no %s\n", #name);                       \
        ok = false;                                                                       \
    }
    OGLES2_FUNCTIONS(OGLES2_MESA_BIND)
#undef OGLES2_MESA_BIND
    if (!ok) {
        return false;
    }
    display = SoftwareDisplay();
    EGLint major = 0, minor = 0;
    if (display == EGL_NO_DISPLAY || !egl.Initialize(display, &major, &minor) || !egl.BindAPI(EGL_OPENGL_ES_API)) {
        fprintf(stderr, "ogles2.library: no software EGL display (EGL error 0x%x)\n", egl.GetError());
        // Cleared because the display may have been found but failed to initialise.
        display = EGL_NO_DISPLAY;
        return false;
    }
    loaded = true;
    return true;
}

// The drawable's size: the bitmap's, else the window's inside, at least one pixel each way.
void DrawableSize(const MesaContext *c, int *width, int *height) {
    // Used when a context has neither drawable, for example one made for a bitmap alone whose
    // bitmap was later set to null.
    int w = 640, h = 480;
    if (c->bitmap) {
        // Pixels take 4 bytes, so a row of 2560 bytes makes the drawable 640 wide. Padding at the
        // end of a row would count as width.
        w = c->bitmap->BytesPerRow / 4;
        h = c->bitmap->Rows;
    } else if (c->window) {
        w = IntuitionWindow_InnerWidth(c->window);
        h = IntuitionWindow_InnerHeight(c->window);
    }
    *width = w > 0 ? w : 1;
    *height = h > 0 ? h : 1;
}

EGLSurface NewSurface(EGLConfig config, int width, int height) {
    const EGLint attributes[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
    return egl.CreatePbufferSurface(display, config, attributes);
}

// Changes only EGL's binding; the callers keep the variable current in step with it. Null releases
// the binding.
void Bind(MesaContext *c) {
    if (c) {
        egl.MakeCurrent(display, c->surface, c->surface, c->context);
    } else {
        egl.MakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    }
}

// Follows the window's size: a window that was resized gets a pbuffer of its new size.
void FollowWindow(MesaContext *c) {
    int width, height;
    DrawableSize(c, &width, &height);
    if (width == c->width && height == c->height) {
        return;
    }
    // The new pbuffer is made before the old one is given up, so a failure leaves the context
    // usable. What was drawn in the old one is not carried over.
    EGLSurface surface = NewSurface(c->config, width, height);
    if (surface == EGL_NO_SURFACE) {
        return;  // keep drawing into the old size
    }
    EGLSurface old = c->surface;
    c->surface = surface;
    c->width = width;
    c->height = height;
    // The context must move to the new surface before the old one is destroyed. One that is not
    // current is bound later by MakeCurrent.
    if (current == c) {
        Bind(c);
    }
    egl.DestroySurface(display, old);
}

// Compares addresses without looking inside the handle, so a stale or foreign pointer is not
// dereferenced and simply gives null.
MesaContext *Find(void *handle) {
    for (MesaContext *c = contexts; c; c = c->next) {
        if (c == handle) {
            return c;
        }
    }
    return nullptr;
}

// Reports the pbuffer's real size, which can differ from the window's if a resize failed. Callers
// run it after the size is settled, and each result is written as 32 bits through the tag's
// pointer.
void ApplyGetters(const MesaContext *c, const TagItem *tags) {
    for (const TagItem *t = tags; t && t->ti_Tag != TAG_END; t++) {
        if (t->ti_Tag == OGLES2_CCT_GET_WIDTH && t->ti_Data) {
            *reinterpret_cast<uint32 *>(t->ti_Data) = static_cast<uint32>(c->width);
        } else if (t->ti_Tag == OGLES2_CCT_GET_HEIGHT && t->ti_Data) {
            *reinterpret_cast<uint32 *>(t->ti_Data) = static_cast<uint32>(c->height);
        }
    }
}

enum { kErrorNoDriver = 1, kErrorNoDrawable = 2, kErrorNoConfig = 3, kErrorNoContext = 4, kErrorNoSurface = 5 };

// Writes errcode only on failure, so the caller must judge success by the returned handle. The new
// context is not made current; that takes a separate MakeCurrent.
void *CreateContext(OGLES2IFace *, uint32 *errcode, TagItem *tags) {
    auto fail = [errcode](uint32 code) -> void * {
        if (errcode) {
            *errcode = code;
        }
        return nullptr;
    };
    if (!Load()) {
        return fail(kErrorNoDriver);
    }
    // Filled on the stack and copied to the heap once all EGL objects exist, so the early failures
    // have no list entry to undo.
    MesaContext proto{};
    int depth = 16, stencil = 0;
    for (const TagItem *t = tags; t && t->ti_Tag != TAG_END; t++) {
        switch (t->ti_Tag) {
        case OGLES2_CCT_WINDOW: proto.window = reinterpret_cast<struct Window *>(t->ti_Data); break;
        case OGLES2_CCT_BITMAP: proto.bitmap = reinterpret_cast<struct BitMap *>(t->ti_Data); break;
        case OGLES2_CCT_DEPTH: depth = static_cast<int>(t->ti_Data); break;
        case OGLES2_CCT_STENCIL: stencil = static_cast<int>(t->ti_Data); break;
        default: break;
        }
    }
    if (!proto.window && !proto.bitmap) {
        return fail(kErrorNoDrawable);
    }
    // EGL treats these sizes as minimums, so the chosen config may have more depth or stencil bits
    // than the tags asked for.
    const EGLint configAttributes[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
                                       EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_ALPHA_SIZE, 8,
                                       EGL_DEPTH_SIZE, depth, EGL_STENCIL_SIZE, stencil, EGL_NONE};
    EGLint count = 0;
    if (!egl.ChooseConfig(display, configAttributes, &proto.config, 1, &count) || count < 1) {
        return fail(kErrorNoConfig);
    }
    const EGLint contextAttributes[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    // EGL_NO_CONTEXT as the share argument means that textures, buffers and programs are not
    // shared between contexts.
    proto.context = egl.CreateContext(display, proto.config, EGL_NO_CONTEXT, contextAttributes);
    if (proto.context == EGL_NO_CONTEXT) {
        return fail(kErrorNoContext);
    }
    DrawableSize(&proto, &proto.width, &proto.height);
    proto.surface = NewSurface(proto.config, proto.width, proto.height);
    if (proto.surface == EGL_NO_SURFACE) {
        // The context is not in the list yet, so nothing else would release it.
        egl.DestroyContext(display, proto.context);
        return fail(kErrorNoSurface);
    }
    MesaContext *c = new MesaContext(proto);
    c->next = contexts;
    contexts = c;
    ApplyGetters(c, tags);
    return c;
}

void SetParams(OGLES2IFace *, TagItem *tags) {
    if (!current) {
        return;
    }
    // All drawable tags are stored before the size is followed, so a list that changes both window
    // and bitmap causes at most one new pbuffer. The getters then report the new size.
    for (const TagItem *t = tags; t && t->ti_Tag != TAG_END; t++) {
        if (t->ti_Tag == OGLES2_CCT_WINDOW) {
            current->window = reinterpret_cast<struct Window *>(t->ti_Data);
        } else if (t->ti_Tag == OGLES2_CCT_BITMAP) {
            current->bitmap = reinterpret_cast<struct BitMap *>(t->ti_Data);
        }
    }
    FollowWindow(current);
    ApplyGetters(current, tags);
}

// Returns Mesa's own function, which takes no interface argument, unlike the slot of the same name
// in the interface.
void *Lookup(OGLES2IFace *, const char *name) {
    if (!name || !Load()) {
        return nullptr;
    }
    return reinterpret_cast<void *>(egl.GetProcAddress(name));
}

void DestroyContext(OGLES2IFace *, void *handle) {
    MesaContext *c = handle ? Find(handle) : nullptr;
    if (!c) {
        return;
    }
    // EGL puts off destroying a context or surface that is still current, so the binding is
    // released first.
    if (current == c) {
        Bind(nullptr);
        current = nullptr;
    }
    egl.DestroySurface(display, c->surface);
    egl.DestroyContext(display, c->context);
    // Walks the links rather than the nodes, so removing the head needs no special case.
    for (MesaContext **link = &contexts; *link; link = &(*link)->next) {
        if (*link == c) {
            *link = c->next;
            break;
        }
    }
    free(c->frame);
    delete c;
}

void MakeCurrent(OGLES2IFace *, void *handle) {
    MesaContext *c = handle ? Find(handle) : nullptr;
    // Tests loaded instead of calling Load, since no context can exist before loading has
    // succeeded. An unknown handle leaves the current context as it is, while null releases it.
    if (!loaded || (handle && !c)) {
        return;
    }
    if (c) {
        // Done before binding, so a window resized since its last use starts with a pbuffer of the
        // right size.
        FollowWindow(c);
    }
    current = c;
    Bind(c);
}

// A context that renders into a bitmap leaves its frame in the bitmap's pixels (the program copies
// them into its window); one that renders into a window shows it inside the window's borders.
void Show(const MesaContext *c) {
    // A temporary BitMap that wraps the frame's memory, so the common copy routine can take it as
    // a source. It owns nothing.
    BitMap frame{};
    frame.BytesPerRow = static_cast<uint16>(c->frameWidth * 4);
    frame.Rows = static_cast<uint16>(c->frameHeight);
    frame.Planes[0] = c->frame;
    // The bitmap wins when both are set, and the window is then left untouched.
    if (c->bitmap && c->bitmap->Planes[0]) {
        StubPixels_Copy(&frame, 0, 0, c->bitmap, 0, 0, c->frameWidth, c->frameHeight);
    } else if (c->window && c->window->RPort && c->window->RPort->BitMap && c->window->RPort->BitMap->Planes[0]) {
        StubPixels_Copy(&frame, 0, 0, c->window->RPort->BitMap, c->window->BorderLeft, c->window->BorderTop,
                        c->frameWidth, c->frameHeight);
        IntuitionStub_Shown(c->window->RPort);
    }
}

// Presents the current context's frame: its pixels are read back and kept as the frame on screen.
void SwapBuffers(OGLES2IFace *) {
    MesaContext *c = current;
    if (!c) {
        return;
    }
    // Widened before multiplying, to keep the product out of int range limits; 640 by 480 gives
    // 1,228,800 bytes.
    size_t bytes = static_cast<size_t>(c->width) * static_cast<size_t>(c->height) * 4;
    uint8_t *pixels = static_cast<uint8_t *>(malloc(bytes));
    // Two buffers, because the context and lastFrame each keep and free their own copy.
    uint8_t *copy = static_cast<uint8_t *>(malloc(bytes));
    if (pixels && copy) {
        gl.glFinish();
        gl.glPixelStorei(GL_PACK_ALIGNMENT, 1);
        gl.glReadPixels(0, 0, c->width, c->height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        // OpenGL's rows run bottom up; a screen's run top down.
        size_t row = static_cast<size_t>(c->width) * 4;
        for (int y = 0; y < c->height; y++) {
            // With a height of 480, output row 0 comes from row 479 of the read-back and output
            // row 479 from row 0.
            memcpy(copy + static_cast<size_t>(y) * row, pixels + static_cast<size_t>(c->height - 1 - y) * row, row);
        }
        free(c->frame);
        // The context takes over the read-back buffer, whose contents are then replaced by the
        // flipped rows.
        c->frame = pixels;
        memcpy(c->frame, copy, bytes);
        c->frameWidth = c->width;
        c->frameHeight = c->height;
        free(lastFrame);
        lastFrame = copy;
        lastFrameWidth = c->width;
        lastFrameHeight = c->height;
        ogles2StubSwaps++;
        Show(c);
    } else {
        free(pixels);
        free(copy);
    }
    // Comes after the read-back, since a resize replaces the pbuffer and would lose the finished
    // frame. The next frame is drawn at the new size.
    FollowWindow(c);
}

// Null sends later frames to the context's window again, if it has one.
void SetBitmap(OGLES2IFace *, BitMap *bitmap) {
    if (current) {
        current->bitmap = bitmap;
        FollowWindow(current);
    }
}

// Drops the interface argument and forwards the rest through gl, which is read at the time of the
// call.
#define OGLES2_MESA_THUNK(ret, name, stem, params, args) \
    ret Mesa_##name OGLES2_SELF_DEFINE params { return gl.name args; }
OGLES2_FUNCTIONS(OGLES2_MESA_THUNK)
#undef OGLES2_MESA_THUNK

}  // namespace

void OGLES2Mesa_Fill(OGLES2IFace *iface) {
    // The result is not needed here: the slots are filled either way, and CreateContext reports a
    // failed load through its error code.
    Load();
    OGLES2_FILL_CONTEXT_CALLS(iface);
#define OGLES2_FILL(ret, name, stem, params, args) iface->name = Mesa_##name;
    OGLES2_FUNCTIONS(OGLES2_FILL)
#undef OGLES2_FILL
}

void OGLES2Mesa_Reset(void) {
    // DestroyContext unlinks the head it is given, so the loop ends with an empty list and no
    // current context. The libraries and the display stay loaded for the next use.
    while (contexts) {
        DestroyContext(nullptr, contexts);
    }
    free(lastFrame);
    lastFrame = nullptr;
    lastFrameWidth = lastFrameHeight = 0;
}

extern "C" {

// The pointer holds until the next successful swap or a reset. It is null, with size 0 by 0,
// before the first swap.
const uint8_t *OGLES2Stub_LastFrame(int *width, int *height) {
    if (width) *width = lastFrameWidth;
    if (height) *height = lastFrameHeight;
    return lastFrame;
}

// The pointer holds until this context swaps again or is destroyed. The size is that of the kept
// frame, which may lag behind OGLES2Stub_ContextSize after a resize.
const uint8_t *OGLES2Stub_ContextFrame(void *context, int *width, int *height) {
    MesaContext *c = Find(context);
    if (width) *width = c ? c->frameWidth : 0;
    if (height) *height = c ? c->frameHeight : 0;
    return c ? c->frame : nullptr;
}

int OGLES2Stub_ContextSize(void *context, int *width, int *height) {
    MesaContext *c = Find(context);
    if (!c) {
        return 0;
    }
    if (width) *width = c->width;
    if (height) *height = c->height;
    return 1;
}

// The first call does the actual loading, so it may print the reason for a failure.
int OGLES2Stub_MesaAvailable(void) { return Load() ? 1 : 0; }

// Answers only for functions in the OGLES2_FUNCTIONS list, from the table already bound, whereas
// Lookup passes the name on to EGL.
void *OGLES2Stub_MesaEntry(const char *name) {
    if (!name || !Load()) {
        return nullptr;
    }
#define OGLES2_MESA_ENTRY(ret, fn, stem, params, args) \
    if (strcmp(name, #fn) == 0) {                       \
        return reinterpret_cast<void *>(gl.fn);         \
    }
    OGLES2_FUNCTIONS(OGLES2_MESA_ENTRY)
#undef OGLES2_MESA_ENTRY
    return nullptr;
}

}  // extern "C"
