// GLUT's state: initialisation, the window requests, options and queries, the callback setters of
// the ES context record, the display string, the extension test, the key table's handlers and the
// entries this platform has no meaning for.

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/gl4es/gl4es.h"
#include "port/vantel/esGlu/glu_internal.h"
#include "port/vantel/esGlu/glu_timers.h"

extern "C" {

// Keeps GLUT's window requests, options and init flag in plain globals, answers queries from them
// or from fixed numbers, and writes a program's callbacks into the ES context record it passes in.
// esGluInit comes first: it sets the defaults, raises gluInitialised and wipes the record, so
// requests or callbacks stored earlier are lost. Some entries abort through GluCheckInitialised
// while that flag is zero; the rest work without it. The entries at the end only warn, returning
// zero where a result is due.
int16_t gluInitialised = 0;
int32_t gluGameModeDepth = 0;
int32_t gluGameModeRefresh = 0;
int32_t gluGameModeWidth = 0;
int32_t gluGameModeHeight = 0;
int32_t gluActionOnClose = 0;
int16_t gluUseCurrentContext = 0;
int16_t gluGameModeQueried = 0;
// Eight key and value pairs closed by a lone end key at index 16. glutInitDisplayString writes the
// values at the odd indexes by position, so the order of the pairs must match its word list.
// esGluInit does not restore them.
int32_t glues_displayAttribs[17] = {0x3033, 4,  0x3020, 0,  0x3024, 0, 0x3023, 0, 0x3022,
                                    0,      0x3021, -1, 0x3025, 32, 0x3026, 0, 0x3038};

}  // extern "C"

namespace {

int16_t markInitFlag = 0;
int16_t storedFlag = 0;
int32_t storedPair[2] = {0, 0};
esFrameFunc lastDrawCallback = nullptr;
const int16_t kVisibilityState = 1;

}  // namespace

// The text goes through "%s", so a percent sign in it is printed and not taken as a format.
void GluWarn(const char *text) {
    if (glu_debug) {
        esPrintMessage("%s", text);
    }
}

// Line and function come from the GLU_CHECK_INITIALISED macro, so the report names the entry that
// was called too early. While the flag is zero this does not return.
void GluCheckInitialised(int line, const char *function) {
    if (!gluInitialised) {
        // The C library's assertion report, whether or not the library was built with NDEBUG.
        fflush(stdout);
        fprintf(stderr, "%s:%d: %s: Assertion `%s' failed.\n", "esGlu", line, function, "gluInitialised");
        abort();
    }
}

