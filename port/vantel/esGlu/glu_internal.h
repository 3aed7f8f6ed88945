// Inside the library: what GLUT's files and the main loops share.
#pragma once

#include "port/vantel/es_util.h"
#include "port/vantel/include/vantel.h"
#include "port/vantel/services.h"
#include "port/vantel/window_layer.h"

// One of GLUT's W/ texts, while glu_debug is set.
void GluWarn(const char *text);

// Stops the program as the C library's assertion does when GLUT is used before its initialisation.
void GluCheckInitialised(int line, const char *function);
#define GLU_CHECK_INITIALISED() GluCheckInitialised(__LINE__, __func__)

extern "C" {

extern int16_t gluGameModeQueried;  // glutGameModeGet asked whether game mode is on
extern int16_t gluGameModeEntered, gluGameModeEntered2;

}  // extern "C"
