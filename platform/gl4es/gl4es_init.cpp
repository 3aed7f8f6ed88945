// gl4es's start-up and shutdown, the kit's own side reduced to what the port depends on (settings
// from the LIBGL_ variables, the library open through the loader, the shader archive as a marker
// file), with the calls into the port where the port changed the two hooks.

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/gl4es/gl4es.h"
#include "platform/gl4es/gl4es_stub.h"
#include "port/gl4es_options/gl4es_hooks.h"
#include "port/vantel/ogles2_loader.h"

extern "C" {
// Runs the start-up once and the shutdown on request, sharing one settings record that the rest of
// the program can read. Start-up goes from built-in defaults to the port's hook, then to the
// environment, then opens the OpenGL ES 2 library, looks for the shader archive and finally calls
// the port's environment hook. Later steps can override earlier ones, so the order decides which
// setting wins. Shutdown writes the archive that the next start finds. Log lines pass through one
// rule that weighs the banner flag and the quiet setting, and counters record each stage for
// tests.
struct gl4es_settings_t gl4es_settings;
}

namespace {

// PROGDIR: is AmigaOS's name for the directory of the running program. Loading and saving must use
// the same path, or an archive written at shutdown would not be found at the next start.
#define ARCHIVE_PATH "PROGDIR:.gl4es.psa"

// Calls of gl4es_initialise since program start or the last reset. Any value above zero means that
// start-up has already been entered.
int callCounter;
Gl4esStartupCounters counters;
void *glesHandle;

// Both conditions must hold, and they are read afresh for each message. A change of quiet
// therefore takes effect with the next line, not at the next start.
bool MessagesAllowed() { return gl4es_banner != 0 && gl4es_settings.quiet == 0; }

// A LIBGL_ variable as the kit reads it: present and a number.
bool ReadVariable(const char *name, int *value) {
    // An unset variable and an empty one are treated alike: the result is false and *value stays
    // untouched. Otherwise atoi decides, so "21" gives 21, and text with no leading number gives 0
    // and still counts as set.
    const char *text = getenv(name);
    if (!text || !*text) {
        return false;
    }
    *value = atoi(text);
    return true;
}

// Must run before anything else writes settings, since it clears the whole record, including the
// version text.
void KitDefaults() {
    memset(&gl4es_settings, 0, sizeof gl4es_settings);
    gl4es_settings.es = 2;
    // The version is held as major times ten plus minor, so 21 means OpenGL 2.1. ReadEnvironment
    // splits it again for the version text.
    gl4es_settings.gl = 21;
}

// Ties a variable name to an int field by a pointer to member, so one loop can fill many settings.
// A new integer setting then needs only a table row, as long as its field is a plain int.
struct Variable {
    const char *name;
    int gl4es_settings_t::*setting;
};

// The variables the kit reads after LIBGL_NOBANNER (there is no LIBGL_VSYNC among them).
const Variable kVariables[] = {
    {"LIBGL_ES", &gl4es_settings_t::es},
    {"LIBGL_GL", &gl4es_settings_t::gl},
    {"LIBGL_ALPHAHACK", &gl4es_settings_t::alphahack},
    {"LIBGL_BLITFULLSCREEN", &gl4es_settings_t::blitfullscreen},
    {"LIBGL_FORCENPOT", &gl4es_settings_t::forcenpot},
    {"LIBGL_FPS", &gl4es_settings_t::showfps},
    {"LIBGL_LOGSHADERERROR", &gl4es_settings_t::logshader},
    {"LIBGL_MIPMAP", &gl4es_settings_t::mipmap},
    {"LIBGL_NODOWNSAMPLING", &gl4es_settings_t::nodownsampling},
    {"LIBGL_NOLUMALPHA", &gl4es_settings_t::nolumalpha},
    {"LIBGL_NOVAOCACHE", &gl4es_settings_t::novaocache},
    {"LIBGL_RECYCLEFBO", &gl4es_settings_t::recyclefbo},
    {"LIBGL_SILENTSTUB", &gl4es_settings_t::silentstub},
    {"LIBGL_STACKTRACE", &gl4es_settings_t::stacktrace},
    {"LIBGL_TEXCOPY", &gl4es_settings_t::texcopy},
    {"LIBGL_FBOFORCETEX", &gl4es_settings_t::fboforcetex},
    {"LIBGL_VABGRA", &gl4es_settings_t::vabgra},
    {"LIBGL_BLENDCOLOR", &gl4es_settings_t::blendcolor},
    {"LIBGL_BLENDHACK", &gl4es_settings_t::blendhack},
    {"LIBGL_NOHIGHP", &gl4es_settings_t::nohighp},
    {"LIBGL_NOPSA", &gl4es_settings_t::nopsa},
    {"LIBGL_USEVBO", &gl4es_settings_t::usevbo},
    {"LIBGL_NOARBPROGRAM", &gl4es_settings_t::noarbprogram},
    {"LIBGL_BLITFB0", &gl4es_settings_t::blitfb0},
};

// Only variables that are set overwrite a field; the others keep what the defaults or the port's
// hook left there.
void ReadEnvironment() {
    for (const Variable &variable : kVariables) {
        // Left uninitialised on purpose of the check below: it is read only after ReadVariable
        // returned true and so has written it.
        int value;
        if (ReadVariable(variable.name, &value)) {
            gl4es_settings.*variable.setting = value;
            gl4es_log_print("%s read as %d\n", variable.name, value);
        }
    }
    int fb;
    if (ReadVariable("LIBGL_FB", &fb)) {
        // LIBGL_FB is kept out of the table because one number drives two fields. 1 sets usefb
        // alone, 2 sets usefb and usefbo, and any other number changes neither, although it is
        // still logged.
        if (fb == 1 || fb == 2) {
            gl4es_settings.usefb = 1;
        }
        if (fb == 2) {
            gl4es_settings.usefbo = 1;
        }
        gl4es_log_print("LIBGL_FB read as %d\n", fb);
    }
    snprintf(gl4es_settings.version, sizeof gl4es_settings.version, "%d.%d host stand-in",
             gl4es_settings.gl / 10, gl4es_settings.gl % 10);
}

void LoadArchive() {
    int forbidden = 0;
    // The environment is asked only when the setting does not already forbid the archive.
    if (gl4es_settings.nopsa || (ReadVariable("LIBGL_NOPSA", &forbidden) && forbidden)) {
        return;
    }
    // Opening the file is the whole test; its content is not read. A missing archive is the
    // ordinary case on a first run, so it is passed over without a message or a count.
    FILE *archive = fopen(ARCHIVE_PATH, "r");
    if (!archive) {
        return;
    }
    fclose(archive);
    counters.archiveLoads++;
    gl4es_log_print("shader archive loaded\n");
}

void SaveArchive() {
    // The same setting that blocks loading blocks saving, so a run with nopsa leaves an existing
    // archive as it was.
    if (gl4es_settings.nopsa) {
        return;
    }
    // Write mode replaces an earlier archive instead of adding to it. If the file cannot be
    // opened, shutdown goes on and archiveSaves does not rise.
    FILE *archive = fopen(ARCHIVE_PATH, "w");
    if (!archive) {
        return;
    }
    fputs("gl4es stand-in shader archive\n", archive);
    fclose(archive);
    counters.archiveSaves++;
}

}  // namespace

