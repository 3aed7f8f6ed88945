// GLUT's windows: the window of a program, full screen and game mode, the buffer swap, and the
// two shader routines GLUT programs build their programs with.

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "platform/gl4es/glstate.h"
#include "platform/ogles2/ogles2_iface.h"
#include "port/gl4es_options/vantel_options.h"
#include "port/vantel/agl_gl4es.h"
#include "port/vantel/esGlu/glu_internal.h"

extern "C" {

// Both words move together: glutEnterGameMode sets them to 1, glutLeaveGameMode clears them, and
// glutGameModeGet answers from the first. Code that changes one must change the other.
int16_t gluGameModeEntered = 0;
int16_t gluGameModeEntered2 = 0;

}  // extern "C"

namespace {

// Game mode's window outlives this call: ogles2.library keeps the address of the record's size
// cells for as long as the window is open.
ESContext gameModeRecord;

// Each flag that is on prints the line for itself, so with both on the status appears twice. The
// cast to long makes the argument fit %ld whatever integer type GLint is.
void TraceStatus(const char *label, GLint status) {
    for (int16_t flag : {vantel_debug, glu_debug}) {
        if (flag) {
            fputs(label, stdout);
            printf("%ld\n", static_cast<long>(status));
        }
    }
}

// The program flag selects the query pair, because shader and program objects have separate calls
// for the same two steps. Callers have already used IOGLES2, so it is not tested again here.
void LogInfo(GLuint object, bool program, const char *format) {
    GLint length = 0;
    if (program) {
        IOGLES2->glGetProgramiv(IOGLES2, object, 0x8B84, &length);
    } else {
        IOGLES2->glGetShaderiv(IOGLES2, object, 0x8B84, &length);
    }
    // The reported length counts the closing zero, so 1 means an empty log and 0 means none.
    // Either way no heading without text is printed.
    if (length <= 1) {
        return;
    }
    char *log = static_cast<char *>(malloc(static_cast<size_t>(length)));
    if (!log) {
        return;
    }
    if (program) {
        IOGLES2->glGetProgramInfoLog(IOGLES2, object, length, nullptr, log);
    } else {
        IOGLES2->glGetShaderInfoLog(IOGLES2, object, length, nullptr, log);
    }
    LogWarning(format, log);
    free(log);
}

// Only words are set here; no window is opened or changed. That is why glutEnterGameMode calls
// this before OpenGluesWindow and not after it.
void SetFullScreenWords() {
    fullscreen_request = 1;
    FullScreenActivated = 1;
    options.fullscreen = 1;
    GluWarn("W/glutFullScreen activated!!\n");
}

}  // namespace

