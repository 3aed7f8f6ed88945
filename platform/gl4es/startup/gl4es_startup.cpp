// Only the host executable carries this: gl4es's static constructor and destructor. Test binaries
// call the hooks themselves, so no test runs the start-up by accident.

#include "platform/gl4es/gl4es.h"

__attribute__((constructor)) static void Gl4esConstructor(void) { gl4es_initialise(); }

__attribute__((destructor)) static void Gl4esDestructor(void) { gl4es_close(); }
