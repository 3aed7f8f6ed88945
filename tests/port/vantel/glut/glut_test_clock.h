// A time of day and sleeps that the GLUT tests drive: while set, gettimeofday answers the manual
// clock and usleep only records how long it was asked to sleep.
#pragma once

#include <cstdint>
#include <vector>

namespace velkarn_test {

void SetManualMilliseconds(uint64_t milliseconds);  // the EGL clock then reads this, modulo 2^32
void AdvanceManualMilliseconds(uint64_t milliseconds);
void UseRealTimeOfDay();
std::vector<uint32_t> &Sleeps();  // microseconds of every usleep since the last clear

}  // namespace velkarn_test
