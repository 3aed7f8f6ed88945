// The OpenGL ES 2 entry loader: opens ogles2.library for gl4es, hands out one forwarder per
// OpenGL ES 2 function, and owns the process-wide library base and interface.
#pragma once

#include <cstdint>

struct Library;
struct OGLES2IFace;

extern "C" {

extern struct OGLES2IFace *IOGLES2;
extern struct Library *OGLES2Base;
extern int16_t ogles2_new_enough;
extern int32_t ogles2_has_program_binary;

// gl4es's start-up opens its OpenGL ES library through this, with its library-handle cell.
void ogles2_open_gl4es(void **libraryHandle);
// gl4es asks for each OpenGL ES 2 function by name.
void *ogles2_getproc_gl4es(const char *name);
void ogles2_close_gl4es(void);
// After a refusal (ogles2_new_enough 0): one line naming the library that is missing or too old
// and the version it needs.
void ogles2_print_refusal(void);
// When ogles2.library or the driver under it is missing or too old: that line, and 1; 0 (nothing
// printed) when both are there and new enough.
int ogles2_print_library_refusal(void);
void *glXGetProcAddress(const char *name);

}  // extern "C"