extern "C" {

// Size and display mode are taken from the shared words at the moment of the call, so a program
// has to set them beforehand. The caller owns the record.
int32_t glutCreateWindow(ESContext *record, const char *title) {
    return OpenGluesWindow(record, title, gluWinWidth, gluWinHeight, gluDisplayMode);
}

void glutFullScreen(void) { SetFullScreenWords(); }

void glutGameModeString(const char *text) {
    // These values stand for whatever the string leaves out: "800x600" gives 800 x 600 at depth 16
    // and refresh 72.
    int width = 640, height = 480, depth = 16, refresh = 72;
    GluWarn("W/glutGameModeString\n");
    const char *s = text ? text : "";
    // The patterns run from the fullest to the shortest, and each must fill all its fields to
    // count. For "800x600@60" the first two stop after two fields because they expect a colon, and
    // the third fills three, so refresh becomes 60 and depth stays 16. Trying "%ix%i" earlier
    // would accept the same string and drop its refresh rate.
    const bool parsed = sscanf(s, "%ix%i:%i@%i", &width, &height, &depth, &refresh) == 4 ||
                        sscanf(s, "%ix%i:%i", &width, &height, &depth) == 3 ||
                        sscanf(s, "%ix%i@%i", &width, &height, &refresh) == 3 ||
                        sscanf(s, "%ix%i", &width, &height) == 2 ||
                        sscanf(s, ":%i@%i", &depth, &refresh) == 2 || sscanf(s, ":%i", &depth) == 1 ||
                        sscanf(s, "@%i", &refresh) == 1;
    if (!parsed && glu_debug) {
        esPrintMessage("unable to parse game mode string `%s'\n", s);
    }
    // Game mode's size has words of its own: the window's position stays the program's.
    gluGameModeWidth = width;
    gluGameModeHeight = height;
    gluGameModeDepth = depth;
    gluGameModeRefresh = refresh;
    if (glu_debug) {
        esPrintMessage("W/gluWinPositionX == %d\n", width);
        esPrintMessage("W/gluWinPositionY == %d\n", height);
        esPrintMessage("W/gluGameModeDepth == %d\n", depth);
        esPrintMessage("W/gluGameModeRefresh == %d\n", refresh);
    }
}

int32_t glutEnterGameMode(void) {
    // The depth is turned into the index that options.bpp holds: 16 gives 0, 24 gives 1, 32 gives
    // 2. Another depth, such as 15, leaves the option as it was.
    switch (gluGameModeDepth) {
        case 16:
            options.bpp = 0;
            GluWarn("W/glutEnterGameMode Depth is 16 bits\n");
            break;
        case 24:
            options.bpp = 1;
            GluWarn("W/glutEnterGameMode Depth is 24 bits\n");
            break;
        case 32:
            options.bpp = 2;
            GluWarn("W/glutEnterGameMode Depth is 32 bits\n");
            break;
        default:
            break;
    }
    gluGameModeEntered = gluGameModeEntered2 = 1;
    SetFullScreenWords();
    // The game mode size replaces the program's window size in the shared words, so
    // glutGameModeGet and later readers of those words see it too.
    gluWinSizeSet = 1;
    gluWinWidth = gluGameModeWidth;
    gluWinHeight = gluGameModeHeight;
    return OpenGluesWindow(&gameModeRecord, "Glues for Vantel AmigaOS4 window", gluWinWidth, gluWinHeight,
                           gluDisplayMode);
}

void glutLeaveGameMode(void) {
    GluWarn("W/glutLeaveGameMode\n");
    gluGameModeEntered = gluGameModeEntered2 = 0;
    gluGameModeQueried = 0;
    GluWarn("W/glutLeaveGameMode restore State !\n");
}

// Width and height come from the window's words, which glutEnterGameMode fills, while depth and
// refresh come straight from the parsed string. Unknown queries give -1, a value none of the fixed
// answers use.
int32_t glutGameModeGet(GLenum mode) {
    GluWarn("W/glutGameModeGet\n");
    switch (mode) {
        case 0:
            // Whether game mode is on, not merely possible.
            gluGameModeQueried = 1;
            return gluGameModeEntered ? 1 : 0;
        case 1: return 1;
        case 2: return gluWinWidth;
        case 3: return gluWinHeight;
        case 4: return gluGameModeDepth;
        case 5: return gluGameModeRefresh;
        case 6: return 1;
        default:
            if (glu_debug) {
                esPrintMessage("glutGameModeGet() Unknown gamemode get: %d\n", static_cast<int>(mode));
            }
            return -1;
    }
}

void glues_beforeSwap(void) { gl4es_beforeSwap(); }
void glues_afterSwap(void) { gl4es_afterSwap(); }
// The same path as glutSwapBuffers. The hooks are already inside it, so a caller must not put the
// two calls above around it.
void glues_swapBuffers(void) { aglSwapBuffers_gl4es(); }

// The bridge's swap already runs gl4es's hooks around the library's swap; running them again
// here would take every frame through them twice.
void glutSwapBuffers(void) { aglSwapBuffers_gl4es(); }

// Before the library interface exists this does nothing and reports nothing.
void glues_makeCurrent(void *context) {
    if (IOGLES2) {
        IOGLES2->aglMakeCurrent(IOGLES2, context);
    }
}

// Returns a compiled shader that the caller must delete, or 0 after cleaning up, so a caller needs
// only the one test against 0.
GLuint glues_compileShader(GLenum type, const char *source) {
    if (!IOGLES2) {
        return 0;
    }
    const GLuint shader = IOGLES2->glCreateShader(IOGLES2, type);
    if (shader == 0) {
        return 0;
    }
    // The null length array tells GL that the source ends at its zero byte, so the text must be
    // terminated.
    IOGLES2->glShaderSource(IOGLES2, shader, 1, &source, nullptr);
    IOGLES2->glCompileShader(IOGLES2, shader);
    // Starting from 0 means that a query which writes nothing counts as a failed compile.
    GLint status = 0;
    IOGLES2->glGetShaderiv(IOGLES2, shader, 0x8B81, &status);
    if (status != 0) {
        TraceStatus(" compiled=", status);
        return shader;
    }
    // The log belongs to the shader object, so it has to be read before the delete.
    LogInfo(shader, false, "Error compiling shader:\n%s\n");
    IOGLES2->glDeleteShader(IOGLES2, shader);
    return 0;
}

GLuint glues_linkProgram(const char *vertexSource, const char *fragmentSource) {
    // The version test stands before the first shader call, so an old library is dealt with before
    // any object is created.
    if (!ogles2_new_enough) {
        GluesTooOldEnd();
    }
    const GLuint vertexShader = glues_compileShader(0x8B31, vertexSource);
    if (vertexShader == 0) {
        return 0;
    }
    const GLuint fragmentShader = glues_compileShader(0x8B30, fragmentSource);
    // The vertex shader already exists at this point and nobody else holds its name, so this early
    // return has to delete it.
    if (fragmentShader == 0) {
        IOGLES2->glDeleteShader(IOGLES2, vertexShader);
        return 0;
    }
    const GLuint program = IOGLES2->glCreateProgram(IOGLES2);
    GLint status = 0;
    // If no program could be created, the attach and link steps are skipped but control still
    // reaches the shared shader deletes below; the return of 0 comes after them.
    if (program != 0) {
        IOGLES2->glAttachShader(IOGLES2, program, vertexShader);
        IOGLES2->glAttachShader(IOGLES2, program, fragmentShader);
        IOGLES2->glLinkProgram(IOGLES2, program);
        IOGLES2->glGetProgramiv(IOGLES2, program, 0x8B82, &status);
    }
    // The shaders go in every case: a linked program keeps what it needs of them, and a failed
    // one would leave them to nobody.
    IOGLES2->glDeleteShader(IOGLES2, vertexShader);
    IOGLES2->glDeleteShader(IOGLES2, fragmentShader);
    if (program == 0) {
        return 0;
    }
    if (status == 0) {
        // Log first, delete second, as for shaders. Deleting the program also releases the two
        // shaders, which GL keeps while they are attached even though their deletion was already
        // requested.
        LogInfo(program, true, "Error linking program:\n%s\n");
        IOGLES2->glDeleteProgram(IOGLES2, program);
        LogWarning("Shit linked shader error\n");
        return 0;
    }
    TraceStatus(" linked=", status);
    return program;
}

}  // extern "C"
