// Engine stand-in: the client side. It starts the renderer and the game's client extensions, runs
// one client frame at a time and shuts them down; there is no connection to a server.

#include <curl/curl.h>

#include "game/update/cl_update.h"
#include "platform/engine/client_local.h"
#include "platform/engine/engine.h"
#include "platform/engine/tr_local.h"

namespace {

bool rendererStarted;
bool curlReady;

void CL_Vid_Restart_f() {
    CL_ShutdownRenderer();
    CL_StartRenderer();
}

// The engine's HTTP downloads: none are made without a server to download from.
void CL_cURL_PerformDownload() {}
void CL_cURL_Shutdown() {}

void SCR_UpdateScreen() {
    if (rendererStarted) {
        R_EndFrame();
    }
}

}  // namespace

extern "C" {

qboolean CL_cURL_Prepare(void) {
    if (!curlReady) {
        curlReady = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
    }
    return curlReady ? qtrue : qfalse;
}

void CL_StartRenderer(void) {
    if (rendererStarted) {
        return;
    }
    R_Init();
    rendererStarted = true;
}

void CL_ShutdownRenderer(void) {
    if (!rendererStarted) {
        return;
    }
    R_Shutdown(qtrue);
    rendererStarted = false;
}

void CL_Startup(void) {
    Cmd_AddCommand("openURL", CL_OpenURL_f);
    Cmd_AddCommand("vid_restart", CL_Vid_Restart_f);
    CL_UpdateRegister();
    CL_StartRenderer();
    CL_UpdateStart();
}

void CL_RunFrame(int) {
    CL_cURL_PerformDownload();
    CL_UpdatePoll();
    SCR_UpdateScreen();
}

void CL_ShutdownSubsystems(void) {
    CL_UpdateCancel();
    CL_cURL_Shutdown();
    CL_ShutdownRenderer();
    Cmd_RemoveCommand("openURL");
    Cmd_RemoveCommand("vid_restart");
}

}  // extern "C"
