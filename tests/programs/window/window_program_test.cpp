// Programs built with the kit, run as a user would run them with VELKARN_INPUT and
// VELKARN_WINDOW_PNG set.

#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "tests/common/child_process.h"
#include "tests/common/temp_dir.h"
#include "tests/platform/amiga/window/png_reader.h"

namespace velkarn_test {
namespace {

// Runs small window programs as child processes and compares their exit code and whole output with
// what is expected. Environment variables steer each run: they supply scripted input, name the
// picture to write or set a library version. Each test keeps its script, picture and
// VELKARN_AMIGA_ROOT under its own TempDir, so tests share no files.
const std::string kPrograms = PROGRAM_DIR;

TEST(WindowProgram, AnInputLineThatCannotBeReadStopsTheProgramBeforeMain) {
    TempDir dir;
    std::string script = dir / "input.txt";
    WriteFile(script, "1 mouse 10 10\n2 key\n");
    ChildResult r = RunProgram(kPrograms + "/window_quiet", {},
                               {"VELKARN_INPUT=" + script, "VELKARN_AMIGA_ROOT=" + (dir / "amiga")});
    EXPECT_EQ(20, r.exitCode);
    // The match covers the whole output, so a "main ran" line after the message would fail here.
    // The script's first line is well formed, hence the 2 after the path.
    EXPECT_EQ("VELKARN_INPUT: " + script + ":2: key C: C is missing\n", r.output);

    WriteFile(script, "# nothing but a comment\n1 close\n");
    r = RunProgram(kPrograms + "/window_quiet", {}, {"VELKARN_INPUT=" + script, "VELKARN_AMIGA_ROOT=" + (dir / "amiga")});
    EXPECT_EQ(0, r.exitCode);
    EXPECT_EQ("main ran\n", r.output);
}

TEST(WindowProgram, AnEglProgramsFrameIsThePictureOfItsWindow) {
    TempDir dir;
    std::string picture = dir / "frame.png";
    ChildResult r = RunProgram(kPrograms + "/window_egl", {},
                               {"VELKARN_WINDOW_PNG=" + picture, "VELKARN_AMIGA_ROOT=" + (dir / "amiga")});
    // The program returns 1 to 3 when its setup fails and 4 if eglTerminate comes back, so 0 means
    // that it ended inside eglTerminate.
    ASSERT_EQ(0, r.exitCode) << r.output;
    EXPECT_EQ("window 160x120\n", r.output);
    int width = 0, height = 0;
    std::vector<uint8_t> pixels = ReadPng(picture, &width, &height);
    ASSERT_FALSE(pixels.empty()) << "no picture was written";
    EXPECT_EQ(160, width);
    EXPECT_EQ(120, height);
    // The probes sit on both sides of the colour edge: the scissor covers x from 0 to 160 / 2 - 1
    // = 79 in blue, and x = 80 is the first column of the full clear. Its green of 0.5 is 127.5 of
    // 255, so the checks allow a difference of 2.
    struct Probe {
        int x, y, r, g, b;
    } probes[] = {{5, 5, 0, 0, 255}, {79, 119, 0, 0, 255}, {80, 0, 255, 128, 0}, {159, 119, 255, 128, 0}};
    for (const Probe &p : probes) {
        const uint8_t *px = PixelAt(pixels, width, p.x, p.y);
        EXPECT_NEAR(p.r, px[0], 2) << p.x << "," << p.y;
        EXPECT_NEAR(p.g, px[1], 2) << p.x << "," << p.y;
        EXPECT_NEAR(p.b, px[2], 2) << p.x << "," << p.y;
    }
}

// Main loops that a program starts or leaves wrongly end with a line that names the cause, and
// never call through an interface that is gone.
TEST(WindowProgram, MainLoopsMisusedEndWithTheirCause) {
    struct Case {
        const char *mistake;
        const char *ogles2Version;  // VELKARN_OGLES2_VERSION, or null
        int exitCode;
        std::string output;
    };
    const std::string closing = "closing the resources\n";
    // With no window open, an unsuitable library version is reported instead of the missing
    // window.
    const Case cases[] = {
        {"no-window", nullptr, 20, "ERROR: the main loop has no window and context to draw with\n"},
        {"no-window", "none", 20, "ERROR: ogles2.library version 3.3 or newer is needed, found none\n"},
        {"no-window", "3.2", 20, "ERROR: ogles2.library version 3.3 or newer is needed, found 3.2\n"},
        {"close", nullptr, 0, closing},
        {"close-only", nullptr, 20,
         closing + "ERROR: the main loop's libraries were closed (CloseAmigaResources) while it ran\n"},
    };
    TempDir dir;
    const std::string script = dir / "input.txt";
    WriteFile(script, "1 key q\n3 close\n");
    for (const char *loop : {"egl", "glut"}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(loop) + " " + c.mistake + " " + (c.ogles2Version ? c.ogles2Version : ""));
            std::vector<std::string> env = {"VELKARN_INPUT=" + script, "VELKARN_AMIGA_ROOT=" + (dir / "amiga")};
            if (c.ogles2Version) {
                env.push_back(std::string("VELKARN_OGLES2_VERSION=") + c.ogles2Version);
            }
            // A loop that wrongly returned would give exit code 3, which no case expects.
            ChildResult r = RunProgram(kPrograms + "/window_loop_misuse", {loop, c.mistake}, env);
            EXPECT_EQ(c.exitCode, r.exitCode) << r.output;
            EXPECT_EQ(c.output, r.output);
        }
    }
}

}  // namespace
}  // namespace velkarn_test
