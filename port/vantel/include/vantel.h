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
/* Opens a library and its interface; the base lands in *base even when it is null. A null interface
 * name asks for "main". The interface, or null (printed) when the library or interface is missing. */
struct Interface *OpenLibraryInterface(struct Library **base, const char *name, uint32_t version,
                                       uint32_t interfaceVersion, const char *interfaceName);
void CloseLibraryInterface(struct Library *base, struct Interface *interface);
/* The libraries, timer.device and console.device the library's parts use. Only what is not open yet
 * is opened; closing releases only what the opener took, and a second close releases nothing. */
void OpenAmigaResources(void);
void CloseAmigaResources(void);
double EClockSeconds(void);     /* the system time when timer.device is not open */
double TimeSeconds(void);
int64_t TimeMicroseconds(void);
uint32_t TimeMilliseconds(void); /* wraps: only the difference of two readings means something */
/* Draws one formatted line (up to 255 characters) into the bitmap, while showFPSopenglES is 1. */
void DrawWindowText(struct BitMap *bitmap, int32_t x, int32_t y, const char *format, ...)
    __attribute__((format(printf, 4, 5)));
/* Prints the formatted text (up to 1,023 characters) as it is, and flushes standard output. */
void LogWarning(const char *format, ...) __attribute__((format(printf, 1, 2)));
/* The OpenGL ES strings, the library's banner and the processor; needs IOGLES2. */
void dumpInfo(void);
/* The processor as Exec describes it, on DOS's output; its model string (Exec's), or null. */
const char *PrintCPUInfo(void);
/* ==== end platform services and CPU report ==== */

/* ==== ES utility functions (es_util) ==== */
/* Window settings that the window opener reads when it next opens a window. */
extern int32_t renderbpp;           /* 0 at start */
extern int32_t stencilbpp;          /* 8 at start */
extern int32_t vsync;               /* 0 at start */
extern int32_t FullScreenActivated; /* 0 at start */
extern int16_t fullscreen_request;  /* 0 at start */

/* Clears the record (null: none) and the frame time; ends the program when ogles2.library is too
 * old. */
void esInitContextRecord(ESContext *context);
void esSetupWindowView(int32_t width, int32_t height);
void esSetRenderBpp(int32_t value);
void esSetStencilBpp(int32_t value);
void esSetVsync(int32_t value);
void esSetFullScreen(int32_t value);
void esSwapBuffers(void);
/* The library's fatal end: closes the AmigaOS resources and exits with status 20. */
void esFatalExit(void) __attribute__((noreturn));
void esStorePair(int32_t first, int32_t second);
void esNoOp(void);
void esNoOp2(void);

void esSetViewportCallback(ESContext *context, esViewportFunc callback);
void esSetFrameCallback(ESContext *context, esFrameFunc callback);
void esSetSpareCallback1(ESContext *context, esSpareFunc callback);
void esSetKeyCallback(ESContext *context, esKeyFunc callback);
void esSetSpareCallback2(ESContext *context, esSpareFunc callback);
void esSetUpdateCallback(ESContext *context, esUpdateFunc callback);
void esSetSpareCallback3(ESContext *context, esSpareFunc callback);
void esSetJoystickCallback(ESContext *context, esKeyFunc callback);
void esSetSpareCallback4(ESContext *context, esSpareFunc callback);
void esSetSpareCallback5(ESContext *context, esSpareFunc callback);
void esSetMouseCallback(ESContext *context, esMouseFunc callback);
void esSetMouseCallback2(ESContext *context, esMouseFunc callback);

/* A linked program made current for drawing, or 0 when a shader does not compile or the program
 * does not link (the logs are printed to standard error and the objects deleted). */
GLuint esBuildProgram(const char *vertexText, const char *fragmentText, const char *vertexName,
                      const char *fragmentName);
