/* A plain C program that calls the 25 foreign-platform entry points, quiet and then traced, and
 * checks the failure answers of those with a result. */
#include <stdio.h>
#include <vantel.h>

/* Runs one list of calls twice, first with vantel_debug at 0 and then at 1, and holds both passes
   to the same answers, so tracing may add output but must not change a result. A failed
   expectation is printed and counted, and the run goes on, so one run shows every mismatch. The
   count becomes the exit status. */
static int failures;
#define EXPECT(condition)                                   \
    do {                                                    \
        if (!(condition)) {                                 \
            printf("not so: %s\n", #condition);             \
            failures++;                                     \
        }                                                   \
    } while (0)

static void CallAll(void) {
    struct VantelNativeWindow *window = NULL;
    /* 7 and 9 are marks: the size query must fail with -1 and leave both variables as they were. */
    uint32_t width = 7, height = 9;
    glEnableClientState(0x8074);
    glVertexPointer(3, GL_FLOAT, 0, NULL);
    glDisableClientState(0x8074);
    glNormalPointer(GL_FLOAT, 0, NULL);
    bcm_host_init();
    bcm_host_deinit();
    EXPECT(vc_dispmanx_display_open(0) == 0);
    EXPECT(vc_dispmanx_display_open_mode(0, 1) == 0);
    EXPECT(vc_dispmanx_update_start(10) == 0);
    EXPECT(vc_dispmanx_element_add(1, 2, 3, NULL, 4, NULL, 0, NULL, NULL, 0) == 0);
    EXPECT(vc_dispmanx_update_submit_sync(1) == -1);
    EXPECT(graphics_get_display_size(0, &width, &height) == -1);
    EXPECT(width == 7 && height == 9);
    ANativeWindow_acquire(window);
    ANativeWindow_release(window);
    EXPECT(ANativeWindow_getWidth(window) == -22);
    EXPECT(ANativeWindow_getHeight(window) == -22);
    EXPECT(ANativeWindow_getFormat(window) == -22);
    EXPECT(ANativeWindow_setBuffersGeometry(window, 640, 480, 1) == -22);
    EXPECT(ANativeWindow_unlockAndPost(window) == -22);
    EXPECT(ANativeWindow_setBuffersTransform(window, 0) == -22);
    EXPECT(ANativeWindow_setBuffersDataSpace(window, 0) == -22);
    EXPECT(ANativeWindow_getBuffersDataSpace(window) == -22);
    EXPECT(ANativeWindow_setFrameRate(window, 60.0f, 0) == -22);
    ANativeWindow_tryAllocateBuffers(window);
    EXPECT(ANativeWindow_setFrameRateWithChangeStrategy(window, 60.0f, 0, 1) == -22);
}

int main(void) {
    vantel_debug = 0;
    CallAll();
    printf("-- tracing on --\n");
    /* Pushes the marker out of stdio's buffer before the second pass, so that traces written by
       another route cannot land ahead of it. */
    fflush(stdout);
    vantel_debug = 1;
    CallAll();
    /* With 17 checks a pass the count is at most 34, which fits an exit status; 0 means both
       passes held. */
    return failures;
}
