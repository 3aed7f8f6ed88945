// Engine stand-in: the renderer's start, its settings and its shutdown. The renderer draws
// nothing of the game: images and shaders are parsed and kept, and each frame ends in the
// window's own test picture.

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "game/engine_ext/engine_ext.h"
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
cvar_t *r_parallaxMapping;
cvar_t *r_pbr;
cvar_t *r_baseNormalX;
cvar_t *r_baseNormalY;
cvar_t *r_baseParallax;

void R_RegisterCvars(void) {
    // Settings that need a renderer restart.
    r_mode = ri.Cvar_Get("r_mode", "-1", CVAR_ARCHIVE | CVAR_LATCH);
    r_customwidth = ri.Cvar_Get("r_customwidth", "1280", CVAR_ARCHIVE | CVAR_LATCH);
    r_customheight = ri.Cvar_Get("r_customheight", "720", CVAR_ARCHIVE | CVAR_LATCH);
    r_picmip = ri.Cvar_Get("r_picmip", "0", CVAR_ARCHIVE | CVAR_LATCH);
    Cvar_CheckRange(r_picmip, 0, 16, qtrue);

    // Settings that take effect at once.
    r_fullscreen = ri.Cvar_Get("r_fullscreen", "0", CVAR_ARCHIVE);
    r_textureMode = ri.Cvar_Get("r_textureMode", "GL_LINEAR_MIPMAP_LINEAR", CVAR_ARCHIVE);
    cg_shadows = ri.Cvar_Get("cg_shadows", "1", 0);
    R_RegisterGameCvars();
    r_marksOnTriangleMeshes = ri.Cvar_Get("r_marksOnTriangleMeshes", "0", CVAR_ARCHIVE);
}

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
