// The ES utility functions' words for the library's own parts (window opener, GLUT, main loops).
// Not for programs.
#pragma once

#include <sys/time.h>

#include <cstdint>

#include "port/vantel/include/vantel.h"

extern "C" {

// The time of the previous frame: the main loops measure each frame from it.
extern struct timeval es_frame_time;

// One byte per key code, 1 while the key is held.
extern uint8_t key_state_table[256];
// Sets one entry; keys outside 0-255 change nothing.
void es_key_table_set(int32_t key, uint8_t value);

// The record that esInitKeyTable gives the key table's handlers to (it has no record of the
// program's): gluKeyboardCallback and gluKeyboardUpCallback hold handlers taking the record's
// arguments (record, key, x, y). GLUT's key delivery should call this record's two callbacks as
// well as the program's.
extern ESContext es_key_record;

extern uint32_t last_gl_error;
extern char last_gl_error_location[1024];

}  // extern "C"
