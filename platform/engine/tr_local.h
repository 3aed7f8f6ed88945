// The engine's OpenGL 1 renderer as the game's renderer additions see it: images, shader stages,
// the renderer's global state, its settings and the script tokenizer.
#pragma once

#include <cstdint>

#include "platform/engine/qcommon.h"

extern "C" {

#define MAX_QPATH 64
#define MAX_SHADER_STAGES 8
#define MAX_IMAGE_ANIMATIONS 8
#define NUM_TEXTURE_BUNDLES 2
#define MAX_TOKEN_CHARS 1024
#define MAX_LIGHTMAPS 256

// Print levels of the renderer's print function.
#define PRINT_ALL 0
#define PRINT_DEVELOPER 1
#define PRINT_WARNING 2

typedef enum { IMGTYPE_COLORALPHA = 0, IMGTYPE_NORMAL = 1 } imgType_t;
typedef enum {
    IMGFLAG_NONE = 0,
    IMGFLAG_MIPMAP = 1,
    IMGFLAG_PICMIP = 2,
    IMGFLAG_CLAMPTOEDGE = 4,
} imgFlags_t;

typedef struct image_s {
    char imgName[MAX_QPATH];
    int width, height;
    imgType_t type;
    int flags;
    struct image_s *next;
} image_t;

typedef struct {
    image_t *image[MAX_IMAGE_ANIMATIONS];
    int numImageAnimations;
    qboolean isLightmap;
} textureBundle_t;

typedef struct {
    qboolean active;
    textureBundle_t bundle[NUM_TEXTURE_BUNDLES];
    unsigned stateBits;
    // The game's material fields: parse results carried with the stage.
    int materialType;      // 0 diffuse, 1 normal, 2 normal with parallax, 3 specular
    float normalScale[4];  // x, y, (1.0 from stage types), parallax depth
    float specularScale[4];
} shaderStage_t;

typedef struct shader_s {
    char name[MAX_QPATH];
    int lightmapIndex;
    qboolean defaultShader;
    int numStages;
    shaderStage_t *stages[MAX_SHADER_STAGES];
    struct shader_s *next;
} shader_t;

typedef struct {
    qboolean registered;
    image_t *defaultImage;
    image_t *whiteImage;
    image_t *identityLightImage;
    image_t *scratchImage[32];
    image_t *dlightImage;
    image_t *fogImage;
    image_t *dynamicReflectionImage;  // the game's reflection texture; null when missing
    image_t **lightmaps;
    int numLightmaps;
    image_t *images;    // every image, newest first
    shader_t *shaders;  // every finished shader, newest first
    int numImages;
} trGlobals_t;

extern trGlobals_t tr;
extern shader_t shader;  // the shader being parsed

// What the engine hands to its renderer.
typedef struct {
    void (*Printf)(int printLevel, const char *fmt, ...) __attribute__((format(printf, 2, 3)));
    cvar_t *(*Cvar_Get)(const char *name, const char *value, int flags);
} refimport_t;
extern refimport_t ri;

// Settings the renderer keeps.
extern cvar_t *cg_shadows;
extern cvar_t *r_marksOnTriangleMeshes;
extern cvar_t *r_mode;
extern cvar_t *r_fullscreen;
extern cvar_t *r_customwidth;
extern cvar_t *r_customheight;
extern cvar_t *r_picmip;
extern cvar_t *r_textureMode;

void R_Init(void);
void R_Shutdown(qboolean destroyWindow);
void R_EndFrame(void);
// The renderer's setting registration, with the game's values (the game's renderer code).
void R_RegisterCvars(void);
void R_SetupImages(void);
void R_MakeBuiltinImages(void);
void R_ShutdownImages(void);
image_t *R_FindImageFile(const char *name, imgType_t type, int flags);
image_t *R_CreateImage(const char *name, int width, int height, imgType_t type, int flags);

void R_InitShaders(void);
void R_ShutdownShaders(void);
// Parses one shader body ("{ ... }") under the name and finishes it; a body that fails gives the
// default shader (defaultShader set, no stages).
shader_t *R_ParseShaderText(const char *name, const char *text, int lightmapIndex);
qboolean R_ParseShaderStage(shaderStage_t *stage, char **text);

// The script tokenizer: a token may follow a line break only when allowLineBreaks is set;
// otherwise the line's end gives an empty token.
char *COM_ParseExt(char **data_p, qboolean allowLineBreaks);
void SkipRestOfLine(char **data);

}  // extern "C"
