// utility.library stand-in: bounded formatting.

#include "platform/amiga/utility.h"

#include <cstdarg>
#include <cstdio>

namespace {
// Offers formatting through a single shared object that callers reach by the IUtility pointer; a
// missing buffer or a size below one writes nothing and returns 0.
UtilityIFace utilityInterface;
}

extern "C" {
struct UtilityIFace *IUtility = &utilityInterface;
}

int32 UtilityIFace::SNPrintf(STRPTR buffer, int32 size, CONST_STRPTR format, ...) {
    if (!buffer || size <= 0) {
        return 0;
    }
    va_list args;
    va_start(args, format);
    int length = vsnprintf(buffer, static_cast<size_t>(size), format, args);
    va_end(args);
    return length;
}
