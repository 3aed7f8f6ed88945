// The window stand-ins (Intuition, graphics, ASL, LowLevel) back at their defaults.
#pragma once

#include "platform/amiga/asl_stub.h"
#include "platform/amiga/graphics_stub.h"
#include "platform/amiga/intuition_stub.h"
#include "platform/amiga/lowlevel_stub.h"
#include "platform/amiga/system_libraries.h"

namespace velkarn_test {

// Also points the words Intuition and graphics share with SDL2's driver at their stand-ins, as an
// opening of the two libraries would.
inline void ResetWindowStubs() {
    IIntuition = &intuitionStubInterface;
    IGraphics = &graphicsStubInterface;
    IntuitionStub_Reset();
    GraphicsStub_Reset();
    AslStub_Reset();
    LowLevelStub_Reset();
}

}  // namespace velkarn_test
