// The EGL 1.4 face of the library: one display, one configuration, handles that stand for no
// record. A pbuffer is only the size of the window that eglMakeCurrent opens; the frames are the
// main loops' work.

#include <sys/time.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/amiga/intuition.h"
#include "platform/ogles2/ogles2_iface.h"
#include "port/vantel/es_util.h"
#include "port/vantel/include/vantel.h"
#include "port/vantel/ogles2_loader.h"
#include "port/vantel/services.h"
#include "port/vantel/window_layer.h"

extern "C" {
// One flag each for red, green, blue, alpha and luminance, in that order. RecordChannels only ever
// raises a flag, so the requests of successive lists add up.
uint8_t egl_channel_request[5] = {0, 0, 0, 0, 0};
}

namespace {

// The handles are the addresses of these bytes: non-null, fixed, never read through.
char displayCell, configCell, surfaceCell, contextCell;
// Each call that hands out a handle gives one of these four addresses, so two surfaces or two
// contexts made by a program compare equal and cannot be told apart.
EGLDisplay const kDisplay = &displayCell;
EGLConfig const kConfig = &configCell;
EGLSurface const kSurface = &surfaceCell;
EGLContext const kContext = &contextCell;

// Holds the outcome of the latest call that ended in Fail or Succeed. Entries that use neither,
// such as eglBindAPI, leave the previous value for eglGetError to report.
EGLint lastError = EGL_SUCCESS;

// The library's own record for the window eglMakeCurrent opens: ogles2.library keeps the
// addresses of its size words as long as the context lives, so it must outlive the call.
ESContext eglRecord;

// Stands in for a null attribute list in the trace of eglChooseConfig, and nowhere else.
const EGLint kEmptyList[] = {EGL_NONE};

void Enter(const char *name) {
    if (vantel_debug) {
        printf("ENTER on == %s\n", name);
    }
}

void Trace(const char *text) {
    if (vantel_debug) {
        puts(text);
    }
}

// The PRIxPTR formats take a uintptr_t, so pointers pass through here before they reach printf.
uintptr_t P(const void *pointer) { return reinterpret_cast<uintptr_t>(pointer); }

// The text is printed even when vantel_debug is off, and null keeps the failure silent. The result
// is EGL_FALSE so that a caller can return it directly; callers that answer with a handle ignore
// it and return their own null value.
EGLBoolean Fail(EGLint error, const char *text) {
    if (text) {
        puts(text);
    }
    lastError = error;
    return EGL_FALSE;
}

// This also wipes an error nobody has read yet: after a failure, the next successful call makes
// eglGetError answer EGL_SUCCESS.
EGLBoolean Succeed() {
    lastError = EGL_SUCCESS;
    return EGL_TRUE;
}

// Callers rely on this not coming back: they go on to use the value they have just checked without
// a return of their own, so GluesFatalEnd must end the program.
[[noreturn]] void FatalEnd(const char *text) {
    if (text) {
        puts(text);
    }
    GluesFatalEnd();
}

// The flag is read afresh on each call. eglMakeCurrent depends on that, as it asks once before the
// window is opened and again after.
void RequireNewEnough() {
    if (!ogles2_new_enough) {
        GluesTooOldEnd();
    }
}

// Whether eglMakeCurrent last made the library's context current, not released it.
bool contextCurrent = false;

// eglGetConfigAttrib scans these pairs from the top and takes the first match, so the order is
// free as long as an attribute is listed once.
struct ConfigAnswer {
    EGLint attribute;
    EGLint value;
};
// Describes the single configuration behind kConfig; an attribute without a row is answered with
// EGL_BAD_ATTRIBUTE. Values that depend on each other must change together: the pixel limit is the
// product of the width and height limits, and EGL_CONFIG_ID is repeated in eglQuerySurface.
const ConfigAnswer kConfigAnswers[] = {
    {EGL_BUFFER_SIZE, 32},
    {EGL_ALPHA_SIZE, 8},
    {EGL_BLUE_SIZE, 8},
    {EGL_GREEN_SIZE, 8},
    {EGL_RED_SIZE, 8},
    {EGL_DEPTH_SIZE, 32},
    {EGL_STENCIL_SIZE, 0},
    {EGL_CONFIG_CAVEAT, EGL_SLOW_CONFIG},
    {EGL_CONFIG_ID, 1},
    {EGL_LEVEL, 0},
    {EGL_MAX_PBUFFER_HEIGHT, 2048},
    {EGL_MAX_PBUFFER_PIXELS, 2048 * 2048},
    {EGL_MAX_PBUFFER_WIDTH, 2048},
    {EGL_NATIVE_VISUAL_ID, 9},
    {EGL_NATIVE_VISUAL_TYPE, 0},
    {EGL_SAMPLES, 0},
    {EGL_SAMPLE_BUFFERS, 0},
    {EGL_SURFACE_TYPE, EGL_WINDOW_BIT},
    {EGL_TRANSPARENT_TYPE, EGL_NONE},
    {EGL_TRANSPARENT_BLUE_VALUE, 0},
    {EGL_TRANSPARENT_GREEN_VALUE, 0},
    {EGL_TRANSPARENT_RED_VALUE, 0},
    {EGL_BIND_TO_TEXTURE_RGB, 0},
    {EGL_BIND_TO_TEXTURE_RGBA, 1},
    {EGL_MIN_SWAP_INTERVAL, 1},
    {EGL_MAX_SWAP_INTERVAL, 30},
    {EGL_LUMINANCE_SIZE, 0},
    {EGL_ALPHA_MASK_SIZE, 0},
    {EGL_COLOR_BUFFER_TYPE, 0},
    {EGL_MATCH_NATIVE_PIXMAP, 0},
    {EGL_CONFORMANT, 0},
};

// At most size handles: a null array asks only for the count.
void HandOutConfig(EGLConfig *configs, EGLint size, EGLint *count) {
    // With a null array the count stays 1 whatever the size. With an array, size 0 writes nothing
    // and counts 0, while size 5 fills only the first element and counts 1.
    EGLint n = 1;
    if (configs) {
        n = size >= 1 ? 1 : 0;
        if (n) {
            configs[0] = kConfig;
        }
    }
    // eglGetConfigs passes its pointer on unchecked, so null has to be accepted here;
    // eglChooseConfig has already ended the program in that case.
    if (count) {
        *count = n;
    }
}

// Leaves lastError alone, so an entry that only calls this reports its result through its return
// value and eglGetError still speaks of an earlier call.
void Unimplemented(const char *name) {
    if (vantel_debug) {
        printf("ENTER on == %s\n", name);
        printf("%s is UNIMPLIMENTED ACTUALY\n", name);
    }
}

}  // namespace

