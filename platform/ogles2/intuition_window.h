// The part of an Intuition window that ogles2.library and SDL2's driver look at: its outer size
// and its borders. The drawable is what lies inside the borders.
#pragma once

#include "platform/amiga/intuition.h"

static inline int IntuitionWindow_InnerWidth(const struct Window *w) {
    return w->Width - w->BorderLeft - w->BorderRight;
}
static inline int IntuitionWindow_InnerHeight(const struct Window *w) {
    return w->Height - w->BorderTop - w->BorderBottom;
}
