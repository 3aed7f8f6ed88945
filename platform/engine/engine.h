// The engine's frame loop and the hooks through which it runs the server and the client.
// Each side lives in its own file of the stand-in; the loop calls them by the engine's names.
#pragma once

#include "platform/engine/qcommon.h"

extern "C" {

// The engine's main: parses the command line, initialises, runs frames until "quit".
int Com_Main(int argc, char **argv);
// Initialisation without the loop (tests): settings from the command line, server, client.
void Com_Init(int argc, char **argv);
// One frame: commands due, server frame, client frame.
void Com_Frame(void);
// Shuts server and client down and ends the process with the status (runs static destructors).
[[noreturn]] void Com_Quit(int status);
// Shuts server and client down without ending the process (tests).
void Com_Shutdown(void);
// Frames run since start-up.
int Com_FrameCount(void);

// Server side (server stand-in): SV_InitModule registers the server's settings and initialises the
// game's server extensions; SV_RunFrame is one server frame; SV_ShutdownServer stops the server.
void SV_InitModule(void);
void SV_RunFrame(void);
void SV_ShutdownServer(void);

// Client side (client stand-in): CL_Startup starts the client (commands, settings, renderer, the
// game's client extensions); CL_RunFrame is one client frame; CL_ShutdownSubsystems stops it.
void CL_Startup(void);
void CL_RunFrame(int msec);
void CL_ShutdownSubsystems(void);

}  // extern "C"