extern "C" {

// The look-up is left to glXGetProcAddress; a name it does not find records no EGL error.
__eglMustCastToProperFunctionPointerType eglGetProcAddress(const char *procname) {
    Enter("eglGetProcAddress");
    return reinterpret_cast<__eglMustCastToProperFunctionPointerType>(glXGetProcAddress(procname));
}

// Any non-null display passes, as the value is not compared with kDisplay. Success leaves
// lastError untouched, so a caller still has to end in Succeed or Fail itself.
EGLBoolean validateDisplay(EGLDisplay dpy) {
    Enter("validateDisplay");
    if (!dpy) {
        Fail(EGL_BAD_DISPLAY, "EGL_BAD_DISPLAY");
        return 0;
    }
    Trace("EGL_GOOD_VALIDATE_DISPLAY");
    return 1;
}

}  // extern "C"

namespace {

// Shared body of the three validators below. A null display prints two lines, the one from
// validateDisplay and then the caller's bad text, and the recorded error is EGL_BAD_DISPLAY
// whichever validator was asked.
EGLBoolean ValidateWith(EGLDisplay dpy, const char *entry, const char *bad, const char *good) {
    Enter(entry);
    if (!validateDisplay(dpy)) {
        puts(bad);
        return 0;
    }
    Trace(good);
    return 1;
}

}  // namespace

