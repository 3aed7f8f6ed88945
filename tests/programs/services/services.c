/* A plain C program on the services and ES utilities: it opens the library's resources (so gets
 * IOGLES2 from ogles2.library), builds a shader program on Mesa, reports with dumpInfo and closes
 * everything again. The last line, "services: done", is printed only when every check held. */
#include <stdio.h>
#include <string.h>
#include <vantel.h>

/* The context comes from the agl bridge, as the game's does; EGL programs get theirs from
 * eglMakeCurrent. */
struct TagItem {
    uint32_t ti_Tag;
    uintptr_t ti_Data;
};
void *aglCreateContext2_gl4es(uint32_t *errcode, struct TagItem *tags);
void aglMakeCurrent_gl4es(void *context);
void aglDestroyContext_gl4es(void *context);
#define CONTEXT_BITMAP 0x80000009u

/* The words SDL2's driver fills in the game; in a program only the library's opener fills them. */
extern struct GraphicsIFace *IGraphics;
extern struct IntuitionIFace *IIntuition;

static const char vertex[] = "attribute vec4 position;\nvoid main() { gl_Position = position; }\n";
static const char fragment[] = "precision mediump float;\nvoid main() { gl_FragColor = vec4(0.0, 0.5, 1.0, 1.0); }\n";
static const char broken[] = "void main() { gl_FragColor = nothing; }\n";

#define CHECK(condition)                          \
    do {                                          \
        if (!(condition)) {                       \
            printf("not so: %s\n", #condition);   \
            return 1;                             \
        }                                         \
    } while (0)

int main(void) {
    CHECK(IOGLES2 == NULL && OGLES2Base == NULL);
    CHECK(IGraphics == NULL && IIntuition == NULL);
    OpenAmigaResources();
    CHECK(IOGLES2 != NULL && OGLES2Base != NULL);
    CHECK(IGraphics != NULL && IIntuition != NULL);

    static char bitmap[64];
    struct TagItem tags[] = {{CONTEXT_BITMAP, (uintptr_t)bitmap}, {0, 0}};
    uint32_t error = 0;
    void *context = aglCreateContext2_gl4es(&error, tags);
    CHECK(context != NULL);
    aglMakeCurrent_gl4es(context);

    GLuint program = esBuildProgram(vertex, fragment, "demo.vert", "demo.frag");
    CHECK(program != 0);
    GLint current = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    CHECK((GLuint)current == program);
    CHECK(esBuildProgram(vertex, broken, "demo.vert", "broken.frag") == 0);
    glGetIntegerv(GL_CURRENT_PROGRAM, &current);
    CHECK((GLuint)current == program);
    fflush(stderr);

    dumpInfo();
    esCheckGLError("services");

    aglMakeCurrent_gl4es(NULL);
    aglDestroyContext_gl4es(context);
    CloseAmigaResources();
    CloseAmigaResources();
    CHECK(IOGLES2 == NULL && OGLES2Base == NULL);
    CHECK(IGraphics == NULL && IIntuition == NULL);
    puts("services: done");
    return 0;
}
