// Test hooks of the Exec stand-in: registration of libraries, counters, fault injection and the
// call log. Only stand-ins, tests and host set-up include this; the system's code never does.
#pragma once

#include "platform/amiga/exec.h"

extern "C" {

// A library that OpenLibrary can find. The owner keeps the record alive; the stand-in calls the
// hooks. getInterface returns null when the library has no interface of that name and version.
struct AmigaStubLibrary {
    const char *name;
    struct Library *(*open)(uint32 minVersion);  // null: not openable (missing or too old)
    void (*close)(struct Library *library);
    struct Interface *(*getInterface)(struct Library *library, const char *name, uint32 version);
    void (*dropInterface)(struct Interface *interface);
};
void AmigaStub_RegisterLibrary(const struct AmigaStubLibrary *library);
void AmigaStub_UnregisterLibrary(const char *name);

struct AmigaExecCounters {
    int allocations;       // successful AllocVec/AllocVecTags calls
    int executableAllocations;
    int frees;             // FreeVec calls with a block
    int liveBlocks;
    int badFrees;          // FreeVec of a block that is not live (double free, foreign pointer)
    int opens;             // successful OpenLibrary calls
    int closes;            // CloseLibrary calls with a library
    int interfacesGot;
    int interfacesDropped;
};
const struct AmigaExecCounters *AmigaStub_ExecCounters(void);
// The attributes a live block was taken with; 0xffffffff when the block is not live.
uint32 AmigaStub_BlockAttributes(APTR block);
// Fault injection: the n-th allocation from now (1 = the next) returns null; 0 turns it off.
void AmigaStub_FailAllocation(int nth);
// Clears counters and fault injection (live blocks stay live).
void AmigaStub_ResetExec(void);

// The call log shared by the AmigaOS stand-ins: one line per memory, lock and command call, in
// order ("AllocVec 2048", "FreeVec", "Lock SYS:Prefs", "UnLock", "CreateDir ...",
// "SystemTags setenv LIBGL_ES 2"). It keeps the first 10000 lines after a clear.
int AmigaStub_CallLogCount(void);
const char *AmigaStub_CallLogLine(int index);
void AmigaStub_ClearCallLog(void);
// Appends a line (used by the stand-ins themselves).
void AmigaStub_LogCall(const char *line);

}  // extern "C"
