// Only the host executable carries this: the stand-in libraries must be openable before gl4es's
// start-up (a static constructor of its own) opens ogles2.library, so they register at a
// constructor priority that runs ahead of every unprioritised constructor.

#include <cstdio>

#include "platform/ogles2/ogles2_stub.h"

__attribute__((constructor(101))) static void RegisterStandInLibraries(void) {
    OGLES2Stub_ConfigureFromEnvironment();
    OGLES2Stub_Register();
}
