// graphics.library stand-in: the vertical blank is a 50 Hz tick of the host's monotonic clock.

#include "platform/amiga/graphics_stub.h"

#include <errno.h>
#include <time.h>

namespace {

GraphicsIFace graphicsInterface;
int waits;

constexpr long long kFrameNanoseconds = 20000000;  // PAL: 50 vertical blanks a second

long long Now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

}  // namespace

extern "C" {
struct GraphicsIFace *IGraphics = &graphicsInterface;
}

void GraphicsIFace::WaitTOF() {
    waits++;
    long long next = (Now() / kFrameNanoseconds + 1) * kFrameNanoseconds;
    timespec until = {static_cast<time_t>(next / 1000000000LL), static_cast<long>(next % 1000000000LL)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

extern "C" {

int AmigaStub_WaitTOFCount(void) { return waits; }

void AmigaStub_ResetGraphics(void) { waits = 0; }

}  // extern "C"
