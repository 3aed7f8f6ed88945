// Inside the library: how its parts give back the window set. The EGL layer, GLUT and the main
// loops end through these, so that nothing the window opener opened outlives the program.
#pragma once

#include <cstdint>

#include "port/vantel/include/vantel.h"

extern "C" {

// Counts the windows CloseGluesWindow has closed. A reopening may give the new window the old
// one's address, so whether the window changed is told by this count, not by the pointer.
extern uint32_t gluesWindowCloses;
// Releases by which words are set, newest first: context, bitmap, window, custom screen; each
// word is cleared. Safe to call any number of times.
void CloseGluesWindow(void);
// The library's fatal end after the caller printed its text: esFatalExit, which releases the
// window set first, after the text has reached standard output.
[[noreturn]] void GluesFatalEnd(void);
// The fatal end when the OpenGL ES 2 library cannot serve: one line naming the library that is
// missing or too old and the version needed, then GluesFatalEnd.
[[noreturn]] void GluesTooOldEnd(void);
// The module player's hook is the program's code, gone once the program ends: every end of the
// library stops the player first.
void GluesStopSound(void);

}  // extern "C"
