// gl4es's per-context states, as the agl context bridge uses them, and gl4es's work around a
// buffer swap.
#pragma once

struct glstate_s;
typedef struct glstate_s glstate_t;

extern "C" {

// A new emulated OpenGL state (shared: a state to share objects with, or null).
glstate_t *NewGLState(glstate_t *shared, int es2only);
// gl4es draws with this state from now on.
void ActivateGLState(glstate_t *state);
void gl4es_freeGLState(glstate_t *state);
// Probes the OpenGL ES 2 driver through the current context.
void GetHardwareExtensions(int notest);
void gl4es_beforeSwap(void);
void gl4es_afterSwap(void);

}  // extern "C"
