/* A red triangle turning on a dark blue ground, drawn with the ES matrices in the EGL main loop.
 * Escape or the window's close gadget ends it. */
#include <stdio.h>
#include <vantel.h>

/* Sets up EGL, a shader program and three callbacks, then leaves control to EglMainLoop. The
   callbacks share these statics: update advances the angle, and frame turns it into a matrix and
   draws with the program and its two locations. Those can only be obtained once a context is
   current, so main builds them after eglMakeCurrent and before the loop starts. */
static ESContext app;
static GLuint program;
static GLint matrixLocation;
static GLint positionLocation;
static float angle;

static const char vertexText[] =
    "uniform mat4 u_matrix;\n"
    "attribute vec4 a_position;\n"
    "void main() { gl_Position = u_matrix * a_position; }\n";
static const char fragmentText[] =
    "precision mediump float;\n"
    "void main() { gl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }\n";

/* The origin lies inside the triangle, so whatever the angle the window's centre is red. */
static const GLfloat vertices[] = {0.0f, 0.8f, 0.0f, -0.7f, -0.5f, 0.0f, 0.7f, -0.5f, 0.0f};

static void update(ESContext *context, float seconds) {
    (void)context;
    /* The turn follows time and not the number of frames: a step of 0.02 seconds adds 1.8 degrees. */
    angle += 90.0f * seconds;
}

static void frame(ESContext *context) {
    (void)context;
    float matrix[16];
    esMatrixIdentity(matrix);
    esMatrixScale(matrix, 0.9f, 0.9f, 1.0f);
    esMatrixRotate(matrix, angle, 0.0f, 0.0f, 1.0f);
    glClearColor(0.0f, 0.0f, 0.25f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glUseProgram(program);
    glUniformMatrix4fv(matrixLocation, 1, GL_FALSE, matrix);
    /* Stride 0 means the three-float positions are packed together. No buffer is bound, so GL
       reads the array itself at the draw call and it must still exist then. */
    glVertexAttribPointer((GLuint)positionLocation, 3, GL_FLOAT, GL_FALSE, 0, vertices);
    glEnableVertexAttribArray((GLuint)positionLocation);
    glDrawArrays(GL_TRIANGLES, 0, 3);
}

static void key(ESContext *context, unsigned char character, int32_t x, int32_t y) {
    (void)context;
    (void)x;
    (void)y;
    /* 27 is the character code of Escape. */
    if (character == 27) {
        puts("escape");
        RequestQuit();
    }
}

int main(void) {
    EGLDisplay display = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    EGLint major = 0, minor = 0, count = 0;
    const EGLint wanted[] = {EGL_RED_SIZE, 8, EGL_GREEN_SIZE, 8, EGL_BLUE_SIZE, 8, EGL_NONE};
    const EGLint size[] = {EGL_WIDTH, 320, EGL_HEIGHT, 240, EGL_NONE};
    const EGLint version[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
    EGLConfig config = 0;
    /* eglChooseConfig can succeed without finding a match, so the count is tested as well. */
    if (!eglInitialize(display, &major, &minor) || !eglChooseConfig(display, wanted, &config, 1, &count) || count != 1) {
        puts("no EGL configuration");
        return 1;
    }
    EGLSurface surface = eglCreatePbufferSurface(display, config, size);
    EGLContext context = eglCreateContext(display, config, EGL_NO_CONTEXT, version);
    esInitContextRecord(&app);
    if (!eglMakeCurrent(display, surface, surface, context)) {
        puts("no window");
        return 1;
    }
    program = esBuildProgram(vertexText, fragmentText, "triangle.vert", "triangle.frag");
    if (program == 0) {
        return 1;
    }
    matrixLocation = glGetUniformLocation(program, "u_matrix");
    positionLocation = glGetAttribLocation(program, "a_position");
    app.frameCallback = frame;
    app.updateCallback = update;
    app.keyCallback = key;
    EglMainLoop(&app);
}
