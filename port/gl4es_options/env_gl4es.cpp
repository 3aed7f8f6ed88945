// The gl4es environment push and clean-up: each of the 27 gl4es options goes into its value file,
// its LIBGL_ variable and gl4es's settings record. Also the trace switch and the one-value writers.

#include <cstdio>

#include "platform/amiga/exec.h"
#include "platform/gl4es/gl4es.h"
#include "port/gl4es_options/option_steps.h"
#include "port/gl4es_options/vantel_options.h"

extern "C" {
int16_t vantel_debug = 0;
int32_t env_armed = 0;
}

namespace vantel_options {
namespace {

// The variables set in this run, by push-order index.
uint32_t variablesSet;

// The gl4es setting each option writes, in push order (LIBGL_FB writes two, below).
int gl4es_settings_t::*const kSettings[kGl4esOptionCount] = {
    &gl4es_settings_t::alphahack,      &gl4es_settings_t::es,          &gl4es_settings_t::usefb,
    &gl4es_settings_t::blitfullscreen, &gl4es_settings_t::forcenpot,   &gl4es_settings_t::showfps,
    &gl4es_settings_t::gl,             &gl4es_settings_t::logshader,   &gl4es_settings_t::mipmap,
    &gl4es_settings_t::nodownsampling, &gl4es_settings_t::nolumalpha,  &gl4es_settings_t::novaocache,
    &gl4es_settings_t::recyclefbo,     &gl4es_settings_t::silentstub,  &gl4es_settings_t::stacktrace,
    &gl4es_settings_t::texcopy,        &gl4es_settings_t::fboforcetex, &gl4es_settings_t::vabgra,
    &gl4es_settings_t::vsync,          &gl4es_settings_t::blendcolor,  &gl4es_settings_t::blendhack,
    &gl4es_settings_t::quiet,          &gl4es_settings_t::nohighp,     &gl4es_settings_t::nopsa,
    &gl4es_settings_t::usevbo,         &gl4es_settings_t::noarbprogram, &gl4es_settings_t::blitfb0,
};
constexpr int kFramebuffer = 2;

void WriteSetting(int index, int32_t fieldValue, int32_t variable) {
    if (index == kFramebuffer) {
        // gl4es sets framebuffer output for the variable values 1 and 2, the framebuffer object for 2.
        gl4es_settings.usefb = 1;
        if (fieldValue == 1) {
            gl4es_settings.usefbo = 1;
        }
        return;
    }
    gl4es_settings.*kSettings[index] = variable;
}

void PrintArmedTrace() {
    puts("-------- enter on initialyzeENV_gl4es --------");
    printf("options.egldebug == %d\n", options.egldebug);
    for (const Gl4esOption &option : kPushOrder) {
        printf("options.%s == %d\n", option.name, options.*option.field);
    }
}

void Push() {
    gl4es_banner = 0;
    for (int index = 0; index < kGl4esOptionCount; index++) {
        const Gl4esOption &option = kPushOrder[index];
        int32_t fieldValue = options.*option.field;
        int32_t variable, number;
        if (!OptionValues(index, fieldValue, &variable, &number)) {
            continue;
        }
        char *buffer = static_cast<char *>(IExec->AllocVecTags(kCommandBufferSize, TAG_END));
        ValueStep(option.name, number);
        if (buffer) {
            SetenvStep(buffer, option.name, variable);
            NoteVariableSet(index);
        }
        WriteSetting(index, fieldValue, variable);
        IExec->FreeVec(buffer);
    }
    env_armed = 0;
    if (vantel_debug) {
        puts("-------- initialyzeENV_gl4es is initialyzed now!! --------");
    }
}

}  // namespace

void NoteVariableSet(int index) { variablesSet |= 1u << index; }

bool TakeVariableSet(int index) {
    bool set = (variablesSet >> index) & 1u;
    variablesSet &= ~(1u << index);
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
    for (int index = 0; index < kGl4esOptionCount; index++) {
        const Gl4esOption &option = kPushOrder[index];
        int32_t variable, number;
        if (OptionValues(index, options.*option.field, &variable, &number)) {
            ValueStep(option.name, number);
        }
        // The variables that this run set are removed, whatever the file says now: an option
        // edited out of range between start and exit must not stay set for good.
        if (buffer && TakeVariableSet(index)) {
            UnsetenvStep(buffer, option.name);
        }
    }
    IExec->FreeVec(buffer);
}

#define VANTEL_DEFINE_WRITER(option, value) \
    void saveENV_##option##_##value(void) { ValueStep(#option, value); }
VANTEL_ONE_VALUE_WRITERS(VANTEL_DEFINE_WRITER)
#undef VANTEL_DEFINE_WRITER

void VantelOptions_ResetForTests(void) {
    options = vantel_options_t{};
    env_armed = 0;
    vantel_debug = 0;
    ForgetVariables();
    ResetConfigurationState();
}

}  // extern "C"
