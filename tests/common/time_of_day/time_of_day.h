// A time of day that a test drives: in a binary linked with velkarn_test_time_of_day (which wraps
// gettimeofday), gettimeofday answers the driven time until it is released to the host's clock.
#pragma once

#include <cstdint>

namespace velkarn_test {

void DriveTimeOfDay(int64_t seconds, int64_t microseconds);
void DriveTimeOfDayMicroseconds(uint64_t microseconds);
void ReleaseTimeOfDay();

}  // namespace velkarn_test
