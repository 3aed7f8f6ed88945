// Engine stand-in: the renderer's start and its shutdown. The renderer draws nothing of the game:
// images and shaders are parsed and kept, and each frame ends in the window's own test picture.

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/engine/glimp.h"
#include "platform/engine/tr_local.h"

namespace {

void R_Printf(int printLevel, const char *fmt, ...) {
    if (printLevel == PRINT_DEVELOPER && !Cvar_VariableIntegerValue("developer")) {
        return;
    }
    char text[4096];
    va_list args;
    va_start(args, fmt);
    vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    Com_ConsolePrint("%s", text);
}

}  // namespace

extern "C" {

trGlobals_t tr;
refimport_t ri = {R_Printf, Cvar_Get};

cvar_t *cg_shadows;
cvar_t *r_marksOnTriangleMeshes;
cvar_t *r_mode;
cvar_t *r_fullscreen;
cvar_t *r_customwidth;
cvar_t *r_customheight;
cvar_t *r_picmip;
cvar_t *r_textureMode;

void R_Init(void) {
    ri.Printf(PRINT_ALL, "----- R_Init -----\n");
    R_RegisterCvars();
    R_SetupImages();
    R_InitShaders();
    tr.registered = qtrue;
    GLimp_Init();
}

void R_Shutdown(qboolean destroyWindow) {
    if (tr.registered) {
        R_ShutdownShaders();
        R_ShutdownImages();
        tr.registered = qfalse;
    }
    if (destroyWindow) {
        GLimp_Shutdown();
    }
}

void R_EndFrame(void) { GLimp_EndFrame(); }

}  // extern "C"
