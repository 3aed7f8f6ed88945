// Before a program's main: the system's libraries and devices become openable, as they are on a
// running AmigaOS. Linked whole into programs built against the library (vantel-host.pc).

#include "platform/amiga/libraries_stub.h"

namespace {

__attribute__((constructor)) void RegisterSystemLibraries() { AmigaStub_RegisterSystemLibraries(); }

}  // namespace
