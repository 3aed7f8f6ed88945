// Engine stand-in: the server side. Replaced as the server's extensions are hooked in.

#include "platform/engine/engine.h"

extern "C" {

void SV_InitModule(void) {}
void SV_RunFrame(void) {}
void SV_ShutdownServer(void) {}

}  // extern "C"
