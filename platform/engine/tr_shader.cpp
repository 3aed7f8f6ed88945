// Engine stand-in: the shader-script tokenizer and parser. It knows the engine keywords the
// game's shaders are tested with (map with image names, $whiteimage, $lightmap, a few state
// keywords that it skips) and hands every other stage keyword to the game's additions.

#include <cstring>

#include "game/engine_ext/engine_ext.h"
#include "platform/engine/tr_local.h"

namespace {

// Turns shader-script text into shader_t records kept on the tr.shaders list. R_ParseShaderText
// resets the shared shader and stages, runs ParseShaderBody over a private copy of the text and
// lets FinishShader copy the result into its own allocations. R_ParseShaderStage settles map lines
// and skipped keywords itself and passes other keywords to R_ParseGameStageKeyword. Tokens from
// COM_ParseExt lie in the single comToken buffer, so one lasts only until the next call. Because
// of this shared state, one shader must be finished before the next is begun.
char comToken[MAX_TOKEN_CHARS];
shaderStage_t stages[MAX_SHADER_STAGES];

// Skips blanks and comments; reports whether a line ended on the way.
char *SkipWhitespace(char *data, bool *hasNewLines) {
    // Blanks and comments may alternate, so the loop returns only when neither starts at the
    // cursor; that place can also be the end of the text.
    for (;;) {
        while (*data && static_cast<unsigned char>(*data) <= ' ') {
            if (*data == '\n') {
                *hasNewLines = true;
            }
            data++;
        }
        if (data[0] == '/' && data[1] == '/') {
            // Stops on the line break without taking it, so the blank loop above still meets it
            // and sets hasNewLines.
            while (*data && *data != '\n') {
                data++;
            }
            continue;
        }
        if (data[0] == '/' && data[1] == '*') {
            data += 2;
            while (*data && !(data[0] == '*' && data[1] == '/')) {
                if (*data == '\n') {
                    *hasNewLines = true;
                }
                data++;
            }
            // An unclosed comment ends at the terminating zero; stepping two characters on from
            // there would leave the buffer.
            if (*data) {
                data += 2;
            }
            continue;
        }
        return data;
    }
}

// Engine state keywords of a stage that the stand-in accepts and ignores, with their values.
const char *const kSkippedStageKeywords[] = {
    "blendfunc", "rgbgen", "alphagen", "tcgen", "tcmod", "alphafunc", "depthfunc", "depthwrite", "detail", nullptr,
};

bool IsSkippedStageKeyword(const char *token) {
    for (const char *const *keyword = kSkippedStageKeywords; *keyword; keyword++) {
        if (!Q_stricmp(token, *keyword)) {
            return true;
        }
    }
    return false;
}

// The image name must stand on the same line as the keyword; a name on the next line counts as
// missing and fails the shader.
qboolean ParseMap(shaderStage_t *stage, char **text) {
    const char *token = COM_ParseExt(text, qfalse);
    if (!token[0]) {
        ri.Printf(PRINT_WARNING, "WARNING: missing parameter for 'map' keyword in shader '%s'\n", shader.name);
        return qfalse;
    }
    if (!Q_stricmp(token, "$whiteimage")) {
        stage->bundle[0].image[0] = tr.whiteImage;
        return qtrue;
    }
    if (!Q_stricmp(token, "$lightmap")) {
        stage->bundle[0].isLightmap = qtrue;
        // With two lightmaps, index 2 or -1 falls back to the white image, while isLightmap stays
        // set.
        if (shader.lightmapIndex < 0 || shader.lightmapIndex >= tr.numLightmaps || !tr.lightmaps) {
            stage->bundle[0].image[0] = tr.whiteImage;
        } else {
            stage->bundle[0].image[0] = tr.lightmaps[shader.lightmapIndex];
        }
        return qtrue;
    }
    // The game's own map names come before the file lookup; only a name it reports as unknown is
    // looked up as an image file.
    switch (R_ParseGameMapName(stage, token)) {
    case GAME_KEYWORD_PARSED: return qtrue;
    case GAME_KEYWORD_FAILED: return qfalse;
    case GAME_KEYWORD_UNKNOWN: break;
    }
    image_t *image = R_FindImageFile(token, IMGTYPE_COLORALPHA, IMGFLAG_MIPMAP | IMGFLAG_PICMIP);
    if (!image) {
        ri.Printf(PRINT_WARNING, "WARNING: R_FindImageFile could not find '%s' in shader '%s'\n", token, shader.name);
        return qfalse;
    }
    stage->bundle[0].image[0] = image;
    return qtrue;
}

// Reads from the opening brace to the closing one and leaves later text unread. On qfalse the
// stages parsed so far are still marked active, so the caller has to clear them.
qboolean ParseShaderBody(char **text) {
    const char *token = COM_ParseExt(text, qtrue);
    if (token[0] != '{') {
        ri.Printf(PRINT_WARNING, "WARNING: expecting '{', found '%s' instead in shader '%s'\n", token, shader.name);
        return qfalse;
    }
    int s = 0;
    for (;;) {
        token = COM_ParseExt(text, qtrue);
        if (!token[0]) {
            ri.Printf(PRINT_WARNING, "WARNING: no concluding '}' in shader %s\n", shader.name);
            return qfalse;
        }
        if (token[0] == '}') {
            return qtrue;
        }
        if (token[0] == '{') {
            // Tested before the stage is parsed, so a ninth '{' fails the whole shader instead of
            // writing past stages[7].
            if (s >= MAX_SHADER_STAGES) {
                ri.Printf(PRINT_WARNING, "WARNING: too many stages in shader %s (max is %i)\n", shader.name,
                          MAX_SHADER_STAGES);
                return qfalse;
            }
            if (!R_ParseShaderStage(&stages[s], text)) {
                return qfalse;
            }
            stages[s].active = qtrue;
            s++;
            continue;
        }
        // Shader-wide keywords (surfaceparm, cull, ...) do not concern the stand-in.
        SkipRestOfLine(text);
    }
}

// Drops the stages that ended without an image and keeps the shader.
shader_t *FinishShader() {
    int kept = 0;
    for (int i = 0; i < MAX_SHADER_STAGES; i++) {
        if (!stages[i].active) {
            continue;
        }
        if (!stages[i].bundle[0].image[0]) {
            ri.Printf(PRINT_WARNING, "Shader %s has a stage with no image\n", shader.name);
            continue;
        }
        // Closes the gaps in place. If stage 1 of 0, 1 and 2 has no image, stage 2 moves to index
        // 1 and kept ends at 2. As kept never passes i, no unread stage is overwritten.
        if (i != kept) {
            stages[kept] = stages[i];
        }
        kept++;
    }
    shader_t *finished = static_cast<shader_t *>(Z_Malloc(sizeof(shader_t)));
    *finished = shader;
    finished->numStages = kept;
    // Each kept stage gets its own allocation because the next parse wipes the stages array.
    // R_ShutdownShaders relies on numStages to free them.
    for (int i = 0; i < kept; i++) {
        finished->stages[i] = static_cast<shaderStage_t *>(Z_Malloc(sizeof(shaderStage_t)));
        *finished->stages[i] = stages[i];  // whole, the game's material fields with it
    }
    finished->next = tr.shaders;
    tr.shaders = finished;
    return finished;
}

}  // namespace

