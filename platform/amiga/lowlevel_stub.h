// Test hooks of the lowlevel.library stand-in: what each game port answers. The system's code
// never includes this.
#pragma once

#include "platform/amiga/lowlevel.h"

extern "C" {

// The state word ReadJoyPort answers for port 0-3 from now on (0 at start: nothing connected).
void LowLevelStub_SetPort(uint32 port, uint32 state);
// ReadJoyPort calls since the last reset.
int LowLevelStub_Reads(void);
void LowLevelStub_Reset(void);

}  // extern "C"