GLuint esLoadProgramFiles(const char *vertexPath, const char *fragmentPath);
GLuint esLoadProgramFiles2(const char *vertexPath, const char *fragmentPath);
void esPrintShaderLog(GLuint shader, const char *name);
void esPrintProgramLog(GLuint program, const char *vertexName, const char *fragmentName);
void esCheckGLError(const char *location);
void esDumpInfo(void);
uint8_t esKeyState(int32_t key); /* 1 while the key is held; keys outside 0-255 read 0 */
void esInitKeyTable(void);
int32_t esConvertRawKey(uint32_t code); /* 0 to 6 */
/* Prints the formatted text (up to 1,023 characters) and a line end, and flushes. */
void esPrintMessage(const char *format, ...) __attribute__((format(printf, 1, 2)));
/* ==== end ES utility functions ==== */

/* ==== ES matrix operations (es_matrix): matrices are 16 floats, column-major ==== */
void esMatrixMultiply(float *result, const float *a, const float *b);
void esMatrixIdentity(float *m);
void esMatrixScale(float *m, float sx, float sy, float sz);
void esMatrixTranslate(float *m, float tx, float ty, float tz);
void esMatrixRotate(float *m, float angle, float x, float y, float z);
void esMatrixFrustum(float *m, float left, float right, float bottom, float top, float nearZ, float farZ);
void esMatrixPerspective(float *m, float fovy, float aspect, float nearZ, float farZ);
void esMatrixOrtho(float *m, float left, float right, float bottom, float top, float nearZ, float farZ);
void esMatrixLookAt(float *m, float eyeX, float eyeY, float eyeZ, float centreX, float centreY,
                    float centreZ, float upX, float upY, float upZ);
void esMatrixInverse3(float *result, const float *source);
void esMatrixTranspose(float *result, const float *source);
/* ==== end ES matrix operations ==== */

/* ==== foreign-platform entry points (foreign_stubs) ==== */
/* Calls of other platforms (OpenGL 1 client state, the Raspberry Pi's host and dispmanx display,
 * Android's native window), so that programs written for them link and run. Each does nothing but
 * print "W/NAME not implemented on Vantel library !\n" while vantel_debug is set; a call with a
 * result answers its platform's failure: a null handle, -1, or Android's -22 (bad value). */
typedef uint32_t VantelDispmanxHandle; /* display, update, element or resource; 0 is none */
struct VantelDispmanxRect;
struct VantelDispmanxAlpha;
struct VantelDispmanxClamp;
struct VantelNativeWindow;

void glEnableClientState(GLenum array);
void glVertexPointer(GLint size, GLenum type, GLsizei stride, const void *pointer);
void glDisableClientState(GLenum array);
void glNormalPointer(GLenum type, GLsizei stride, const void *pointer);
void bcm_host_init(void);
void bcm_host_deinit(void);
VantelDispmanxHandle vc_dispmanx_display_open(uint32_t device);
VantelDispmanxHandle vc_dispmanx_display_open_mode(uint32_t device, uint32_t mode);
VantelDispmanxHandle vc_dispmanx_update_start(int32_t priority);
VantelDispmanxHandle vc_dispmanx_element_add(VantelDispmanxHandle update, VantelDispmanxHandle display, int32_t layer,
                                             const struct VantelDispmanxRect *destRect, VantelDispmanxHandle source,
                                             const struct VantelDispmanxRect *sourceRect, uint32_t protection,
                                             struct VantelDispmanxAlpha *alpha, struct VantelDispmanxClamp *clamp,
                                             uint32_t transform);
int vc_dispmanx_update_submit_sync(VantelDispmanxHandle update);
int32_t graphics_get_display_size(const uint16_t displayNumber, uint32_t *width, uint32_t *height);
void ANativeWindow_acquire(struct VantelNativeWindow *window);
void ANativeWindow_release(struct VantelNativeWindow *window);
int32_t ANativeWindow_getWidth(struct VantelNativeWindow *window);
int32_t ANativeWindow_getHeight(struct VantelNativeWindow *window);
int32_t ANativeWindow_getFormat(struct VantelNativeWindow *window);
int32_t ANativeWindow_setBuffersGeometry(struct VantelNativeWindow *window, int32_t width, int32_t height,
                                         int32_t format);
