// ogles2.library's interface "main", version 1: the agl context calls, then the 142 OpenGL ES 2
// functions in the library's order, every call with the interface itself first.
#pragma once

#include "platform/amiga/exec.h"
#include "platform/ogles2/ogles2_functions.h"
#include "platform/ogles2/ogles2_types.h"

struct BitMap;

// Tags of the context tag lists (32-bit tag, value pointer-wide on the host).
#define OGLES2_CCT_WINDOW 0x80000001u
#define OGLES2_CCT_DEPTH 0x80000003u
#define OGLES2_CCT_STENCIL 0x80000004u
#define OGLES2_CCT_VSYNC 0x80000005u
#define OGLES2_CCT_GET_WIDTH 0x80000007u
#define OGLES2_CCT_GET_HEIGHT 0x80000008u
#define OGLES2_CCT_BITMAP 0x80000009u
// 0x80000006, 0x8000000A, 0x8000000B, 0x8000000C and 0x8000000E are passed by value only.

struct OGLES2IFace : Interface {
    void *(*aglCreateContext2)(struct OGLES2IFace *Self, uint32 *errcode, struct TagItem *tags);
    void (*aglSetParams2)(struct OGLES2IFace *Self, struct TagItem *tags);
    void *(*aglGetProcAddress)(struct OGLES2IFace *Self, const char *name);
    // The four context slots that stand right before the OpenGL ES 2 functions.
    void (*aglDestroyContext)(struct OGLES2IFace *Self, void *context);
    void (*aglMakeCurrent)(struct OGLES2IFace *Self, void *context);
    void (*aglSwapBuffers)(struct OGLES2IFace *Self);
    void (*aglSetBitmap)(struct OGLES2IFace *Self, struct BitMap *bitmap);
#define OGLES2_SLOT(ret, name, stem, params, args) ret(*name) OGLES2_SELF_PARAMS params;
    OGLES2_FUNCTIONS(OGLES2_SLOT)
#undef OGLES2_SLOT
};

static_assert(sizeof(OGLES2IFace) == sizeof(Interface) + (7 + OGLES2_FUNCTION_COUNT) * sizeof(void *),
              "one pointer-wide slot per call, nothing between them");
