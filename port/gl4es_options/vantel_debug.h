// The Vantel library's trace switch: 0 at start, set to 1 by the option layer when it loads the
// options with egldebug at 1, never cleared by it. The option layer, the agl bridge, the EGL side
// and the window layer print their trace lines only while it is non-zero.
#pragma once

#include <cstdint>

extern "C" {
extern int16_t vantel_debug;
}
