// The option record of the Vantel library, `options`: every Vantel setting and every gl4es option
// the port controls, one signed 32-bit field per setting, filled from the configuration file
// "SYS:Prefs/Env-Archive/Vantel/vantel.cfg". Two layouts read and write the same record: the live
// one (load_cfg_egl, write_cfg_egl) of the gl4es option layer, and the older one (load_cfg_glue,
// write_cfg_glue) that the library's own window opener uses.
#pragma once

#include <cstddef>
#include <cstdint>

#include "port/gl4es_options/vantel_debug.h"

// Positions 1 to 34, the same in both layouts.
#define VANTEL_SHARED_FIELDS \
    int32_t bpp; \
    int32_t lister; \
    int32_t fullscreen; \
    int32_t joystick; \
    int32_t vsync; \
    int32_t inputrate; \
    int32_t buffer; \
    int32_t fps; \
    int32_t nostereo; \
    int32_t player1joy; \
    int32_t player2joy; \
    int32_t pngminifying; \
    int32_t pngmagnification; \
    int32_t jpegminifying; \
    int32_t jpegmagnification; \
    int32_t bmpminifying; \
    int32_t bmpmagnification; \
    int32_t tgaminifying; \
    int32_t tgamagnification; \
    int32_t pngbuffer; \
    int32_t jpegbuffer; \
    int32_t bmpbuffer; \
    int32_t tgabuffer; \
    int32_t pngdebug; \
    int32_t jpegdebug; \
    int32_t bmpdebug; \
    int32_t tgadebug; \
    int32_t egldebug; \
    int32_t gludebug; \
    int32_t keysdebug; \
    int32_t benchmark; \
    int32_t envyht; \
    int32_t audiodebug; \
    int32_t ahirequest;

// LIBGL_FORCENPOT to LIBGL_USEVBO, positions 40 to 60 in both layouts.
#define VANTEL_SHARED_GL4ES_FIELDS \
    int32_t LIBGL_FORCENPOT; \
    int32_t LIBGL_FPS; \
    int32_t LIBGL_GL; \
    int32_t LIBGL_LOGSHADERERROR; \
    int32_t LIBGL_MIPMAP; \
    int32_t LIBGL_NODOWNSAMPLING; \
    int32_t LIBGL_NOLUMALPHA; \
    int32_t LIBGL_NOVAOCACHE; \
    int32_t LIBGL_RECYCLEFBO; \
    int32_t LIBGL_SILENTSTUB; \
    int32_t LIBGL_STACKTRACE; \
    int32_t LIBGL_TEXCOPY; \
    int32_t LIBGL_FBOFORCETEX; \
    int32_t LIBGL_VABGRA; \
    int32_t LIBGL_VSYNC; \
    int32_t LIBGL_BLENDCOLOR; \
    int32_t LIBGL_BLENDHACK; \
    int32_t LIBGL_NOBANNER; \
    int32_t LIBGL_NOHIGHP; \
    int32_t LIBGL_NOPSA; \
    int32_t LIBGL_USEVBO;

// The joypads' buttons: live positions 63 to 76, older positions 61 to 74.
#define VANTEL_JOYPAD_FIELDS \
    int32_t j1buttonx; \
    int32_t j1buttona; \
    int32_t j1buttonb; \
    int32_t j1buttony; \
    int32_t j1buttonl; \
    int32_t j1buttonr; \
    int32_t j1buttonstart; \
    int32_t j2buttonx; \
    int32_t j2buttona; \
    int32_t j2buttonb; \
    int32_t j2buttony; \
    int32_t j2buttonl; \
    int32_t j2buttonr; \
    int32_t j2buttonstart;

