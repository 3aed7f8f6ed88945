/* Programs that get the main loops wrong, as a new user may. The first word chooses the loop
 * ("egl" or "glut") and the second the mistake:
 *   no-window  the loop is started before any window is open;
 *   close      the key callback gives the resources back (CloseAmigaResources), then leaves;
 *   close-only the key callback gives the resources back and stays in the loop. */
#include <stdio.h>
#include <string.h>
#include <vantel.h>

static ESContext app;
static int leaveAfterClose;
static int glut;

static void draw(ESContext *context) {
    (void)context;
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
}

static void key(ESContext *context, unsigned char k, int32_t x, int32_t y) {
    (void)context;
    (void)x;
    (void)y;
    if (k != 'q') {
        return;
    }
    puts("closing the resources");
    fflush(stdout);
    CloseAmigaResources();
    if (!leaveAfterClose) {
        return;
    }
    if (glut) {
        glutLeaveMainLoop();
    } else {
        RequestQuit();
    }
}

static int openEglWindow(void) {
    EGLDisplay display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    EGLint count = 0;
    if (!eglInitialize(display, NULL, NULL)) {
        return 0;
    }
    const EGLint wanted[] = {EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_NONE};
    EGLConfig config = 0;
    if (!eglChooseConfig(display, wanted, &config, 1, &count) || count != 1) {
        return 0;
    }
    const EGLint size[] = {EGL_WIDTH, 160, EGL_HEIGHT, 120, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display, config, size);
    const EGLint version[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, version);
    return eglMakeCurrent(display, surface, surface, context) == EGL_TRUE;
}

int main(int argc, char **argv) {
    if (argc != 3) {
        puts("usage: loop_misuse egl|glut no-window|close|close-only");
        return 1;
    }
    glut = strcmp(argv[1], "glut") == 0;
    leaveAfterClose = strcmp(argv[2], "close") == 0;
    if (strcmp(argv[2], "no-window") == 0) {
        /* The record as a program that never opens a window leaves it: cleared. */
        memset(&app, 0, sizeof app);
    } else if (glut) {
        esGluInit(&app);
        glutInitWindowSize(160, 120);
        if (!glutCreateWindow(&app, "loop misuse")) {
            return 2;
        }
        esGluSetDrawFunc(&app, draw);
        glutKeyboardFunc(&app, key);
    } else {
        if (!openEglWindow()) {
            return 2;
        }
        esInitContextRecord(&app);
        app.frameCallback = draw;
        app.keyCallback = key;
    }
    if (glut) {
        GluesMainLoop(&app);
    } else {
        EglMainLoop(&app);
    }
    return 3; /* the loops do not return */
}