extern "C" {

// The configuration itself is not looked at, only the display. validateContext and validateSurface
// treat their second argument the same way.
EGLBoolean validateConfig(EGLDisplay dpy, EGLConfig) {
    return ValidateWith(dpy, "validateConfig", "EGL_NO_VALIDATE_CONFIG", "EGL_GOOD_VALIDATE_CONFIG");
}

EGLBoolean validateContext(EGLDisplay dpy, EGLContext) {
    return ValidateWith(dpy, "validateContext", "EGL_NO_VALIDATE_CONTEXT", "EGL_GOOD_VALIDATE_CONTEXT");
}

EGLBoolean validateSurface(EGLDisplay dpy, EGLSurface) {
    return ValidateWith(dpy, "validateSurface", "EGL_NO_VALIDATE_SURFACE", "EGL_GOOD_VALIDATE_SURFACE");
}

// Reading the error gives it back once, as EGL does.
EGLint eglGetError(void) {
    Enter("eglGetError");
    // The value is copied before the reset. After a failed eglDestroySurface, a first call gives
    // EGL_BAD_SURFACE and a second gives EGL_SUCCESS.
    EGLint error = lastError;
    lastError = EGL_SUCCESS;
    return error;
}

EGLDisplay eglGetDisplay(EGLNativeDisplayType) {
    RequireNewEnough();
    Enter("eglGetDisplay");
    // The window size used when no pbuffer sets another one. A later eglGetDisplay puts it back to
    // 1024 by 768, so it has to come before eglCreatePbufferSurface for the pbuffer's size to
    // last.
    eglWinWidth = 1024;
    eglWinHeight = 768;
    if (vantel_debug) {
        printf("EGLNativeDisplayType display_id = 0x%08" PRIxPTR "\n", P(kDisplay));
    }
    Succeed();
    return kDisplay;
}

EGLBoolean eglInitialize(EGLDisplay dpy, EGLint *major, EGLint *minor) {
    RequireNewEnough();
    Enter("eglInitialize");
    char line[160];
    // Built before the check because the same line is the fatal message for a null display and the
    // trace of a good call. With 64-bit pointers it takes at most 107 characters, which fits the
    // buffer.
    snprintf(line, sizeof line,
             "EGLDisplay dpy = 0x%08" PRIxPTR ", EGLint *major = 0x%08" PRIxPTR ", EGLint *minor = 0x%08" PRIxPTR,
             P(dpy), P(major), P(minor));
    if (!dpy) {
        FatalEnd(line);
    }
    if (major) {
        *major = 1;
    }
    if (minor) {
        *minor = 4;
    }
    Trace(line);
    return Succeed();
}

// Does not return: it shuts everything down and exits with status 0, so a program's code after
// this call never runs.
EGLBoolean eglTerminate(EGLDisplay) {
    Enter("eglTerminate");
    GluesStopSound();
    // Noted before CloseGluesWindow, since afterwards windowEGL can no longer be relied on to tell
    // whether there was a window.
    bool hadWindow = windowEGL != nullptr;
    CloseGluesWindow();
    CloseAmigaResources();
    Trace(hadWindow ? " closed EGL renderer with window init, eglTerminate now.."
                    : " closed EGL renderer without window init, eglTerminate now..");
    fflush(stdout);
    exit(0);
}

// A null display ends the program, while an unknown name only gives null and EGL_BAD_PARAMETER.
// The strings are literals, so the caller must not free or change them.
const char *eglQueryString(EGLDisplay dpy, EGLint name) {
    Enter("eglQueryString");
    if (!validateDisplay(dpy)) {
        FatalEnd("ERROR EGL_BAD_PARAMETER, EGL_NO_DISPLAY");
    }
    switch (name) {
    case EGL_VENDOR: Succeed(); return "Vantel";
    case EGL_VERSION: Succeed(); return "1.4 (AmigaOS4 0.7.21.2)";
    case EGL_EXTENSIONS: Succeed(); return "EGL";
    case EGL_CLIENT_APIS: Succeed(); return "OpenGL_ES";
    default: Fail(EGL_BAD_PARAMETER, nullptr); return nullptr;
    }
}

}  // extern "C"

