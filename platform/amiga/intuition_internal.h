// Shared between the Intuition and graphics stand-ins; not for the system's code.
#pragma once

#include <cstdarg>

#include "platform/amiga/intuition.h"

// The display beam was waited for: a main loop ended a pass (scripted input posts the next one).
void IntuitionStub_EndOfPass(void);
// A rastport's bitmap received a frame; a window's picture is written only when it showed one.
void IntuitionStub_Shown(const struct RastPort *rastPort);
// Tag lists copied out of a variadic call: data pointer-wide, up to the end tag.
int StubTags_Collect(Tag first, va_list rest, struct TagItem *out, int capacity);
uintptr_t StubTags_Get(const struct TagItem *tags, Tag tag, uintptr_t fallback);
int StubTags_Has(const struct TagItem *tags, Tag tag);
// Collects the tags that follow a variadic call's last named argument into out[capacity + 1].
#define STUB_COLLECT_TAGS(last, out, capacity)                   \
    do {                                                         \
        va_list rest_;                                           \
        va_start(rest_, last);                                   \
        Tag first_ = static_cast<Tag>(va_arg(rest_, uintptr_t)); \
        StubTags_Collect(first_, rest_, out, capacity);          \
        va_end(rest_);                                           \
    } while (0)
// Copies a rectangle of RGBA pixels between two stand-in bitmaps, clipped to both.
void StubPixels_Copy(const struct BitMap *source, int xSource, int ySource, struct BitMap *destination, int xDest,
                     int yDest, int width, int height);
// A window opened: scripted input posts what is due into it.
void IntuitionStub_WindowOpened(void);
// Scripted input forgotten, pass count back to 1.
void IntuitionStub_ResetInput(void);