int32_t ANativeWindow_unlockAndPost(struct VantelNativeWindow *window);
int32_t ANativeWindow_setBuffersTransform(struct VantelNativeWindow *window, int32_t transform);
int32_t ANativeWindow_setBuffersDataSpace(struct VantelNativeWindow *window, int32_t dataSpace);
int32_t ANativeWindow_getBuffersDataSpace(struct VantelNativeWindow *window);
int32_t ANativeWindow_setFrameRate(struct VantelNativeWindow *window, float frameRate, int8_t compatibility);
void ANativeWindow_tryAllocateBuffers(struct VantelNativeWindow *window);
int32_t ANativeWindow_setFrameRateWithChangeStrategy(struct VantelNativeWindow *window, float frameRate,
                                                     int8_t compatibility, int8_t changeFrameRateStrategy);
/* ==== end foreign-platform entry points ==== */

/* ==== EGL 1.4 layer (egl): the entry points are <EGL/egl.h>'s ==== */
/* Red, green, blue, alpha, luminance: 1 once an attribute list asked for that channel. */
extern uint8_t egl_channel_request[5];
EGLBoolean validateDisplay(EGLDisplay dpy);
EGLBoolean validateConfig(EGLDisplay dpy, EGLConfig config);
EGLBoolean validateContext(EGLDisplay dpy, EGLContext context);
EGLBoolean validateSurface(EGLDisplay dpy, EGLSurface surface);
void eglRecordChannelRequest(const EGLint *attrib_list);
void eglRecordChannelRequest2(const EGLint *attrib_list);
EGLSurface createOffscreenSurface(EGLConfig config, EGLClientBuffer share, const EGLint *attrib_list);
EGLBoolean eglQuerySurfacePointerANGLE(EGLDisplay dpy, EGLSurface surface, EGLint attribute, void **value);
/* ==== end EGL 1.4 layer ==== */

/* ==== native window, screen and input (window) ==== */
extern struct Window *windowEGL;   /* the library's window, or null */
extern struct Screen *screenEGL;   /* the custom screen of full screen, or null */
extern struct BitMap *renderBitmap; /* windowed: the bitmap the context renders into */
extern void *ogles_context;        /* the ogles2.library context, or null */
extern int32_t eglWinWidth, eglWinHeight;         /* drawing size in pixels */
extern uint32_t eglContextWidth, eglContextHeight; /* filled by ogles2.library (windowed) */
extern int32_t screenWidth, screenHeight;          /* the screen the window is centred on */
extern int32_t useScreenModeRequester;             /* 1: full screen on a mode the user picks */
extern uint32_t screenModeID, screenModeDepth;     /* picked in the screen-mode requester */
extern int16_t keys_debug;                         /* gates the game-port report */

/* The last state read from a game port: directions hold their bit's value, buttons 1. */
typedef struct JoyPortState {
    uint8_t up, down, left, right;
    uint8_t red, play, reverse, forward, green, blue, yellow;
} JoyPortState;
extern JoyPortState joyport_state;

/* 1 when the window (or the custom screen and its window) and the context are open; 0 when the
 * record is null or nothing could be opened. Fatal failures end the program (status 20). */
int32_t OpenGluesWindow(ESContext *esContext, const char *title, int32_t width, int32_t height, int32_t flags);
void RequestScreenMode(ESContext *esContext, int32_t requester, int32_t width, int32_t height, int32_t unused);
void ListGamePorts(ESContext *esContext);
void ShowMousePointer(int32_t show);
uint8_t RawKeyToChar(uint16_t code);
void RequestQuit(void);
void SetFPSActivated(int32_t value);
/* 0 when data is null or no buffer name could be had. */
GLuint esCreateBufferObject(GLsizeiptr size, const void *data, GLenum usage);
/* ==== end native window, screen and input ==== */

