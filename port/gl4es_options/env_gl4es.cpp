// The gl4es environment push and clean-up: each of the 27 gl4es options goes into its value file,
// its LIBGL_ variable and gl4es's settings record. Also the trace switch and the one-value writers.

#include <cstdio>

#include "platform/amiga/exec.h"
#include "platform/gl4es/gl4es.h"
#include "port/gl4es_options/gl4es_hooks.h"
#include "port/gl4es_options/option_steps.h"
#include "port/gl4es_options/vantel_options.h"

extern "C" {
int16_t vantel_debug = 0;
int32_t env_armed = 0;
}

namespace vantel_options {
namespace {

// The variables set in this run, one bit per entry of kGl4esOptions.
uint32_t variablesSet;
static_assert(kGl4esOptionCount <= 32);

uint32_t Bit(const Gl4esOption &option) { return 1u << (&option - kGl4esOptions); }

void WriteSetting(const Gl4esOption &option, int32_t variable) {
    if (option.rule == ValueRule::Framebuffer) {
        // As gl4es reads the variable: framebuffer output for 1 and 2, the framebuffer object for
        // 2 alone; neither is ever cleared.
        gl4es_settings.*option.setting = 1;
        if (variable == 2) {
            gl4es_settings.usefbo = 1;
        }
        return;
    }
    gl4es_settings.*option.setting = variable;
}

void PrintArmedTrace() {
    puts("-------- enter on initialyzeENV_gl4es --------");
    printf("options.egldebug == %d\n", options.egldebug);
    for (const Gl4esOption *option : kPushOrder) {
        printf("options.%s == %d\n", option->name, options.*option->field);
    }
}

void Push() {
    gl4es_banner = 0;
    for (const Gl4esOption *option : kPushOrder) {
        int32_t number, variable;
        if (!OptionValues(*option, options.*option->field, &number, &variable)) {
            continue;
        }
        char *buffer = static_cast<char *>(IExec->AllocVecTags(kCommandBufferSize, TAG_END));
        ValueStep(option->name, number);
        if (buffer) {
            SetenvStep(buffer, option->name, variable);
            NoteVariableSet(*option);
        }
        WriteSetting(*option, variable);
        IExec->FreeVec(buffer);
    }
    env_armed = 0;
    if (vantel_debug) {
        puts("-------- initialyzeENV_gl4es is initialyzed now!! --------");
    }
}

}  // namespace

void NoteVariableSet(const Gl4esOption &option) { variablesSet |= Bit(option); }

bool TakeVariableSet(const Gl4esOption &option) {
    bool set = (variablesSet & Bit(option)) != 0;
    variablesSet &= ~Bit(option);
    return set;
}

void ForgetVariables() { variablesSet = 0; }

}  // namespace vantel_options

using namespace vantel_options;

extern "C" {

void initialyzeENV_gl4es(void) {
    load_cfg_egl();
    if (options.egldebug == 1) {
        vantel_debug = 1;
    }
    if (env_armed != 1) {
        env_armed = 1;
        if (vantel_debug) {
            PrintArmedTrace();
        }
        return;
    }
    Push();
}

void shutdownENV_gl4es(void) {
    gl4es_banner = 0;
    if (vantel_debug) {
        puts("-------- enter on shutdownENV_gl4es --------");
    }
    char *buffer = static_cast<char *>(IExec->AllocVecTags(kCommandBufferSize, TAG_END));
    load_cfg_egl();
    for (const Gl4esOption *option : kPushOrder) {
        int32_t number, variable;
        if (OptionValues(*option, options.*option->field, &number, &variable)) {
            ValueStep(option->name, number);
        }
        // The variables that this run set are removed, whatever the file says now: an option
        // edited out of range between start and exit must not stay set for good.
        if (buffer && TakeVariableSet(*option)) {
            UnsetenvStep(buffer, option->name);
        }
    }
    IExec->FreeVec(buffer);
}

#define VANTEL_DEFINE_ONOFF_WRITERS(name, def, rule, setting, on, off) \
    void saveENV_##name##_##on(void) { ValueStep(#name, on); }           \
    void saveENV_##name##_##off(void) { ValueStep(#name, off); }
#define VANTEL_DEFINE_RANGE_WRITERS(name, def, setting, v0, v1, v2) \
    void saveENV_##name##_##v0(void) { ValueStep(#name, v0); }        \
    void saveENV_##name##_##v1(void) { ValueStep(#name, v1); }        \
    void saveENV_##name##_##v2(void) { ValueStep(#name, v2); }
VANTEL_GL4ES_OPTIONS(VANTEL_DEFINE_ONOFF_WRITERS, VANTEL_DEFINE_RANGE_WRITERS)
#undef VANTEL_DEFINE_ONOFF_WRITERS
#undef VANTEL_DEFINE_RANGE_WRITERS

void VantelOptions_ResetForTests(void) {
    options = vantel_options_t{};
    env_armed = 0;
    vantel_debug = 0;
    gl4es_banner = 0;
    ForgetVariables();
    ResetConfigurationState();
}

}  // extern "C"