extern "C" {

void esGluInit(ESContext *record) {
    gluWinSizeSet = 0;
    gluWinWidth = 640;
    gluWinHeight = 480;
    gluInitialised = 1;
    gluGameModeQueried = 0;
    gluGameModeWidth = 640;
    gluGameModeHeight = 480;
    gluGameModeDepth = 16;
    gluGameModeRefresh = 72;
    gluActionOnClose = 1;
    gluDisplayMode = 7;
    gettimeofday(&es_frame_time, nullptr);
    // A null record is accepted and only the globals are set. Clearing the record drops every
    // callback in it, so the setters belong after this call.
    if (record) {
        memset(record, 0, sizeof *record);
    }
}

void glutInitWindowSize(int32_t width, int32_t height) {
    gluWinSizeSet = 1;
    gluWinWidth = width;
    gluWinHeight = height;
}

void glutInitWindowPosition(int32_t x, int32_t y) {
    gluWinPositionX = x;
    gluWinPositionY = y;
    // Both numbers are stored even when the request does not count as set: (0, 0) sets the flag,
    // (-1, 50) clears it.
    gluWinPositionSet = (x >= 0 && y >= 0) ? 1 : 0;
}

void glutInitDisplayMode(uint32_t mode) { gluDisplayMode = static_cast<int32_t>(mode); }

// Each known option replaces one global. The position and size options leave gluWinPositionSet and
// gluWinSizeSet as they were, unlike the glutInitWindow calls.
void glutSetOption(GLenum option, int32_t value) {
    GLU_CHECK_INITIALISED();
    switch (option) {
        case 500: gluWinPositionX = value; break;
        case 501: gluWinPositionY = value; break;
        case 502: gluWinWidth = value; break;
        case 503: gluWinHeight = value; break;
        case 504: gluDisplayMode = value; break;
        case 505: gluActionOnClose = value; break;
        // Exactly 1 turns this on; any other value, 2 included, turns it off.
        case 509: gluUseCurrentContext = value == 1 ? 1 : 0; break;
        default:
            if (glu_debug) {
                esPrintMessage("glutSetOption(): missing enum handle %i\n", static_cast<int>(option));
            }
    }
}

// Does not require initialisation. An unknown query gives 0 without a message, so the caller
// cannot tell it from a real 0.
int32_t glutGet(GLenum query) {
    switch (query) {
        case 104: return 1;
        case 106: return 24;
        case 114: return 8;
        case 115:
        case 116: return 1;
        case 124: return gluesRunning ? 1 : 0;
        case 505: return gluActionOnClose;
        case 508: return 20503;
        case 509: return gluUseCurrentContext ? 1 : 0;
        // The unsigned millisecond count is returned as signed, so it turns negative after 2^31
        // ms, about 24.8 days. Compare two readings by their wrapping difference.
        case 700: return static_cast<int32_t>(glues_gluClock());
        default: return 0;
    }
}

int32_t glutDeviceGet(GLenum query) {
    static const int8_t kAnswers[17] = {1, 1, 0, 0, 0, 3, 0, 0, 0, 0, 0, 1, 1, 1, 8, 1, 0};
    // The table has one entry for each handle from 600 to 616, so this range test is also its
    // bounds check: 605 reads index 5 and gives 3, 614 gives 8.
    if (query >= 600 && query <= 616) {
        return kAnswers[query - 600];
    }
    if (glu_debug) {
        esPrintMessage("glutDeviceGet(): missing enum handle %d\n", static_cast<int>(query));
    }
    return 0;
}

// Only raises the flag and returns, so the calling callback still runs to its end.
void glutLeaveMainLoop(void) { quitGlues = 1; }
int32_t esGluAlwaysTrue(void) { return 1; }
void esGluNoOp(void) {}
// The macro expands here, so a failure reports this function and line, not those of the caller.
void esGluCheckInit(void) { GLU_CHECK_INITIALISED(); }

void esGluMarkInit(void) {
    GLU_CHECK_INITIALISED();
    markInitFlag = 1;
}

void esGluStorePair(int32_t a, int32_t b) {
    storedPair[0] = a;
    storedPair[1] = b;
}

void esGluSetFlag(int32_t v) { storedFlag = v != 0 ? 1 : 0; }

// ---- callback setters: each fills one word of the program's record ----

void glutReshapeFunc(ESContext *record, gluReshapeFunc callback) { record->gluReshapeCallback = callback; }
// Like the other setters, this writes through record without a null test, so a live context must
// be passed. A null callback empties the slot.
void esGluSetFrameFunc(ESContext *record, esFrameFunc callback) { record->gluFrameCallback = callback; }
void glutKeyboardFunc(ESContext *record, esKeyFunc callback) { record->gluKeyboardCallback = callback; }
void glutKeyboardUpFunc(ESContext *record, esKeyFunc callback) { record->gluKeyboardUpCallback = callback; }
void esGluSetKeyFunc2(ESContext *record, esKeyFunc callback) { record->gluKeyCallback2 = callback; }
void esGluSetKeyFunc3(ESContext *record, esKeyFunc callback) { record->gluKeyCallback3 = callback; }
void glutMouseFunc(ESContext *record, gluMouseButtonFunc callback) { record->gluMouseCallback = callback; }
void esGluSetSpareFunc(ESContext *record, esSpareFunc callback) { record->gluSpareCallback = callback; }
void glutMotionFunc(ESContext *record, esMouseFunc callback) { record->gluMotionCallback = callback; }
void glutPassiveMotionFunc(ESContext *record, esMouseFunc callback) { record->gluPassiveMotionCallback = callback; }
void glutEntryFunc(ESContext *record, gluStateFunc callback) { record->gluEntryCallback = callback; }
void esGluSetJoystickFunc(ESContext *record, esKeyFunc callback) { record->gluJoystickCallback = callback; }
void esGluSetWindowStatus(ESContext *record, uint32_t status) { record->gluWindowStatus = status; }

void esGluSetDrawFunc(ESContext *record, esFrameFunc callback) {
    record->gluDrawCallback = callback;
    lastDrawCallback = callback;
    // Registering a draw callback also satisfies the initialisation checks, but sets none of
    // esGluInit's defaults.
    gluInitialised = 1;
}

void glutVisibilityFunc(ESContext *record, gluStateFunc callback) {
    record->gluVisibilityCallback = callback;
    // Shares its word with esGluSetWindowStatus, so the later of the two calls wins. Removing the
    // callback puts the status back to 0.
    record->gluWindowStatus = callback ? static_cast<uint32_t>(kVisibilityState) : 0;
}

// ---- display string, extensions, errors ----

void glutInitDisplayString(const char *text) {
    static const char *const kWords[8] = {"surface", "buffer", "red", "green", "blue", "alpha", "depth", "stencil"};
    // strtok_r writes terminators into the text it splits, and the caller's string may be a
    // literal, so a copy is split instead. With null text or no memory the attributes stay
    // unchanged.
    char *copy = text ? strdup(text) : nullptr;
    if (!copy) {
        return;
    }
    char *save = nullptr;
    for (char *word = strtok_r(copy, " \t", &save); word; word = strtok_r(nullptr, " \t", &save)) {
        for (int i = 0; i < 8; ++i) {
            const size_t length = strlen(kWords[i]);
            // Only the start of the word is compared, so the operator and number may follow
            // directly. No listed word begins another, so at most one entry matches; unknown words
            // are skipped.
            if (strncmp(word, kWords[i], length) != 0) {
                continue;
            }
            const char *rest = word + length;
            // The comparison signs are stepped over and not evaluated: "depth=24", "depth>=24" and
            // "depth24" all request 24.
            while (*rest == '<' || *rest == '=' || *rest == '>') {
                ++rest;
            }
            const int value = atoi(rest);
            // Entry i owns the value at 2 * i + 1. For "depth=24" i is 6, so index 13 changes from
            // 32 to 24. A word without a number stores 0, and every negative number becomes -1.
            glues_displayAttribs[2 * i + 1] = value < 0 ? -1 : value;
        }
    }
    free(copy);
}

int32_t glutExtensionSupported(const char *name) {
    // Null is folded into length 0, which the test below rejects before strchr could read the
    // name. The initialisation check still comes first, so even a null name aborts when GLUT is
    // not initialised.
    const size_t length = name ? strlen(name) : 0;
    GLU_CHECK_INITIALISED();
    // An empty name would match at every space of the list.
    if (length == 0 || strchr(name, ' ')) {
        return 0;
    }
    // gl4es's list: a GLUT program draws through gl4es, so what it may use is what gl4es offers.
    const char *extensions = reinterpret_cast<const char *>(gl4es_glGetString(0x1F03));
    if (!extensions) {
        return 0;
    }
    // strstr also hits inside longer names, so each hit needs a word boundary on both sides.
    // Looking for "GL_a" in "GL_ab GL_a", the first hit fails on the 'b' and the second ends at
    // the terminator. Resuming after the whole hit misses nothing, because a name without spaces
    // cannot span the start of another word.
    for (const char *at = strstr(extensions, name); at; at = strstr(at + length, name)) {
        // The test for the start of the list must come first, as at[-1] would otherwise read
        // before the string.
        const bool startsWord = at == extensions || at[-1] == ' ';
        const bool endsWord = at[length] == ' ' || at[length] == '\0';
        if (startsWord && endsWord) {
            return 1;
        }
    }
    return 0;
}

void glutReportErrors(void) {
    // GL can hold several error flags and each call returns and clears one, so this reads until 0.
    // The errors are consumed even when glu_debug is off, and a later glGetError will not see
    // them.
    for (GLenum error = gl4es_glGetError(); error != 0; error = gl4es_glGetError()) {
        if (glu_debug) {
            esPrintMessage("GL error: %d", static_cast<int>(error));
        }
    }
}

char *esGluReadFile(const char *path) { return vantel_read_text(path); }

void esGluKeyDown(int32_t key) { es_key_table_set(key, 1); }
void esGluKeyUp(int32_t key) { es_key_table_set(key, 0); }

// ---- entries without a meaning here ----

void glutWarpPointer(int32_t, int32_t) { GluWarn("W/glutWarpPointer not implemented !\n"); }
void glutSetCursor(int32_t) { GluWarn("W/glutSetCursor not implemented !\n"); }
// No window is made; the arguments are ignored and the result is 0 whether or not the warning is
// printed.
int32_t glutCreateSubWindow(int32_t, int32_t, int32_t, int32_t, int32_t) {
    GluWarn("W/glutCreateSubWindow not implemented !\n");
    return 0;
}
void glutSetWindow(int32_t) { GluWarn("W/glutSetWindow not implemented !\n"); }
int32_t glutGetWindow(void) {
    GluWarn("W/glutGetWindow not implemented !\n");
    return 0;
}
void glutShowWindow(void) { GluWarn("W/glutShowWindow not implemented !\n"); }
void glutHideWindow(void) { GluWarn("W/glutHideWindow not implemented !\n"); }
void glutIconifyWindow(void) { GluWarn("W/glutIconifyWindow not implemented !\n"); }
void glutSetWindowTitle(const char *) { GluWarn("W/glutSetWindowTitle not implemented !\n"); }
void glutSetIconTitle(const char *) { GluWarn("W/glutSetIconTitle not implemented !\n"); }
void glutDestroyWindow(int32_t) { GluWarn("W/glutDestroyWindow not implemented !\n"); }
int32_t glutLayerGet(GLenum) {
    GluWarn("W/glutLayerGet not implemented !\n");
    return 0;
}
void glutPositionWindow(int32_t, int32_t) { GluWarn("W/glutPositionWindow not implemented !\n"); }
void glutReshapeWindow(int32_t, int32_t) { GluWarn("W/glutReshapeWindow not implemented !\n"); }
void glutPopWindow(void) { GluWarn("W/glutPopWindow not implemented !\n"); }
// Prints the same text as glutPopWindow, so the log does not show which of the two was called.
void glutPopWindow2(void) { GluWarn("W/glutPopWindow not implemented !\n"); }
void glutSetColor(int32_t, GLfloat, GLfloat, GLfloat) { GluWarn("W/glutSetColor not implemented !\n"); }
GLfloat glutGetColor(int32_t, int32_t) {
    GluWarn("W/glutGetColor not implemented !\n");
    return 0.0f;
}
void glutCopyColormap(int32_t) { GluWarn("W/glutCopyColormap not implemented !\n"); }
void glutForceJoystickFunc(void) { GluWarn("W/glutForceJoystickFunc not implemented !\n"); }

}  // extern "C"
