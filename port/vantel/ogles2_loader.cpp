// Placeholder until the loader is built: the library is never opened.

#include "port/vantel/ogles2_loader.h"

extern "C" {

struct OGLES2IFace *IOGLES2 = nullptr;
struct Library *OGLES2Base = nullptr;
int16_t ogles2_new_enough = 1;
int32_t ogles2_has_program_binary = 0;

void ogles2_open_gl4es(void **) {}
void *ogles2_getproc_gl4es(const char *) { return nullptr; }
void ogles2_close_gl4es(void) {}
void *glXGetProcAddress(const char *) { return nullptr; }

}  // extern "C"
