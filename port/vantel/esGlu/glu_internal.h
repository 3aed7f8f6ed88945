// Inside the library: the services GLUT's calls stand on, and what its files share.
#pragma once

#include "port/vantel/include/vantel.h"
#include "port/vantel/window_layer.h"

extern "C" {

// The library's printer of GLUT's texts: the formatted text and a line end.
void esPrintMessage(const char *format, ...);
// 1 while the key is held, one entry per key code; the setter ignores keys outside 0-255.
extern uint8_t key_state_table[256];
void es_key_table_set(int32_t key, uint8_t value);
// The record whose keyboard and keyboard-up callbacks keep the key table (esInitKeyTable fills
// them): the GLUes main loop delivers every key to it as well as to the program's record.
extern ESContext es_key_record;
void esSetupWindowView(int32_t width, int32_t height);

}  // extern "C"

// One of GLUT's W/ texts, while glu_debug is set.
void GluWarn(const char *text);

// Stops the program as the C library's assertion does when GLUT is used before its initialisation.
void GluCheckInitialised(int line, const char *function);
#define GLU_CHECK_INITIALISED() GluCheckInitialised(__LINE__, __func__)

extern "C" {

extern int16_t gluGameModeQueried;  // glutGameModeGet asked whether game mode is on
extern int16_t gluGameModeEntered, gluGameModeEntered2;

}  // extern "C"
