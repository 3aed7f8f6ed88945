// The live copy of the configuration file's reader and writer, the value step and the command
// step, and the creation path that writes a default file and pushes its gl4es options on the first
// run.

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/amiga/dos.h"
#include "platform/amiga/exec.h"
#include "platform/amiga/utility.h"
#include "port/gl4es_options/option_steps.h"
#include "port/gl4es_options/vantel_options.h"

extern "C" {
struct vantel_options_t options;
}

namespace vantel_options {

#define VANTEL_FOLDER "SYS:Prefs/Env-Archive/Vantel"
#define VANTEL_CFG VANTEL_FOLDER "/vantel.cfg"

const Gl4esOption kPushOrder[kGl4esOptionCount] = {
    {"LIBGL_ALPHAHACK", &vantel_options_t::LIBGL_ALPHAHACK, 1, 0, 0},
    {"LIBGL_ES", &vantel_options_t::LIBGL_ES, 2, 1, 0},
    {"LIBGL_FB", &vantel_options_t::LIBGL_FB, 2, 1, 1},
    {"LIBGL_BLITFULLSCREEN", &vantel_options_t::LIBGL_BLITFULLSCREEN, 1, 0, 0},
    {"LIBGL_FORCENPOT", &vantel_options_t::LIBGL_FORCENPOT, 1, 0, 0},
    {"LIBGL_FPS", &vantel_options_t::LIBGL_FPS, 1, 0, 0},
    {"LIBGL_GL", &vantel_options_t::LIBGL_GL, 21, 20, 0},
    {"LIBGL_LOGSHADERERROR", &vantel_options_t::LIBGL_LOGSHADERERROR, 1, 0, 0},
    {"LIBGL_MIPMAP", &vantel_options_t::LIBGL_MIPMAP, 3, 1, 0},
    {"LIBGL_NODOWNSAMPLING", &vantel_options_t::LIBGL_NODOWNSAMPLING, 1, 0, 0},
    {"LIBGL_NOLUMALPHA", &vantel_options_t::LIBGL_NOLUMALPHA, 1, 0, 0},
    {"LIBGL_NOVAOCACHE", &vantel_options_t::LIBGL_NOVAOCACHE, 1, 0, 0},
    {"LIBGL_RECYCLEFBO", &vantel_options_t::LIBGL_RECYCLEFBO, 1, 0, 0},
    {"LIBGL_SILENTSTUB", &vantel_options_t::LIBGL_SILENTSTUB, 1, 0, 0},
    {"LIBGL_STACKTRACE", &vantel_options_t::LIBGL_STACKTRACE, 1, 0, 0},
    {"LIBGL_TEXCOPY", &vantel_options_t::LIBGL_TEXCOPY, 1, 0, 0},
    {"LIBGL_FBOFORCETEX", &vantel_options_t::LIBGL_FBOFORCETEX, 1, 0, 0},
    {"LIBGL_VABGRA", &vantel_options_t::LIBGL_VABGRA, 1, 0, 0},
    {"LIBGL_VSYNC", &vantel_options_t::LIBGL_VSYNC, 1, 0, 0},
    {"LIBGL_BLENDCOLOR", &vantel_options_t::LIBGL_BLENDCOLOR, 1, 0, 0},
    {"LIBGL_BLENDHACK", &vantel_options_t::LIBGL_BLENDHACK, 1, 0, 0},
    {"LIBGL_NOBANNER", &vantel_options_t::LIBGL_NOBANNER, 1, 0, 0},
    {"LIBGL_NOHIGHP", &vantel_options_t::LIBGL_NOHIGHP, 1, 0, 0},
    {"LIBGL_NOPSA", &vantel_options_t::LIBGL_NOPSA, 1, 0, 0},
    {"LIBGL_USEVBO", &vantel_options_t::LIBGL_USEVBO, 0, 0, 0},
    {"LIBGL_NOARBPROGRAM", &vantel_options_t::LIBGL_NOARBPROGRAM, 1, 0, 0},
    {"LIBGL_BLITFB0", &vantel_options_t::LIBGL_BLITFB0, 1, 0, 0},
};
constexpr int kUseVbo = 24;

// ALPHAHACK, BLITFB0, ES, FB, BLITFULLSCREEN, FORCENPOT, FPS, GL, LOGSHADERERROR, MIPMAP, ..., NOPSA,
// USEVBO, NOARBPROGRAM.
const int kFileOrder[kGl4esOptionCount] = {0, 26, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12,
                                           13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25};

namespace {

// Working storage of the live copy.
FILE *file;
char formatBuffer[256];
char lineHolder[256];
char keyHolder[128];
int32_t valueHolder;

using KeyField = KeyFieldOf<vantel_options_t>;

// The keys the reader knows, in the order it compares them: the file's order with the second
// "nostereo" left out.
const KeyField kKeys[] = {
#define VANTEL_KEY(comment, key, field) {#key, &vantel_options_t::field},
    VANTEL_PAIRS_HEAD(VANTEL_KEY) VANTEL_PAIRS_TAIL(VANTEL_KEY)
#undef VANTEL_KEY
    {"LIBGL_ALPHAHACK", &vantel_options_t::LIBGL_ALPHAHACK},
    {"LIBGL_BLITFB0", &vantel_options_t::LIBGL_BLITFB0},
    {"LIBGL_ES", &vantel_options_t::LIBGL_ES},
    {"LIBGL_FB", &vantel_options_t::LIBGL_FB},
    {"LIBGL_BLITFULLSCREEN", &vantel_options_t::LIBGL_BLITFULLSCREEN},
#define VANTEL_GL4ES_KEY(key) {#key, &vantel_options_t::key},
    VANTEL_SHARED_GL4ES_KEYS(VANTEL_GL4ES_KEY)
#undef VANTEL_GL4ES_KEY
    {"LIBGL_NOARBPROGRAM", &vantel_options_t::LIBGL_NOARBPROGRAM},
};
static_assert(sizeof kKeys / sizeof kKeys[0] == 77);

// The file's comment and key pairs, in the file's order.
using Pair = PairOf<vantel_options_t>;

const Pair kPairs[] = {
#define VANTEL_PAIR(comment, key, field) {comment, #key, &vantel_options_t::field},
    VANTEL_PAIRS_HEAD(VANTEL_PAIR) VANTEL_PAIR_SECOND_NOSTEREO(VANTEL_PAIR) VANTEL_PAIRS_TAIL(VANTEL_PAIR)
#undef VANTEL_PAIR
};
static_assert(sizeof kPairs / sizeof kPairs[0] == 51);

const char kHeader[] = "# vantel.cfg: option file of the Vantel library\n";

void StoreDefaults() {
    options.bpp = 1;
    options.lister = 0;
    options.fullscreen = 0;
    options.joystick = 0;
    options.vsync = 0;
    options.inputrate = 1;
    options.buffer = 0;
    options.fps = 0;
    options.nostereo = 0;
    options.player1joy = 0;
    options.player2joy = 0;
    options.pngminifying = 5;
    options.pngmagnification = 1;
    options.jpegminifying = 5;
    options.jpegmagnification = 1;
    options.bmpminifying = 5;
    options.bmpmagnification = 1;
    options.tgaminifying = 5;
    options.tgamagnification = 1;
    options.pngbuffer = 1;
    options.jpegbuffer = 1;
    options.bmpbuffer = 1;
    options.tgabuffer = 1;
    options.pngdebug = 0;
    options.jpegdebug = 0;
    options.bmpdebug = 0;
    options.tgadebug = 0;
    options.egldebug = 0;
    options.gludebug = 0;
    options.keysdebug = 0;
    options.benchmark = 0;
    options.envyht = 0;
    options.audiodebug = 0;
    options.ahirequest = 0;
    // legacy_alphahack has no default: the live copy never touches it.
    options.LIBGL_ALPHAHACK = 0;
    options.LIBGL_ES = 1;
    options.LIBGL_FB = 0;
    options.LIBGL_BLITFULLSCREEN = 1;
    options.LIBGL_FORCENPOT = 1;
    options.LIBGL_FPS = 0;
    options.LIBGL_GL = 0;
    options.LIBGL_LOGSHADERERROR = 0;
    options.LIBGL_MIPMAP = 1;
    options.LIBGL_NODOWNSAMPLING = 1;
    options.LIBGL_NOLUMALPHA = 1;
    options.LIBGL_NOVAOCACHE = 1;
    options.LIBGL_RECYCLEFBO = 0;
    options.LIBGL_SILENTSTUB = 1;
    options.LIBGL_STACKTRACE = 1;
    options.LIBGL_TEXCOPY = 0;
    options.LIBGL_FBOFORCETEX = 1;
    options.LIBGL_VABGRA = 1;
    options.LIBGL_VSYNC = 0;
    options.LIBGL_BLENDCOLOR = 1;
    options.LIBGL_BLENDHACK = 0;
    options.LIBGL_NOBANNER = 1;
    options.LIBGL_NOHIGHP = 0;
    options.LIBGL_NOPSA = 1;
    options.LIBGL_USEVBO = 0;
    options.LIBGL_NOARBPROGRAM = 0;
    options.LIBGL_BLITFB0 = 0;
    options.j1buttonx = 2;
    options.j1buttona = 0;
    options.j1buttonb = 1;
    options.j1buttony = 3;
    options.j1buttonl = 5;
    options.j1buttonr = 6;
    options.j1buttonstart = 4;
    options.j2buttonx = 2;
    options.j2buttona = 0;
    options.j2buttonb = 1;
    options.j2buttony = 3;
    options.j2buttonl = 5;
    options.j2buttonr = 6;
    options.j2buttonstart = 4;
}

void WriteComment(const char *text) {
    fwrite("# ", 1, 2, file);
    fwrite(text, 1, strlen(text), file);
    fwrite("\n", 1, 1, file);
}

void WriteKeyLine(const char *key, int32_t value) {
    snprintf(formatBuffer, sizeof formatBuffer, "%s %d\n", key, value);
    fputs(formatBuffer, file);
}

// First run: the folder, a default file, and every gl4es option's value file and variable.
void CreationPath() {
    BPTR lock = IDOS->Lock(VANTEL_FOLDER, SHARED_LOCK);
    if (!lock) {
        lock = IDOS->CreateDir(VANTEL_FOLDER);
    }
    if (lock) {
        IDOS->UnLock(lock);
    }

    write_cfg_egl();

    char *buffer = static_cast<char *>(IExec->AllocVecTags(kCommandBufferSize, TAG_END));
    for (int index : kFileOrder) {
        const Gl4esOption &option = kPushOrder[index];
        int32_t variable, number;
        if (!OptionValues(index, options.*option.field, &variable, &number)) {
            continue;
        }
        ValueStep(option.name, number);
        if (buffer) {
            SetenvStep(buffer, option.name, variable);
            NoteVariableSet(index);
        }
    }
    IExec->FreeVec(buffer);
}

}  // namespace

bool OptionValues(int index, int32_t fieldValue, int32_t *variable, int32_t *file) {
    const Gl4esOption &option = kPushOrder[index];
    if (index == kUseVbo) {
        if (fieldValue < 0 || fieldValue > 2) {
            return false;
        }
        *variable = *file = fieldValue + 1;
        return true;
    }
    *variable = fieldValue == 1 ? option.onValue : option.offValue;
    *file = *variable + option.fileExtra;
    return true;
}

void ValueStep(const char *name, int32_t number) {
    char path[96];
    char text[16];
    snprintf(path, sizeof path, VANTEL_FOLDER "/%s", name);
    snprintf(text, sizeof text, "%d\n", number);
    file = fopen(path, "w");
    if (!file) {
        return;
    }
    fputs(text, file);
    fclose(file);
    file = nullptr;
}

namespace {
void RunCommand(const char *buffer) {
    IDOS->SystemTags(buffer, SYS_Input, static_cast<uintptr_t>(0), SYS_Output, static_cast<uintptr_t>(0),
                     NP_Priority, static_cast<uintptr_t>(0), SYS_Asynch, static_cast<uintptr_t>(FALSE), TAG_END);
}
}  // namespace

void SetenvStep(char *buffer, const char *name, int32_t value) {
    IUtility->SNPrintf(buffer, kCommandBufferSize, "setenv %s %d", name, value);
    RunCommand(buffer);
}

void UnsetenvStep(char *buffer, const char *name) {
    IUtility->SNPrintf(buffer, kCommandBufferSize, "unsetenv %s", name);
    RunCommand(buffer);
}

void ResetConfigurationState() {
    if (file) {
        fclose(file);
        file = nullptr;
    }
    memset(keyHolder, 0, sizeof keyHolder);
    valueHolder = 0;
}

}  // namespace vantel_options

