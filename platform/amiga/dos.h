// dos.library as the port layer uses it: locks, one-level folder creation and shell commands.
// Paths are AmigaOS paths ("SYS:Prefs/Env-Archive"); volumes are folders of the host (volumes.h).
#pragma once

#include "platform/amiga/exec.h"

// A lock on a file or folder; 0 is no lock. Pointer-wide on the host.
typedef intptr_t BPTR;

#define SHARED_LOCK -2
#define ACCESS_READ -2
#define EXCLUSIVE_LOCK -1
#define ACCESS_WRITE -1

// SystemTags tags.
#define SYS_Dummy (TAG_USER + 32)
#define SYS_Input (SYS_Dummy + 1)   // 0x80000021: input handle, 0 for none
#define SYS_Output (SYS_Dummy + 2)  // 0x80000022: output handle, 0 for none
#define SYS_Asynch (SYS_Dummy + 3)  // 0x80000023: run without waiting
#define NP_Dummy (TAG_USER + 1000)
#define NP_Priority (NP_Dummy + 13)  // 0x800003F5: priority of the command's process

// IoErr codes the stand-in reports.
#define ERROR_OBJECT_EXISTS 203
#define ERROR_OBJECT_NOT_FOUND 205
#define ERROR_DISK_WRITE_PROTECTED 214
#define ERROR_REQUIRED_ARG_MISSING 116

struct DOSIFace : Interface {
    BPTR Lock(CONST_STRPTR name, int32 mode);
    int32 UnLock(BPTR lock);
    // Creates one folder (its parent must exist) and returns an exclusive lock on it, or 0.
    BPTR CreateDir(CONST_STRPTR name);
    // Tag/data pairs ending with TAG_END; each data is passed as (uintptr_t). Returns the command's
    // return code, or -1 when it cannot be run.
    int32 SystemTags(CONST_STRPTR command, ...);
    int32 SystemTagList(CONST_STRPTR command, const struct TagItem *tags);
    int32 IoErr();
    int32 SetIoErr(int32 code);  // returns the previous code
    // Text to the program's output stream (standard output on the host), unchanged.
    int32 PutStr(CONST_STRPTR text);
    // Formats as printf does (%ld, %lld, %s, ...) to the output stream; returns the count written.
    int32 Printf(CONST_STRPTR format, ...);
};

extern "C" struct DOSIFace *IDOS;