namespace {

void RecordChannels(const EGLint *attrib_list) {
    // The list is read as name and value pairs, and a null list counts as empty. EGL_NONE must
    // stand where a name is expected, or the loop runs past the end.
    for (const EGLint *a = attrib_list; a && a[0] != EGL_NONE; a += 2) {
        // Zero and EGL_DONT_CARE ask for nothing. The list red 8, alpha 0, EGL_NONE raises only
        // the first flag; the 8 itself is not kept, so red 5 would have the same effect.
        if (a[1] == 0 || a[1] == EGL_DONT_CARE) {
            continue;
        }
        switch (a[0]) {
        case EGL_RED_SIZE: egl_channel_request[0] = 1; break;
        case EGL_GREEN_SIZE: egl_channel_request[1] = 1; break;
        case EGL_BLUE_SIZE: egl_channel_request[2] = 1; break;
        case EGL_ALPHA_SIZE: egl_channel_request[3] = 1; break;
        case EGL_LUMINANCE_SIZE: egl_channel_request[4] = 1; break;
        default: break;
        }
    }
}

}  // namespace

extern "C" {

void eglRecordChannelRequest(const EGLint *attrib_list) {
    Enter("eglRecordChannelRequest");
    RecordChannels(attrib_list);
}

// Same work as eglRecordChannelRequest; only the traced name differs.
void eglRecordChannelRequest2(const EGLint *attrib_list) {
    Enter("eglRecordChannelRequest2");
    RecordChannels(attrib_list);
}

EGLBoolean eglGetConfigs(EGLDisplay, EGLConfig *configs, EGLint config_size, EGLint *num_config) {
    Enter("eglGetConfigs");
    HandOutConfig(configs, config_size, num_config);
    return Succeed();
}

// The attribute list does not filter anything: the one configuration is offered whatever was asked
// for. A null display or a null num_config ends the program instead of returning an error.
EGLBoolean eglChooseConfig(EGLDisplay dpy, const EGLint *attrib_list, EGLConfig *configs, EGLint config_size,
                           EGLint *num_config) {
    Enter("eglChooseConfig");
    if (!dpy) {
        FatalEnd("ERROR EGL has no validate display");
    }
    if (!num_config) {
        FatalEnd("ERROR EGL has no num_config");
    }
    HandOutConfig(configs, config_size, num_config);
    if (vantel_debug) {
        printf("EGLDisplay dpy = 0x%08" PRIxPTR ", const EGLint *attrib_list = 0x%08" PRIxPTR
               ", EGLConfig *configs = 0x%08" PRIxPTR ", EGLint config_size = %d, EGLint *num_config = 0x%08" PRIxPTR
               "\n",
               P(dpy), P(attrib_list ? attrib_list : kEmptyList), P(configs), static_cast<int>(config_size),
               P(num_config));
    }
    return Succeed();
}

// An unknown attribute leaves the caller's value unwritten. A null value pointer still succeeds
// when the attribute is known.
EGLBoolean eglGetConfigAttrib(EGLDisplay, EGLConfig, EGLint attribute, EGLint *value) {
    Enter("eglGetConfigAttrib");
    for (const ConfigAnswer &answer : kConfigAnswers) {
        if (answer.attribute == attribute) {
            if (value) {
                *value = answer.value;
            }
            return Succeed();
        }
    }
    return Fail(EGL_BAD_ATTRIBUTE, nullptr);
}

// Creates no surface object. Its lasting effect is the size left in eglWinWidth and eglWinHeight,
// which eglMakeCurrent later hands to OpenGluesWindow. Each bad attribute is refused before that
// size is touched.
EGLSurface createOffscreenSurface(EGLConfig, EGLClientBuffer, const EGLint *attrib_list) {
    Enter("createOffscreenSurface");
    // Zero marks a size the list did not give, which is refused after the loop, so a null list
    // fails with EGL_BAD_ATTRIBUTE.
    EGLint width = 0, height = 0, format = EGL_NO_TEXTURE, target = EGL_NO_TEXTURE;
    const char *badAttribute = "ERROR EGL_BAD_ATTRIBUTE, EGL_NO_SURFACE";
    const char *badMatch = "ERROR EGL_BAD_MATCH, EGL_NO_SURFACE";
    for (const EGLint *a = attrib_list; a && a[0] != EGL_NONE; a += 2) {
        EGLint v = a[1];
        switch (a[0]) {
        case EGL_WIDTH: width = v; break;
        case EGL_HEIGHT: height = v; break;
        // A non-zero value only prints a notice; the surface is still granted with the width and
        // height asked for.
        case EGL_LARGEST_PBUFFER:
            if (v != 0) {
                puts("EGL_LARGEST_PBUFFER -> UNIMPLEMENTED --FIXME--");
            }
            break;
        case EGL_TEXTURE_FORMAT:
            if (v != EGL_NO_TEXTURE && v != EGL_TEXTURE_RGB && v != EGL_TEXTURE_RGBA) {
                Fail(EGL_BAD_ATTRIBUTE, badAttribute);
                return EGL_NO_SURFACE;
            }
            format = v;
            break;
        case EGL_TEXTURE_TARGET:
            if (v != EGL_NO_TEXTURE && v != EGL_TEXTURE_2D) {
                Fail(EGL_BAD_ATTRIBUTE, badAttribute);
                return EGL_NO_SURFACE;
            }
            target = v;
            break;
        case EGL_MIPMAP_TEXTURE:
            if (v != 0) {
                Fail(EGL_BAD_ATTRIBUTE, badAttribute);
                return EGL_NO_SURFACE;
            }
            break;
        // Refused whatever the value, and as a mismatch rather than an unknown attribute.
        case EGL_VG_COLORSPACE:
        case EGL_VG_ALPHA_FORMAT: Fail(EGL_BAD_MATCH, badMatch); return EGL_NO_SURFACE;
        default: Fail(EGL_BAD_ATTRIBUTE, badAttribute); return EGL_NO_SURFACE;
        }
    }
    // Tested ahead of the zero case, so width -1 with height 0 reports EGL_BAD_PARAMETER and not
    // EGL_BAD_ATTRIBUTE.
    if (width < 0 || height < 0) {
        Fail(EGL_BAD_PARAMETER, "ERROR EGL_BAD_PARAMETER, EGL_NO_SURFACE");
        return EGL_NO_SURFACE;
    }
    if (width == 0 || height == 0) {
        Fail(EGL_BAD_ATTRIBUTE, badAttribute);
        return EGL_NO_SURFACE;
    }
    // Format and target must both be set or both be absent. EGL_TEXTURE_RGBA without a target
    // compares false with true and fails; with EGL_TEXTURE_2D both sides are false and it passes.
    if ((format == EGL_NO_TEXTURE) != (target == EGL_NO_TEXTURE)) {
        Fail(EGL_BAD_MATCH, badMatch);
        return EGL_NO_SURFACE;
    }
    // Tiny pbuffers do not shrink the window. A 1 by 1 request still gets a surface, but the size
    // stays at, say, 1024 by 768; 640 by 9 changes neither word, because both must exceed 9.
    if (width > 9 && height > 9) {
        eglWinWidth = width;
        eglWinHeight = height;
        if (vantel_debug) {
            printf("EGLDisplay read on attrib list width  = %d and height = %d\n", static_cast<int>(width),
                   static_cast<int>(height));
            printf("EGLDisplay new width  = %d and height = %d on MainLoop now..\n", static_cast<int>(eglWinWidth),
                   static_cast<int>(eglWinHeight));
        }
    }
    Succeed();
    return kSurface;
}

// The caller's configuration is ignored in favour of kConfig, so only a null display or a bad
// attribute list can make this fail.
EGLSurface eglCreatePbufferSurface(EGLDisplay dpy, EGLConfig, const EGLint *attrib_list) {
    Enter("eglCreatePbufferSurface");
    if (!validateConfig(dpy, kConfig)) {
        return EGL_NO_SURFACE;
    }
    // May be EGL_NO_SURFACE. createOffscreenSurface has already recorded the error or the success,
    // so no Succeed follows here that would hide a failure.
    EGLSurface surface = createOffscreenSurface(kConfig, nullptr, attrib_list);
    if (vantel_debug) {
        printf("EGLDisplay dpy = 0x%08" PRIxPTR ", EGLConfig config = 0x%08" PRIxPTR
               ", const EGLint *attrib_list = 0x%08" PRIxPTR "\n",
               P(dpy), P(kConfig), P(attrib_list));
    }
    return surface;
}

EGLBoolean eglDestroySurface(EGLDisplay, EGLSurface surface) {
    Enter("eglDestroySurface");
    if (!surface) {
        return Fail(EGL_BAD_SURFACE, "EGL_BAD_SURFACE, EGL_FALSE");
    }
    // Only the two quit flags are raised here; the window stays open until something else closes
    // it, as eglTerminate does.
    quitEgl = 1;
    quitGlues = 1;
    Trace("Surface destroyed now..");
    return Succeed();
}

EGLBoolean eglQuerySurface(EGLDisplay dpy, EGLSurface surface, EGLint attribute, EGLint *value) {
    Enter("eglQuerySurface");
    if (!surface) {
        return Fail(EGL_BAD_SURFACE, "ERROR EGL_BAD_SURFACE, EGL_FALSE");
    }
    // Left without a value on purpose: each case assigns it and the default returns, so a new case
    // must assign it too.
    EGLint answer;
    switch (attribute) {
    // The size comes from the shared window words, not from the surface. After a 5 by 5 pbuffer
    // this still gives the earlier width.
    case EGL_WIDTH: answer = eglWinWidth; break;
    case EGL_HEIGHT: answer = eglWinHeight; break;
    // The rest have no answer of their own in this layer: the values of the one configuration
    // and of a window surface that is neither a texture nor a mipmap.
    case EGL_CONFIG_ID: answer = 1; break;
    case EGL_LARGEST_PBUFFER: answer = 0; break;
    case EGL_TEXTURE_FORMAT:
    case EGL_TEXTURE_TARGET: answer = EGL_NO_TEXTURE; break;
    case EGL_MIPMAP_TEXTURE:
    case EGL_MIPMAP_LEVEL: answer = 0; break;
    case EGL_RENDER_BUFFER: answer = EGL_BACK_BUFFER; break;
    case EGL_VG_COLORSPACE: answer = EGL_VG_COLORSPACE_sRGB; break;
    case EGL_VG_ALPHA_FORMAT: answer = EGL_VG_ALPHA_FORMAT_NONPRE; break;
    case EGL_HORIZONTAL_RESOLUTION:
    case EGL_VERTICAL_RESOLUTION:
    case EGL_PIXEL_ASPECT_RATIO: answer = EGL_UNKNOWN; break;
    case EGL_SWAP_BEHAVIOR: answer = EGL_BUFFER_DESTROYED; break;
    default: return Fail(EGL_BAD_ATTRIBUTE, "ERROR EGL_BAD_ATTRIBUTE, EGL_FALSE");
    }
    if (attribute != EGL_WIDTH && attribute != EGL_HEIGHT) {
        puts("EGL_LARGEST_PBUFFER -> UNIMPLEMENTED --FIXME--");
    }
    if (value) {
        *value = answer;
    }
    if (vantel_debug) {
        printf("EGLDisplay dpy = 0x%08" PRIxPTR ", EGLSurface surface = 0x%08" PRIxPTR
               ", EGLint attribute = %d, EGLint *value = 0x%08" PRIxPTR "\n",
               P(dpy), P(surface), static_cast<int>(attribute), P(value));
    }
    return Succeed();
}

// Makes no library context; it only checks the attributes and hands out the fixed handle. A
// refused request ends the program, so callers do not see EGL_NO_CONTEXT.
EGLContext eglCreateContext(EGLDisplay dpy, EGLConfig, EGLContext, const EGLint *attrib_list) {
    Enter("eglCreateContext");
    const char *badConfig = "EGL_BAD_CONFIG, EGL_NO_CONTEXT";
    const char *badAttribute = "ERROR EGL_BAD_ATTRIBUTE, EGL_NO_CONTEXT";
    // Because of this default a null or empty list ends the program below; a caller has to pass
    // EGL_CONTEXT_CLIENT_VERSION with 2.
    EGLint version = 1;  // EGL's default when the list names none
    for (const EGLint *a = attrib_list; a && a[0] != EGL_NONE; a += 2) {
        switch (a[0]) {
        case EGL_CONTEXT_CLIENT_VERSION: version = a[1]; break;
        case 0x30BF:  // robust access: only "none" exists here
            if (a[1] == 1) {
                FatalEnd("ERROR EGL_BAD_CONFIG, EGL_NO_CONTEXT");
            }
            if (a[1] != 0) {
                FatalEnd(badAttribute);
            }
            break;
        case 0x3138:  // reset notification strategy: either is harmless without robust access
            if (a[1] != 0x31BE && a[1] != 0x31BF) {
                FatalEnd(badAttribute);
            }
            break;
        // Needs no break, as FatalEnd does not return.
        default: FatalEnd(badAttribute);
        }
    }
    if (version != 2) {
        FatalEnd(badConfig);
    }
    if (vantel_debug) {
        printf("EGLDisplay dpy = 0x%08" PRIxPTR ", EGLConfig config = 0x%08" PRIxPTR
               ", EGLContext share_context = 0x%08" PRIxPTR ", const EGLint *attrib_list = 0x%08" PRIxPTR "\n",
               P(dpy), P(kConfig), P(kContext), P(attrib_list));
    }
    Succeed();
    return kContext;
}

// Apart from the release case, each call goes on to OpenGluesWindow. The surface and context
// handles serve only to recognise a release and for the trace.
EGLBoolean eglMakeCurrent(EGLDisplay dpy, EGLSurface draw, EGLSurface read, EGLContext ctx) {
    RequireNewEnough();
    Enter("eglMakeCurrent");
    // All three must be null to count as a release; a null context with a real surface goes on to
    // open the window.
    if (draw == EGL_NO_SURFACE && read == EGL_NO_SURFACE && ctx == EGL_NO_CONTEXT) {
        // Releasing the current context opens nothing.
        if (IOGLES2) {
            IOGLES2->aglMakeCurrent(IOGLES2, nullptr);
        }
        contextCurrent = false;
        return Succeed();
    }
    if (IOGLES2) {
        IOGLES2->aglMakeCurrent(IOGLES2, ogles_context);
    }
    // The record is static and reused, so fields left by an earlier call are cleared before
    // OpenGluesWindow gets it.
    memset(&eglRecord, 0, sizeof eglRecord);
    int32_t opened = OpenGluesWindow(&eglRecord, "EGL native AmigaOS4 render initialised..", eglWinWidth,
                                     eglWinHeight, 3);
    Trace("EGL window context initialised now..");
    RequireNewEnough();
    // Either sign of failure counts: the window did not open, or it opened without a library
    // context. The flag is lowered first so that the eglGetCurrent entries stop reporting a
    // context from an earlier call.
    if (!opened || !ogles_context) {
        contextCurrent = false;
        return Fail(EGL_BAD_ALLOC, nullptr);
    }
    contextCurrent = true;
    // Taken once the window is up, so the time spent opening it does not fall after this mark.
    gettimeofday(&es_frame_time, nullptr);
    if (vantel_debug) {
        printf("EGLDisplay dpy = 0x%08" PRIxPTR ", EGLSurface draw = 0x%08" PRIxPTR ", EGLSurface read = 0x%08" PRIxPTR
               ", EGLContext ctx = 0x%08" PRIxPTR "\n",
               P(dpy), P(draw), P(read), P(ctx));
    }
    return Succeed();
}

// ---- the entries this layer does not implement: each traces and gives a fixed answer ----

EGLSurface eglCreatePixmapSurface(EGLDisplay, EGLConfig, EGLNativePixmapType, const EGLint *) {
    Unimplemented("eglCreatePixmapSurface");
    return EGL_NO_SURFACE;
}

EGLBoolean eglQuerySurfacePointerANGLE(EGLDisplay, EGLSurface, EGLint, void **) {
    Unimplemented("eglQuerySurfacePointerANGLE");
    return EGL_FALSE;
}

// Selects nothing, as eglQueryAPI gives a fixed answer. Another API gets EGL_FALSE, but no error
// is recorded for it.
EGLBoolean eglBindAPI(EGLenum api) {
    Unimplemented("eglBindAPI");
    return api == EGL_OPENGL_ES_API ? EGL_TRUE : EGL_FALSE;
}

EGLenum eglQueryAPI(void) {
    Unimplemented("eglQueryAPI");
    return EGL_OPENGL_ES_API;
}

// Reports success without waiting for any drawing; eglWaitGL and eglWaitNative do the same.
EGLBoolean eglWaitClient(void) {
    Unimplemented("eglWaitClient");
    return EGL_TRUE;
}

EGLBoolean eglReleaseThread(void) {
    Unimplemented("eglReleaseThread");
    return EGL_TRUE;
}

EGLSurface eglCreatePbufferFromClientBuffer(EGLDisplay, EGLenum, EGLClientBuffer, EGLConfig, const EGLint *) {
    Unimplemented("eglCreatePbufferFromClientBuffer");
    return EGL_NO_SURFACE;
}

EGLBoolean eglSurfaceAttrib(EGLDisplay, EGLSurface, EGLint, EGLint) {
    Unimplemented("eglSurfaceAttrib");
    return EGL_FALSE;
}

EGLBoolean eglBindTexImage(EGLDisplay, EGLSurface, EGLint) {
    Unimplemented("eglBindTexImage");
    return EGL_FALSE;
}

EGLBoolean eglReleaseTexImage(EGLDisplay, EGLSurface, EGLint) {
    Unimplemented("eglReleaseTexImage");
    return EGL_FALSE;
}

// The interval is dropped, yet the call reports success, so EGL_TRUE does not mean that the pace
// of frames changed.
EGLBoolean eglSwapInterval(EGLDisplay, EGLint) {
    Unimplemented("eglSwapInterval");
    return EGL_TRUE;
}

// Destroys nothing and leaves contextCurrent as it is, so eglGetCurrentContext gives the same
// answer before and after.
EGLBoolean eglDestroyContext(EGLDisplay, EGLContext) {
    Unimplemented("eglDestroyContext");
    return EGL_TRUE;
}

EGLContext eglGetCurrentContext(void) {
    Unimplemented("eglGetCurrentContext");
    // Both tests are needed: the flag covers a release, after which ogles_context may still be
    // set, and the pointer covers a library context that went away without a release. The surface
    // and display queries below use the same rule.
    return contextCurrent && ogles_context ? kContext : EGL_NO_CONTEXT;
}

// The argument that picks the draw or read surface is ignored, since one handle serves as both.
EGLSurface eglGetCurrentSurface(EGLint) {
    Unimplemented("eglGetCurrentSurface");
    return contextCurrent && ogles_context ? kSurface : EGL_NO_SURFACE;
}

EGLDisplay eglGetCurrentDisplay(void) {
    Unimplemented("eglGetCurrentDisplay");
    return contextCurrent && ogles_context ? kDisplay : EGL_NO_DISPLAY;
}

// The caller's value is not written, so it must not be read after this call.
EGLBoolean eglQueryContext(EGLDisplay, EGLContext, EGLint, EGLint *) {
    Unimplemented("eglQueryContext");
    return EGL_FALSE;
}

EGLBoolean eglWaitGL(void) {
    Unimplemented("eglWaitGL");
    return EGL_TRUE;
}

EGLBoolean eglWaitNative(EGLint) {
    Unimplemented("eglWaitNative");
    return EGL_TRUE;
}

EGLBoolean eglCopyBuffers(EGLDisplay, EGLSurface, EGLNativePixmapType) {
    Unimplemented("eglCopyBuffers");
    return EGL_FALSE;
}

}  // extern "C"