extern "C" {

// Live layout: 76 fields.
struct vantel_options_t {
    VANTEL_SHARED_FIELDS
    int32_t legacy_alphahack;
    int32_t LIBGL_ALPHAHACK;
    int32_t LIBGL_ES;
    int32_t LIBGL_FB;
    int32_t LIBGL_BLITFULLSCREEN;
    VANTEL_SHARED_GL4ES_FIELDS
    int32_t LIBGL_NOARBPROGRAM;
    int32_t LIBGL_BLITFB0;
    VANTEL_JOYPAD_FIELDS
};

// The older layout of the same record: 74 fields; positions 35, 36, 39 and 61 to 74 differ.
struct vantel_options_glue_t {
    VANTEL_SHARED_FIELDS
    int32_t LIBGL_ALPHAHACK;
    int32_t LIBGL_COPY;
    int32_t LIBGL_ES;
    int32_t LIBGL_FB;
    int32_t LIBGL_FBOMAKECURRENT;
    VANTEL_SHARED_GL4ES_FIELDS
    VANTEL_JOYPAD_FIELDS
};

extern struct vantel_options_t options;

// Live copy: the gl4es option layer's reader and writer.
void load_cfg_egl(void);
void write_cfg_egl(void);
// Library copy, on the older layout; only the library's window opener calls it.
void load_cfg_glue(void);
void write_cfg_glue(void);

// The push and the clean-up of the gl4es options (gl4es's start-up and shutdown call them).
void initialyzeENV_gl4es(void);
void shutdownENV_gl4es(void);
// 1 between the arming and the pushing call of initialyzeENV_gl4es.
extern int32_t env_armed;

// One-value writers: each writes one fixed text into one option value file.
#define VANTEL_ONE_VALUE_WRITERS(X) \
    X(LIBGL_ALPHAHACK, 1) \
    X(LIBGL_ALPHAHACK, 0) \
    X(LIBGL_BLITFB0, 1) \
    X(LIBGL_BLITFB0, 0) \
    X(LIBGL_ES, 2) \
    X(LIBGL_ES, 1) \
    X(LIBGL_FB, 3) \
    X(LIBGL_FB, 2) \
    X(LIBGL_BLITFULLSCREEN, 1) \
    X(LIBGL_BLITFULLSCREEN, 0) \
    X(LIBGL_FORCENPOT, 1) \
    X(LIBGL_FORCENPOT, 0) \
    X(LIBGL_FPS, 1) \
    X(LIBGL_FPS, 0) \
    X(LIBGL_GL, 21) \
    X(LIBGL_GL, 20) \
    X(LIBGL_LOGSHADERERROR, 1) \
    X(LIBGL_LOGSHADERERROR, 0) \
    X(LIBGL_MIPMAP, 3) \
    X(LIBGL_MIPMAP, 1) \
    X(LIBGL_NODOWNSAMPLING, 1) \
    X(LIBGL_NODOWNSAMPLING, 0) \
    X(LIBGL_NOLUMALPHA, 1) \
    X(LIBGL_NOLUMALPHA, 0) \
    X(LIBGL_NOVAOCACHE, 1) \
    X(LIBGL_NOVAOCACHE, 0) \
    X(LIBGL_RECYCLEFBO, 1) \
    X(LIBGL_RECYCLEFBO, 0) \
    X(LIBGL_SILENTSTUB, 1) \
    X(LIBGL_SILENTSTUB, 0) \
    X(LIBGL_STACKTRACE, 1) \
    X(LIBGL_STACKTRACE, 0) \
    X(LIBGL_TEXCOPY, 1) \
    X(LIBGL_TEXCOPY, 0) \
    X(LIBGL_FBOFORCETEX, 1) \
    X(LIBGL_FBOFORCETEX, 0) \
    X(LIBGL_VABGRA, 1) \
    X(LIBGL_VABGRA, 0) \
    X(LIBGL_VSYNC, 1) \
    X(LIBGL_VSYNC, 0) \
    X(LIBGL_BLENDCOLOR, 1) \
    X(LIBGL_BLENDCOLOR, 0) \
    X(LIBGL_BLENDHACK, 1) \
    X(LIBGL_BLENDHACK, 0) \
    X(LIBGL_NOBANNER, 1) \
    X(LIBGL_NOBANNER, 0) \
    X(LIBGL_NOHIGHP, 1) \
    X(LIBGL_NOHIGHP, 0) \
    X(LIBGL_NOPSA, 1) \
    X(LIBGL_NOPSA, 0) \
    X(LIBGL_USEVBO, 1) \
    X(LIBGL_USEVBO, 2) \
    X(LIBGL_USEVBO, 3) \
    X(LIBGL_NOARBPROGRAM, 1) \
    X(LIBGL_NOARBPROGRAM, 0)

#define VANTEL_DECLARE_WRITER(option, value) void saveENV_##option##_##value(void);
VANTEL_ONE_VALUE_WRITERS(VANTEL_DECLARE_WRITER)
#undef VANTEL_DECLARE_WRITER

// Tests: the record to zero (as at program start), the arming flag and the trace switch off, and
// nothing remembered as pushed.
void VantelOptions_ResetForTests(void);

}  // extern "C"

