// graphics.library as the port layer uses it: the wait for the next vertical blank.
#pragma once

#include "platform/amiga/exec.h"

struct GraphicsIFace : Interface {
    // Returns at the next vertical blank (50 a second on the host).
    void WaitTOF();
};

extern "C" struct GraphicsIFace *IGraphics;
