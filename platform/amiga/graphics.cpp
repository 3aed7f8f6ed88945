// graphics.library stand-in: the vertical blank is a 50 Hz tick of the host's monotonic clock;
// rastports are records only.

#include <errno.h>
#include <time.h>

#include <cstring>

#include "platform/amiga/graphics_stub.h"
#include "platform/amiga/system_libraries.h"

GraphicsIFace graphicsStubInterface;

namespace {

int waits;
int rastPortInits;

constexpr long long kFrameNanoseconds = 20000000;  // PAL: 50 vertical blanks a second

long long Now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

}  // namespace

extern "C" {
struct Library *GfxBase = nullptr;
struct GraphicsIFace *IGraphics = nullptr;
}

void GraphicsIFace::WaitTOF() {
    waits++;
    long long next = (Now() / kFrameNanoseconds + 1) * kFrameNanoseconds;
    timespec until = {static_cast<time_t>(next / 1000000000LL), static_cast<long>(next % 1000000000LL)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
    }
}

void GraphicsIFace::InitRastPort(struct RastPort *rp) {
    rastPortInits++;
    if (!rp) {
        return;
    }
    memset(rp, 0, sizeof *rp);
    rp->Mask = 0xFF;
    rp->FgPen = -1;
    rp->AOlPen = -1;
    rp->DrawMode = JAM2;
}

extern "C" {

int AmigaStub_WaitTOFCount(void) { return waits; }

int AmigaStub_InitRastPortCount(void) { return rastPortInits; }

void AmigaStub_ResetGraphics(void) {
    waits = 0;
    rastPortInits = 0;
}

}  // extern "C"
