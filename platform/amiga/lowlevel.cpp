// lowlevel.library stand-in: each game port answers the state a test or the input script set.

#include "platform/amiga/lowlevel_stub.h"
#include "platform/amiga/system_libraries.h"

LowLevelIFace lowLevelStubInterface;

namespace {

uint32 ports[4];
int reads;

}  // namespace

uint32 LowLevelIFace::ReadJoyPort(uint32 port) {
    reads++;
    return port < 4 ? ports[port] : JP_TYPE_NOTAVAIL;
}

extern "C" {

void LowLevelStub_SetPort(uint32 port, uint32 state) {
    if (port < 4) {
        ports[port] = state;
    }
}

int LowLevelStub_Reads(void) { return reads; }

void LowLevelStub_Reset(void) {
    for (uint32 &p : ports) {
        p = 0;
    }
    reads = 0;
}

}  // extern "C"
