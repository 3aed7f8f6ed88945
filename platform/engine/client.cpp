// Engine stand-in: the client side. Replaced as the client's extensions are hooked in.

#include "platform/engine/engine.h"

extern "C" {

void CL_Startup(void) {}
void CL_RunFrame(int) {}
void CL_ShutdownSubsystems(void) {}

}  // extern "C"