/* ==== GLUT and GLU emulation (esGlu) ==== */
/* Timers: a callback takes the value given at registration. */
typedef void (*gluesTimerFunc)(int32_t value);
extern int32_t ESanimate;          /* EGL family: a redraw is requested (1 at start) */
extern int32_t animate;            /* GLU family: a redraw is requested (1 at start) */
extern int16_t _initEGLtimer;      /* 1 once an EGL-family timer was registered */
extern int16_t _initGLUtimer;      /* 1 once a GLU-family timer was registered */
extern int16_t gluInitialised;
extern int32_t gluGameModeWidth, gluGameModeHeight, gluGameModeDepth, gluGameModeRefresh;
extern int32_t gluActionOnClose;   /* the GLUes main loop's answer to the close gadget */
extern int16_t gluUseCurrentContext;
extern int32_t glues_displayAttribs[17]; /* EGL attribute pairs from glutInitDisplayString */

void glues_addTimer(int32_t ignored, int32_t milliseconds, gluesTimerFunc callback, int32_t value);
void glues_addRepeatingTimer(int32_t milliseconds);
void glues_runTimers(void);
void glues_pollTimers(void);
void glues_postRedisplay(void);
int32_t glues_elapsedTime(int32_t query);
void glues_fpsCounter(int32_t value);
void glues_setEglFps(int32_t rate);
void glues_countEglFrame(void);
void glutTimerFunc(int32_t ignored, int32_t milliseconds, gluesTimerFunc callback, int32_t value);
void esGluAddRepeatingTimer(int32_t milliseconds);
void esGluRunTimers(void);
void glutPostRedisplay(void);
void glues_fpsTimer(int32_t value);
void glues_setGluFps(int32_t rate);
void glues_countGluFrame(void);

void glues_beforeSwap(void);
void glues_afterSwap(void);
void glues_swapBuffers(void);
void glutSwapBuffers(void);
void glues_makeCurrent(void *context);
/* The shader or program name, 0 on failure (the log printed, the objects deleted). */
GLuint glues_compileShader(GLenum type, const char *source);
GLuint glues_linkProgram(const char *vertexSource, const char *fragmentSource);

void esGluInit(ESContext *record);
void glutInitWindowSize(int32_t width, int32_t height);
void glutInitWindowPosition(int32_t x, int32_t y);
void glutInitDisplayMode(uint32_t mode);
int32_t glutCreateWindow(ESContext *record, const char *title);
void glutSetOption(GLenum option, int32_t value);
int32_t glutGet(GLenum query);
int32_t glutDeviceGet(GLenum query);
void glutLeaveMainLoop(void);
int32_t esGluAlwaysTrue(void);
void esGluNoOp(void);
void esGluCheckInit(void);
void esGluMarkInit(void);
void esGluStorePair(int32_t a, int32_t b);
void esGluSetFlag(int32_t v);

void glutReshapeFunc(ESContext *record, gluReshapeFunc callback);
void esGluSetFrameFunc(ESContext *record, esFrameFunc callback);
void glutKeyboardFunc(ESContext *record, esKeyFunc callback);
void glutKeyboardUpFunc(ESContext *record, esKeyFunc callback);
void esGluSetKeyFunc2(ESContext *record, esKeyFunc callback);
void esGluSetKeyFunc3(ESContext *record, esKeyFunc callback);
void glutMouseFunc(ESContext *record, gluMouseButtonFunc callback);
void esGluSetSpareFunc(ESContext *record, esSpareFunc callback);
void glutMotionFunc(ESContext *record, esMouseFunc callback);
void glutPassiveMotionFunc(ESContext *record, esMouseFunc callback);
void glutEntryFunc(ESContext *record, gluStateFunc callback);
void esGluSetDrawFunc(ESContext *record, esFrameFunc callback);
void esGluSetJoystickFunc(ESContext *record, esKeyFunc callback);
void esGluSetWindowStatus(ESContext *record, uint32_t status);
void glutVisibilityFunc(ESContext *record, gluStateFunc callback);

