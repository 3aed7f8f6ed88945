// The renderer's window and OpenGL context, opened through SDL2 as the engine's renderer does.
#pragma once

extern "C" {

// Opens the window (r_customwidth x r_customheight, registered by R_RegisterCvars before) and its
// context. Returns 0 on failure (the renderer then runs without a window).
int GLimp_Init(void);
// Draws and presents one frame.
void GLimp_EndFrame(void);
// Destroys the context and the window.
void GLimp_Shutdown(void);

}  // extern "C"
