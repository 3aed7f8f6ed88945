// The ES utility functions: the ES context record and its setters, the window settings, the
// frame swap, the library's fatal end, shader programs from texts and files, the GL error check
// and information dump, the key table and the message printer.

#include "port/vantel/es_util.h"
#include "port/vantel/window_layer.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/ogles2/ogles2_iface.h"
#include "port/gl4es_options/vantel_options.h"
#include "port/vantel/agl_gl4es.h"
#include "port/vantel/services.h"

extern "C" {

// Plain setting words: the setters below store and trace them, and nothing in a setter alters a
// window that is already open.
int32_t renderbpp = 0;
int32_t stencilbpp = 8;
int32_t vsync = 0;
int32_t FullScreenActivated = 0;
int16_t fullscreen_request = 0;

struct timeval es_frame_time = {0, 0};
uint8_t key_state_table[256] = {};
ESContext es_key_record = {};
// The last error reported and the place it was reported for. esCheckGLError compares against the
// pair to keep a repeated error from filling the output.
uint32_t last_gl_error = 0;
char last_gl_error_location[1024] = "";

}  // extern "C"

namespace {

int32_t storedPair[2];

// The tracer takes parallel arrays of labels and values, so the single label is passed by its
// address as an array of one.
void TraceSetting(const char *label, int32_t value) {
    const long values[] = {value};
    vantel_trace_pairs(&label, values, 1);
}

// The record and the two position arguments are ignored. An unsigned char cannot leave 0-255, so
// each key delivered here has an entry in the table.
void KeyDown(ESContext *, unsigned char key, int32_t, int32_t) { es_key_table_set(key, 1); }
void KeyUp(ESContext *, unsigned char key, int32_t, int32_t) { es_key_table_set(key, 0); }

// What glutKeyboardFunc and glutKeyboardUpFunc do with the library's own record: they store the
// callbacks into exactly these two words.
void RegisterKeyHandlers() {
    es_key_record.gluKeyboardCallback = KeyDown;
    es_key_record.gluKeyboardUpCallback = KeyUp;
}

// A shader's or a program's log under its header line, to standard error, when it says more than
// a line end.
void PrintLog(GLuint object, void (*getiv)(OGLES2IFace *, GLuint, GLenum, GLint *),
              void (*getLog)(OGLES2IFace *, GLuint, GLsizei, GLsizei *, GLchar *), bool program, const char *first,
              const char *second) {
    if (!IOGLES2) {
        return;
    }
    GLint length = 0;
    getiv(IOGLES2, object, GL_INFO_LOG_LENGTH, &length);
    // The length includes the closing zero, so 2 means a single character, typically just a line
    // end. From here on the length is at least 3, which keeps the writes to the first and last
    // byte inside the buffer.
    if (length <= 2) {
        return;
    }
    if (program) {
        fprintf(stderr, "[From %s+%s:]\n", vantel_text(first), vantel_text(second));
    } else {
        fprintf(stderr, "[From %s:]\n", vantel_text(first));
    }
    char *log = static_cast<char *>(malloc(static_cast<size_t>(length)));
    if (!log) {
        return;
    }
    // The buffer comes from malloc with undefined content. The zero in front gives an empty string
    // if the library writes nothing, and the zero put at the end afterwards bounds the text if it
    // was not terminated.
    log[0] = 0;
    getLog(IOGLES2, object, length, nullptr, log);
    log[length - 1] = 0;
    fprintf(stderr, "%s\n", log);
    free(log);
}

// Returns the shader whether or not it compiled; the caller checks with Succeeded. This lets
// esBuildProgram compile both texts and print both logs before it gives up. A null text is
// replaced, so GL always gets a valid string pointer.
GLuint CompiledShader(GLenum type, const char *text) {
    GLuint shader = IOGLES2->glCreateShader(IOGLES2, type);
    const GLchar *source = text ? text : "";
    IOGLES2->glShaderSource(IOGLES2, shader, 1, &source, nullptr);
    IOGLES2->glCompileShader(IOGLES2, shader);
    return shader;
}

// The getter is passed in so that one test serves shaders and programs. The result starts as
// GL_FALSE, so a query that writes nothing counts as failure.
bool Succeeded(GLuint object, void (*getiv)(OGLES2IFace *, GLuint, GLenum, GLint *), GLenum status) {
    GLint ok = GL_FALSE;
    getiv(IOGLES2, object, status, &ok);
    return ok == GL_TRUE;
}

// Both files are read before either is checked, so two missing files give two messages in one run.
// The paths also serve as the names in the log headers.
GLuint LoadProgramFiles(const char *vertexPath, const char *fragmentPath) {
    char *vertex = vantel_read_text(vertexPath);
    char *fragment = vantel_read_text(fragmentPath);
    GLuint program = 0;
    if (vertex && fragment) {
        program = esBuildProgram(vertex, fragment, vertexPath, fragmentPath);
    } else {
        if (!vertex) fprintf(stderr, "Failed to read %s from disk.\n", vantel_text(vertexPath));
        if (!fragment) fprintf(stderr, "Failed to read %s from disk.\n", vantel_text(fragmentPath));
    }
    // Both buffers are released on each path: free accepts null for a file that could not be read,
    // and GL has made its own copy of the sources by now.
    free(vertex);
    free(fragment);
    return program;
}

}  // namespace

