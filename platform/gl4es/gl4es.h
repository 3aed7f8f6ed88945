// gl4es's settings record, its start-up and shutdown hooks and its log print, as the port layer
// sees them. What the hooks, as changed for this port, call of the option layer is declared in
// port/gl4es_options/gl4es_hooks.h.
#pragma once

extern "C" {

// gl4es's global settings, cleared and filled from its LIBGL_ variables at start-up; the option
// layer's push then writes the 27 options straight into it.
struct gl4es_settings_t {
    int alphahack;       // LIBGL_ALPHAHACK
    int es;              // GLES back-end version: 1 = GLES 1.1, 2 = GLES 2.0
    int usefb;           // framebuffer output (LIBGL_FB 1 or 2)
    int usefbo;          // framebuffer object (LIBGL_FB 2)
    int blitfullscreen;  // a full-framebuffer blit to framebuffer 0 triggers the swap
    int forcenpot;
    int showfps;
    int gl;              // target OpenGL version times ten
    int logshader;       // log shader compile errors
    int mipmap;          // 1 = automatic mipmaps forced, 3 = mipmaps ignored
    int nodownsampling;
    int nolumalpha;
    int novaocache;
    int recyclefbo;
    int silentstub;
    int stacktrace;
    int texcopy;
    int fboforcetex;
    int vabgra;
    int vsync;           // read from no variable; only the push writes it
    int blendcolor;
    int blendhack;
    int quiet;           // LIBGL_NOBANNER: no start-up messages
    int nohighp;
    int nopsa;           // no precompiled shader archive: nothing loaded, nothing saved
    int usevbo;
    int noarbprogram;
    int blitfb0;
    char version[64];    // derived at start-up from the target version it read
};
extern struct gl4es_settings_t gl4es_settings;

// The static constructor and destructor of the kit (the host executable runs them from its
// start-up object; tests call them directly).
void gl4es_initialise(void);
void gl4es_close(void);

// Two of gl4es's OpenGL entries by the names they carry (gl4es_gl.h declares them under their
// OpenGL names), for the port's code that also sees the OpenGL ES 2 header: gl4es's extension
// string and its error queue, which are gl4es's own and not the driver's.
const unsigned char *gl4es_glGetString(unsigned int name);
unsigned int gl4es_glGetError(void);

// gl4es's log print: "LIBGL: " and the formatted text on standard output, nothing added after
// it, only while the port's logging switch gl4es_banner is set and the quiet setting is 0.
void gl4es_log_print(const char *format, ...) __attribute__((format(printf, 1, 2)));

}  // extern "C"
