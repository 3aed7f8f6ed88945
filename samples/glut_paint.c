/* A GLUT-style program: the keys r, g and b choose the ground's colour, a left click leaves a white
 * square where the pointer is, and a timer keeps the frames coming. Escape or the window's close
 * gadget ends it. */
#include <stdio.h>
#include <vantel.h>

static ESContext app;
static float ground[3] = {0.5f, 0.5f, 0.5f};
static int32_t squareX = -1, squareY = -1;
static int32_t ticks;

static void tick(int32_t value) {
    ticks = value;
    glutPostRedisplay();
    glutTimerFunc(0, 20, tick, value + 1);
}

static void keyboard(ESContext *context, unsigned char key, int32_t x, int32_t y) {
    (void)context;
    (void)x;
    (void)y;
    switch (key) {
        case 'r': ground[0] = 1.0f; ground[1] = 0.0f; ground[2] = 0.0f; break;
        case 'g': ground[0] = 0.0f; ground[1] = 1.0f; ground[2] = 0.0f; break;
        case 'b': ground[0] = 0.0f; ground[1] = 0.0f; ground[2] = 1.0f; break;
        case 27:
            puts("escape");
            glutLeaveMainLoop();
            return;
        default: return;
    }
    printf("key %c\n", key);
}

static void mouse(ESContext *context, int32_t button, int32_t state, int32_t x, int32_t y) {
    (void)context;
    if (button == 0 && state == 0) {
        squareX = x;
        squareY = y;
        printf("click %d %d\n", (int)x, (int)y);
    }
}

static void draw(ESContext *context) {
    glClearColor(ground[0], ground[1], ground[2], 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    if (squareX >= 0) {
        /* Window rows count down from the top, GL's up from the bottom. */
        glEnable(GL_SCISSOR_TEST);
        glScissor(squareX - 10, context->height - squareY - 10, 20, 20);
        glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glDisable(GL_SCISSOR_TEST);
    }
}

int main(void) {
    esGluInit(&app);
    glutInitWindowSize(320, 240);
    if (!glutCreateWindow(&app, "GLUT paint")) {
        puts("no window");
        return 1;
    }
    esGluSetDrawFunc(&app, draw);
    glutKeyboardFunc(&app, keyboard);
    glutMouseFunc(&app, mouse);
    glutTimerFunc(0, 20, tick, 0);
    GluesMainLoop(&app);
}
