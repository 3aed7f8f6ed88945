// The two sample programs, built with the kit, run with VELKARN_INPUT and VELKARN_WINDOW_PNG: how
// they end and what their window showed last.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/common/child_process.h"
#include "tests/common/temp_dir.h"
#include "tests/platform/amiga/window/png_reader.h"

namespace velkarn_test {
namespace {

const std::string kPrograms = PROGRAM_DIR;

struct Probe {
    int x, y;
    int r, g, b;
};

struct SampleRun {
    ChildResult result;
    std::vector<uint8_t> pixels;
    int width = 0, height = 0;
};

SampleRun RunSample(const std::string &program, const std::string &script) {
    TempDir dir;
    const std::string input = dir / "input.txt", picture = dir / "window.png";
    WriteFile(input, script);
    SampleRun run;
    run.result = RunProgram(kPrograms + "/" + program, {},
                            {"VELKARN_INPUT=" + input, "VELKARN_WINDOW_PNG=" + picture,
                             "VELKARN_AMIGA_ROOT=" + (dir / "amiga")},
                            30000);
    run.pixels = ReadPng(picture, &run.width, &run.height);
    return run;
}

void ExpectColours(const SampleRun &run, const std::vector<Probe> &probes, int width = 320, int height = 240) {
    ASSERT_FALSE(run.pixels.empty()) << "no picture; output: " << run.result.output;
    EXPECT_EQ(width, run.width);
    EXPECT_EQ(height, run.height);
    for (const Probe &p : probes) {
        const uint8_t *px = PixelAt(run.pixels, run.width, p.x, p.y);
        EXPECT_NEAR(p.r, px[0], 2) << p.x << "," << p.y;
        EXPECT_NEAR(p.g, px[1], 2) << p.x << "," << p.y;
        EXPECT_NEAR(p.b, px[2], 2) << p.x << "," << p.y;
    }
}

// A red triangle around the centre on a dark blue ground, whichever way it has turned.
const std::vector<Probe> kTriangle = {{160, 120, 255, 0, 0}, {2, 2, 0, 0, 64}, {317, 237, 0, 0, 64}};

TEST(SamplePrograms, EglTriangleEndsOnEscapeOrTheCloseGadget) {
    SampleRun run = RunSample("egl_triangle", "3 key esc\n");
    EXPECT_EQ(0, run.result.exitCode) << run.result.output;
    EXPECT_EQ("escape\n", run.result.output);
    ExpectColours(run, kTriangle);

    run = RunSample("egl_triangle", "4 close\n");
    EXPECT_EQ(0, run.result.exitCode) << run.result.output;
    EXPECT_EQ("", run.result.output);
    ExpectColours(run, kTriangle);
}

TEST(SamplePrograms, GlutPaintTakesKeysClicksAndEndsOnEscapeOrTheCloseGadget) {
    // The pointer is placed relative to the window's outer corner; the program sees it relative to
    // the inside, which is also what the picture shows.
    SampleRun run = RunSample("glut_paint", "1 key g\n2 mouse 100 80\n2 button left down\n3 button left up\n6 key esc\n");
    EXPECT_EQ(0, run.result.exitCode) << run.result.output;
    ASSERT_EQ(0u, run.result.output.find("key g\nclick ")) << run.result.output;
    int x = 0, y = 0;
    ASSERT_EQ(2, sscanf(run.result.output.c_str(), "key g\nclick %d %d", &x, &y));
    EXPECT_NE(std::string::npos, run.result.output.find("\nescape\n"));
    ExpectColours(run, {{x, y, 255, 255, 255}, {x + 12, y, 0, 255, 0}, {300, 220, 0, 255, 0}, {5, 5, 0, 255, 0}});

    // After the user sized the window, the square still lands where the click was.
    run = RunSample("glut_paint", "1 size 400 300\n2 mouse 210 230\n2 button left down\n3 button left up\n5 close\n");
    EXPECT_EQ(0, run.result.exitCode) << run.result.output;
    ASSERT_EQ(2, sscanf(run.result.output.c_str(), "click %d %d", &x, &y)) << run.result.output;
    ExpectColours(run, {{x, y, 255, 255, 255}, {x - 9, y - 9, 255, 255, 255}, {x + 9, y + 9, 255, 255, 255},
                        {x, y + 12, 128, 128, 128}, {x, y - 12, 128, 128, 128}, {395, 295, 128, 128, 128}},
                  400, 300);

    run = RunSample("glut_paint", "1 key r\n3 close\n");
    EXPECT_EQ(0, run.result.exitCode) << run.result.output;
    EXPECT_EQ("key r\n", run.result.output);
    ExpectColours(run, {{160, 120, 255, 0, 0}});
}

}  // namespace
}  // namespace velkarn_test
