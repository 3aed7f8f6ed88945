// ogles2.library on Mesa, reached through the loader's forwarders: contexts of their own per
// window, pixels read back, a resize, and a shader compiler's log.

#define GL_GLES_PROTOTYPES 0
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/ogles2/intuition_window.h"
#include "platform/ogles2/ogles2_iface.h"
#include "port/vantel/ogles2_forwarders.h"
#include "tests/port/vantel/ogles2_test_library.h"

namespace {

using velkarn_test::OpenGles;
using velkarn_test::ResetGles;

// These tests need Mesa's software renderer. Where it is absent they are skipped, and since
// TearDown runs even then, ResetGles has to cope with a library that was not opened.
class Ogles2Mesa : public ::testing::Test {
protected:
    void SetUp() override {
        if (!OGLES2Stub_MesaAvailable()) {
            GTEST_SKIP() << "Mesa's software renderer is not available";
        }
        ASSERT_NE(nullptr, OpenGles(OGLES2STUB_BACKEND_MESA));
    }
    void TearDown() override { ResetGles(); }

    // Builds a window record by hand from the inner size wanted. The borders add 4 + 4 to the
    // width and 20 + 4 to the height, so a 64 by 48 interior gives a 72 by 72 window. A drawable
    // has to match the interior, not the outer size.
    static Window MakeWindow(int w, int h) {
        Window window{};
        window.Width = static_cast<int16>(w + 8);
        window.Height = static_cast<int16>(h + 24);
        window.BorderLeft = 4;
        window.BorderRight = 4;
        window.BorderTop = 20;
        window.BorderBottom = 4;
        return window;
    }

    // The first tag carries the window to draw into. The context keeps following that window's
    // size, so the record has to outlive the context.
    void *Create(Window *window, uint32 *error) {
        TagItem tags[] = {{0x80000001, reinterpret_cast<uintptr_t>(window)}, {0x80000003, 16}, {0x80000004, 8}, {TAG_END, 0}};
        return IOGLES2->aglCreateContext2(IOGLES2, error, tags);
    }

