// gl4es's states in the stand-in: records that are never given back before a reset, so that a
// second free of the same state is seen instead of corrupting the heap.

#include "platform/gl4es/gl4es_stub.h"
#include "platform/gl4es/glstate.h"

#include <string>
#include <vector>

#include "platform/gl4es/gl4es_gl.h"
#include "port/vantel/ogles2_loader.h"

struct glstate_s {
    int id;
    bool freed;
};

namespace {

Gl4esStubCounters counters;
glstate_t *active;

// Never destroyed: gl4es's shutdown runs from a static destructor, after ordinary statics are gone,
// and the records stay reachable until the process ends.
std::vector<glstate_t *> &States() {
    static auto *states = new std::vector<glstate_t *>;
    return *states;
}
std::vector<std::string> &Events() {
    static auto *events = new std::vector<std::string>;
    return *events;
}

bool Known(glstate_t *state) {
    for (glstate_t *s : States()) {
        if (s == state) {
            return true;
        }
    }
    return false;
}

}  // namespace

extern "C" {

glstate_t *NewGLState(glstate_t *, int) {
    glstate_t *state = new glstate_t{static_cast<int>(States().size()) + 1, false};
    States().push_back(state);
    counters.newStates++;
    counters.liveStates++;
    Gl4esStub_Note("NewGLState");
    return state;
}

void ActivateGLState(glstate_t *state) {
    counters.activations++;
    active = state;
    Gl4esStub_Note("ActivateGLState");
}

void gl4es_freeGLState(glstate_t *state) {
    Gl4esStub_Note("gl4es_freeGLState");
    if (!state) {
        return;
    }
    if (!Known(state) || state->freed) {
        counters.doubleFrees++;
        return;
    }
    state->freed = true;
    counters.frees++;
    counters.liveStates--;
    if (state == active) {
        counters.activeFrees++;
        active = nullptr;
    }
}

void GetHardwareExtensions(int) {
    counters.hardwareProbes++;
    Gl4esStub_Note("GetHardwareExtensions");
    typedef const GLubyte *(*GetString)(GLenum);
    GetString getString = reinterpret_cast<GetString>(ogles2_getproc_gl4es("glGetString"));
    if (getString) {
        counters.probesWithDriver++;
        getString(GL_VERSION);
        getString(GL_EXTENSIONS);
    }
}

void gl4es_beforeSwap(void) {
    counters.beforeSwaps++;
    Gl4esStub_Note("gl4es_beforeSwap");
}

void gl4es_afterSwap(void) {
    counters.afterSwaps++;
    Gl4esStub_Note("gl4es_afterSwap");
}

const struct Gl4esStubCounters *Gl4esStub_Counters(void) { return &counters; }

glstate_t *Gl4esStub_ActiveState(void) { return active; }

int Gl4esStub_LogCount(void) { return static_cast<int>(Events().size()); }

const char *Gl4esStub_LogLine(int index) {
    if (index < 0 || index >= static_cast<int>(Events().size())) {
        return nullptr;
    }
    return Events()[index].c_str();
}

void Gl4esStub_Note(const char *event) { Events().push_back(event); }

void Gl4esStub_Reset(void) {
    for (glstate_t *s : States()) {
        delete s;
    }
    States().clear();
    Events().clear();
    counters = Gl4esStubCounters{};
    active = nullptr;
    Gl4esStub_ResetEntries();
}

}  // extern "C"
