// The renderer's window through SDL2's driver, the hooks, gl4es and ogles2.library on Mesa: the
// test picture reaches the screen and the console command writes it as a PNG.

#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/engine/glimp.h"
#include "platform/engine/qcommon.h"
#include "platform/engine/tr_local.h"
#include "platform/sdl2/os4_video.h"
#include "port/sdl_gl/amigagl_hooks.h"
#include "tests/common/console_capture.h"
#include "tests/common/temp_dir.h"
#include "tests/port/vantel/ogles2_test_library.h"

namespace {

using velkarn_test::OpenGles;
using velkarn_test::ResetGles;

struct Png {
    int width = 0, height = 0;
    std::vector<uint8_t> rgba;
};

// Reads a file with libpng's simplified interface. The structure has to be zeroed and given its
// version before the first call. That call fills in the size, and the format set after it makes
// libpng convert whatever the file holds to RGBA. A 320 by 200 picture then takes 256000 bytes.
// False means the file could not be opened or decoded.
bool ReadPng(const std::string &path, Png *out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_RGBA;
    out->width = static_cast<int>(image.width);
    out->height = static_cast<int>(image.height);
    out->rgba.resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 asks for packed rows, which is what Pixel's arithmetic relies on.
    return png_image_finish_read(&image, nullptr, out->rgba.data(), 0, nullptr) != 0;
}

// The window path goes through several layers that keep process-wide state, so the fixture brings
// each back to its start before and after a test.
class Glimp : public ::testing::Test {
protected:
    void SetUp() override {
        if (!OGLES2Stub_MesaAvailable()) {
            GTEST_SKIP() << "Mesa's software renderer is not available";
        }
        ASSERT_NE(nullptr, OpenGles(OGLES2STUB_BACKEND_MESA));
        AmigaGL_ResetContexts();
        Cvar_Shutdown();
        R_RegisterCvars();  // as the renderer's start does before it opens the window
    }
    void TearDown() override {
        // The window is closed while the library is still open, because giving up its context
        // needs the library. The tests that closed it or had none get here too, so a repeated
        // shutdown has to be harmless.
        GLimp_Shutdown();
        AmigaGL_ResetContexts();
        ResetGles();
        Cvar_Shutdown();
    }

    // The pointer leads into the picture's own buffer and is good for as long as that picture is.
    static const uint8_t *Pixel(const Png &png, int x, int y) {
        return &png.rgba[(static_cast<size_t>(y) * png.width + x) * 4];
    }
};

TEST_F(Glimp, DefaultWindowIs1280By720) {
    ASSERT_EQ(1, GLimp_Init());
    // LastFrame reports presented frames, so one has to be shown before the size can be read.
    GLimp_EndFrame();
    int w = 0, h = 0;
    ASSERT_NE(nullptr, OGLES2Stub_LastFrame(&w, &h));
    EXPECT_EQ(1280, w);
    EXPECT_EQ(720, h);
}

TEST_F(Glimp, FramesReachTheScreenAndTheScreenshotShowsThem) {
    Cvar_SetString("r_customwidth", "320");
    Cvar_SetString("r_customheight", "200");
    R_RegisterCvars();  // the sizes are latched: they apply at the renderer's next start
    ASSERT_EQ(1, GLimp_Init());
    velkarn_test::TempDir dir;
    std::string path = dir.Path() + "/shot.png";
    {
        // The command exists from the moment the window opens, but with nothing presented it has
        // no picture to write and says so. The block ends this capture before the next one starts.
        velkarn_test::ConsoleCapture console;
        Cmd_ExecuteString(("screenshotPNG " + path).c_str());
        EXPECT_TRUE(console.Contains("no frame has been presented yet")) << console.Text();
    }
    for (int i = 0; i < 3; i++) {
        GLimp_EndFrame();
    }
    // Three frames give three swaps: each GLimp_EndFrame presents once.
    EXPECT_EQ(3, OGLES2Stub_SwapCount());
    {
        velkarn_test::ConsoleCapture console;
        Cmd_ExecuteString(("screenshotPNG " + path).c_str());
        EXPECT_TRUE(console.Contains("Wrote " + path)) << console.Text();
        Cmd_ExecuteString("screenshotPNG");
        EXPECT_TRUE(console.Contains("usage: screenshotPNG FILE")) << console.Text();
    }
    Png png;
    ASSERT_TRUE(ReadPng(path, &png));
    EXPECT_EQ(320, png.width);
    EXPECT_EQ(200, png.height);
    // Quadrants: red top left, green top right, blue bottom left, yellow bottom right.
    const uint8_t *tl = Pixel(png, 10, 10), *tr = Pixel(png, 310, 10), *bl = Pixel(png, 10, 190), *br = Pixel(png, 310, 190);
    EXPECT_GT(tl[0], 200);
    EXPECT_LT(tl[1], 60);
    EXPECT_GT(tr[1], 180);
    EXPECT_LT(tr[0], 60);
    EXPECT_GT(bl[2], 200);
    EXPECT_LT(bl[0], 60);
    EXPECT_GT(br[0], 200);
    EXPECT_GT(br[1], 180);
    // The triangle in the middle is white: drawn, not cleared.
    const uint8_t *middle = Pixel(png, 160, 110);
    EXPECT_GT(middle[0], 240);
    EXPECT_GT(middle[1], 240);
    EXPECT_GT(middle[2], 240);

    // Closing the window has to undo everything that opening it set up: the console command, the
    // video device, the current context and the hooks' table. With no current context, ContextSize
    // is handed a null pointer and answers 0.
    GLimp_Shutdown();
    EXPECT_FALSE(Cmd_Exists("screenshotPNG"));
    EXPECT_EQ(nullptr, OS4SDL_GetVideoDevice());
    EXPECT_EQ(0, OGLES2Stub_ContextSize(OGLES2Stub_CurrentContext(), nullptr, nullptr));
    EXPECT_EQ(nullptr, agl_context.entries);
}

TEST_F(Glimp, WithoutTheLibraryTheRendererHasNoWindow) {
    // This closes the library SetUp opened, so creating the context is what fails.
    ResetGles();  // nothing opened
    velkarn_test::ConsoleCapture console;
    EXPECT_EQ(0, GLimp_Init());
    EXPECT_TRUE(console.Contains("Failed to create OGLES2 context")) << console.Text();
    // Ending a frame without a window has to do nothing, and the failed start must not leave the
    // command registered.
    GLimp_EndFrame();
    EXPECT_FALSE(Cmd_Exists("screenshotPNG"));
}

}  // namespace
