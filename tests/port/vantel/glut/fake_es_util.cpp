// The ES utility words GLUT stands on, as small as these tests need them.

#include <sys/time.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "port/vantel/esGlu/glu_internal.h"

extern "C" {

int32_t renderbpp = 0, stencilbpp = 8, vsync = 0, FullScreenActivated = 0;
int16_t fullscreen_request = 0;
struct timeval es_frame_time;
uint8_t key_state_table[256];
ESContext es_key_record;

void es_key_table_set(int32_t key, uint8_t value) {
    if (key >= 0 && key < 256) key_state_table[key] = value;
}
void esSetupWindowView(int32_t, int32_t) {}
void esPrintMessage(const char *format, ...) {
    va_list args;
    va_start(args, format);
    vprintf(format, args);
    va_end(args);
    putchar('\n');
    fflush(stdout);
}
void esFatalExit(void) {
    quitEgl = quitGlues = 1;
    CloseAmigaResources();
    fflush(stdout);
    exit(20);
}

}  // extern "C"
