// The library's resource words, for its own parts (window, EGL, GLUT, main loops): the libraries
// and devices OpenAmigaResources opens, and the time it started the timer at. Not for programs.
#pragma once

#include <cstdarg>

#include "platform/amiga/console.h"
#include "platform/amiga/exec.h"
#include "platform/amiga/graphics.h"
#include "platform/amiga/intuition.h"
#include "platform/amiga/timer.h"
#include "port/vantel/include/vantel.h"

// Interfaces whose calls the library's parts declare in the stand-ins' headers as they need them.
struct P96IFace;
struct KeymapIFace;
struct IconIFace;
struct AslIFace;
struct LayersIFace;
struct LowLevelIFace;

extern "C" {

// IntuitionBase/IIntuition and GfxBase/IGraphics are the words SDL2's driver shares
// (platform/amiga/intuition.h, graphics.h); OGLES2Base/IOGLES2 are the loader's.
extern struct Library *P96Base;
extern struct P96IFace *IP96;
extern struct Library *KeymapBase;
extern struct KeymapIFace *IKeymap;
extern struct Library *IconBase;
extern struct IconIFace *IIcon;
extern struct Library *AslBase;
extern struct AslIFace *IAsl;
extern struct Library *LayersBase;
extern struct LayersIFace *ILayers;
extern struct Library *LowLevelBase;
extern struct LowLevelIFace *ILowLevel;

extern struct MsgPort *timer_port;
extern uint32 timer_sigmask;
extern struct TimeRequest *timer_request;
extern struct Device *TimerBase;
extern struct TimerIFace *ITimer;
extern struct IOStdReq console_request;
extern struct Device *ConsoleDevice;
extern struct ConsoleIFace *IConsole;

// GLUT's elapsed time counts from it. Taken once, through the C library's timer, by whatever
// comes first: the first opening of timer.device or the first read of GLUT's clock, so that a
// program that asks the time or sets a timer before it opens a window counts from then too.
// Zero until it is taken.
extern struct TimeVal vantel_start_time;

// The last text DrawWindowText formatted.
extern char draw_text_buffer[256];

}  // extern "C"

// Texts the library prints stand in for a missing string (no GL context, a tag Exec left
// unanswered) with "unknown".
inline const char *vantel_text(const char *text) { return text ? text : "unknown"; }

extern "C" {
// Trace lines "LABEL" then "VALUE\n" for each pair: all of them while vantel_debug is set, then all
// again while glu_debug is set.
void vantel_trace_pairs(const char *const *labels, const long *values, int count);
// Formats into a 1,024-byte buffer (longer texts are cut to 1,023 characters), prints it, with a
// line end when asked, and flushes standard output. A null format prints nothing.
void vantel_print_formatted(const char *format, va_list args, int lineEnd);
// The whole file as one NUL-terminated text, ending at the bytes actually read; null when it
// cannot be opened, sized or read, or no memory is left. Only a plain file is read: a folder, a
// device or a FIFO is refused at once, before anything is opened. The caller frees it.
char *vantel_read_text(const char *path);
// Takes vantel_start_time now unless it was taken before.
void vantel_take_start_time(void);
// One line of a GL string through IOGLES2 (format with one %s), "unknown" when there is none.
void vantel_print_gl_string(const char *format, uint32 name);
// The context's vendor, renderer, version and shading language lines, in that order.
void vantel_print_gl_strings(void);
}
