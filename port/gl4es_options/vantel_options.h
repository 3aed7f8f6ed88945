// The option record of the Vantel library, `options`: every Vantel setting and every gl4es option
// the port controls, one signed 32-bit field per setting, filled from the configuration file
// "SYS:Prefs/Env-Archive/Vantel/vantel.cfg". Two layouts read and write the same record: the live
// one (load_cfg_egl, write_cfg_egl) of the gl4es option layer, and the older one (load_cfg_glue,
// write_cfg_glue) that the library's own window opener uses.
#pragma once

#include <cstddef>
#include <cstdint>

#include "port/gl4es_options/gl4es_hooks.h"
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

// 1 between the arming and the pushing call of initialyzeENV_gl4es.
extern int32_t env_armed;

}  // extern "C"

// The gl4es options. An option's key, comment, value file, variable and record field all carry its
// name. An entry gives the option's default (def), its value rule, the field of gl4es's settings
// record that the push writes, and the value-file numbers that the rule can give; the one-value
// writers write exactly these numbers (saveENV_LIBGL_ES_2 writes "2"):
//   ONOFF(name, def, rule, setting, on, off): the field at 1 gives `on`, any other value `off`;
//     with the rule Switch the variable carries the same number, with Framebuffer one less, and
//     the push then sets gl4es's framebuffer settings as gl4es itself does for that variable.
//   RANGE(name, def, setting, v0, v1, v2): the field at 0, 1 or 2 gives v0, v1 or v2 for the
//     value file and the variable alike; any other value leaves the option out altogether.
// First the 21 options that both layouts keep at positions 40 to 60, in the file's order.
#define VANTEL_SHARED_GL4ES_OPTIONS(ONOFF, RANGE) \
    ONOFF(LIBGL_FORCENPOT, 1, Switch, forcenpot, 1, 0) \
    ONOFF(LIBGL_FPS, 0, Switch, showfps, 1, 0) \
    ONOFF(LIBGL_GL, 0, Switch, gl, 21, 20) \
    ONOFF(LIBGL_LOGSHADERERROR, 0, Switch, logshader, 1, 0) \
    ONOFF(LIBGL_MIPMAP, 1, Switch, mipmap, 3, 1) \
    ONOFF(LIBGL_NODOWNSAMPLING, 1, Switch, nodownsampling, 1, 0) \
    ONOFF(LIBGL_NOLUMALPHA, 1, Switch, nolumalpha, 1, 0) \
    ONOFF(LIBGL_NOVAOCACHE, 1, Switch, novaocache, 1, 0) \
    ONOFF(LIBGL_RECYCLEFBO, 0, Switch, recyclefbo, 1, 0) \
    ONOFF(LIBGL_SILENTSTUB, 1, Switch, silentstub, 1, 0) \
    ONOFF(LIBGL_STACKTRACE, 1, Switch, stacktrace, 1, 0) \
    ONOFF(LIBGL_TEXCOPY, 0, Switch, texcopy, 1, 0) \
    ONOFF(LIBGL_FBOFORCETEX, 1, Switch, fboforcetex, 1, 0) \
    ONOFF(LIBGL_VABGRA, 1, Switch, vabgra, 1, 0) \
    ONOFF(LIBGL_VSYNC, 0, Switch, vsync, 1, 0) \
    ONOFF(LIBGL_BLENDCOLOR, 1, Switch, blendcolor, 1, 0) \
    ONOFF(LIBGL_BLENDHACK, 0, Switch, blendhack, 1, 0) \
    ONOFF(LIBGL_NOBANNER, 1, Switch, quiet, 1, 0) \
    ONOFF(LIBGL_NOHIGHP, 0, Switch, nohighp, 1, 0) \
    ONOFF(LIBGL_NOPSA, 1, Switch, nopsa, 1, 0) \
    RANGE(LIBGL_USEVBO, 0, usevbo, 1, 2, 3)

// The 27 options of the live layout, in the order of the configuration file's last block. The
// push and the clean-up take them in the order of the record's fields instead.
#define VANTEL_GL4ES_OPTIONS(ONOFF, RANGE) \
    ONOFF(LIBGL_ALPHAHACK, 0, Switch, alphahack, 1, 0) \
    ONOFF(LIBGL_BLITFB0, 0, Switch, blitfb0, 1, 0) \
    ONOFF(LIBGL_ES, 1, Switch, es, 2, 1) \
    ONOFF(LIBGL_FB, 0, Framebuffer, usefb, 3, 2) \
    ONOFF(LIBGL_BLITFULLSCREEN, 1, Switch, blitfullscreen, 1, 0) \
    VANTEL_SHARED_GL4ES_OPTIONS(ONOFF, RANGE) \
    ONOFF(LIBGL_NOARBPROGRAM, 0, Switch, noarbprogram, 1, 0)

extern "C" {

// One-value writers: each writes one fixed number into one option's value file.
#define VANTEL_DECLARE_ONOFF_WRITERS(name, def, rule, setting, on, off) \
    void saveENV_##name##_##on(void); \
    void saveENV_##name##_##off(void);
#define VANTEL_DECLARE_RANGE_WRITERS(name, def, setting, v0, v1, v2) \
    void saveENV_##name##_##v0(void); \
    void saveENV_##name##_##v1(void); \
    void saveENV_##name##_##v2(void);
VANTEL_GL4ES_OPTIONS(VANTEL_DECLARE_ONOFF_WRITERS, VANTEL_DECLARE_RANGE_WRITERS)
#undef VANTEL_DECLARE_ONOFF_WRITERS
#undef VANTEL_DECLARE_RANGE_WRITERS

// Tests: the record to zero (as at program start), the arming flag, the trace switch and the
// logging switch off, and nothing remembered as pushed.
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
