// Test hooks of the graphics.library stand-in. Only stand-ins and tests include this.
#pragma once

#include "platform/amiga/graphics.h"

extern "C" {

// WaitTOF calls since the last reset.
int AmigaStub_WaitTOFCount(void);
// InitRastPort calls since the last reset.
int AmigaStub_InitRastPortCount(void);
void AmigaStub_ResetGraphics(void);

}  // extern "C"
