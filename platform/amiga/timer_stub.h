// Test hooks of the timer.device stand-in: clocks a test drives. Only stand-ins and tests include
// this.
#pragma once

#include "platform/amiga/timer.h"

extern "C" {

// The E-clock's frequency while it follows the host's monotonic clock.
#define AMIGASTUB_ECLOCK_FREQUENCY 33554432u

// From now on GetSysTime answers this time (until AmigaStub_UseRealClocks).
void AmigaStub_SetSysTime(uint32 seconds, uint32 microseconds);
// From now on ReadEClock answers this count and frequency (until AmigaStub_UseRealClocks).
void AmigaStub_SetEClock(uint32 high, uint32 low, uint32 frequency);
// Both clocks follow the host again (the default): GetSysTime the time of day, ReadEClock the
// monotonic clock at AMIGASTUB_ECLOCK_FREQUENCY.
void AmigaStub_UseRealClocks(void);

struct AmigaStubTimerCounters {
    int readEClocks;
    int getSysTimes;
};
const struct AmigaStubTimerCounters *AmigaStub_TimerCounters(void);
// Real clocks and cleared counters.
void AmigaStub_ResetTimer(void);

}  // extern "C"
