// The live copy of the configuration file's reader and writer, the value step and the command
// step, and the creation path that writes a default file and pushes its gl4es options on the first
// run.

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "platform/amiga/dos.h"
#include "platform/amiga/exec.h"
#include "platform/amiga/utility.h"
#include "port/gl4es_options/option_steps.h"
#include "port/gl4es_options/vantel_options.h"

extern "C" {
struct vantel_options_t options;
}

namespace vantel_options {
namespace {

// The live copy's working storage; the value step uses its file handle too.
CfgStorage live;

// The live file's pairs: the shared ones, then the gl4es options, each carrying its name as key
// and comment.
const CfgPair<vantel_options_t> kFile[] = {
#define VANTEL_PAIR(comment, key, field, def) {comment, #key, &vantel_options_t::field, def},
#define VANTEL_GL4ES_PAIR(name, def, ...) {#name, #name, &vantel_options_t::name, def},
    VANTEL_PAIRS(VANTEL_PAIR) VANTEL_GL4ES_OPTIONS(VANTEL_GL4ES_PAIR, VANTEL_GL4ES_PAIR)
#undef VANTEL_PAIR
#undef VANTEL_GL4ES_PAIR
};
static_assert(std::size(kFile) == 78);

const char kHeader[] = "# vantel.cfg: option file of the Vantel library\n";

void RunCommand(const char *buffer) {
    IDOS->SystemTags(buffer, SYS_Input, static_cast<uintptr_t>(0), SYS_Output, static_cast<uintptr_t>(0),
                     NP_Priority, static_cast<uintptr_t>(0), SYS_Asynch, static_cast<uintptr_t>(FALSE), TAG_END);
}

// First run: the folder, a default file, and every gl4es option's value file and variable, in the
// file's order.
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
    for (const Gl4esOption &option : kGl4esOptions) {
        int32_t number, variable;
        if (!OptionValues(option, options.*option.field, &number, &variable)) {
            continue;
        }
        ValueStep(option.name, number);
        if (buffer) {
            SetenvStep(buffer, option.name, variable);
            NoteVariableSet(option);
        }
    }
    IExec->FreeVec(buffer);
}

}  // namespace

void ValueStep(const char *name, int32_t number) {
    char path[96];
    char text[16];
    snprintf(path, sizeof path, VANTEL_FOLDER "/%s", name);
    snprintf(text, sizeof text, "%d\n", number);
    live.file = fopen(path, "w");
    if (!live.file) {
        return;
    }
    fputs(text, live.file);
    fclose(live.file);
    live.file = nullptr;
}

void SetenvStep(char *buffer, const char *name, int32_t value) {
    IUtility->SNPrintf(buffer, kCommandBufferSize, "setenv %s %d", name, value);
    RunCommand(buffer);
}

void UnsetenvStep(char *buffer, const char *name) {
    IUtility->SNPrintf(buffer, kCommandBufferSize, "unsetenv %s", name);
    RunCommand(buffer);
}

void ResetConfigurationState() {
    memset(live.keyHolder, 0, sizeof live.keyHolder);
    live.valueHolder = 0;
}

}  // namespace vantel_options

using namespace vantel_options;

extern "C" {

void load_cfg_egl(void) {
    if (vantel_debug) {
        puts("-------- enter on load_cfg_egl --------");
    }
    // legacy_alphahack has no pair: the live copy never touches it.
    StoreDefaults(kFile, options);
    live.file = fopen(VANTEL_CFG, "r");
    if (!live.file) {
        // Only a file that does not exist is created; one that exists but cannot be read keeps
        // its content, and this run goes on with the defaults.
        if (errno == ENOENT) {
            CreationPath();
        }
        return;
    }
    ReadKeyLines(live, kFile, options);
    fclose(live.file);
    live.file = nullptr;
}

void write_cfg_egl(void) {
    if (vantel_debug) {
        puts("-------- enter on write_cfg_egl --------");
    }
    WriteFile(live, kHeader, kFile, options);
}

}  // extern "C"
