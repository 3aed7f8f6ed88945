// The window stand-ins (Intuition, graphics, ASL, LowLevel) back at their defaults.
#pragma once

#include "platform/amiga/asl_stub.h"
#include "platform/amiga/graphics_stub.h"
#include "platform/amiga/intuition_stub.h"
#include "platform/amiga/lowlevel_stub.h"

namespace velkarn_test {

inline void ResetWindowStubs() {
    IntuitionStub_Reset();
    GraphicsStub_Reset();
    AslStub_Reset();
    LowLevelStub_Reset();
}

}  // namespace velkarn_test
