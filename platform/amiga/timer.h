// timer.device as the port layer uses it: the E-clock and the system time.
#pragma once

#include "platform/amiga/exec.h"

#define UNIT_MICROHZ 0
#define UNIT_VBLANK 1
#define UNIT_ECLOCK 2
#define UNIT_WAITUNTIL 3
#define UNIT_WAITECLOCK 4

struct TimeVal {
    uint32 Seconds;
    uint32 Microseconds;
};

// A 64-bit E-clock count in two words.
struct EClockVal {
    uint32 ev_hi;
    uint32 ev_lo;
};

// The request timer.device opens with: 40 bytes on the 32-bit system, larger on the host.
struct TimeRequest {
    struct IORequest Request;
    struct TimeVal Time;
};

struct TimerIFace : Interface {
    // Fills the count of E-clock ticks since start-up and returns the ticks per second.
    uint32 ReadEClock(struct EClockVal *dest);
    void GetSysTime(struct TimeVal *dest);
    // dest = dest - source.
    void SubTime(struct TimeVal *dest, const struct TimeVal *source);
};

// The timer interface that the program's start-up code opens for the C library before main; it is
// there for the whole run, whatever the program itself opens.
extern "C" struct TimerIFace *IRuntimeTimer;
