// The game's additions to the engine: its base archives, and its renderer settings, reflection
// image and shader-stage keywords.
#pragma once

#include "platform/engine/files.h"
#include "platform/engine/qcommon.h"
#include "platform/engine/tr_local.h"

extern "C" {

typedef struct {
    const char *folder;
    const char *name;  // null ends the table
} gameBasePak_t;

extern const gameBasePak_t gameBasePaks[];

// True when the referenced-archive name ("folder/name", no extension) is one of the game's own.
qboolean FS_IsGameBasePak(const char *name);

// The game's five material settings, registered by R_RegisterCvars (which the renderer's start
// calls) right after cg_shadows; only the stage parser reads them.
extern cvar_t *r_parallaxMapping;
extern cvar_t *r_pbr;
extern cvar_t *r_baseNormalX;
extern cvar_t *r_baseNormalY;
extern cvar_t *r_baseParallax;
// Last step of R_MakeBuiltinImages: the reflection image from the game's data.
void R_LoadGameBuiltinImages(void);

typedef enum {
    GAME_KEYWORD_UNKNOWN = 0,  // not one of the game's: the engine goes on with its own
    GAME_KEYWORD_PARSED = 1,   // handled; parsing goes on
    GAME_KEYWORD_FAILED = 2,   // the stage, and with it the shader, fails
} gameKeywordResult_t;

// An image name of the map keyword ("$dynamicreflection", "$deluxemap").
gameKeywordResult_t R_ParseGameMapName(shaderStage_t *stage, const char *name);
// A stage keyword: "stage" and the material parameters; values are read from the keyword's line.
gameKeywordResult_t R_ParseGameStageKeyword(shaderStage_t *stage, const char *keyword, char **text);

}  // extern "C"
