// The window settings and the fatal end the window layer stands on, as small as the tests need them.

#include <sys/time.h>

#include <cstdio>
#include <cstdlib>

#include "port/vantel/window_layer.h"

extern "C" {

int32_t renderbpp = 0, stencilbpp = 8, vsync = 0, FullScreenActivated = 0;
int16_t fullscreen_request = 0;
struct timeval es_frame_time;

void esFatalExit(void) {
    quitEgl = 1;
    quitGlues = 1;
    CloseAmigaResources();
    fflush(stdout);
    exit(20);
}

}  // extern "C"