extern "C" {

void es_key_table_set(int32_t key, uint8_t value) {
    if (key >= 0 && key < 256) {
        key_state_table[key] = value;
    }
}

void esInitContextRecord(ESContext *context) {
    if (!ogles2_new_enough) {
        GluesTooOldEnd();
    }
    gettimeofday(&es_frame_time, nullptr);
    if (context) {
        memset(context, 0, sizeof *context);
    }
}

void esSetupWindowView(int32_t width, int32_t height) {
    // Labels and values are matched by index, and the last argument must equal the length of both
    // arrays. Adding a setting means changing all three.
    const char *const sizeLabels[] = {" w=", " h="};
    const long size[] = {width, height};
    vantel_trace_pairs(sizeLabels, size, 2);
    const char *const settingLabels[] = {" renderbpp=", " stencilbpp=", " vsync=", " showFPSopenglES="};
    const long settings[] = {renderbpp, stencilbpp, vsync, showFPSopenglES};
    vantel_trace_pairs(settingLabels, settings, 4);
    if (IOGLES2) {
        // The viewport is the only GL state set here; the values above are just traced. Without
        // the library interface the trace is still written.
        IOGLES2->glViewport(IOGLES2, 0, 0, width, height);
    }
}

void esSetRenderBpp(int32_t value) {
    renderbpp = value;
    TraceSetting(" renderbpp=", renderbpp);
}

void esSetStencilBpp(int32_t value) {
    stencilbpp = value;
    TraceSetting(" stencilbpp=", stencilbpp);
}

void esSetVsync(int32_t value) {
    vsync = value;
    TraceSetting(" vsync=", vsync);
}

void esSetFullScreen(int32_t value) {
    TraceSetting(" FullScreenActivated=", value);
    fullscreen_request = 1;
    options.fullscreen = 1;
    FullScreenActivated = value;
}

// The bridge's swap already runs gl4es's work before and after it; running it around the bridge
// as well would do each twice a frame.
void esSwapBuffers(void) { aglSwapBuffers_gl4es(); }

// A program may end here with its window still open (AmigaOS closes no window for it), so the
// window set goes back before the libraries it came from.
void esFatalExit(void) {
    // Both quit words are raised before the teardown starts, so code that looks at them while
    // sound, window and libraries go away already sees the end. The function does not return.
    quitEgl = 1;
    quitGlues = 1;
    GluesStopSound();
    CloseGluesWindow();
    CloseAmigaResources();
    exit(20);
}

void esStorePair(int32_t first, int32_t second) {
    storedPair[0] = first;
    storedPair[1] = second;
}

void esNoOp(void) {}

void esNoOp2(void) {}

// Generates one setter per callback word, and a null record is ignored. For example
// esSetKeyCallback(context, f) becomes context->keyCallback = f. The type argument must match the
// field's type, or the assignment does not compile.
#define ES_CALLBACK_SETTER(setter, type, word) \
    void setter(ESContext *context, type callback) { \
        if (context) context->word = callback;       \
    }
ES_CALLBACK_SETTER(esSetViewportCallback, esViewportFunc, viewportCallback)
ES_CALLBACK_SETTER(esSetFrameCallback, esFrameFunc, frameCallback)
ES_CALLBACK_SETTER(esSetSpareCallback1, esSpareFunc, spareCallback1)
ES_CALLBACK_SETTER(esSetKeyCallback, esKeyFunc, keyCallback)
ES_CALLBACK_SETTER(esSetSpareCallback2, esSpareFunc, spareCallback2)
ES_CALLBACK_SETTER(esSetUpdateCallback, esUpdateFunc, updateCallback)
ES_CALLBACK_SETTER(esSetSpareCallback3, esSpareFunc, spareCallback3)
ES_CALLBACK_SETTER(esSetJoystickCallback, esKeyFunc, joystickCallback)
ES_CALLBACK_SETTER(esSetSpareCallback4, esSpareFunc, spareCallback4)
ES_CALLBACK_SETTER(esSetSpareCallback5, esSpareFunc, spareCallback5)
ES_CALLBACK_SETTER(esSetMouseCallback, esMouseFunc, mouseCallback)
ES_CALLBACK_SETTER(esSetMouseCallback2, esMouseFunc, mouseCallback2)
#undef ES_CALLBACK_SETTER

void esPrintShaderLog(GLuint shader, const char *name) {
    // The test has to come before the call, although PrintLog tests too: the two getters are read
    // out of IOGLES2 while the arguments are being built. The second name is null because only
    // program logs print it.
    if (IOGLES2) PrintLog(shader, IOGLES2->glGetShaderiv, IOGLES2->glGetShaderInfoLog, false, name, nullptr);
}

void esPrintProgramLog(GLuint program, const char *vertexName, const char *fragmentName) {
    if (IOGLES2) {
        PrintLog(program, IOGLES2->glGetProgramiv, IOGLES2->glGetProgramInfoLog, true, vertexName, fragmentName);
    }
}

// Returns a linked program that is already in use, or 0 with all objects deleted. The two names
// appear only in the log headers.
GLuint esBuildProgram(const char *vertexText, const char *fragmentText, const char *vertexName,
                      const char *fragmentName) {
    if (!IOGLES2) {
        return 0;
    }
    GLuint vertex = CompiledShader(GL_VERTEX_SHADER, vertexText);
    GLuint fragment = CompiledShader(GL_FRAGMENT_SHADER, fragmentText);
    bool compiled = Succeeded(vertex, IOGLES2->glGetShaderiv, GL_COMPILE_STATUS);
    // The query stands to the left of the &&, so the fragment shader is asked even when the vertex
    // shader has failed; the result is true only if both compiled.
    compiled = Succeeded(fragment, IOGLES2->glGetShaderiv, GL_COMPILE_STATUS) && compiled;
    GLuint program = 0;
    bool linked = false;
    if (compiled) {
        program = IOGLES2->glCreateProgram(IOGLES2);
        IOGLES2->glAttachShader(IOGLES2, program, vertex);
        IOGLES2->glAttachShader(IOGLES2, program, fragment);
        IOGLES2->glLinkProgram(IOGLES2, program);
        linked = Succeeded(program, IOGLES2->glGetProgramiv, GL_LINK_STATUS);
    }
    // Logs are printed on success as well, since a compiler may leave warnings there. It has to
    // happen before the deletes below, which take the logs with them.
    esPrintShaderLog(vertex, vertexName);
    esPrintShaderLog(fragment, fragmentName);
    if (program) {
        esPrintProgramLog(program, vertexName, fragmentName);
    }
    // Reached after a failed compile, where program is still 0, and after a failed link, where it
    // is not; hence the separate test before deleting it.
    if (!linked) {
        if (program) IOGLES2->glDeleteProgram(IOGLES2, program);
        IOGLES2->glDeleteShader(IOGLES2, vertex);
        IOGLES2->glDeleteShader(IOGLES2, fragment);
        return 0;
    }
    // This replaces whichever program was current, so a caller that builds a program in the middle
    // of drawing must select its own again.
    IOGLES2->glUseProgram(IOGLES2, program);
    return program;
}

GLuint esLoadProgramFiles(const char *vertexPath, const char *fragmentPath) {
    return LoadProgramFiles(vertexPath, fragmentPath);
}

// Behaves exactly like esLoadProgramFiles; both names lead to the same helper.
GLuint esLoadProgramFiles2(const char *vertexPath, const char *fragmentPath) {
    return LoadProgramFiles(vertexPath, fragmentPath);
}

void esCheckGLError(const char *location) {
    if (!IOGLES2) {
        return;
    }
    const char *where = vantel_text(location);
    // GL can hold several error flags at once, so the loop reads until none is left. The fetch
    // sits in the loop condition, so the continue below still moves on to the next error.
    for (GLenum code; (code = IOGLES2->glGetError(IOGLES2)) != GL_NO_ERROR;) {
        // Only an immediate repeat is silent. If 0x500 at "draw" comes up each frame it is printed
        // once; a 0x501 at "draw" is then printed and becomes the stored pair, after which 0x500
        // is printed again.
        if (code == last_gl_error && strcmp(where, last_gl_error_location) == 0) {
            continue;
        }
        fprintf(stderr, "GL error 0x%X detected in %s\n", code, where);
        snprintf(last_gl_error_location, sizeof last_gl_error_location, "%s", where);
        last_gl_error = code;
    }
}

void esDumpInfo(void) {
    vantel_print_gl_strings();
    // Errors still pending from earlier calls are also collected here and reported under this
    // name.
    esCheckGLError("dumpInfo");
}

// A key outside the table reads as 0, the same answer as a key that is not held.
uint8_t esKeyState(int32_t key) { return key >= 0 && key < 256 ? key_state_table[key] : 0; }

void esInitKeyTable(void) {
    // A key held during this call reads as released until its next key-down event arrives.
    memset(key_state_table, 0, sizeof key_state_table);
    RegisterKeyHandlers();
}

int32_t esConvertRawKey(uint32_t code) {
    if (!IConsole) {
        return 0;
    }
    InputEvent event = {};
    event.ie_Class = IECLASS_RAWKEY;
    event.ie_SubClass = 0;
    event.ie_Code = static_cast<uint16>(code);
    event.ie_Qualifier = 0;
    event.ie_EventAddress = nullptr;
    char buffer[5];
    switch (IConsole->RawKeyConvert(&event, buffer, sizeof buffer, nullptr)) {
    case 304: return 1;
    case 303: return 2;
    case 306: return 3;
    case 305: return 4;
    case 308: return 5;
    case 307: return 6;
    default: return 0;
    }
}

// The arguments must match the format exactly, as with printf: %d needs an int, which is why
// glutGameModeGet casts its mode before passing it.
void esPrintMessage(const char *format, ...) {
    va_list args;
    va_start(args, format);
    vantel_print_formatted(format, args, 1);
    va_end(args);
}

}  // extern "C"