// The record is a fixed row of signed 32-bit fields; both layouts view the same storage.
static_assert(sizeof(vantel_options_t) == 76 * 4);
static_assert(sizeof(vantel_options_glue_t) == 74 * 4);
static_assert(offsetof(vantel_options_t, bpp) == 0);
static_assert(offsetof(vantel_options_t, lister) == 4);
static_assert(offsetof(vantel_options_t, fullscreen) == 8);
static_assert(offsetof(vantel_options_t, joystick) == 12);
static_assert(offsetof(vantel_options_t, vsync) == 16);
static_assert(offsetof(vantel_options_t, inputrate) == 20);
static_assert(offsetof(vantel_options_t, buffer) == 24);
static_assert(offsetof(vantel_options_t, fps) == 28);
static_assert(offsetof(vantel_options_t, nostereo) == 32);
static_assert(offsetof(vantel_options_t, player1joy) == 36);
static_assert(offsetof(vantel_options_t, player2joy) == 40);
static_assert(offsetof(vantel_options_t, pngminifying) == 44);
static_assert(offsetof(vantel_options_t, pngmagnification) == 48);
static_assert(offsetof(vantel_options_t, jpegminifying) == 52);
static_assert(offsetof(vantel_options_t, jpegmagnification) == 56);
static_assert(offsetof(vantel_options_t, bmpminifying) == 60);
static_assert(offsetof(vantel_options_t, bmpmagnification) == 64);
static_assert(offsetof(vantel_options_t, tgaminifying) == 68);
static_assert(offsetof(vantel_options_t, tgamagnification) == 72);
static_assert(offsetof(vantel_options_t, pngbuffer) == 76);
static_assert(offsetof(vantel_options_t, jpegbuffer) == 80);
static_assert(offsetof(vantel_options_t, bmpbuffer) == 84);
static_assert(offsetof(vantel_options_t, tgabuffer) == 88);
static_assert(offsetof(vantel_options_t, pngdebug) == 92);
static_assert(offsetof(vantel_options_t, jpegdebug) == 96);
static_assert(offsetof(vantel_options_t, bmpdebug) == 100);
static_assert(offsetof(vantel_options_t, tgadebug) == 104);
static_assert(offsetof(vantel_options_t, egldebug) == 108);
static_assert(offsetof(vantel_options_t, gludebug) == 112);
static_assert(offsetof(vantel_options_t, keysdebug) == 116);
static_assert(offsetof(vantel_options_t, benchmark) == 120);
static_assert(offsetof(vantel_options_t, envyht) == 124);
static_assert(offsetof(vantel_options_t, audiodebug) == 128);
static_assert(offsetof(vantel_options_t, ahirequest) == 132);
static_assert(offsetof(vantel_options_t, legacy_alphahack) == 136);
static_assert(offsetof(vantel_options_t, LIBGL_ALPHAHACK) == 140);
static_assert(offsetof(vantel_options_t, LIBGL_ES) == 144);
static_assert(offsetof(vantel_options_t, LIBGL_FB) == 148);
static_assert(offsetof(vantel_options_t, LIBGL_BLITFULLSCREEN) == 152);
static_assert(offsetof(vantel_options_t, LIBGL_FORCENPOT) == 156);
static_assert(offsetof(vantel_options_t, LIBGL_FPS) == 160);
static_assert(offsetof(vantel_options_t, LIBGL_GL) == 164);
static_assert(offsetof(vantel_options_t, LIBGL_LOGSHADERERROR) == 168);
static_assert(offsetof(vantel_options_t, LIBGL_MIPMAP) == 172);
static_assert(offsetof(vantel_options_t, LIBGL_NODOWNSAMPLING) == 176);
static_assert(offsetof(vantel_options_t, LIBGL_NOLUMALPHA) == 180);
static_assert(offsetof(vantel_options_t, LIBGL_NOVAOCACHE) == 184);
static_assert(offsetof(vantel_options_t, LIBGL_RECYCLEFBO) == 188);
static_assert(offsetof(vantel_options_t, LIBGL_SILENTSTUB) == 192);
static_assert(offsetof(vantel_options_t, LIBGL_STACKTRACE) == 196);
static_assert(offsetof(vantel_options_t, LIBGL_TEXCOPY) == 200);
static_assert(offsetof(vantel_options_t, LIBGL_FBOFORCETEX) == 204);
static_assert(offsetof(vantel_options_t, LIBGL_VABGRA) == 208);
static_assert(offsetof(vantel_options_t, LIBGL_VSYNC) == 212);
static_assert(offsetof(vantel_options_t, LIBGL_BLENDCOLOR) == 216);
static_assert(offsetof(vantel_options_t, LIBGL_BLENDHACK) == 220);
static_assert(offsetof(vantel_options_t, LIBGL_NOBANNER) == 224);
static_assert(offsetof(vantel_options_t, LIBGL_NOHIGHP) == 228);
static_assert(offsetof(vantel_options_t, LIBGL_NOPSA) == 232);
static_assert(offsetof(vantel_options_t, LIBGL_USEVBO) == 236);
static_assert(offsetof(vantel_options_t, LIBGL_NOARBPROGRAM) == 240);
static_assert(offsetof(vantel_options_t, LIBGL_BLITFB0) == 244);
static_assert(offsetof(vantel_options_t, j1buttonx) == 248);
static_assert(offsetof(vantel_options_t, j1buttona) == 252);
static_assert(offsetof(vantel_options_t, j1buttonb) == 256);
static_assert(offsetof(vantel_options_t, j1buttony) == 260);
static_assert(offsetof(vantel_options_t, j1buttonl) == 264);
static_assert(offsetof(vantel_options_t, j1buttonr) == 268);
static_assert(offsetof(vantel_options_t, j1buttonstart) == 272);
static_assert(offsetof(vantel_options_t, j2buttonx) == 276);
static_assert(offsetof(vantel_options_t, j2buttona) == 280);
static_assert(offsetof(vantel_options_t, j2buttonb) == 284);
static_assert(offsetof(vantel_options_t, j2buttony) == 288);
static_assert(offsetof(vantel_options_t, j2buttonl) == 292);
static_assert(offsetof(vantel_options_t, j2buttonr) == 296);
static_assert(offsetof(vantel_options_t, j2buttonstart) == 300);
static_assert(offsetof(vantel_options_glue_t, bpp) == 0);
static_assert(offsetof(vantel_options_glue_t, lister) == 4);
static_assert(offsetof(vantel_options_glue_t, fullscreen) == 8);
static_assert(offsetof(vantel_options_glue_t, joystick) == 12);
static_assert(offsetof(vantel_options_glue_t, vsync) == 16);
static_assert(offsetof(vantel_options_glue_t, inputrate) == 20);
static_assert(offsetof(vantel_options_glue_t, buffer) == 24);
static_assert(offsetof(vantel_options_glue_t, fps) == 28);
static_assert(offsetof(vantel_options_glue_t, nostereo) == 32);
static_assert(offsetof(vantel_options_glue_t, player1joy) == 36);
static_assert(offsetof(vantel_options_glue_t, player2joy) == 40);
static_assert(offsetof(vantel_options_glue_t, pngminifying) == 44);
static_assert(offsetof(vantel_options_glue_t, pngmagnification) == 48);
static_assert(offsetof(vantel_options_glue_t, jpegminifying) == 52);
static_assert(offsetof(vantel_options_glue_t, jpegmagnification) == 56);
static_assert(offsetof(vantel_options_glue_t, bmpminifying) == 60);
static_assert(offsetof(vantel_options_glue_t, bmpmagnification) == 64);
static_assert(offsetof(vantel_options_glue_t, tgaminifying) == 68);
static_assert(offsetof(vantel_options_glue_t, tgamagnification) == 72);
static_assert(offsetof(vantel_options_glue_t, pngbuffer) == 76);
static_assert(offsetof(vantel_options_glue_t, jpegbuffer) == 80);
static_assert(offsetof(vantel_options_glue_t, bmpbuffer) == 84);
static_assert(offsetof(vantel_options_glue_t, tgabuffer) == 88);
static_assert(offsetof(vantel_options_glue_t, pngdebug) == 92);
static_assert(offsetof(vantel_options_glue_t, jpegdebug) == 96);
static_assert(offsetof(vantel_options_glue_t, bmpdebug) == 100);
static_assert(offsetof(vantel_options_glue_t, tgadebug) == 104);
static_assert(offsetof(vantel_options_glue_t, egldebug) == 108);
static_assert(offsetof(vantel_options_glue_t, gludebug) == 112);
static_assert(offsetof(vantel_options_glue_t, keysdebug) == 116);
static_assert(offsetof(vantel_options_glue_t, benchmark) == 120);
static_assert(offsetof(vantel_options_glue_t, envyht) == 124);
static_assert(offsetof(vantel_options_glue_t, audiodebug) == 128);
static_assert(offsetof(vantel_options_glue_t, ahirequest) == 132);
static_assert(offsetof(vantel_options_glue_t, LIBGL_ALPHAHACK) == 136);
static_assert(offsetof(vantel_options_glue_t, LIBGL_COPY) == 140);
static_assert(offsetof(vantel_options_glue_t, LIBGL_ES) == 144);
static_assert(offsetof(vantel_options_glue_t, LIBGL_FB) == 148);
static_assert(offsetof(vantel_options_glue_t, LIBGL_FBOMAKECURRENT) == 152);
static_assert(offsetof(vantel_options_glue_t, LIBGL_FORCENPOT) == 156);
static_assert(offsetof(vantel_options_glue_t, LIBGL_FPS) == 160);
static_assert(offsetof(vantel_options_glue_t, LIBGL_GL) == 164);
static_assert(offsetof(vantel_options_glue_t, LIBGL_LOGSHADERERROR) == 168);
static_assert(offsetof(vantel_options_glue_t, LIBGL_MIPMAP) == 172);
static_assert(offsetof(vantel_options_glue_t, LIBGL_NODOWNSAMPLING) == 176);
static_assert(offsetof(vantel_options_glue_t, LIBGL_NOLUMALPHA) == 180);
static_assert(offsetof(vantel_options_glue_t, LIBGL_NOVAOCACHE) == 184);
static_assert(offsetof(vantel_options_glue_t, LIBGL_RECYCLEFBO) == 188);
static_assert(offsetof(vantel_options_glue_t, LIBGL_SILENTSTUB) == 192);
static_assert(offsetof(vantel_options_glue_t, LIBGL_STACKTRACE) == 196);
static_assert(offsetof(vantel_options_glue_t, LIBGL_TEXCOPY) == 200);
static_assert(offsetof(vantel_options_glue_t, LIBGL_FBOFORCETEX) == 204);
static_assert(offsetof(vantel_options_glue_t, LIBGL_VABGRA) == 208);
static_assert(offsetof(vantel_options_glue_t, LIBGL_VSYNC) == 212);
static_assert(offsetof(vantel_options_glue_t, LIBGL_BLENDCOLOR) == 216);
static_assert(offsetof(vantel_options_glue_t, LIBGL_BLENDHACK) == 220);
static_assert(offsetof(vantel_options_glue_t, LIBGL_NOBANNER) == 224);
static_assert(offsetof(vantel_options_glue_t, LIBGL_NOHIGHP) == 228);
static_assert(offsetof(vantel_options_glue_t, LIBGL_NOPSA) == 232);
static_assert(offsetof(vantel_options_glue_t, LIBGL_USEVBO) == 236);
static_assert(offsetof(vantel_options_glue_t, j1buttonx) == 240);
static_assert(offsetof(vantel_options_glue_t, j1buttona) == 244);
static_assert(offsetof(vantel_options_glue_t, j1buttonb) == 248);
static_assert(offsetof(vantel_options_glue_t, j1buttony) == 252);
static_assert(offsetof(vantel_options_glue_t, j1buttonl) == 256);
static_assert(offsetof(vantel_options_glue_t, j1buttonr) == 260);
static_assert(offsetof(vantel_options_glue_t, j1buttonstart) == 264);
static_assert(offsetof(vantel_options_glue_t, j2buttonx) == 268);
static_assert(offsetof(vantel_options_glue_t, j2buttona) == 272);
static_assert(offsetof(vantel_options_glue_t, j2buttonb) == 276);
static_assert(offsetof(vantel_options_glue_t, j2buttony) == 280);
static_assert(offsetof(vantel_options_glue_t, j2buttonl) == 284);
static_assert(offsetof(vantel_options_glue_t, j2buttonr) == 288);
static_assert(offsetof(vantel_options_glue_t, j2buttonstart) == 292);
