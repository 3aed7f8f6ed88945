// The agl context bridge. Every library context that is made current gets a gl4es state of its
// own in agl_context; the state is activated on every switch and freed when the context goes.

#include "port/vantel/agl_gl4es.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/gl4es/glstate.h"
#include "platform/ogles2/ogles2_iface.h"
#include "port/gl4es_options/vantel_debug.h"
#include "port/vantel/ogles2_loader.h"

extern "C" {
struct agl_context_table agl_context = {nullptr, 0, 0};
}

namespace {

// The library context the bridge last made current, so that destroying another context can put
// it back afterwards.
void *currentContext = nullptr;

void Trace(const char *text) {
    if (vantel_debug) {
        puts(text);
    }
}

int IndexOf(void *context) {
    for (int i = 0; i < agl_context.agl_context_len; i++) {
        if (agl_context.entries[i].aglctx == context) {
            return i;
        }
    }
    return -1;
}

void *CreateContext(uint32 *errcode, TagItem *tags) {
    Trace("Enter on aglCreateContext_gl4es");
    if (!IOGLES2) {
        Trace("NO agl Context Created");
        return nullptr;
    }
    return IOGLES2->aglCreateContext2(IOGLES2, errcode, tags);
}

}  // namespace

extern "C" {

void *aglCreateContext_gl4es(uint32 *errcode, struct TagItem *tags) { return CreateContext(errcode, tags); }

void *aglCreateContext2_gl4es(uint32 *errcode, struct TagItem *tags) {
    Trace("Enter on aglCreateContext2_gl4es");
    return CreateContext(errcode, tags);
}

void aglMakeCurrent_gl4es(void *context) {
    Trace("Enter on aglMakeCurrent_gl4es");
    if (!IOGLES2) {
        return;
    }
    IOGLES2->aglMakeCurrent(IOGLES2, context);
    currentContext = context;
    if (context) {
        agl_context_find(context);
    }
}

void agl_context_find(void *context) {
    if (!context) {
        return;
    }
    if (!agl_context.entries) {
        agl_context_entry *table = static_cast<agl_context_entry *>(calloc(10, sizeof(agl_context_entry)));
        if (!table) {
            return;  // no table, no state: the context still draws, gl4es keeps its state
        }
        agl_context.entries = table;
        agl_context.agl_context_cap = 10;
        Trace("LIBGL: agl_context_find => agl_context");
    }
    int idx = IndexOf(context);
    if (idx < 0) {
        int cap = agl_context.agl_context_cap + 10;
        // A failed growth keeps the old table whole; this context just gets no state.
        agl_context_entry *grown =
            static_cast<agl_context_entry *>(realloc(agl_context.entries, static_cast<size_t>(cap) * sizeof(agl_context_entry)));
        if (!grown) {
            return;
        }
        agl_context.entries = grown;
        agl_context.agl_context_cap = cap;
        memset(&grown[cap - 10], 0, 10 * sizeof(agl_context_entry));
        Trace("LIBGL: agl_context_find => agl_context_len");
        idx = agl_context.agl_context_len++;
        grown[idx].aglctx = context;
    }
    agl_context_entry &entry = agl_context.entries[idx];
    if (!entry.glstate) {
        entry.glstate = NewGLState(nullptr, 0);
        GetHardwareExtensions(0);
        Trace("LIBGL: agl_context_find => agl_context[idx].glstate");
    }
    ActivateGLState(entry.glstate);
    Trace("LIBGL: agl_context_find ended..");
}

void aglDestroyContext_gl4es(void *context) {
    Trace("Enter on aglDestroyContext_gl4es");
    if (!IOGLES2) {
        return;
    }
    if (!context) {
        agl_context_remove(nullptr);
        IOGLES2->aglDestroyContext(IOGLES2, nullptr);
        return;
    }
    void *before = currentContext;
    // gl4es frees its state while the library context it belongs to is current.
    IOGLES2->aglMakeCurrent(IOGLES2, context);
    agl_context_remove(context);
    IOGLES2->aglMakeCurrent(IOGLES2, nullptr);
    IOGLES2->aglDestroyContext(IOGLES2, context);
    currentContext = nullptr;
    // The context that was current before stays current, with its gl4es state, so that SDL2 and
    // the library still agree on it.
    if (before && before != context) {
        IOGLES2->aglMakeCurrent(IOGLES2, before);
        currentContext = before;
        int idx = IndexOf(before);
        if (idx >= 0 && agl_context.entries[idx].glstate) {
            ActivateGLState(agl_context.entries[idx].glstate);
        }
    }
}

void agl_context_remove(void *context) {
    if (!context || !agl_context.entries) {
        return;
    }
    int idx = IndexOf(context);
    if (idx < 0) {
        return;
    }
    agl_context_entry &entry = agl_context.entries[idx];
    if (entry.glstate) {
        gl4es_freeGLState(entry.glstate);
        entry.glstate = nullptr;
        Trace("LIBGL: agl_context_remove agl_context[idx].glstate");
    }
    entry.aglctx = nullptr;
    while (agl_context.agl_context_len > 0 && !agl_context.entries[agl_context.agl_context_len - 1].aglctx) {
        agl_context.agl_context_len--;
    }
    if (agl_context.agl_context_len == 0) {
        agl_context.agl_context_cap = 0;
        free(agl_context.entries);
        agl_context.entries = nullptr;
        Trace("LIBGL: agl_context_remove agl_context_len");
    }
    Trace("LIBGL: agl_context_remove ended");
}

void aglSwapBuffers_gl4es(void) {
    Trace("Enter on aglSwapBuffers_gl4es");
    gl4es_beforeSwap();
    if (IOGLES2) {
        IOGLES2->aglSwapBuffers(IOGLES2);
    }
    gl4es_afterSwap();
}

void aglSetParams2_gl4es(struct TagItem *tags) {
    Trace("Enter on aglSetParams2_gl4es");
    if (IOGLES2) {
        IOGLES2->aglSetParams2(IOGLES2, tags);
    }
}

void aglSetBitmap_gl4es(struct BitMap *bitmap) {
    Trace("Enter on aglSetBitmap_gl4es");
    if (IOGLES2) {
        IOGLES2->aglSetBitmap(IOGLES2, bitmap);
    }
}

void agl_context_reset(void) {
    free(agl_context.entries);
    agl_context = agl_context_table{nullptr, 0, 0};
    currentContext = nullptr;
}

}  // extern "C"
