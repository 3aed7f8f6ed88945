// The game's renderer additions: the reflection image, and the shader stage keywords that give a
// stage its material type and parameters.

#include <cmath>
#include <cstdlib>

#include "game/engine_ext/engine_ext.h"

namespace {

// Turns the game's stage keywords into numbers on the stage being parsed: its material type,
// normal scale, specular scale and first image. R_ParseGameStageKeyword picks the keyword, and the
// values come from the rest of that keyword's line. The settings are consulted while parsing, so
// R_RegisterCvars must have run first. A later write simply replaces an earlier one, so a stage's
// type belongs before the keywords that adjust its scales.
const char kReflectionImage[] = "textures/reflect/reflect.jpg";

// atof rounded to single precision.
float Value(const char *token) { return static_cast<float>(atof(token)); }

// Replaces all four numbers: a normalScale or parallaxDepth line placed before the stage line is
// lost, while one placed after it overrides these base values.
void SetNormalStage(shaderStage_t *stage, int materialType) {
    stage->materialType = materialType;
    stage->normalScale[0] = r_baseNormalX->value;
    stage->normalScale[1] = r_baseNormalY->value;
    stage->normalScale[2] = 1.0f;
    stage->normalScale[3] = r_baseParallax->value;
}

// A missing or unknown type only warns and leaves the stage's type as it was. diffuseMap leaves
// the scales alone; the normal and specular types reset theirs.
void ParseStageType(shaderStage_t *stage, char **text) {
    // qfalse stops the read at the end of the line, so a missing value comes back as an empty
    // token and the next line's keyword is not swallowed.
    const char *token = COM_ParseExt(text, qfalse);
    if (!token[0]) {
        ri.Printf(PRINT_WARNING, "WARNING: missing parameters for stage in shader '%s'\n", shader.name);
        return;
    }
    if (!Q_stricmp(token, "diffuseMap")) {
        stage->materialType = 0;
    } else if (!Q_stricmp(token, "normalMap") || !Q_stricmp(token, "bumpMap")) {
        SetNormalStage(stage, 1);
    } else if (!Q_stricmp(token, "normalParallaxMap") || !Q_stricmp(token, "bumpParallaxMap")) {
        // With r_parallaxMapping off the stage becomes a plain normal map, though normalScale[3]
        // is still filled.
        SetNormalStage(stage, r_parallaxMapping->integer ? 2 : 1);
    } else if (!Q_stricmp(token, "specularMap")) {
        stage->materialType = 3;
        for (float &component : stage->specularScale) {
            component = 1.0f;
        }
    } else {
        ri.Printf(PRINT_WARNING, "WARNING: unknown stage parameter '%s' in shader '%s'\n", token, shader.name);
    }
}

// Reads the keyword's one value; false (after the keyword's warning) when the line has none.
bool OneValue(char **text, const char *what, const char **token) {
    *token = COM_ParseExt(text, qfalse);
    if (!(*token)[0]) {
        ri.Printf(PRINT_WARNING, "WARNING: missing parameter for %s in shader '%s'\n", what, shader.name);
        return false;
    }
    return true;
}

// The meaning depends on how many values the line has. One value sets component 0 and warns; three
// or four go into the components in order, whatever r_pbr says, and with three the last component
// keeps its old value.
void ParseSpecularScale(shaderStage_t *stage, char **text) {
    const char *token = COM_ParseExt(text, qfalse);
    if (!token[0]) {
        ri.Printf(PRINT_WARNING, "WARNING: missing parameter for specularScale in shader '%s'\n", shader.name);
        return;
    }
    float a = Value(token);
    stage->specularScale[0] = a;
    token = COM_ParseExt(text, qfalse);
    if (!token[0]) {
        ri.Printf(PRINT_WARNING, "WARNING: missing parameter for specularScale in shader '%s'\n", shader.name);
        return;
    }
    float b = Value(token);
    stage->specularScale[1] = b;
    token = COM_ParseExt(text, qfalse);
    if (!token[0]) {
        // The line ended after two values, so what was stored above is rearranged. For "0.6 0.3",
        // r_pbr makes components 0 and 1 hold 0.3 and 1; otherwise the four become 0.6, 0.6, 0.6
        // and 0.3.
        if (r_pbr->integer) {
            // Two values: roughness-style gloss, then a metal flag from the reflectance.
            stage->specularScale[1] = a >= 0.5f ? 1.0f : 0.0f;
            stage->specularScale[0] = b;
        } else {
            // One value for the three colour channels, then the gloss.
            stage->specularScale[1] = a;
            stage->specularScale[2] = a;
            stage->specularScale[3] = b;
        }
        return;
    }
    stage->specularScale[2] = Value(token);
    token = COM_ParseExt(text, qfalse);
    if (token[0]) {
        stage->specularScale[3] = Value(token);
    }
}

// One value serves both axes. A third value goes to component 3, the parallax depth, and component
// 2 is not touched: "2 3 0.1" sets components 0, 1 and 3.
void ParseNormalScale(shaderStage_t *stage, char **text) {
    const char *token;
    if (!OneValue(text, "normalScale", &token)) {
        return;
    }
    float x = Value(token);
    stage->normalScale[0] = x;
    token = COM_ParseExt(text, qfalse);
    if (!token[0]) {
        stage->normalScale[1] = x;
        return;
    }
    stage->normalScale[1] = Value(token);
    token = COM_ParseExt(text, qfalse);
    if (token[0]) {
        stage->normalScale[3] = Value(token);
    }
}

}  // namespace

