// Host-only control of the ogles2.library and Warp3DNova.library stand-ins: which versions exist,
// which backend draws, and what tests read back. The system's code never calls these.
#pragma once

#include <cstdint>

#include "platform/amiga/exec.h"

extern "C" {

enum {
    OGLES2STUB_BACKEND_MESA = 0,       // real drawing through Mesa's software renderer
    OGLES2STUB_BACKEND_RECORDING = 1,  // every call logged, contexts modelled, no drawing
};

// A version below 0 means the library does not exist. Defaults: ogles2.library 3.3 and
// Warp3DNova.library 54.16, both new enough.
void OGLES2Stub_SetLibraries(int ogles2Version, int ogles2Revision, int w3dnVersion, int w3dnRevision);
// Reads VELKARN_OGLES2_VERSION and VELKARN_W3DN_VERSION ("VERSION.REVISION" or "none"); an unset
// variable keeps the current setting. Returns 0 when a value could not be read.
int OGLES2Stub_ConfigureFromEnvironment(void);
// Whether the library offers its interface "main" version 1 (default yes).
void OGLES2Stub_SetInterfaceAvailable(int available);
// Chooses the backend that the next GetInterface installs (default Mesa).
void OGLES2Stub_SetBackend(int backend);
// Makes both libraries openable through Exec; safe to call any number of times, from any point
// of the program's start (the records it registers are constant-initialised).
void OGLES2Stub_Register(void);
// Back to the defaults: recording log and contexts cleared, every Mesa context destroyed,
// default versions, interface available, Mesa backend.
void OGLES2Stub_Reset(void);

// ---- recording backend ----
#define OGLES2STUB_MAX_TAGS 16
struct OGLES2StubCall {
    char name[40];
    const void *self;      // the interface the call came in through
    char args[160];        // the arguments as text, comma separated
    int tagCount;          // tag lists (create, set params): the items before the end tag
    struct TagItem tags[OGLES2STUB_MAX_TAGS];
};
int OGLES2Stub_CallCount(void);
const struct OGLES2StubCall *OGLES2Stub_Call(int index);  // 0 is the oldest
const struct OGLES2StubCall *OGLES2Stub_LastCall(void);   // null when the log is empty
void OGLES2Stub_ClearCalls(void);
// The next context creation fails and writes the code into the error cell.
void OGLES2Stub_FailNextContext(uint32 errorCode);
void *OGLES2Stub_CurrentContext(void);
int OGLES2Stub_LiveContexts(void);
// Destroys of a context that is not live (already destroyed, or never created).
int OGLES2Stub_BadDestroys(void);
// The answer of the library's own lookup for names it knows beyond the 142 (program binaries).
void *OGLES2Stub_ExtensionAddress(void);

// ---- frames (both backends count swaps; Mesa keeps pixels) ----
int OGLES2Stub_SwapCount(void);
// The last presented frame of any context: RGBA, top row first; null when none was presented.
const uint8_t *OGLES2Stub_LastFrame(int *width, int *height);
// The last frame that this context presented.
const uint8_t *OGLES2Stub_ContextFrame(void *context, int *width, int *height);
// The size of the drawable a context renders into now.
int OGLES2Stub_ContextSize(void *context, int *width, int *height);
// Writes the last presented frame as a PNG. 0 on success, -1 without a frame, -2 on a file error.
int OGLES2Stub_WriteFramePNG(const char *path);
// Whether Mesa could be loaded and initialised (loads it on first call).
int OGLES2Stub_MesaAvailable(void);
// Mesa's own entry point behind one of the 142 functions (null for other names or without Mesa).
void *OGLES2Stub_MesaEntry(const char *name);

}  // extern "C"
