// Test hooks of the engine stand-in: console capture, the drop handler of its frame loop, zone
// counters and fault injection, the hand-driven clock, a full disk, the archives it pretends to
// have loaded and the command buffer's wait. Only stand-ins, tests and benchmarks include this;
// the system's code never does.
#pragma once

#include "platform/engine/qcommon.h"

extern "C" {

// Tests capture console output; null restores standard output.
typedef void (*printHook_t)(const char *text);
void Com_SetPrintHook(printHook_t hook);

// Where an ERR_DROP goes: the frame loop installs a handler; without one a drop is fatal too.
typedef void (*dropHandler_t)(const char *message);
void Com_SetDropHandler(dropHandler_t handler);

// Zone blocks allocated and not yet freed, and allocations since start.
int Z_LiveBlocks(void);
int Z_TotalAllocations(void);
// Fault injection: the n-th allocation from now (1 = the next) fails. With fatal set it is the
// engine's fatal error, as for a real exhausted zone; otherwise Z_Malloc returns null.
void Z_InjectFailure(int nth, qboolean fatal);

// True while a "wait" holds the rest of the command buffer back.
qboolean Cbuf_Waiting(void);

// Tests drive the clock by hand: while manual, Sys_ElapsedMilliseconds returns the value set last.
void Sys_SetManualClock(qboolean manual, int now);
void Sys_AdvanceClock(int ms);

// Fault injection for the file layer: a full disk. With no free inodes, Sys_OpenFile refuses to
// open a file for writing and Sys_MakeDirectory to make a folder that does not exist yet, both
// with ENOSPC; with no free blocks, a file opened for writing is created but every write to it
// fails with ENOSPC. Reading is never affected. SYS_DISK_OK ends the fault.
typedef enum { SYS_DISK_OK, SYS_DISK_NO_INODES, SYS_DISK_NO_SPACE } sysDiskFault_t;
void Sys_SetDiskFault(sysDiskFault_t fault);

// Archives this client has loaded, by referenced name and checksum (the stand-in loads no real
// archives: tests list them here).
void FS_AddLoadedPak(const char *name, int checksum);
void FS_ClearPaks(void);

}  // extern "C"