extern "C" {

// Must run before a stage that names $dynamicreflection is parsed, because R_ParseGameMapName
// copies the pointer as it stands at that moment.
void R_LoadGameBuiltinImages(void) {
    tr.dynamicReflectionImage = R_FindImageFile(kReflectionImage, IMGTYPE_COLORALPHA, IMGFLAG_MIPMAP);
}

gameKeywordResult_t R_ParseGameMapName(shaderStage_t *stage, const char *name) {
    if (!Q_stricmp(name, "$dynamicreflection")) {
        // A missing reflection image leaves the stage without one: shader finishing drops it.
        stage->bundle[0].image[0] = tr.dynamicReflectionImage;
        return GAME_KEYWORD_PARSED;
    }
    if (!Q_stricmp(name, "$deluxemap")) {
        // No world loader of this game provides deluxe maps.
        ri.Printf(PRINT_WARNING, "WARNING: shader '%s' wants a deluxe map in a map compiled without them\n",
                  shader.name);
        return GAME_KEYWORD_FAILED;
    }
    return GAME_KEYWORD_UNKNOWN;
}

// One of the game's keywords counts as parsed even when its value is missing: a warning is printed
// and the stage keeps its numbers.
gameKeywordResult_t R_ParseGameStageKeyword(shaderStage_t *stage, const char *keyword, char **text) {
    const char *token;
    if (!Q_stricmp(keyword, "stage")) {
        ParseStageType(stage, text);
    } else if (!Q_stricmp(keyword, "specularreflectance")) {
        if (OneValue(text, "specular reflectance", &token)) {
            if (r_pbr->integer) {
                // Reflectance only decides between metal and not metal here: 0.04 stores 0 and 0.5
                // stores 1.
                stage->specularScale[1] = atof(token) >= 0.5 ? 1.0f : 0.0f;
            } else {
                float v = Value(token);
                stage->specularScale[0] = stage->specularScale[1] = stage->specularScale[2] = v;
            }
        }
    } else if (!Q_stricmp(keyword, "specularexponent")) {
        if (OneValue(text, "specular exponent", &token)) {
            float v = Value(token);
            if (r_pbr->integer) {
                // An exponent of 30 gives t = 2/32 = 0.0625, whose fourth root is 0.5, so 0.5 is
                // stored; an exponent of 0 stores 0.
                float t = static_cast<float>(2.0 / (static_cast<double>(v) + 2.0));
                stage->specularScale[0] = 1.0f - powf(t, 0.25f);
            } else {
                float x;
                if (v <= 0.0f) {
                    x = 2.0f;
                } else if (v < 8190.0f) {
                    x = v + 2.0f;
                } else {
                    x = 8192.0f;  // also for a value that is not a number
                }
                // x lies between 2 and 8192, which keeps the result between 0 and 1: an exponent
                // of 126 gives x = 128 and (7 - 1) / 12 = 0.5.
                stage->specularScale[3] = (log2f(x) - 1.0f) / 12.0f;
            }
        }
    } else if (!Q_stricmp(keyword, "gloss")) {
        if (OneValue(text, "gloss", &token)) {
            float v = Value(token);
            if (r_pbr->integer) {
                // Gloss 0 stores 0, and gloss 1 stores 1 - 0.125 = 0.875.
                stage->specularScale[0] = 1.0f - exp2f(v * -3.0f);
            } else {
                stage->specularScale[3] = v;
            }
        }
    } else if (!Q_stricmp(keyword, "roughness")) {
        if (OneValue(text, "roughness", &token)) {
            float v = Value(token);
            if (r_pbr->integer) {
                stage->specularScale[0] = 1.0f - v;
            } else {
                // The gloss curve above turned round: roughness 0.5 gives log2(2) / 3, about 0.33.
                // Below 0.125 the result is held at 1, which also keeps zero out of the division.
                stage->specularScale[3] = v >= 0.125f ? log2f(1.0f / v) / 3.0f : 1.0f;
            }
        }
    } else if (!Q_stricmp(keyword, "parallaxdepth")) {
        if (OneValue(text, "parallaxDepth", &token)) {
            stage->normalScale[3] = Value(token);
        }
    } else if (!Q_stricmp(keyword, "normalscale")) {
        ParseNormalScale(stage, text);
    } else if (!Q_stricmp(keyword, "specularscale")) {
        ParseSpecularScale(stage, text);
    } else {
        // No token has been read on this path, so the engine can still read the line's values
        // itself.
        return GAME_KEYWORD_UNKNOWN;
    }
    return GAME_KEYWORD_PARSED;
}

}  // extern "C"
