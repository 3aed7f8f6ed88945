/* Opens the library's window the EGL way, on a screen of its own, draws one frame with two
 * colours and ends through eglTerminate, which closes the window. */
#include <stdio.h>
#include <vantel.h>

int main(void) {
    EGLDisplay display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    EGLint major = 0, minor = 0, count = 0;
    if (!eglInitialize(display, &major, &minor)) {
        return 1;
    }
    const EGLint wanted[] = {EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_DEPTH_SIZE, 24, EGL_NONE};
    EGLConfig config = 0;
    if (!eglChooseConfig(display, wanted, &config, 1, &count) || count != 1) {
        return 2;
    }
    const EGLint size[] = {EGL_WIDTH, 160, EGL_HEIGHT, 120, EGL_NONE};
    EGLSurface surface = eglCreatePbufferSurface(display, config, size);
    const EGLint version[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, version);
    esSetFullScreen(1);
    if (!eglMakeCurrent(display, surface, surface, context)) {
        return 3;
    }
    EGLint width = 0, height = 0;
    eglQuerySurface(display, surface, EGL_WIDTH, &width);
    eglQuerySurface(display, surface, EGL_HEIGHT, &height);
    printf("window %dx%d\n", (int)width, (int)height);

    glViewport(0, 0, width, height);
    glClearColor(1.0f, 0.5f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(0, 0, width / 2, height);
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    esSwapBuffers();

    eglDestroySurface(display, surface);
    eglTerminate(display);
    return 4; /* eglTerminate does not return */
}
