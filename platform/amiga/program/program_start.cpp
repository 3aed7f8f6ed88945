// Before a program's main: the AmigaOS libraries it may open become openable, as they are on a
// running AmigaOS. Linked whole into programs built against the library (vantel-host.pc).

#include "platform/ogles2/ogles2_stub.h"

namespace {

__attribute__((constructor)) void RegisterProgramLibraries() {
    OGLES2Stub_ConfigureFromEnvironment();
    OGLES2Stub_Register();
}

}  // namespace
