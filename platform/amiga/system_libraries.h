// Inside the AmigaOS stand-ins: the interface records that the system's libraries and devices
// hand out, filled in by the file of each library. Never included by the system's code.
#pragma once

#include "platform/amiga/asl.h"
#include "platform/amiga/console.h"
#include "platform/amiga/graphics.h"
#include "platform/amiga/intuition.h"
#include "platform/amiga/lowlevel.h"
#include "platform/amiga/timer.h"

extern GraphicsIFace graphicsStubInterface;
extern IntuitionIFace intuitionStubInterface;
extern TimerIFace timerStubInterface;
extern ConsoleIFace consoleStubInterface;
extern AslIFace aslStubInterface;
extern LowLevelIFace lowLevelStubInterface;