extern "C" {

shader_t shader;

// Moves the caller's cursor past the token it returns. An empty result can mean a null cursor, the
// end of the text, a line break that was not allowed, or an empty pair of quotes.
char *COM_ParseExt(char **data_p, qboolean allowLineBreaks) {
    comToken[0] = '\0';
    char *data = *data_p;
    if (!data) {
        return comToken;
    }
    bool hasNewLines = false;
    data = SkipWhitespace(data, &hasNewLines);
    if (!*data) {
        *data_p = data;
        return comToken;
    }
    if (hasNewLines && !allowLineBreaks) {
        // The next token stands on another line: this keyword has no more values.
        *data_p = data;
        return comToken;
    }
    int length = 0;
    if (*data == '"') {
        data++;
        while (*data && *data != '"') {
            // Characters beyond 1023 are dropped but still stepped over, so the tail of an
            // overlong token is not read as the next one.
            if (length < MAX_TOKEN_CHARS - 1) {
                comToken[length++] = *data;
            }
            data++;
        }
        if (*data == '"') {
            data++;
        }
    } else {
        // Only a blank or the end stops an unquoted token: "a//b" stays whole, and braces need
        // blanks around them to be tokens of their own.
        while (static_cast<unsigned char>(*data) > ' ') {
            if (length < MAX_TOKEN_CHARS - 1) {
                comToken[length++] = *data;
            }
            data++;
        }
    }
    comToken[length] = '\0';
    *data_p = data;
    return comToken;
}

void SkipRestOfLine(char **data) {
    char *p = *data;
    if (!p) {
        return;
    }
    while (*p && *p != '\n') {
        p++;
    }
    if (*p) {
        p++;
    }
    *data = p;
}

qboolean R_ParseShaderStage(shaderStage_t *stage, char **text) {
    for (;;) {
        const char *token = COM_ParseExt(text, qtrue);
        if (!token[0]) {
            ri.Printf(PRINT_WARNING, "WARNING: no matching '}' found\n");
            return qfalse;
        }
        if (token[0] == '}') {
            return qtrue;
        }
        if (!Q_stricmp(token, "map")) {
            if (!ParseMap(stage, text)) {
                return qfalse;
            }
            continue;
        }
        if (IsSkippedStageKeyword(token)) {
            SkipRestOfLine(text);
            continue;
        }
        // The game's parser receives the cursor and may read more tokens, which would overwrite
        // comToken; the copy keeps the keyword intact for it and for the warning below.
        char keyword[MAX_TOKEN_CHARS];
        Q_strncpyz(keyword, token, sizeof(keyword));
        switch (R_ParseGameStageKeyword(stage, keyword, text)) {
        case GAME_KEYWORD_PARSED: continue;
        case GAME_KEYWORD_FAILED: return qfalse;
        case GAME_KEYWORD_UNKNOWN: break;
        }
        ri.Printf(PRINT_WARNING, "WARNING: unknown parameter '%s' in shader '%s'\n", keyword, shader.name);
        return qfalse;
    }
}

// Gives a record even for a faulty body, and does not look for an earlier shader of the same name.
shader_t *R_ParseShaderText(const char *name, const char *text, int lightmapIndex) {
    shader_t cleared = {};
    shader = cleared;
    memset(stages, 0, sizeof(stages));
    Q_strncpyz(shader.name, name, sizeof(shader.name));
    shader.lightmapIndex = lightmapIndex;

    size_t length = strlen(text);
    // The tokenizer takes a writable char pointer, hence the copy. The cursor moves during
    // parsing, so copy keeps the start for Z_Free.
    char *copy = static_cast<char *>(Z_Malloc(static_cast<int>(length + 1)));
    memcpy(copy, text, length + 1);
    char *cursor = copy;
    if (!ParseShaderBody(&cursor)) {
        // A shader with errors is drawn as the default shader.
        memset(stages, 0, sizeof(stages));
        shader.defaultShader = qtrue;
    }
    Z_Free(copy);
    return FinishShader();
}

void R_InitShaders(void) { tr.shaders = nullptr; }

// Frees the records that R_ParseShaderText returned, so pointers to them must not be used
// afterwards.
void R_ShutdownShaders(void) {
    while (tr.shaders) {
        shader_t *next = tr.shaders->next;
        for (int i = 0; i < tr.shaders->numStages; i++) {
            Z_Free(tr.shaders->stages[i]);
        }
        Z_Free(tr.shaders);
        tr.shaders = next;
    }
}

}  // extern "C"
