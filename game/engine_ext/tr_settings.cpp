// The renderer's setting registration with the game's values: the display and texture settings'
// defaults, and the five material settings that only the stage parser reads.

#include "game/engine_ext/engine_ext.h"

extern "C" {

cvar_t *r_parallaxMapping;
cvar_t *r_pbr;
cvar_t *r_baseNormalX;
cvar_t *r_baseNormalY;
cvar_t *r_baseParallax;

void R_RegisterCvars(void) {
    // Settings that need a new window or new textures wait for the next renderer start. r_mode -1
    // selects the custom size.
    r_mode = ri.Cvar_Get("r_mode", "-1", CVAR_ARCHIVE | CVAR_LATCH);
    r_customwidth = ri.Cvar_Get("r_customwidth", "1280", CVAR_ARCHIVE | CVAR_LATCH);
    r_customheight = ri.Cvar_Get("r_customheight", "720", CVAR_ARCHIVE | CVAR_LATCH);
    r_picmip = ri.Cvar_Get("r_picmip", "0", CVAR_ARCHIVE | CVAR_LATCH);
    Cvar_CheckRange(r_picmip, 0, 16, qtrue);

    // Settings that take effect at once.
    r_fullscreen = ri.Cvar_Get("r_fullscreen", "0", CVAR_ARCHIVE);
    r_textureMode = ri.Cvar_Get("r_textureMode", "GL_LINEAR_MIPMAP_LINEAR", CVAR_ARCHIVE);
    cg_shadows = ri.Cvar_Get("cg_shadows", "1", 0);

    // The material settings are read when a stage is parsed, so a change reaches the shaders
    // loaded after the next renderer start.
    r_parallaxMapping = ri.Cvar_Get("r_parallaxMapping", "0", CVAR_ARCHIVE | CVAR_LATCH);
    r_pbr = ri.Cvar_Get("r_pbr", "0", CVAR_ARCHIVE | CVAR_LATCH);
    r_baseNormalX = ri.Cvar_Get("r_baseNormalX", "1.0", CVAR_ARCHIVE | CVAR_LATCH);
    r_baseNormalY = ri.Cvar_Get("r_baseNormalY", "1.0", CVAR_ARCHIVE | CVAR_LATCH);
    r_baseParallax = ri.Cvar_Get("r_baseParallax", "0.05", CVAR_ARCHIVE | CVAR_LATCH);

    r_marksOnTriangleMeshes = ri.Cvar_Get("r_marksOnTriangleMeshes", "0", CVAR_ARCHIVE);
}

}  // extern "C"
