// AmigaOS volumes on the host: SYS:, ENV: and PROGDIR: are the folders SYS/, ENV/ and PROGDIR/ of
// one root folder, named by the environment variable VELKARN_AMIGA_ROOT (default
// $HOME/.velkarn/amiga). The root is read at every mapping, since gl4es's start-up maps paths
// before main and tests change it between scenarios.
//
// The system's code calls the C library by its plain names on AmigaOS paths. The host executable
// and every test binary are linked with --wrap for fopen, remove, mkdir and getenv (link options
// of platform_amiga), so those calls land here first:
// - a path that starts with a volume name and ':' (letters and digits only, no '/' before the ':')
//   is mapped; an unknown volume fails with ENOENT; any other path passes unchanged;
// - getenv looks at the process environment first (AmigaOS local variables), then at the file
//   ENV:NAME (global variables).
// Nothing here exists on AmigaOS, where volumes are the system's own: only the stand-ins and the
// tests include this header, the system's code never does.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdio>

extern "C" {

// Maps an AmigaOS path to the host. Returns 1 and the host path when it names a volume, 0 and the
// path unchanged when it is a host path, -1 when it names a volume that does not exist. With
// create set, the root and the three volume folders are made when missing (SYS: with its
// standard folder Prefs/Env-Archive), since a volume always exists on AmigaOS.
int AmigaStub_MapPath(const char *path, char *out, size_t outSize, int create);
// The root folder currently in force.
const char *AmigaStub_Root(void);
// Fault injection: while on, every volume is write-protected: opening for writing, creating
// folders and files, removing and the shell's setenv/unsetenv fail (EROFS).
void AmigaStub_WriteProtect(int on);
int AmigaStub_WriteProtected(void);

// The C library's own functions behind the wrappers.
FILE *__real_fopen(const char *path, const char *mode);
int __real_remove(const char *path);
int __real_mkdir(const char *path, mode_t mode);
char *__real_getenv(const char *name);

}  // extern "C"
