// timer.device stand-in: the host's clocks, or clocks a test sets.

#include <sys/time.h>
#include <time.h>

#include "platform/amiga/system_libraries.h"
#include "platform/amiga/timer_stub.h"

// Clock reads come from the host unless a test has set a value, and the E-clock and system time
// switch independently. A set clock stands still at its value until it is set again or the real
// clocks are restored. Reads of either clock are counted whatever their source; subtractions are
// not.
TimerIFace timerStubInterface;

namespace {

bool sysTimeDriven;
TimeVal drivenSysTime;
bool eclockDriven;
EClockVal drivenEClock;
uint32 drivenFrequency;
AmigaStubTimerCounters counters;

}  // namespace

extern "C" {
// Initialised with a constant address, so static constructors in other files can already use it.
struct TimerIFace *IRuntimeTimer = &timerStubInterface;
}

uint32 TimerIFace::ReadEClock(struct EClockVal *dest) {
    counters.readEClocks++;
    if (eclockDriven) {
        if (dest) *dest = drivenEClock;
        return drivenFrequency;
    }
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Multiplying before dividing keeps fractions of a second, and 128 bits give the large
    // intermediate product room.
    unsigned __int128 ticks = (static_cast<unsigned __int128>(now.tv_sec) * 1000000000u + now.tv_nsec) *
                              AMIGASTUB_ECLOCK_FREQUENCY / 1000000000u;
    if (dest) {
        // A count of 2^32 + 5 becomes high word 1 and low word 5.
        dest->ev_hi = static_cast<uint32>(ticks >> 32);
        dest->ev_lo = static_cast<uint32>(ticks);
    }
    return AMIGASTUB_ECLOCK_FREQUENCY;
}

void TimerIFace::GetSysTime(struct TimeVal *dest) {
    counters.getSysTimes++;
    if (!dest) {
        return;
    }
    if (sysTimeDriven) {
        *dest = drivenSysTime;
        return;
    }
    timeval now;
    gettimeofday(&now, nullptr);
    dest->Seconds = static_cast<uint32>(now.tv_sec);
    dest->Microseconds = static_cast<uint32>(now.tv_usec);
}

void TimerIFace::SubTime(struct TimeVal *dest, const struct TimeVal *source) {
    if (!dest || !source) {
        return;
    }
    // Both microsecond values must be below 1000000. For 5 s 200000 less 2 s 700000 the borrow is
    // 1, giving 500000 microseconds and 2 seconds. It must be computed before dest's microseconds
    // are overwritten.
    uint32 borrow = dest->Microseconds < source->Microseconds ? 1 : 0;
    dest->Microseconds = dest->Microseconds + borrow * 1000000u - source->Microseconds;
    dest->Seconds = dest->Seconds - source->Seconds - borrow;
}

extern "C" {

void AmigaStub_SetSysTime(uint32 seconds, uint32 microseconds) {
    sysTimeDriven = true;
    drivenSysTime = TimeVal{seconds, microseconds};
}

void AmigaStub_SetEClock(uint32 high, uint32 low, uint32 frequency) {
    eclockDriven = true;
    drivenEClock = EClockVal{high, low};
    drivenFrequency = frequency;
}

void AmigaStub_UseRealClocks(void) {
    sysTimeDriven = false;
    eclockDriven = false;
}

// The pointer is to the live counters, so later reads and resets show through it.
const struct AmigaStubTimerCounters *AmigaStub_TimerCounters(void) { return &counters; }

void AmigaStub_ResetTimer(void) {
    AmigaStub_UseRealClocks();
    counters = AmigaStubTimerCounters{};
}

}  // extern "C"
