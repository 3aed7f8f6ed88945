// The engine's client as the game's client extensions see it.
#pragma once

#include "platform/engine/qcommon.h"

extern "C" {

// Whether the engine's HTTP library can be used (always in this build).
qboolean CL_cURL_Prepare(void);
// Starts the renderer (R_Init).
void CL_StartRenderer(void);
// Shuts the renderer down (R_Shutdown, which closes the window).
void CL_ShutdownRenderer(void);

}  // extern "C"
