// Before a program's main: scripted window input and the window picture file are taken from the
// environment. A script that cannot be read ends the program before any window opens.

#include <cstdio>
#include <cstdlib>

#include "platform/amiga/intuition_stub.h"

namespace {

__attribute__((constructor)) void ConfigureIntuition() {
    char error[1024];
    if (!IntuitionStub_ConfigureFromEnvironment(error, sizeof error)) {
        fprintf(stderr, "VELKARN_INPUT: %s\n", error);
        exit(20);
    }
}

}  // namespace
