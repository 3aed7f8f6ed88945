// Placeholder until the window path is built: no window.

#include "platform/engine/glimp.h"

extern "C" {

int GLimp_Init(void) { return 0; }
void GLimp_EndFrame(void) {}
void GLimp_Shutdown(void) {}

}  // extern "C"