extern "C" {

// Takes printf-style arguments, and the caller supplies the newline. A suppressed message is
// neither printed nor counted, so the messages counter matches the lines that went to stdout.
void gl4es_log_print(const char *format, ...) {
    if (!MessagesAllowed()) {
        return;
    }
    counters.messages++;
    fputs("LIBGL: ", stdout);
    va_list args;
    va_start(args, format);
    vprintf(format, args);
    va_end(args);
}

void gl4es_initialise(void) {
    counters.initialiseCalls++;
    // The old value is tested before the increment, so only the first call gets past. After three
    // calls initialiseCalls is 3 and startups is 1. The counter is raised before the work begins,
    // so a nested call during start-up returns at once too.
    if (callCounter++) {
        return;
    }
    counters.startups++;
    // The defaults come before the port's hook because they wipe the record; the other way round,
    // any setting the hook made would be lost.
    KitDefaults();
    gl4es_port_startup();

    int quiet;
    // Read ahead of the other variables so that it already governs the first message below. Any
    // non-zero number becomes 1, and when the variable is unset quiet keeps its present value.
    if (ReadVariable("LIBGL_NOBANNER", &quiet)) {
        gl4es_settings.quiet = quiet ? 1 : 0;
    }
    gl4es_log_print("gl4es host stand-in starting\n");
    ReadEnvironment();
    gl4es_log_print("version %s\n", gl4es_settings.version);
    // Cleared first so that the test after the call can tell a refusal, which leaves it null, from
    // an opened library.
    glesHandle = nullptr;
    ogles2_open_gl4es(&glesHandle);
    // A missing library does not stop the start-up. The OpenGL entries tolerate it by doing
    // nothing, so the remaining steps still run.
    if (!glesHandle) {
        gl4es_log_print("no OpenGL ES 2 library: nothing will be drawn\n");
    }
    LoadArchive();
    initialyzeENV_gl4es();
}

// Nothing here checks that start-up ran or that this is the first close, so each call counts,
// saves the archive and runs the hook again. The call counter is not reset, so a later
// gl4es_initialise returns early unless Gl4esStub_ResetStartup comes between.
void gl4es_close(void) {
    counters.closes++;
    gl4es_log_print("gl4es host stand-in shutting down\n");
    SaveArchive();
    shutdownENV_gl4es();
}

// Hands out the live record and not a snapshot, so values seen through the pointer change as
// further calls are made, and drop to zero on a reset.
const struct Gl4esStartupCounters *Gl4esStub_StartupCounters(void) { return &counters; }

void *Gl4esStub_GlesHandle(void) { return glesHandle; }

// Clearing the call counter is what lets the next gl4es_initialise run in full. The library handle
// is only forgotten, not closed, and the cached OpenGL entries are untouched;
// Gl4esStub_ResetEntries clears those.
void Gl4esStub_ResetStartup(void) {
    callCounter = 0;
    counters = Gl4esStartupCounters{};
    memset(&gl4es_settings, 0, sizeof gl4es_settings);
    glesHandle = nullptr;
}

}  // extern "C"
