/*
 * Takes over gettimeofday by the names the linker's wrap option uses: calls arrive at
 * __wrap_gettimeofday, which answers the driven time or passes on to the host's clock.
 */
#include "tests/common/time_of_day/time_of_day.h"

#include <sys/time.h>

namespace {
// Starts out false, so the host's clock answers until a test drives the time.
bool driven;
timeval drivenTime;
}  // namespace

extern "C" int __real_gettimeofday(struct timeval *tv, void *tz);
extern "C" int __wrap_gettimeofday(struct timeval *tv, void *tz) {
    if (!driven) {
        return __real_gettimeofday(tv, tz);
    }
    *tv = drivenTime;
    return 0;
}

namespace velkarn_test {

void DriveTimeOfDay(int64_t seconds, int64_t microseconds) {
    driven = true;
    drivenTime.tv_sec = static_cast<time_t>(seconds);
    drivenTime.tv_usec = static_cast<suseconds_t>(microseconds);
}

void DriveTimeOfDayMicroseconds(uint64_t microseconds) {
    // 1500000 becomes 1 second and 500000 microseconds.
    DriveTimeOfDay(static_cast<int64_t>(microseconds / 1000000), static_cast<int64_t>(microseconds % 1000000));
}

void ReleaseTimeOfDay() { driven = false; }

}  // namespace velkarn_test
