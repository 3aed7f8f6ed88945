// ogles2.library on Mesa drawing where the window layer points it: into a bitmap whose pixels the
// program then copies into its window (also after the bitmap was replaced for a new size), or
// straight into a borderless window.

#define GL_GLES_PROTOTYPES 0
#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include "tests/platform/amiga/window/window_stubs.h"
#include "platform/ogles2/ogles2_iface.h"
#include "tests/port/vantel/ogles2_test_library.h"

namespace {

// The window and bitmap stubs keep their pixels in memory, which lets these tests look at what was
// drawn without a display.
class Ogles2Bitmap : public ::testing::Test {
protected:
    void SetUp() override {
        if (!OGLES2Stub_MesaAvailable()) {
            GTEST_SKIP() << "Mesa's software renderer is not available";
        }
        ASSERT_NE(nullptr, velkarn_test::OpenGles(OGLES2STUB_BACKEND_MESA));
        velkarn_test::ResetWindowStubs();
    }
    void TearDown() override {
        // The library goes first, because a test that stopped early may leave a context that still
        // refers to a bitmap or window of the stubs.
        velkarn_test::ResetGles();
        velkarn_test::ResetWindowStubs();
    }
    // Clears the current context and presents it. The swap belongs to the step: the callers look
    // at the target's pixels right afterwards. OpenGL is called through the interface itself here,
    // so the interface is also the first argument.
    static void Clear(float r, float g, float b) {
        IOGLES2->glClearColor(IOGLES2, r, g, b, 1.0f);
        IOGLES2->glClear(IOGLES2, GL_COLOR_BUFFER_BIT);
        IOGLES2->aglSwapBuffers(IOGLES2);
    }
    // The offset takes rows as packed, so width has to be the full row length of the buffer: for a
    // window with borders that is its outer width.
    static void ExpectPixel(const uint8 *pixels, int width, int x, int y, int r, int g, int b) {
        const uint8 *p = pixels + (static_cast<size_t>(y) * width + x) * 4;
        EXPECT_NEAR(r, p[0], 2) << x << "," << y;
        EXPECT_NEAR(g, p[1], 2) << x << "," << y;
        EXPECT_NEAR(b, p[2], 2) << x << "," << y;
    }
};

TEST_F(Ogles2Bitmap, RendersIntoTheBitmapAndFollowsANewOne) {
    BitMap *small = IGraphics->AllocBitMapTags(64, 32, 0, TAG_END);
    // The context writes the size it took from the bitmap through the two pointers in the tag
    // list.
    uint32 width = 0, height = 0;
    TagItem tags[] = {{0x80000009, reinterpret_cast<uintptr_t>(small)}, {0x80000003, 24}, {0x80000004, 8},
                      {0x80000007, reinterpret_cast<uintptr_t>(&width)}, {0x80000008, reinterpret_cast<uintptr_t>(&height)},
                      {TAG_END, 0}};
    void *context = IOGLES2->aglCreateContext2(IOGLES2, nullptr, tags);
    ASSERT_NE(nullptr, context);
    EXPECT_EQ(64u, width);
    EXPECT_EQ(32u, height);
    IOGLES2->aglMakeCurrent(IOGLES2, context);
    Clear(1, 0, 0);
    // The first and last pixels of the 64 by 32 bitmap together show that the whole surface was
    // filled.
    ExpectPixel(small->Planes[0], 64, 0, 0, 255, 0, 0);
    ExpectPixel(small->Planes[0], 64, 63, 31, 255, 0, 0);

    // A resize: the new bitmap first, then the context is pointed at it.
    BitMap *large = IGraphics->AllocBitMapTags(100, 80, 0, TAG_END);
    IOGLES2->aglSetBitmap(IOGLES2, large);
    // The old bitmap may go only now that the context no longer draws into it.
    IGraphics->FreeBitMap(small);
    int w = 0, h = 0;
    // The context is the same one and is still current; only its target and size have changed, so
    // drawing continues without another aglMakeCurrent.
    ASSERT_TRUE(OGLES2Stub_ContextSize(context, &w, &h));
    EXPECT_EQ(100, w);
    EXPECT_EQ(80, h);
    Clear(0, 0, 1);
    // (99, 79) has no counterpart in the old bitmap.
    ExpectPixel(large->Planes[0], 100, 99, 79, 0, 0, 255);

    // The program's copy into its window shows the frame inside the borders.
    Window *window = IIntuition->OpenWindowTags(nullptr, WA_Title, (uintptr_t) "w", WA_InnerWidth, 100,
                                                WA_InnerHeight, 80, TAG_END);
    // The window's RPort counts from the outer corner, so the copy is moved by the left and top
    // borders. At 0, 0 it would paint over the border and leave a strip of the interior uncovered.
    IGraphics->BltBitMapRastPort(large, 0, 0, window->RPort, window->BorderLeft, window->BorderTop, 100, 80, 0xC0);
    int outer = 0;
    const uint8 *pixels = IntuitionStub_WindowPixels(window, &outer, nullptr);
    ExpectPixel(pixels, outer, window->BorderLeft, window->BorderTop, 0, 0, 255);
    // The outer corner belongs to the border and has to stay black.
    ExpectPixel(pixels, outer, 0, 0, 0, 0, 0);
    // The context is destroyed before the bitmap it draws into.
    IOGLES2->aglDestroyContext(IOGLES2, context);
    IGraphics->FreeBitMap(large);
}

TEST_F(Ogles2Bitmap, RendersIntoABorderlessWindow) {
    // Without borders the interior is the whole window, so a row is exactly 640 pixels long and no
    // offset is needed.
    Screen *screen = IIntuition->OpenScreenTags(nullptr, SA_DisplayID, 0x50001000u, TAG_END);
    Window *window = IIntuition->OpenWindowTags(nullptr, WA_CustomScreen, (uintptr_t)screen, WA_Borderless, 1,
                                                WA_InnerWidth, 640, WA_InnerHeight, 480, TAG_END);
    ASSERT_NE(nullptr, window);
    TagItem tags[] = {{0x80000001, reinterpret_cast<uintptr_t>(window)}, {0x80000003, 24}, {TAG_END, 0}};
    void *context = IOGLES2->aglCreateContext2(IOGLES2, nullptr, tags);
    ASSERT_NE(nullptr, context);
    IOGLES2->aglMakeCurrent(IOGLES2, context);
    Clear(0, 1, 0);
    // Nothing is copied here: the swap itself put the frame into the window.
    const uint8 *pixels = IntuitionStub_WindowPixels(window, nullptr, nullptr);
    ExpectPixel(pixels, 640, 639, 479, 0, 255, 0);
    // Things are released in the reverse of the order they were made, since each depends on the
    // one before.
    IOGLES2->aglDestroyContext(IOGLES2, context);
    IIntuition->CloseWindow(window);
    IIntuition->CloseScreen(screen);
}

}  // namespace
