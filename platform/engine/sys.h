// The engine's system layer: clock, folders and files.
#pragma once

#include <cstdio>

#include "platform/engine/qcommon.h"

extern "C" {

// Milliseconds since the first call, as a signed 32-bit count that wraps.
int Sys_ElapsedMilliseconds(void);

// Makes one folder with mode 0750; an existing folder counts as success.
qboolean Sys_MakeDirectory(const char *path);
// Opens a file like fopen, refusing folders.
FILE *Sys_OpenFile(const char *path, const char *mode);
// Names of the files (not folders) in a folder whose names end with the extension (compared
// without regard to case; "" takes every file), at most 4095. Null-terminated list; null when none.
char **Sys_ListDirectory(const char *directory, const char *extension, int *numfiles);
void Sys_FreeDirectoryList(char **list);
void Sys_Sleep(int ms);

// Creates the folders of a path (everything up to its last separator). Refuses a path holding
// ".." or "::" with a warning and returns qtrue; a folder that cannot be made is a fatal error.
// Returns qfalse when the folders exist.
qboolean FS_CreatePath(const char *OSPath);

}  // extern "C"