    // Frames are packed rows of four bytes per pixel, top row first. In a frame 64 wide, pixel
    // (10, 10) starts at byte (10 * 64 + 10) * 4 = 2600. A difference of 2 per channel is let
    // through for rounding, and alpha is not compared.
    static void ExpectPixel(const uint8_t *frame, int width, int x, int y, uint8_t r, uint8_t g, uint8_t b) {
        const uint8_t *p = frame + (static_cast<size_t>(y) * width + x) * 4;
        EXPECT_NEAR(r, p[0], 2) << x << "," << y;
        EXPECT_NEAR(g, p[1], 2) << x << "," << y;
        EXPECT_NEAR(b, p[2], 2) << x << "," << y;
    }
};

TEST_F(Ogles2Mesa, TwoWindowsTwoContextsTwoColours) {
    Window left = MakeWindow(64, 48), right = MakeWindow(32, 16);
    uint32 error = 0;
    void *a = Create(&left, &error);
    void *b = Create(&right, &error);
    ASSERT_NE(nullptr, a);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(0u, error);

    // The forwarders take no context argument: they draw into whichever context was made current
    // last. Each switch below therefore decides where the following clear lands.
    IOGLES2->aglMakeCurrent(IOGLES2, a);
    ogles2_glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    ogles2_glClear(GL_COLOR_BUFFER_BIT);
    IOGLES2->aglMakeCurrent(IOGLES2, b);
    ogles2_glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    ogles2_glClear(GL_COLOR_BUFFER_BIT);
    IOGLES2->aglSwapBuffers(IOGLES2);
    IOGLES2->aglMakeCurrent(IOGLES2, a);
    // Context a was cleared but not yet swapped when b took over, so this reads a's unpresented
    // picture. Red shows that b's blue clear and swap left it alone.
    uint8_t pixel[4] = {};
    ogles2_glReadPixels(3, 3, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(255, pixel[0]) << "a kept its own colour while b drew";
    EXPECT_EQ(0, pixel[2]);
    IOGLES2->aglSwapBuffers(IOGLES2);
    EXPECT_EQ(static_cast<GLenum>(GL_NO_ERROR), ogles2_glGetError());

    int w = 0, h = 0;
    // ContextFrame gives what one context last presented, while LastFrame gives the newest frame
    // of any context. b was swapped first and a second, so the newest is a's, 64 wide, with (63,
    // 47) as its last pixel.
    const uint8_t *frameA = OGLES2Stub_ContextFrame(a, &w, &h);
    ASSERT_NE(nullptr, frameA);
    EXPECT_EQ(64, w);
    EXPECT_EQ(48, h);
    ExpectPixel(frameA, w, 10, 10, 255, 0, 0);
    const uint8_t *frameB = OGLES2Stub_ContextFrame(b, &w, &h);
    ASSERT_NE(nullptr, frameB);
    EXPECT_EQ(32, w);
    EXPECT_EQ(16, h);
    ExpectPixel(frameB, w, 5, 5, 0, 0, 255);
    const uint8_t *last = OGLES2Stub_LastFrame(&w, &h);
    EXPECT_EQ(64, w) << "the last presented frame is a's";
    ExpectPixel(last, w, 63, 47, 255, 0, 0);

    // The windows are locals of this test, so both contexts go before the records they point at.
    IOGLES2->aglDestroyContext(IOGLES2, a);
    IOGLES2->aglDestroyContext(IOGLES2, b);
}

TEST_F(Ogles2Mesa, ScissoredClearIsTopDownInTheFrame) {
    Window window = MakeWindow(40, 20);
    uint32 error = 0;
    void *c = Create(&window, &error);
    ASSERT_NE(nullptr, c);
    IOGLES2->aglMakeCurrent(IOGLES2, c);
    // The whole picture is made black first, so that the part outside the scissor has a known
    // colour.
    ogles2_glClearColor(0, 0, 0, 1);
    ogles2_glClear(GL_COLOR_BUFFER_BIT);
    ogles2_glEnable(GL_SCISSOR_TEST);
    // OpenGL counts rows from the bottom, so the rectangle covers its rows 10 to 19. In the frame,
    // which starts at the top, those are rows 0 to 9: row 2 is green, while row 17 is OpenGL's row
    // 2 and stays black.
    ogles2_glScissor(0, 10, 40, 10);  // OpenGL's upper half
    ogles2_glClearColor(0, 1, 0, 1);
    ogles2_glClear(GL_COLOR_BUFFER_BIT);
    IOGLES2->aglSwapBuffers(IOGLES2);
    int w = 0, h = 0;
    const uint8_t *frame = OGLES2Stub_LastFrame(&w, &h);
    ASSERT_NE(nullptr, frame);
    ExpectPixel(frame, w, 5, 2, 0, 255, 0);
    ExpectPixel(frame, w, 5, 17, 0, 0, 0);
    IOGLES2->aglDestroyContext(IOGLES2, c);
}

TEST_F(Ogles2Mesa, AResizedWindowGetsADrawableOfItsNewSize) {
    Window window = MakeWindow(50, 30);
    uint32 error = 0;
    void *c = Create(&window, &error);
    ASSERT_NE(nullptr, c);
    IOGLES2->aglMakeCurrent(IOGLES2, c);
    ogles2_glClearColor(0, 1, 0, 1);
    ogles2_glClear(GL_COLOR_BUFFER_BIT);
    IOGLES2->aglSwapBuffers(IOGLES2);

    // The borders keep their size, so the interior grows by the same amounts: from 50 by 30 to 80
    // by 40. The context is not told; it finds out when it next swaps.
    window.Width = static_cast<int16>(window.Width + 30);
    window.Height = static_cast<int16>(window.Height + 10);
    ogles2_glClearColor(1, 1, 0, 1);
    ogles2_glClear(GL_COLOR_BUFFER_BIT);
    IOGLES2->aglSwapBuffers(IOGLES2);  // presents the old size, then follows the window
    int w = 0, h = 0;
    ASSERT_TRUE(OGLES2Stub_ContextSize(c, &w, &h));
    EXPECT_EQ(80, w);
    EXPECT_EQ(40, h);
    // OpenGL ES leaves the viewport as it was when a surface changes size, so the program has to
    // set it. The clear below ignores the viewport, but drawing would not.
    ogles2_glViewport(0, 0, w, h);
    ogles2_glClearColor(0, 0, 1, 1);
    ogles2_glClear(GL_COLOR_BUFFER_BIT);
    IOGLES2->aglSwapBuffers(IOGLES2);
    const uint8_t *frame = OGLES2Stub_LastFrame(&w, &h);
    EXPECT_EQ(80, w);
    EXPECT_EQ(40, h);
    // (79, 39) lies outside the old 50 by 30 picture, so blue here needs a drawable that really
    // grew.
    ExpectPixel(frame, w, 79, 39, 0, 0, 255);
    IOGLES2->aglDestroyContext(IOGLES2, c);
}

TEST_F(Ogles2Mesa, AShaderCompileErrorsLogComesThroughTheForwarders) {
    Window window = MakeWindow(8, 8);
    uint32 error = 0;
    void *c = Create(&window, &error);
    ASSERT_NE(nullptr, c);
    IOGLES2->aglMakeCurrent(IOGLES2, c);
    GLuint shader = ogles2_glCreateShader(GL_FRAGMENT_SHADER);
    ASSERT_NE(0u, shader);
    // The source uses a name it doesn't declare. The compiler's complaint should quote that name,
    // which ties the log to this very shader.
    const char *source = "void main() { gl_FragColor = vec4(undefined_name, 1.0); }";
    ogles2_glShaderSource(shader, 1, &source, nullptr);
    ogles2_glCompileShader(shader);
    // The status starts as GL_TRUE, so a forwarder that wrote nothing back would fail the test
    // instead of passing by luck.
    GLint compiled = GL_TRUE, length = 0;
    ogles2_glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    ogles2_glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    EXPECT_EQ(GL_FALSE, compiled);
    // The length counts the closing zero byte, so 1 would mean an empty log.
    ASSERT_GT(length, 1);
    std::string log(static_cast<size_t>(length), '\0');
    GLsizei written = 0;
    ogles2_glGetShaderInfoLog(shader, length, &written, log.data());
    // The count written leaves the zero byte out; without this cut the string would end in a stray
    // zero.
    log.resize(static_cast<size_t>(written));
    EXPECT_NE(std::string::npos, log.find("undefined_name")) << log;
    EXPECT_NE(std::string::npos, log.find("error")) << log;
    ogles2_glDeleteShader(shader);
    IOGLES2->aglDestroyContext(IOGLES2, c);
}

TEST_F(Ogles2Mesa, CreationWithoutADrawableFailsWithACode) {
    uint32 error = 0;
    // The list has neither a window nor a bitmap. The error starts at 0, so a nonzero value must
    // have been written by the failed call. There is no context to destroy.
    TagItem tags[] = {{0x80000003, 16}, {TAG_END, 0}};
    EXPECT_EQ(nullptr, IOGLES2->aglCreateContext2(IOGLES2, &error, tags));
    EXPECT_NE(0u, error);
}

}  // namespace