void glutFullScreen(void);
void glutGameModeString(const char *text);
/* The window opener's result: 1 when the full-screen window and its context are open. */
int32_t glutEnterGameMode(void);
void glutLeaveGameMode(void);
int32_t glutGameModeGet(GLenum mode);

void glutInitDisplayString(const char *text);
int32_t glutExtensionSupported(const char *name);
void glutReportErrors(void);
void gluLookAt(float *m, float eyeX, float eyeY, float eyeZ, float centreX, float centreY, float centreZ,
               float upX, float upY, float upZ);
void gluPerspective(float *m, float fovy, float aspect, float zNear, float zFar);
/* The whole file and a NUL after it, or null; the caller frees it. */
char *esGluReadFile(const char *path);
void esGluKeyDown(int32_t key);
void esGluKeyUp(int32_t key);

/* Entries without a meaning on this platform: a warning while glu_debug is set. */
void glutWarpPointer(int32_t x, int32_t y);
void glutSetCursor(int32_t cursor);
int32_t glutCreateSubWindow(int32_t window, int32_t x, int32_t y, int32_t width, int32_t height);
void glutSetWindow(int32_t window);
int32_t glutGetWindow(void);
void glutShowWindow(void);
void glutHideWindow(void);
void glutIconifyWindow(void);
void glutSetWindowTitle(const char *title);
void glutSetIconTitle(const char *title);
void glutDestroyWindow(int32_t window);
int32_t glutLayerGet(GLenum query);
void glutPositionWindow(int32_t x, int32_t y);
void glutReshapeWindow(int32_t width, int32_t height);
void glutPopWindow(void);
void glutPopWindow2(void);
void glutSetColor(int32_t cell, GLfloat red, GLfloat green, GLfloat blue);
GLfloat glutGetColor(int32_t cell, int32_t component);
void glutCopyColormap(int32_t window);
void glutForceJoystickFunc(void);
/* ==== end GLUT and GLU emulation ==== */

/* ==== main loops (main_loops) ==== */
extern int16_t mouseX, mouseY, mouseMoved, leftButton, rightButton, middleButton;
extern int32_t lastRawKey, lastKeyChar;
extern int16_t gluesRunning; /* 1 while GluesMainLoop runs */
/* Both run the program's frames until it quits, then end the program (status 0). */
void EglMainLoop(ESContext *esContext) __attribute__((noreturn));
void GluesMainLoop(ESContext *esContext) __attribute__((noreturn));
/* ==== end main loops ==== */

/* ==== sound: module player and stream engine (sound) ==== */
struct AHIIFace;

/* The AHI interface of the process, shared by the module player and the stream engine. */
extern struct AHIIFace *IAHI;
extern int16_t audio_debug;     /* diagnostic lines of both sound engines */
extern int16_t ahi_requester;   /* 1: the player shows AHI's mode requester */
extern int16_t ahi_force44100;  /* 1: the player mixes at 44100 Hz even after the requester */
extern int16_t modEngineActive; /* 1 between StartModule and StopModule */
extern uint32_t ahi_mixfreq;    /* the mixing rate AHI reported to the player */
extern uint8_t mod_tick;        /* ticks since the last row; kept across songs */

/* A four-channel module with 31 samples ("M.K."), as loaded. */
#define MOD_SAMPLES 31
#define MOD_CHANNELS 4
#define MOD_ORDERS 128
#define MOD_ROWS 64

