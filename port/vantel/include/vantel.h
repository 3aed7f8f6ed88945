/* The Vantel library for programs: EGL 1.4, the native window and its input, GLUT and GLU, the ES
 * utility functions and matrices, platform services and the CPU report, the sound engines and the
 * main loops. One header, C linkage, for C11 and C++17 programs alike.
 *
 * Sizes differ between the 32-bit target and a 64-bit host only where a word holds an address
 * (callbacks, handles); every other word keeps its 32-bit or 16-bit width. */
#ifndef VANTEL_H
#define VANTEL_H

#include <EGL/egl.h>
#include <GLES2/gl2.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* AmigaOS records the library hands around; a program only passes them on. */
struct BitMap;
struct Window;
struct Screen;
struct Library;
struct Interface;
struct OGLES2IFace;

/* ---- library flags and requests shared by the library's parts ---- */
extern int16_t vantel_debug;      /* trace switch of the option layer, agl bridge, EGL and window */
extern int16_t glu_debug;         /* trace switch of the GLU side */
extern int16_t showFPSopenglES;   /* 1: the main loops draw the frame-time text */
extern int16_t quitEgl;           /* set: the EGL main loop ends */
extern int16_t quitGlues;         /* set: the GLUes main loop ends */
extern int16_t ogles2_new_enough; /* cleared when ogles2.library or its driver is too old */
extern int32_t gluWinWidth, gluWinHeight, gluWinPositionX, gluWinPositionY, gluDisplayMode;
extern int16_t gluWinSizeSet, gluWinPositionSet;

/* ogles2.library: the one interface and base of the process. */
extern struct OGLES2IFace *IOGLES2;
extern struct Library *OGLES2Base;

/* ---- the ES context record ---- */
typedef struct ESContext ESContext;

typedef void (*esViewportFunc)(ESContext *context, int32_t width, int32_t height);
typedef void (*esFrameFunc)(ESContext *context);
typedef void (*esKeyFunc)(ESContext *context, unsigned char key, int32_t x, int32_t y);
typedef void (*esUpdateFunc)(ESContext *context, float seconds);
typedef void (*esMouseFunc)(ESContext *context, int32_t x, int32_t y);
typedef void (*esSpareFunc)(ESContext *context);
typedef void (*gluReshapeFunc)(ESContext *context, int32_t width, int32_t height);
typedef void (*gluMouseButtonFunc)(ESContext *context, int32_t button, int32_t state, int32_t x, int32_t y);
typedef void (*gluStateFunc)(ESContext *context, int32_t state);

/* 42 words: 168 bytes on the 32-bit target. A program owns it; esInitContextRecord clears it. */
struct ESContext {
    uint32_t spareWord1;
    uint32_t spareWord2;
    uint32_t scratch;
    int32_t width;
    int32_t height;
    uint32_t spareWord3;
    uint32_t spareWord4;
    uint32_t spareWord5;
    uint32_t spareWord6;
    uint32_t spareWord7;
    uint32_t spareWord8;
    esViewportFunc viewportCallback;
    esFrameFunc frameCallback;
    esSpareFunc spareCallback1;
    esKeyFunc keyCallback;
    esSpareFunc spareCallback2;
    esUpdateFunc updateCallback;
    esSpareFunc spareCallback3;
    esKeyFunc joystickCallback;
    esSpareFunc spareCallback4;
    esSpareFunc spareCallback5;
    esMouseFunc mouseCallback;
    esMouseFunc mouseCallback2;
    uint32_t spareWord9;
    gluReshapeFunc gluReshapeCallback;
    esFrameFunc gluFrameCallback;
    esKeyFunc gluKeyboardCallback;
    esKeyFunc gluKeyboardUpCallback;
    esKeyFunc gluKeyCallback2;
    esKeyFunc gluKeyCallback3;
    gluMouseButtonFunc gluMouseCallback;
    esSpareFunc gluSpareCallback;
    esMouseFunc gluMotionCallback;
    esMouseFunc gluPassiveMotionCallback;
    esFrameFunc gluDrawCallback;
    esKeyFunc gluJoystickCallback;
    uint32_t spareWord10;
    uint32_t gluWindowStatus;
    gluStateFunc gluVisibilityCallback;
    gluStateFunc gluEntryCallback;
    esFrameFunc gluCloseCallback;
    uint32_t spareWord11;
};

/* ==== platform services and CPU report (services, cpu_report) ==== */
/* ==== end platform services and CPU report ==== */

/* ==== ES utility functions (es_util) ==== */
/* ==== end ES utility functions ==== */

/* ==== ES matrix operations (es_matrix): matrices are 16 floats, column-major ==== */
/* ==== end ES matrix operations ==== */

/* ==== foreign-platform entry points (foreign_stubs) ==== */
/* ==== end foreign-platform entry points ==== */

/* ==== EGL 1.4 layer (egl): the entry points are <EGL/egl.h>'s ==== */
/* ==== end EGL 1.4 layer ==== */

/* ==== native window, screen and input (window) ==== */
/* ==== end native window, screen and input ==== */

/* ==== GLUT and GLU emulation (esGlu) ==== */
/* ==== end GLUT and GLU emulation ==== */

/* ==== main loops (main_loops) ==== */
/* ==== end main loops ==== */

/* ==== sound: module player and stream engine (sound) ==== */
/* ==== end sound ==== */

#ifdef __cplusplus
}
#endif

#endif /* VANTEL_H */
