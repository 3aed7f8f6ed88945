// Test hooks of the graphics.library stand-in. Only stand-ins and tests include this; the system's
// code never does.
#pragma once

#include "platform/amiga/graphics.h"

extern "C" {
// WaitTOF calls since the last reset.
int AmigaStub_WaitTOFCount(void);
void AmigaStub_ResetGraphics(void);
}
