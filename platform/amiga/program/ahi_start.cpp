// Before a program's main: ahi.device becomes openable, as it is on a running AmigaOS.

#include "platform/amiga/ahi_stub.h"

namespace {

__attribute__((constructor)) void RegisterAHIDevice() { AHIStub_Register(); }

}  // namespace
