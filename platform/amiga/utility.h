// utility.library as the port layer uses it: bounded formatting.
#pragma once

#include "platform/amiga/exec.h"

struct UtilityIFace : Interface {
    // C formatting into a buffer of the given size, always terminated; returns the length of the
    // full text (as vsnprintf does).
    int32 SNPrintf(STRPTR buffer, int32 size, CONST_STRPTR format, ...) __attribute__((format(printf, 4, 5)));
};

extern "C" struct UtilityIFace *IUtility;
