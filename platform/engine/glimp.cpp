// The renderer's window and context, opened the way the engine's renderer opens them: a window
// through SDL2's driver, an OpenGL context through its hooks, and every OpenGL function fetched by
// name through SDL2. Each frame draws a fixed test picture (four coloured quadrants and a
// triangle, drawn with a shader) and presents it.

#include "platform/engine/glimp.h"

#include <SDL2/SDL_error.h>

#include "platform/engine/qcommon.h"
#include "platform/engine/tr_local.h"
#include "platform/gl4es/gl4es_gl.h"
#include "platform/ogles2/ogles2_stub.h"
#include "platform/sdl2/os4_video.h"

namespace {

// Opens a window with an OpenGL context, draws the test picture into it each frame, and adds a
// console command that saves the last presented frame as PNG. The function list below is expanded
// twice, once into pointers in the shared state r and once into the lookups that fill them, and
// the drawing code calls OpenGL only through those pointers. GLimp_Init therefore has to succeed
// before GLimp_EndFrame draws anything. GLimp_Shutdown releases what was opened and clears r,
// after which GLimp_Init can start afresh.
#define GLIMP_FUNCTIONS(X)                                                                                 \
    X(void, Clear, (GLbitfield))                                                                           \
    X(void, ClearColor, (GLfloat, GLfloat, GLfloat, GLfloat))                                              \
    X(void, Viewport, (GLint, GLint, GLsizei, GLsizei))                                                    \
    X(GLuint, CreateShader, (GLenum))                                                                      \
    X(void, ShaderSource, (GLuint, GLsizei, const GLchar *const *, const GLint *))                         \
    X(void, CompileShader, (GLuint))                                                                       \
    X(void, GetShaderiv, (GLuint, GLenum, GLint *))                                                        \
    X(void, GetShaderInfoLog, (GLuint, GLsizei, GLsizei *, GLchar *))                                      \
    X(void, DeleteShader, (GLuint))                                                                        \
    X(GLuint, CreateProgram, ())                                                                           \
    X(void, AttachShader, (GLuint, GLuint))                                                                \
    X(void, BindAttribLocation, (GLuint, GLuint, const GLchar *))                                          \
    X(void, LinkProgram, (GLuint))                                                                         \
    X(void, GetProgramiv, (GLuint, GLenum, GLint *))                                                       \
    X(void, UseProgram, (GLuint))                                                                          \
    X(void, DeleteProgram, (GLuint))                                                                       \
    X(void, VertexAttribPointer, (GLuint, GLint, GLenum, GLboolean, GLsizei, const void *))               \
    X(void, EnableVertexAttribArray, (GLuint))                                                             \
    X(void, DrawArrays, (GLenum, GLint, GLsizei))

// All zero means that nothing is open. The function pointers are fetched for the current context
// and are dropped together with it.
struct Renderer {
    SDL_Window *window;
    SDL_GLContext context;
    GLuint program;
// Turns a list entry into a member: Clear becomes void (*qglClear)(GLbitfield).
#define GLIMP_POINTER(ret, name, params) ret(*qgl##name) params;
    GLIMP_FUNCTIONS(GLIMP_POINTER)
#undef GLIMP_POINTER
};

Renderer r;

// Positions are passed through unchanged, so kPicture is given directly in clip coordinates, from
// -1 to 1 with y pointing up. The attribute names must stay the same as those bound in
// BuildProgram.
const char *const kVertexShader =
    "attribute vec2 a_position;\n"
    "attribute vec3 a_color;\n"
    "varying vec3 v_color;\n"
    "void main() {\n"
    "    v_color = a_color;\n"
    "    gl_Position = vec4(a_position, 0.0, 1.0);\n"
    "}\n";
// GLSL ES has no default float precision in fragment shaders; without the precision line the
// shader would not compile there.
const char *const kFragmentShader =
    "precision mediump float;\n"
    "varying vec3 v_color;\n"
    "void main() {\n"
    "    gl_FragColor = vec4(v_color, 1.0);\n"
    "}\n";

// x, y, r, g, b: the four quadrants as two triangles each, then a white triangle in the middle.
#define GLIMP_QUAD(x0, y0, x1, y1, cr, cg, cb)                                                    \
    x0, y0, cr, cg, cb, x1, y0, cr, cg, cb, x1, y1, cr, cg, cb, x0, y0, cr, cg, cb, x1, y1, cr, cg, cb, \
        x0, y1, cr, cg, cb
const GLfloat kPicture[] = {
    GLIMP_QUAD(-1.0f, 0.0f, 0.0f, 1.0f, 0.9f, 0.1f, 0.1f),   // top left: red
    GLIMP_QUAD(0.0f, 0.0f, 1.0f, 1.0f, 0.1f, 0.8f, 0.1f),    // top right: green
    GLIMP_QUAD(-1.0f, -1.0f, 0.0f, 0.0f, 0.1f, 0.2f, 0.9f),  // bottom left: blue
    GLIMP_QUAD(0.0f, -1.0f, 1.0f, 0.0f, 0.9f, 0.8f, 0.1f),   // bottom right: yellow
    -0.5f, -0.5f, 1.0f, 1.0f, 1.0f, 0.5f, -0.5f, 1.0f, 1.0f, 1.0f, 0.0f, 0.6f, 1.0f, 1.0f, 1.0f,
};
#undef GLIMP_QUAD
// Five floats make a vertex: four quadrants of 6 vertices and a triangle of 3 are 135 floats,
// which gives 27.
constexpr int kPictureVertices = sizeof kPicture / sizeof kPicture[0] / 5;

bool LoadFunctions() {
// For the entry Clear this looks up "glClear" and stores it in r.qglClear. The first missing
// function ends the loading and leaves the later pointers null.
#define GLIMP_LOAD(ret, name, params)                                                               \
    r.qgl##name = reinterpret_cast<ret(*) params>(OS4SDL_GL_GetProcAddress("gl" #name));           \
    if (!r.qgl##name) {                                                                             \
        Com_ConsolePrint("GLimp_Init: no OpenGL function gl%s: %s\n", #name, SDL_GetError());      \
        return false;                                                                               \
    }
    GLIMP_FUNCTIONS(GLIMP_LOAD)
#undef GLIMP_LOAD
    return true;
}

// Returns 0 on failure, a value OpenGL does not use for a real shader, so callers can test the
// result directly.
GLuint CompileShader(GLenum type, const char *source) {
    GLuint shader = r.qglCreateShader(type);
    // The null length array tells OpenGL that the source is NUL-terminated.
    r.qglShaderSource(shader, 1, &source, nullptr);
    r.qglCompileShader(shader);
    GLint compiled = GL_FALSE;
    r.qglGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (!compiled) {
        // Starts out empty so that the message below is valid even if no log text is written.
        char log[1024] = "";
        r.qglGetShaderInfoLog(shader, sizeof log, nullptr, log);
        Com_ConsolePrint("GLimp_Init: shader does not compile: %s\n", log);
        r.qglDeleteShader(shader);
        return 0;
    }
    return shader;
}

GLuint BuildProgram() {
    GLuint vertex = CompileShader(GL_VERTEX_SHADER, kVertexShader);
    // Compiled even when the vertex shader failed, so that one run reports the errors of both.
    GLuint fragment = CompileShader(GL_FRAGMENT_SHADER, kFragmentShader);
    GLuint program = 0;
    if (vertex && fragment) {
        program = r.qglCreateProgram();
        r.qglAttachShader(program, vertex);
        r.qglAttachShader(program, fragment);
        // Locations take effect at link time, so they must be bound before glLinkProgram.
        // GLimp_EndFrame relies on 0 being the position and 1 the colour.
        r.qglBindAttribLocation(program, 0, "a_position");
        r.qglBindAttribLocation(program, 1, "a_color");
        r.qglLinkProgram(program);
        GLint linked = GL_FALSE;
        r.qglGetProgramiv(program, GL_LINK_STATUS, &linked);
        if (!linked) {
            Com_ConsolePrint("GLimp_Init: the test picture's program does not link\n");
            r.qglDeleteProgram(program);
            program = 0;
        }
    }
    // A shader attached to a program is only marked for deletion here and goes away with the
    // program, so a linked program keeps working.
    if (vertex) r.qglDeleteShader(vertex);
    if (fragment) r.qglDeleteShader(fragment);
    return program;
}

void ScreenshotPNG_f(void) {
    // The count includes the command's own name, so 2 means exactly one argument.
    if (Cmd_ArgumentCount() != 2) {
        Com_ConsolePrint("usage: screenshotPNG FILE\n");
        return;
    }
    const char *path = Cmd_Argument(1);
    int width = 0, height = 0;
    // The size is needed only for the success message.
    OGLES2Stub_LastFrame(&width, &height);
    switch (OGLES2Stub_WriteFramePNG(path)) {
    case 0: Com_ConsolePrint("Wrote %s (%dx%d)\n", path, width, height); break;
    case -1: Com_ConsolePrint("screenshotPNG: no frame has been presented yet\n"); break;
    default: Com_ConsolePrint("screenshotPNG: could not write %s\n", path); break;
    }
}

}  // namespace

extern "C" {

int GLimp_Init(void) {
    // A second call keeps the open window and does not look at the size settings again.
    if (r.window) {
        return 1;
    }
    int width = r_customwidth->integer;
    int height = r_customheight->integer;
    // One bad value replaces both: 1920x0 becomes 1280x720, not 1920x720.
    if (width < 1 || height < 1) {
        Com_ConsolePrint("GLimp_Init: bad window size %dx%d, using 1280x720\n", width, height);
        width = 1280;
        height = 720;
    }
    if (OS4SDL_VideoInit() < 0) {
        Com_ConsolePrint("GLimp_Init: %s\n", SDL_GetError());
        return 0;
    }
    // SDL2 uses these attributes when it creates the window and the context, so they have to be
    // set before either.
    OS4SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    OS4SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);
    r.window = OS4SDL_CreateWindow(GAME_VERSION_STRING, width, height, SDL_WINDOW_OPENGL);
    if (r.window) {
        r.context = OS4SDL_GL_CreateContext(r.window);
    }
    // The order of the tests matters: functions are looked up only once a context exists.
    // LoadFunctions prints its own message, so the SDL error is printed here only for a missing
    // window or context, and before the shutdown calls can replace it.
    if (!r.window || !r.context || !LoadFunctions()) {
        if (!r.window || !r.context) {
            Com_ConsolePrint("GLimp_Init: %s\n", SDL_GetError());
        }
        GLimp_Shutdown();
        return 0;
    }
    // A program of 0 does not fail the start: frames are then cleared and presented without the
    // picture.
    r.program = BuildProgram();
    Cmd_AddCommand("screenshotPNG", ScreenshotPNG_f);
    Com_ConsolePrint("GLimp_Init: %dx%d window with an OpenGL context\n", width, height);
    return 1;
}

void GLimp_EndFrame(void) {
    if (!r.context) {
        return;
    }
    int width = 0, height = 0;
    // Asked for every frame, so the viewport follows the drawable's present size.
    OS4SDL_GL_GetDrawableSize(r.window, &width, &height);
    r.qglViewport(0, 0, width, height);
    r.qglClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    r.qglClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (r.program) {
        r.qglUseProgram(r.program);
        // The attributes read straight from kPicture in main memory. A vertex is 20 bytes long;
        // its position is the first two floats and its colour starts at the third, hence kPicture
        // + 2.
        r.qglVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 5 * sizeof(GLfloat), kPicture);
        r.qglVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 5 * sizeof(GLfloat), kPicture + 2);
        r.qglEnableVertexAttribArray(0);
        r.qglEnableVertexAttribArray(1);
        r.qglDrawArrays(GL_TRIANGLES, 0, kPictureVertices);
    }
    OS4SDL_GL_SwapWindow(r.window);
}

// Also cleans up after a GLimp_Init that failed halfway, so each part is tested before it is
// released.
void GLimp_Shutdown(void) {
    if (Cmd_Exists("screenshotPNG")) {
        Cmd_RemoveCommand("screenshotPNG");
    }
    if (r.context) {
        // The program is deleted while its context still exists. After a failed LoadFunctions the
        // program is 0, so a pointer that was not loaded is not called.
        if (r.program) {
            r.qglDeleteProgram(r.program);
        }
        OS4SDL_GL_DeleteContext(r.context);
    }
    if (r.window) {
        OS4SDL_DestroyWindow(r.window);
    }
    OS4SDL_VideoQuit();
    // With the window and context null again, GLimp_EndFrame does nothing and GLimp_Init opens a
    // new window.
    r = Renderer{};
}

}  // extern "C"
