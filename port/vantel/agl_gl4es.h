// The agl context bridge: forwards each agl context call to ogles2.library and keeps gl4es's
// per-context states in step with the library's current context.
#pragma once

#include <cstdint>

#include "platform/amiga/exec.h"

struct BitMap;
struct glstate_s;

extern "C" {

// One library context and the gl4es state made for it; aglctx null marks a free entry.
struct agl_context_entry {
    void *aglctx;
    struct glstate_s *glstate;
};

// The table pairing library contexts with gl4es states; all zero while there is none.
struct agl_context_table {
    struct agl_context_entry *entries;
    int32_t agl_context_cap;
    int32_t agl_context_len;
};
extern struct agl_context_table agl_context;

void *aglCreateContext_gl4es(uint32 *errcode, struct TagItem *tags);
void *aglCreateContext2_gl4es(uint32 *errcode, struct TagItem *tags);
void aglDestroyContext_gl4es(void *context);
void aglMakeCurrent_gl4es(void *context);
void aglSwapBuffers_gl4es(void);
void aglSetParams2_gl4es(struct TagItem *tags);
void aglSetBitmap_gl4es(struct BitMap *bitmap);

void agl_context_find(void *context);
void agl_context_remove(void *context);

// Host-only, for tests: frees the table and forgets which context the bridge made current.
void agl_context_reset(void);

}  // extern "C"
