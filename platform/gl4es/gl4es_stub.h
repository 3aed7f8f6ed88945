// Test hooks of the gl4es stand-in: what its start-up, its states and its entry points saw, and
// the resets back to program start. Only stand-ins, tests and benchmarks include this; the
// system's code never does.
#pragma once

#include "platform/gl4es/gl4es.h"
#include "platform/gl4es/glstate.h"

extern "C" {

// ---- start-up and shutdown ----
struct Gl4esStartupCounters {
    int initialiseCalls;   // every call of gl4es_initialise, the ignored ones included
    int startups;          // calls that ran the start-up
    int closes;            // gl4es_close calls
    int archiveLoads;      // "PROGDIR:.gl4es.psa" read at start-up
    int archiveSaves;      // "PROGDIR:.gl4es.psa" written at shutdown
    int messages;          // log prints that passed the message rule
};
const struct Gl4esStartupCounters *Gl4esStub_StartupCounters(void);
// The library handle the loader stored into gl4es's cell (null when it refused).
void *Gl4esStub_GlesHandle(void);
// Back to program start: call counter, counters, settings and handle.
void Gl4esStub_ResetStartup(void);

// ---- states, swaps and entry points ----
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
// Forgets the OpenGL ES 2 entries gl4es fetched (a test reopens the library), and gl4es's own
// extension string and errors below.
void Gl4esStub_ResetEntries(void);
// gl4es's glGetString(GL_EXTENSIONS) answers this text from now on (null: the driver's, passed
// through).
void Gl4esStub_SetExtensions(const char *extensions);
// gl4es's glGetError answers this error, once, before the driver's.
void Gl4esStub_RaiseError(unsigned int error);

}  // extern "C"
