// lowlevel.library as the port layer uses it: the state of the four game ports.
#pragma once

#include "platform/amiga/exec.h"

// Kinds of device in a port (the top bits of the state).
#define JP_TYPE_NOTAVAIL 0x00000000u
#define JP_TYPE_GAMECTLR 0x10000000u
#define JP_TYPE_MOUSE 0x20000000u
#define JP_TYPE_JOYSTK 0x30000000u
#define JP_TYPE_UNKNOWN 0x40000000u
#define JP_TYPE_MASK 0xF0000000u
// Buttons and directions.
#define JPF_BUTTON_BLUE (1u << 23)
#define JPF_BUTTON_RED (1u << 22)
#define JPF_BUTTON_YELLOW (1u << 21)
#define JPF_BUTTON_GREEN (1u << 20)
#define JPF_BUTTON_FORWARD (1u << 19)
#define JPF_BUTTON_REVERSE (1u << 18)
#define JPF_BUTTON_PLAY (1u << 17)
#define JPF_JOY_UP 8u
#define JPF_JOY_DOWN 4u
#define JPF_JOY_LEFT 2u
#define JPF_JOY_RIGHT 1u

struct LowLevelIFace : Interface {
    uint32 ReadJoyPort(uint32 port);
};

// The library's own word (its resource opener fills it); null until then.
extern "C" struct LowLevelIFace *ILowLevel;