typedef struct MODCell {
    uint8_t sample;    /* 1-based; 0: none */
    uint16_t period;
    uint8_t effect;
    uint8_t parameter;
    uint8_t note;      /* 1: the period is one of finetune row 0's 36 periods */
    uint8_t noteIndex; /* its position there, 0-35 */
} MODCell;

typedef struct MODSample {
    char name[22];
    uint32_t length; /* bytes */
    uint8_t finetune;
    uint8_t volume;
    uint32_t loopStart;  /* bytes */
    uint32_t loopLength; /* bytes */
    int8_t *data;        /* length bytes, owned by the module record */
} MODSample;

typedef struct MODChannel {
    uint8_t sample; /* 0-based */
    uint8_t volume; /* 0-64 */
    uint32_t sampleOffset;
    uint8_t portaSpeed;
    uint8_t vibratoSpeed;
    uint8_t vibratoDepth;
    uint8_t tremoloSpeed;
    uint8_t tremoloDepth;
    uint16_t panning; /* recorded only */
    int16_t period;
    uint8_t waveControl; /* low nibble vibrato waveform, high nibble tremolo waveform */
    uint8_t vibratoPos;
    uint8_t tremoloPos;
    int16_t portaTarget;
    uint8_t loopRow;
    uint8_t loopCount;
} MODChannel;

typedef struct MODRecord {
    char name[20];
    MODSample samples[MOD_SAMPLES];
    uint8_t songLength;
    uint8_t patternCount;
    uint8_t orders[MOD_ORDERS];
    uint8_t channelCount;
    MODCell **patterns; /* patternCount pointers, each to MOD_ROWS x channelCount cells */
    uint8_t playing;    /* shared with the mixer's thread: read and written atomically */
    MODChannel channels[MOD_CHANNELS];
    uint8_t speed;
    uint8_t orderPos;
    uint8_t pattern;
    int16_t row;
    uint8_t patternDelay;
    uint32_t fileSize;
} MODRecord;

/* The module player. Its failures print their texts to standard error and exit with status 1. A
 * StartModule while a song plays (or has ended unstopped) stops that song first. */
void StartModule(const char *path);
int32_t StopModule(void *unused);
void LoadMOD(const char *path, MODRecord *record);
void PrintDebug(MODRecord *record);
void FreeMemoryEGL(MODRecord *record);
void PlayMOD(MODRecord *record);
void UpdateNote(MODRecord *record, MODCell *cells);
void UpdateEffect(MODRecord *record, MODCell *cells, uint8_t tick);
uint16_t mod_periodToRate(int32_t period);
extern const uint16_t mod_periods[16][36];
extern const uint8_t mod_sine[32];

/* The sound stream engine: one looping buffer on channel 0. A program sets the format before
 * ahi_stream_init: rate 0, 11025, 22050, 44100 or 48000 Hz (0 is 44100), channels 1 or 2, bits 8
 * or 16. ahi_stream_init returns 1 when the stream plays, else 0 after a line; while the stream
 * plays (until ahi_stream_close) a second start is refused. */
extern int32_t ahi_stream_rate;     /* 0 at start */
extern int32_t ahi_stream_channels; /* 2 at start */
extern int32_t ahi_stream_bits;     /* 16 at start */
typedef struct AHIStreamDMA {
    int32_t channels;
    int32_t samples;
    int32_t submissionChunk;
    int32_t sampleBits;
    int32_t speed;
    void *buffer; /* null once ahi_stream_close has freed it */
} AHIStreamDMA;
extern AHIStreamDMA ahi_stream_dma;
extern int32_t ahi_stream_position;
int32_t ahi_stream_init(void);
int32_t ahi_stream_read_position(void);
void ahi_stream_close(void);
void ahi_stream_stub1(void);
void ahi_stream_stub2(void);
/* ==== end sound ==== */

#ifdef __cplusplus
}
#endif

#endif /* VANTEL_H */
