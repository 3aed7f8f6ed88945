// Inside the library: the two timer lists, which the main loops test before they dispatch, and the
// two families' clocks.
#pragma once

#include <cstdint>

#include "port/vantel/include/vantel.h"

extern "C" {

// One registration; lists run from the newest to the oldest, prev of the first node is null.
struct glues_timer {
    int32_t value;
    int32_t deadline;  // on the family's clock; compared by wrapping difference
    int32_t interval;  // 0 for a one-shot timer
    gluesTimerFunc callback;  // null: the timer only asks for a redraw
    uint8_t repeat;
    glues_timer *next;
    glues_timer *prev;
};

extern glues_timer *glues_eglTimers;
extern glues_timer *glues_gluTimers;

// Milliseconds: the EGL clock from the time of day, the GLU clock since the library's start time.
uint32_t glues_eglClock(void);
uint32_t glues_gluClock(void);

// The frames each pacer counted in its last completed second (nothing in the library reads them).
uint32_t glues_publishedEglFrames(void);
uint32_t glues_publishedGluFrames(void);

// Host-only, for tests: frees both lists and restores every timer word to its value at load.
void glues_resetTimers(void);

}  // extern "C"
