// Test hooks of the system's libraries and devices as Exec finds them: intuition, graphics,
// Picasso96API, keymap, icon, asl, layers and lowlevel (ogles2.library has hooks of its own in
// platform/ogles2/ogles2_stub.h), timer.device and console.device. Only stand-ins, tests and
// program start-up include this.
#pragma once

#include "platform/amiga/exec.h"

extern "C" {

enum {
    AMIGASTUB_PRESENT = 0,       // opens, with its interface "main" version 1 (the default)
    AMIGASTUB_MISSING = 1,       // OpenLibrary answers null, OpenDevice fails
    AMIGASTUB_NO_INTERFACE = 2,  // opens, but GetInterface answers null
    AMIGASTUB_NO_BASE = 3,       // devices only: OpenDevice succeeds and leaves io_Device null
};

// Makes the libraries and both devices findable through Exec. Safe to call any number of times,
// from any static constructor (the records are constant-initialised).
void AmigaStub_RegisterSystemLibraries(void);
// 1 when the name is one of the above, else 0 (and nothing changes).
int AmigaStub_SetLibraryState(const char *name, int state);
int AmigaStub_SetDeviceState(const char *name, int state);
// How many times the library or device is open now (lib_OpenCnt of its base), and how many
// references its interface has; -1 for an unknown name.
int AmigaStub_OpenCount(const char *name);
int AmigaStub_InterfaceReferences(const char *name);
// Every library and device present again (open counts stay what they are).
void AmigaStub_ResetSystemLibraries(void);

}  // extern "C"