using namespace vantel_options;

extern "C" {

void load_cfg_egl(void) {
    if (vantel_debug) {
        puts("-------- enter on load_cfg_egl --------");
    }
    StoreDefaults();
    file = fopen(VANTEL_CFG, "r");
    if (!file) {
        // Only a file that does not exist is created; one that exists but cannot be read keeps
        // its content, and this run goes on with the defaults.
        if (errno == ENOENT) {
            CreationPath();
        }
        return;
    }
    ReadKeyLines(file, lineHolder, keyHolder, &valueHolder, kKeys, options);
    fclose(file);
    file = nullptr;
}

void write_cfg_egl(void) {
    if (vantel_debug) {
        puts("-------- enter on write_cfg_egl --------");
    }
    file = fopen(VANTEL_CFG, "w");
    if (!file) {
        return;
    }
    fwrite(kHeader, 1, sizeof kHeader - 1, file);
    fputc('\n', file);
    for (const Pair &pair : kPairs) {
        WriteComment(pair.comment);
        WriteKeyLine(pair.key, options.*pair.field);
    }
    // Pairs 52 to 78, the gl4es options, carry the key as their comment.
    for (int index : kFileOrder) {
        WriteComment(kPushOrder[index].name);
        WriteKeyLine(kPushOrder[index].name, options.*kPushOrder[index].field);
    }
    fputc('\n', file);
    fclose(file);
    file = nullptr;
}

}  // extern "C"
