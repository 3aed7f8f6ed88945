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


// A device that OpenDevice can find. open fills the request (io_Device, io_Unit) and returns 0, or
// returns an error code; beginIO starts a request and, unless it finished at once with IOF_QUICK
// kept, replies it later with ReplyMsg; abortIO asks a running request to end. Interfaces of a
// device base go through getInterface/dropInterface as for libraries.
struct AmigaStubDevice {
    const char *name;
    int8 (*open)(struct IORequest *request, uint32 unit, uint32 flags);
    void (*close)(struct IORequest *request);
    void (*beginIO)(struct IORequest *request);
    void (*abortIO)(struct IORequest *request);
    struct Interface *(*getInterface)(struct Library *base, const char *name, uint32 version);
    void (*dropInterface)(struct Interface *interface);
};
void AmigaStub_RegisterDevice(const struct AmigaStubDevice *device);
void AmigaStub_UnregisterDevice(const char *name);
// Lets GetInterface reach the owner of a base that did not come from OpenLibrary (a device's).
void AmigaStub_RegisterBase(struct Library *base, const struct AmigaStubLibrary *owner);
void AmigaStub_UnregisterBase(struct Library *base);

struct AmigaExecIOCounters {
    int ports;              // live message ports (AllocSysObjectTags/CreateMsgPort)
    int requests;           // live I/O requests
    int objectFailures;     // system objects refused by fault injection
    int badObjectFrees;     // FreeSysObject of an object that is not live, or of the wrong type
    int devicesOpen;        // OpenDevice successes minus CloseDevice calls
    int deviceOpenFailures;
    int badDeviceCloses;    // CloseDevice of a request whose device is not open
    int signalsAllocated;   // live allocated signal bits, all tasks
    int cacheClears;        // CacheClearE calls
    int deadPortReads;      // GetMsg on a message port that was deleted (freed memory on AmigaOS)
};
const struct AmigaExecIOCounters *AmigaStub_ExecIOCounters(void);
// Fault injection: the n-th system object from now (1 = the next) is refused; 0 turns it off.
void AmigaStub_FailSysObject(int nth);
// The n-th OpenDevice from now fails with IOERR_OPENFAIL before the device is asked.
void AmigaStub_FailOpenDevice(int nth);

// The last CacheClearE call: address, length and caches (all 0 before the first).
void AmigaStub_LastCacheClear(APTR *address, uint32 *length, uint32 *caches);

// The signals a task has received and not yet taken.
uint32 AmigaStub_TaskSignals(struct Task *task);
// Signal calls made by the calling thread so far: a device's thread learns from it that a
// callback it ran signalled a task.
uint64_t AmigaStub_SignalsSentByThread(void);

// The processor that GetCPUInfoTags describes. Each field is answered only when its bit is set in
// answered (1 << (tag - GCIT_Family)); a tag left unanswered leaves the caller's variable as it
// was. Strings are kept by the caller of AmigaStub_SetCPUInfo.
struct AmigaStubCPUInfo {
    uint32 family;
    uint32 model;
    const char *modelString;
    uint32 version;
    const char *versionString;
    uint64_t frontsideSpeed;  // Hz
    uint64_t processorSpeed;  // Hz
    uint32 l1CacheSize;
    uint32 l2CacheSize;
    uint32 l3CacheSize;
    uint32 vectorUnit;
    uint32 answered;
};
#define AMIGASTUB_CPU_ALL 0x7FFu
void AmigaStub_SetCPUInfo(const struct AmigaStubCPUInfo *info);
// Back to the default processor: a G4 PowerPC 74xx (Apollo) at 1 GHz with AltiVec.
void AmigaStub_ResetCPUInfo(void);
// Clears the I/O counters and fault injection (live objects stay live).
void AmigaStub_ResetExecIO(void);

}  // extern "C"
