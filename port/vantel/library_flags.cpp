// The words through which the library's parts for programs meet: trace switches, quit requests and
// the window that GLUT's calls ask for. All start at 0.

#include "port/vantel/include/vantel.h"

extern "C" {

int16_t glu_debug = 0;
int16_t showFPSopenglES = 0;
int16_t quitEgl = 0;
int16_t quitGlues = 0;
int32_t gluWinWidth = 0;
int32_t gluWinHeight = 0;
int32_t gluWinPositionX = 0;
int32_t gluWinPositionY = 0;
int32_t gluDisplayMode = 0;
int16_t gluWinSizeSet = 0;
int16_t gluWinPositionSet = 0;

}  // extern "C"
