// Test hooks of the dos.library stand-in: counters, the commands it ran and fault injection. Only
// stand-ins, tests and host set-up include this; the system's code never does.
#pragma once

#include "platform/amiga/dos.h"

extern "C" {

struct AmigaDosCounters {
    int locks;          // locks handed out by Lock and CreateDir
    int unlocks;        // UnLock calls with a live lock
    int liveLocks;
    int badUnlocks;     // UnLock of a lock that is not live
    int dirsCreated;
    int createDirFailures;
    int commands;       // SystemTags calls
    int failedCommands; // of those, the ones that returned non-zero
};
const struct AmigaDosCounters *AmigaStub_DosCounters(void);
// Commands passed to SystemTags since the last reset, in order.
int AmigaStub_CommandCount(void);
const char *AmigaStub_Command(int index);
// The tag list of the last SystemTags call (up to TAG_END, which is not counted).
const struct TagItem *AmigaStub_LastCommandTags(int *count);
// Fault injection: while on, CreateDir fails.
void AmigaStub_FailCreateDir(int on);
// Clears counters, commands and fault injection (live locks stay live).
void AmigaStub_ResetDos(void);

}  // extern "C"
