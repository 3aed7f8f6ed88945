// The engine's file system as the game's extensions and the renderer see it: the game's data read
// from fs_homepath/basevkn and fs_basepath/basevkn, and the check of the archives a server
// references.
#pragma once

#include "platform/engine/qcommon.h"

extern "C" {

#define NUM_ID_PAKS 9

// Reads a file of the game's data whole (NUL-terminated); returns its length, or -1 when no search
// folder has it (*buffer is then null). Free with FS_FreeFile.
int FS_ReadFile(const char *qpath, void **buffer);
void FS_FreeFile(void *buffer);

// The engine's file-name comparison: case of ASCII letters ignored, '\\' and ':' equal '/'.
int FS_FilenameCompare(const char *s1, const char *s2);
// True for BASEGAME/pak0 .. BASEGAME/pak8, the engine's own base archives.
qboolean FS_idPak(const char *pak, const char *base, int numPaks);

// The archives the server references (its space-separated checksum and name lists).
void FS_PureServerSetReferencedPaks(const char *pakSums, const char *pakNames);
// Lists the referenced archives this client lacks. With dlstring the list is the download list
// ("@name.pk3@name.pk3" per archive), otherwise the names for the user ("name.pk3 " each).
// True when at least one archive is lacking.
qboolean FS_CompareReferencedPaks(char *neededpaks, int len, qboolean dlstring);

}  // extern "C"
