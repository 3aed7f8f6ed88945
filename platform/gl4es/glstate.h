// gl4es's per-context states, as the agl context bridge uses them, and gl4es's work around a
// buffer swap. The stand-in keeps counters and a call log for tests.
#pragma once

struct glstate_s;
typedef struct glstate_s glstate_t;

extern "C" {

// A new emulated OpenGL state (shared: a state to share objects with, or null).
glstate_t *NewGLState(glstate_t *shared, int es2only);
// gl4es draws with this state from now on.
void ActivateGLState(glstate_t *state);
void gl4es_freeGLState(glstate_t *state);
// Probes the OpenGL ES 2 driver through the current context.
void GetHardwareExtensions(int notest);
void gl4es_beforeSwap(void);
void gl4es_afterSwap(void);

// ---- host-only: what the stand-in saw ----
struct Gl4esStubCounters {
    int newStates;
    int liveStates;
    int activations;
    int frees;
    int doubleFrees;       // gl4es_freeGLState of a state already freed (or never made)
    int activeFrees;       // gl4es_freeGLState of the state gl4es was drawing with
    int hardwareProbes;
    int probesWithDriver;  // probes that reached the driver's glGetString
    int beforeSwaps;
    int afterSwaps;
    int clears;
    unsigned int lastClearMask;
    int viewports;
    int lastViewport[4];
    int finishes;
};
const struct Gl4esStubCounters *Gl4esStub_Counters(void);
glstate_t *Gl4esStub_ActiveState(void);
// The events in order ("NewGLState", "ActivateGLState", "gl4es_freeGLState", "GetHardwareExtensions",
// "gl4es_beforeSwap", "gl4es_afterSwap", "glClear", "glViewport", "glFinish").
int Gl4esStub_LogCount(void);
const char *Gl4esStub_LogLine(int index);
void Gl4esStub_Note(const char *event);
// Frees every state, clears counters, the log and the cached OpenGL ES 2 entries.
void Gl4esStub_Reset(void);

}  // extern "C"
