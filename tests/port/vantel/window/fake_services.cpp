// The services and window settings the window layer stands on, as small as the tests need them.

#include <sys/time.h>

#include <cstdio>
#include <cstdlib>

#include "platform/amiga/system_libraries.h"
#include "port/vantel/window_layer.h"

extern "C" {

int32_t renderbpp = 0, stencilbpp = 8, vsync = 0, FullScreenActivated = 0;
int16_t fullscreen_request = 0;
struct timeval es_frame_time;
int fakeResourceCloses = 0;

struct AslIFace *IAsl = nullptr;
struct LowLevelIFace *ILowLevel = nullptr;
struct ConsoleIFace *IConsole = nullptr;

void OpenAmigaResources(void) {
    IIntuition = &intuitionStubInterface;
    IGraphics = &graphicsStubInterface;
    IAsl = &aslStubInterface;
    ILowLevel = &lowLevelStubInterface;
    IConsole = &consoleStubInterface;
}
void CloseAmigaResources(void) { fakeResourceCloses++; }
void dumpInfo(void) { puts("dumpInfo"); }
void esFatalExit(void) {
    quitEgl = 1;
    quitGlues = 1;
    CloseAmigaResources();
    fflush(stdout);
    exit(20);
}

}  // extern "C"
