// Both main loops on a window of the stand-ins, driven by scripted input. Each run is a child
// process (the loops end the program); the callbacks print what they were called with, and the
// run ends by printing what was left open.

#include <gtest/gtest.h>
#include <sys/time.h>

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "platform/amiga/ahi_stub.h"
#include "platform/amiga/exec_stub.h"
#include "platform/amiga/graphics_stub.h"
#include "platform/amiga/intuition_stub.h"
#include "platform/amiga/libraries_stub.h"
#include "platform/amiga/timer_stub.h"
#include "platform/ogles2/ogles2_stub.h"
#include "port/gl4es_options/vantel_options.h"
#include "port/vantel/esGlu/glu_internal.h"
#include "tests/common/child_process.h"
#include "tests/common/temp_dir.h"
#include "tests/common/time_of_day/time_of_day.h"
#include "tests/platform/amiga/window/window_stubs.h"
#include "tests/port/vantel/ogles2_test_library.h"
#include "tests/port/vantel/sound/mod_builder.h"

// The time of day in this binary: the host's, or one a test drives.
namespace {
// The last time of day handed to DriveTimeOfDayMicroseconds, in microseconds. Changing it alone
// moves no clock: each change has to be passed on with another call.
uint64_t drivenMicroseconds;
}  // namespace

namespace {

// At namespace scope because the callbacks are plain function pointers: their lambdas capture
// nothing and can still reach it.
ESContext record;

// The format attribute lets the compiler check the arguments against the format string, as it does
// for printf itself.
void Say(const char *format, ...) __attribute__((format(printf, 1, 2)));
void Say(const char *format, ...) {
    va_list args;
    va_start(args, format);
    vprintf(format, args);
    va_end(args);
    // Flushed after each text: stdout is no terminal when a test collects it, so the text would
    // otherwise wait in the buffer and be lost if the process ended without a normal exit.
    fflush(stdout);
}

// What was still open when the program ended.
void ReportLeftOpen() {
    // EndsClean and several tests search for this exact text, and Events() cuts at the first "END
    // ", so the wording and the order of the fields must stay in step with them, and no callback
    // may print "END " itself.
    Say("END windows=%d screens=%d bitmaps=%d contexts=%d\n", IntuitionStub_Counters()->windowsOpen,
        IntuitionStub_Counters()->screensOpen, GraphicsStub_Counters()->bitmapsLive, OGLES2Stub_LiveContexts());
}

struct LoopRun {
    velkarn_test::ChildResult result;
    // Takes the text between the two markers; 6 is the length of "BEGIN\n". What setup prints
    // comes before the marker and is dropped. If the child stopped before BEGIN, its whole output
    // up to the end line is returned, so a script error shows up in the failed comparison.
    std::string Events() const {  // what the loop printed, without the end line
        const size_t begin = result.output.find("BEGIN\n");
        std::string out = begin == std::string::npos ? result.output : result.output.substr(begin + 6);
        const size_t end = out.find("END ");
        return end == std::string::npos ? out : out.substr(0, end);
    }
};

// Opens a 320 x 240 window on the recording backend, lets setup fill the record, then runs the
// loop with the script.
LoopRun RunLoopScript(const std::string &script, const std::function<void()> &setup, bool glues) {
    velkarn_test::TempDir root;
    const std::string path = root / "input.txt";
    // The stream is a temporary, destroyed at the end of this statement, so the script is written
    // out and closed before the child opens it. The directory belongs to the caller's side and
    // outlives the run.
    std::ofstream(path) << script;
    LoopRun run;
    run.result = velkarn_test::RunInChild([&] {
        setenv("VELKARN_AMIGA_ROOT", root.Path().c_str(), 1);
        AmigaStub_RegisterSystemLibraries();
        velkarn_test::ResetWindowStubs();
        // 90, 91 and 92 tell a failed preparation from the loops' own ends, which the tests expect
        // to be 0 or 20.
        if (!velkarn_test::OpenGles(OGLES2STUB_BACKEND_RECORDING)) return 90;
        char error[256];
        if (IntuitionStub_LoadInput(path.c_str(), error, sizeof error) != 0) {
            Say("%s\n", error);
            return 91;
        }
        esGluInit(&record);
        if (!OpenGluesWindow(&record, "test", 320, 240, 0)) return 92;
        // Exit handlers run in reverse order of registration. Registered before setup, this one
        // runs after those that setup adds, so their lines still land in front of "END " and count
        // as events.
        atexit(ReportLeftOpen);
        setup();
        Say("BEGIN\n");
        // The lambda returns nothing after the loops because neither comes back: with glues set,
        // the first call ends the process and EglMainLoop is not reached.
        if (glues) GluesMainLoop(&record);
        EglMainLoop(&record);
    });
    return run;
}

// Needs both halves: an exit code of 0 alone would miss a window, screen, bitmap or context left
// open, and the end line alone is also printed on the way out of a fatal end with code 20.
bool EndsClean(const LoopRun &run) {
    return run.result.exitCode == 0 &&
           run.result.output.find("END windows=0 screens=0 bitmaps=0 contexts=0") != std::string::npos;
}

// Both clocks under the test: the time of day from 1000 s, the E-clock at one tick a microsecond.
uint64_t eclockTicks;
void DriveClocks() {
    drivenMicroseconds = 1000000000;
    velkarn_test::DriveTimeOfDayMicroseconds(drivenMicroseconds);
    // Starts at 5 s rather than 0 so that a test can step the E-clock back without taking the
    // unsigned count below zero. The value fits in the low word, hence the high word of 0 below.
    eclockTicks = 5000000;
    AmigaStub_SetEClock(0, static_cast<uint32>(eclockTicks), 1000000);
}
// The E-clock step is signed. Added to the unsigned count it wraps modulo 2^64, which amounts to a
// subtraction: 5000000 with a step of -3000 becomes 4997000. The sum is then split into the high
// and low 32 bits that the stub takes.
void AdvanceClocks(uint64_t wallMicroseconds, int64_t eclockMicroseconds) {
    drivenMicroseconds += wallMicroseconds;
    velkarn_test::DriveTimeOfDayMicroseconds(drivenMicroseconds);
    eclockTicks += eclockMicroseconds;
    AmigaStub_SetEClock(static_cast<uint32>(eclockTicks >> 32), static_cast<uint32>(eclockTicks), 1000000);
}

// ---- EglMainLoop ----

TEST(EglMainLoop, TwoFramesAPassWithoutTimersAndTheCloseGadgetEndsIt) {
    // The close arrives in pass 2, and that pass still draws in full: two passes of two frames
    // give the four expected lines.
    auto run = RunLoopScript("2 close\n", [] {
        vantel_debug = 0;
        record.frameCallback = [](ESContext *) { Say("frame "); };
        record.viewportCallback = [](ESContext *, int32_t w, int32_t h) { Say("viewport %dx%d ", w, h); };
        record.updateCallback = [](ESContext *, float) { Say("update\n"); };
    }, false);
    const std::string frame = "frame viewport 320x240 update\n";
    EXPECT_EQ(frame + frame + frame + frame, run.Events());
    EXPECT_TRUE(EndsClean(run)) << run.result.output;
}

TEST(EglMainLoop, TeardownTraceReleasesNewestFirst) {
    // The debug switch is set only for this run, and the search goes over the whole output. It
    // pins the trace's wording as well as the order: the bitmap is freed before the window.
    auto run = RunLoopScript("1 close\n", [] { vantel_debug = 1; }, false);
    EXPECT_NE(std::string::npos, run.result.output.find(" quitEgl=1\nfree bitmap free windowEGL ")) << run.result.output;
    EXPECT_TRUE(EndsClean(run)) << run.result.output;
}

TEST(EglMainLoop, KeysPointerAndButtons) {
    // "key a" is a press and a release, and the release reaches the callback as key 0. Pointer
    // messages of one pass are merged: the move and the left press of pass 2 give one pair of
    // mouse calls with the final state, as do the left release and right press of pass 3. Passes 2
    // to 5 thus give four pairs, and pass 1, with only a key, gives none.
    auto run = RunLoopScript("1 key a\n2 mouse 10 20\n2 button left down\n3 button left up\n3 button right down\n"
                             "4 button middle down\n5 button right up\n5 close\n",
                             [] {
        record.keyCallback = [](ESContext *, unsigned char key, int32_t, int32_t) {
            Say("key %d raw 0x%x\n", key, static_cast<unsigned>(lastRawKey));
        };
        record.mouseCallback = [](ESContext *, int32_t x, int32_t y) {
            Say("mouse %d %d left %d right %d middle %d\n", x, y, leftButton, rightButton, middleButton);
        };
        record.mouseCallback2 = [](ESContext *, int32_t, int32_t) { Say("mouse2\n"); };
    }, false);
    // Asked from the stub, so the test does not depend on a fixed key map. Bit 0x80 marks the
    // release in an Amiga raw key code.
    const int raw = IntuitionStub_RawKeyOf('a');
    char expected[512];
    snprintf(expected, sizeof expected,
             "key 97 raw 0x%x\nkey 0 raw 0x%x\n"
             "mouse 10 20 left 1 right 0 middle 0\nmouse2\nmouse 10 20 left 0 right 1 middle 0\nmouse2\n"
             "mouse 10 20 left 0 right 1 middle 1\nmouse2\nmouse 10 20 left 0 right 0 middle 1\nmouse2\n",
             raw, raw | 0x80);
    EXPECT_EQ(expected, run.Events());
    EXPECT_TRUE(EndsClean(run));
}

// Input is handled before the pass draws: the size message comes in pass 2, and both frames of
// pass 2 already see 800 in the bitmap, the record and the callback's arguments. Only the two
// frames of pass 1 show the old size.
TEST(EglMainLoop, ResizeGivesANewBitmapOfTheNewSizeBeforeTheNextFrame) {
    auto run = RunLoopScript("2 size 800 600\n3 close\n", [] {
        record.viewportCallback = [](ESContext *r, int32_t w, int32_t h) {
            Say("viewport %dx%d bitmap %d record %dx%d\n", w, h, GraphicsStub_BitMapWidth(renderBitmap), r->width,
                r->height);
        };
    }, false);
    EXPECT_EQ("viewport 320x240 bitmap 320 record 320x240\nviewport 320x240 bitmap 320 record 320x240\n"
              "viewport 800x600 bitmap 800 record 800x600\nviewport 800x600 bitmap 800 record 800x600\n"
              "viewport 800x600 bitmap 800 record 800x600\nviewport 800x600 bitmap 800 record 800x600\n",
              run.Events());
    EXPECT_TRUE(EndsClean(run)) << run.result.output;
}

TEST(EglMainLoop, AFailedResizeKeepsTheOldBitmapAndSize) {
    auto run = RunLoopScript("2 size 800 600\n3 close\n", [] {
        // The window and its first bitmap were made before setup ran, so the failure hits the
        // bitmap that the resize asks for. All six frames of the three passes then report 320.
        GraphicsStub_FailBitMap(1);
        record.viewportCallback = [](ESContext *, int32_t w, int32_t h) {
            Say("viewport %dx%d bitmap %d\n", w, h, GraphicsStub_BitMapWidth(renderBitmap));
        };
    }, false);
    const std::string frame = "viewport 320x240 bitmap 320\n";
    EXPECT_EQ(frame + frame + frame + frame + frame + frame, run.Events());
    EXPECT_TRUE(EndsClean(run)) << run.result.output;
}

TEST(EglMainLoop, AClockStepBackwardsGivesAFrameTimeOfZero) {
    auto run = RunLoopScript("2 close\n", [] {
        DriveClocks();
        // Each frame sets the time of day one second back: every later frame would last -1 s.
        record.frameCallback = [](ESContext *) {
            drivenMicroseconds -= 1000000;
            velkarn_test::DriveTimeOfDayMicroseconds(drivenMicroseconds);
        };
        // Compared as text, so the zero must be a plain one: a negative zero would print as
        // -0.000000 and fail.
        record.updateCallback = [](ESContext *, float seconds) { Say("%.6f\n", static_cast<double>(seconds)); };
    }, false);
    EXPECT_EQ("0.000000\n0.000000\n0.000000\n0.000000\n", run.Events());
}

TEST(EglMainLoop, TimersRedrawWithoutASwap) {
    auto run = RunLoopScript("6 close\n", [] {
        // The rate comes first, because the pacer arms its node with the interval of the rate then
        // in force: 1000 a second gives 1 ms. This run leaves the clocks undriven, so the
        // milliseconds pass in real time.
        glues_setEglFps(1000);
        glues_fpsCounter(0);
        record.frameCallback = [](ESContext *) { Say("frame swaps=%d\n", OGLES2Stub_SwapCount()); };
    }, false);
    // The pacer asks for a redraw every millisecond: passes alternate between the redraw-only
    // branch (no swap) and full frames (one swap each); never two frames in one pass.
    const std::string out = run.Events();
    int frames = 0;
    for (size_t at = out.find("frame"); at != std::string::npos; at = out.find("frame", at + 1)) ++frames;
    // Six passes give one frame each, where the same script without a timer would give twelve. The
    // swap counts are printed only to help read a failure.
    EXPECT_EQ(6, frames) << out;
    EXPECT_TRUE(EndsClean(run)) << run.result.output;
}

// ---- Frame statistics (both loops) ----

// The texts drawn into the window, printed at the end of the run.
void ReportTexts() {
    // Runs once the loop has ended, so the drawn texts follow every benchmark line in the events
    // instead of mixing with them. 11 is the length of the prefix with its space.
    for (int i = 0; i < AmigaStub_CallLogCount(); ++i) {
        if (strncmp(AmigaStub_CallLogLine(i), "PrintIText ", 11) == 0) Say("%s\n", AmigaStub_CallLogLine(i));
    }
}

struct StatisticsCase {
    bool glues;
    const char *frameText;
    const char *fpsText;
    const char *benchmarkName;
};
const StatisticsCase kStatistics[] = {
    {false, "EGL Frame msec : ", "EGL FPS: ", "EGL"},
    {true, "GLUes Frame msec : ", "FPS on GLUes: ", "GLUes"},
};

// Every frame takes a quarter second of wall time; the frame of pass P takes 4 P milliseconds of
// E-clock. Without timers a pass draws two frames and the second one carries the statistics.
void FrameOfDrivenLength(ESContext *) { AdvanceClocks(250000, 4000u * static_cast<unsigned>(IntuitionStub_Pass())); }

// Prepares either loop for the same checks. The frame callback is a plain function pointer, so
// callers cannot capture anything in it. The clocks are set before the loop takes its start time,
// and the call log is cleared so that only texts drawn by the loop are reported.
void SetUpStatistics(bool glues, esFrameFunc frame) {
    showFPSopenglES = 1;
    options.benchmark = 1;
    gluActionOnClose = 0;
    if (glues) {
        esGluSetFrameFunc(&record, frame);
    } else {
        record.frameCallback = frame;
    }
    DriveClocks();
    AmigaStub_ClearCallLog();
    atexit(ReportTexts);
}

TEST(MainLoops, BenchmarkLineAndFrameTextsFollowTheDrivenClocks) {
    // Twelve passes draw 24 frames. A third benchmark line would need frame 26, eight after frame
    // 18, so a longer script would change the expected text.
    for (const StatisticsCase &c : kStatistics) {
        auto run = RunLoopScript("12 close\n", [&] { SetUpStatistics(c.glues, FrameOfDrivenLength); }, c.glues);
        // The first frame follows the loop's start at once; 0.25 s each after it. Frame 10 passes
        // 2 s (2.25 s over 10 frames), the count restarts with 0.25 s left over, and frame 18 passes
        // 2 s again with 8 frames.
        std::string expected = std::string(c.benchmarkName) + ":   10 frames rendered in 2.2500 seconds -> FPS=4.4444\n" +
                               c.benchmarkName + ":    8 frames rendered in 2.2500 seconds -> FPS=3.5556\n";
        // One pair of texts per pass: pass 1 shows 4.00 ms and 250.00, pass 12 shows 48.00 ms and
        // 20.83.
        for (int pass = 1; pass <= 12; ++pass) {
            char texts[160];
            snprintf(texts, sizeof texts, "PrintIText 20 20 %s%.2f\nPrintIText 20 40 %s%.2f\n", c.frameText, 4.0 * pass,
                     c.fpsText, 1000.0 / (4.0 * pass));
            expected += texts;
        }
        EXPECT_EQ(expected, run.Events()) << c.benchmarkName;
        EXPECT_TRUE(EndsClean(run)) << run.result.output;
    }
}

TEST(MainLoops, NoBenchmarkLineWithoutTheOptionAndNoTextsWithoutTheSwitch) {
    for (const StatisticsCase &c : kStatistics) {
        auto run = RunLoopScript("12 close\n", [&] {
            SetUpStatistics(c.glues, FrameOfDrivenLength);
            // Switched off after SetUpStatistics, which turns both on. The clocks still advance as
            // in the test above, so a benchmark line would have been due, and the empty result
            // shows that the switches hold it back.
            options.benchmark = 0;
            showFPSopenglES = 0;
        }, c.glues);
        EXPECT_EQ("", run.Events()) << c.benchmarkName;
        EXPECT_TRUE(EndsClean(run)) << run.result.output;
    }
}

TEST(MainLoops, AFrameOfNoMeasurableTimeShowsZeroNotAnInfiniteOrNegativeRate) {
    // Static because the frame callback captures nothing; the child starts with the value set just
    // before its run.
    static int64_t eclockMove;
    for (int64_t move : {0, -3000}) {  // an E-clock that stood still or stepped back
        eclockMove = move;
        for (const StatisticsCase &c : kStatistics) {
            // Unguarded, a step of 0 would divide by zero and -3000 would show -3.00 ms with a
            // rate of -333.33. One pass gives one pair of texts, and its two frames stay far below
            // the 2 s a benchmark line needs.
            auto run = RunLoopScript("1 close\n", [&] {
                SetUpStatistics(c.glues, [](ESContext *) { AdvanceClocks(250000, eclockMove); });
            }, c.glues);
            EXPECT_EQ(std::string("PrintIText 20 20 ") + c.frameText + "0.00\nPrintIText 20 40 " + c.fpsText + "0.00\n",
                      run.Events()) << "E-clock moved " << move;
        }
    }
}

TEST(MainLoops, NothingToDrawOnIsTheLibrarysFatalEnd) {
    for (bool glues : {false, true}) {
        auto run = RunLoopScript("1 close\n", [] { CloseGluesWindow(); }, glues);
        EXPECT_EQ(20, run.result.exitCode) << run.result.output;
        EXPECT_NE(std::string::npos, run.result.output.find("END windows=0 screens=0 bitmaps=0 contexts=0"));
        // A new child, so the closed window of the run above does not carry over. The GLUes loop
        // ignores the flag and ends normally at the close.
        run = RunLoopScript("1 close\n", [] { ogles2_new_enough = 0; }, glues);
        EXPECT_EQ(glues ? 0 : 20, run.result.exitCode) << "only the EGL loop tests the library's age";
    }
}

// ---- GluesMainLoop ----

TEST(GluesMainLoop, FrameCallbackOrder) {
    auto run = RunLoopScript("1 close\n", [] {
        gluActionOnClose = 0;
        esGluSetFrameFunc(&record, [](ESContext *) { Say("frame "); });
        esGluSetDrawFunc(&record, [](ESContext *) { Say("draw "); });
        glutReshapeFunc(&record, [](ESContext *, int32_t w, int32_t h) { Say("reshape %dx%d ", w, h); });
        glutVisibilityFunc(&record, [](ESContext *, int32_t state) { Say("visible %d running %d\n", state, glutGet(124)); });
    }, true);
    // The reshape and visibility callbacks run with every frame, not only on a change: the single
    // pass draws two frames of unchanged size and state.
    const std::string frame = "frame draw reshape 320x240 visible 1 running 1\n";
    EXPECT_EQ(frame + frame, run.Events());
    EXPECT_TRUE(EndsClean(run));
}

TEST(GluesMainLoop, KeyboardOnPressTheTableFollowsPressAndRelease) {
    auto run = RunLoopScript("1 key a\n3 key a\n4 close\n", [] {
        gluActionOnClose = 0;
        esInitKeyTable();
        glutKeyboardFunc(&record, [](ESContext *, unsigned char key, int32_t, int32_t) {
            Say("down %c table %d\n", key, key_state_table[key]);
        });
        glutKeyboardUpFunc(&record, [](ESContext *, unsigned char key, int32_t, int32_t) {
            Say("up %c table %d\n", key, key_state_table[key]);
        });
        esGluSetKeyFunc2(&record, [](ESContext *, unsigned char key, int32_t, int32_t) { Say("key2 %d\n", key); });
    }, true);
    // The table is updated before the callback runs, so the press sees 1 and the release 0. The
    // release keeps its letter in the up callback, while the second key callback gets 0 for it.
    EXPECT_EQ("down a table 1\nkey2 97\nup a table 0\nkey2 0\ndown a table 1\nkey2 97\nup a table 0\nkey2 0\n",
              run.Events());
}

TEST(GluesMainLoop, EntryMotionWhileHeldPassiveOtherwise) {
    // The last move, to 400 300, lies outside the 320 x 240 window and brings the "entry 0".
    // Button 0 is the left one; state 0 is the press and 1 the release.
    auto run = RunLoopScript("1 mouse 50 50\n2 button left down\n3 mouse 60 60\n4 button left up\n5 mouse 70 70\n"
                   "6 mouse 400 300\n6 close\n",
                   [] {
                       gluActionOnClose = 0;
                       glutEntryFunc(&record, [](ESContext *, int32_t state) { Say("entry %d\n", state); });
                       glutMotionFunc(&record, [](ESContext *, int32_t x, int32_t y) { Say("motion %d %d\n", x, y); });
                       glutPassiveMotionFunc(&record, [](ESContext *, int32_t x, int32_t y) { Say("passive %d %d\n", x, y); });
                       glutMouseFunc(&record, [](ESContext *, int32_t button, int32_t state, int32_t x, int32_t y) {
                           Say("button %d state %d at %d %d\n", button, state, x, y);
                       });
                   },
                   true);
    const std::string out = run.Events();
    // Entry once, then passive moves; with the button held, motion; released, passive again.
    EXPECT_EQ(0u, out.find("entry 1\npassive")) << out;
    EXPECT_NE(std::string::npos, out.find("button 0 state 0")) << out;
    const size_t held = out.find("button 0 state 0"), released = out.find("button 0 state 1");
    // Fatal for the test, because the position is used below to slice the output into the stretch
    // with the button held and the one after it.
    ASSERT_NE(std::string::npos, released) << out;
    EXPECT_EQ(std::string::npos, out.substr(held, released - held).find("passive")) << out;
    EXPECT_NE(std::string::npos, out.substr(held, released - held).find("motion")) << out;
    EXPECT_EQ(std::string::npos, out.substr(released).find("motion")) << out;
    EXPECT_NE(std::string::npos, out.find("entry 0")) << out;
    EXPECT_EQ(out.find("entry 1"), out.rfind("entry 1")) << "entered once";
}

TEST(GluesMainLoop, CloseActions) {
    const struct {
        int32_t action;
        const char *events;
    } cases[] = {
        {0, "close\n"},          // quitGlues: ends after this pass
        {1, "close\n"},          // the loop stops running: ends too
        {2, "close\nkey 27\n"},  // ignored; the later Escape ends it
        {3, "key 27\nclose\n"},  // Escape through the keyboard callback, in the same pass
    };
    for (const auto &c : cases) {
        auto run = RunLoopScript("2 close\n5 key esc\n", [&] {
            gluActionOnClose = c.action;
            glutKeyboardFunc(&record, [](ESContext *, unsigned char key, int32_t, int32_t) {
                if (key == 27) {
                    Say("key 27\n");
                    glutLeaveMainLoop();
                }
            });
            // Prints "close" once in pass 2, though the pass draws two frames. It marks that the
            // pass with the close still drew, and by its place shows whether Escape came before
            // the drawing, as with action 3. The static starts afresh in each case's child.
            esGluSetDrawFunc(&record, [](ESContext *) {
                static bool said = false;
                if (IntuitionStub_Pass() == 2 && !said) {
                    said = true;
                    Say("close\n");
                }
            });
        }, true);
        EXPECT_EQ(c.events, run.Events()) << "action " << c.action;
        EXPECT_TRUE(EndsClean(run)) << "action " << c.action << run.result.output;
    }
    // The Escape in pass 4 leaves the loop, so the run ends even if the callback alone does not
    // end it.
    auto run = RunLoopScript("2 close\n4 key esc\n", [] {
        gluActionOnClose = 0;
        record.gluCloseCallback = [](ESContext *) { Say("close callback\n"); };
        glutKeyboardFunc(&record, [](ESContext *, unsigned char key, int32_t, int32_t) {
            if (key == 27) glutLeaveMainLoop();
        });
    }, true);
    EXPECT_EQ("close callback\n", run.Events()) << "the program's own close callback comes first";
}

// ---- Both loops ----

TEST(MainLoops, EveryPassPollsTheGamePorts) {
    for (bool glues : {false, true}) {
        // The script sets the port once, in pass 1, and the callback still reports 8 in all four
        // passes: the port is read each pass rather than on a change, and once a pass although two
        // frames are drawn.
        auto run = RunLoopScript("1 joy 1 0x30000008\n4 close\n", [] {
            gluActionOnClose = 0;
            record.joystickCallback = record.gluJoystickCallback = [](ESContext *, unsigned char state, int32_t, int32_t) {
                Say("joy %d pass %d\n", state, IntuitionStub_Pass());
            };
        }, glues);
        EXPECT_EQ("joy 8 pass 1\njoy 8 pass 2\njoy 8 pass 3\njoy 8 pass 4\n", run.Events()) << (glues ? "GLUes" : "EGL");
        EXPECT_TRUE(EndsClean(run)) << run.result.output;
    }
}

TEST(MainLoops, TheirEndStopsTheModulePlayer) {
    static std::string module;
    velkarn_test::TempDir dir;
    module = dir / "song.mod";
    std::ofstream(module, std::ios::binary) << mod_builder::Basic().bytes();
    for (bool glues : {false, true}) {
        auto run = RunLoopScript("2 close\n", [&] {
            gluActionOnClose = 0;
            setenv("VELKARN_AHI_WAV", (dir / "out.wav").c_str(), 1);
            AHIStub_Register();
            StartModule(module.c_str());
            Say("player active=%d\n", modEngineActive);
            // Registered after ReportLeftOpen, so it runs just before it, and the check below can
            // expect its line directly in front of the end line. The first player line is printed
            // before BEGIN, which is why the whole output is searched instead of Events().
            atexit([] {
                Say("player active=%d devices=%d playing=%d\n", modEngineActive, AHIStub_Counters().devicesOpen,
                    AHIStub_Counters().playing);
            });
        }, glues);
        EXPECT_EQ(0, run.result.exitCode) << run.result.output;
        EXPECT_EQ(0u, run.result.output.find("player active=1\n")) << run.result.output;
        EXPECT_NE(std::string::npos, run.result.output.find("player active=0 devices=0 playing=0\nEND windows=0"))
            << run.result.output;
    }
}

// A callback that reopens the window (game mode) while a loop runs.
void ReopenOnKeyA(ESContext *, unsigned char key, int32_t, int32_t) {
    // Runs inside the loop's input handling, so the window whose messages are being read
    // disappears under the loop. The current window is asked for only after the reopening, so the
    // posted key goes to the new one. A release arrives as key 0 in the EGL loop and is passed
    // over.
    if (key == 'a') {
        glutGameModeString("640x480");
        Say("reopened %d\n", glutEnterGameMode());
        // Input for the new window, given at once: it belongs to the next pass, read from the new port.
        IntuitionStub_Post(IntuitionStub_CurrentWindow(), IDCMP_RAWKEY, static_cast<uint16>(IntuitionStub_RawKeyOf('b')), 0);
    } else if (key) {
        Say("key %c pass %d\n", key, IntuitionStub_Pass());
    }
}

TEST(MainLoops, AfterAReopeningFromACallbackTheLoopGoesOnWithTheNewWindow) {
    for (bool glues : {false, true}) {
        auto run = RunLoopScript("1 key a\n1 mouse 30 30\n3 close\n", [] {
            gluActionOnClose = 0;
            record.keyCallback = ReopenOnKeyA;
            glutKeyboardFunc(&record, ReopenOnKeyA);
            record.mouseCallback = [](ESContext *, int32_t x, int32_t y) { Say("mouse %d %d\n", x, y); };
            glutPassiveMotionFunc(&record, [](ESContext *, int32_t x, int32_t y) { Say("mouse %d %d\n", x, y); });
            atexit([] {
                // Both counts must stay 0: after a callback the loop may neither reply to a
                // message of the closed window nor read its old port, so it has to take the
                // window's port anew.
                Say("replied after close %d\n", IntuitionStub_Counters()->repliesAfterClose);
                Say("dead port reads %d\n", AmigaStub_ExecIOCounters()->deadPortReads);
            });
        }, glues);
        // The pointer message of pass 1 went with the old window; the new window's key comes in pass 2.
        EXPECT_EQ("reopened 1\nkey b pass 2\nreplied after close 0\ndead port reads 0\n", run.Events())
            << (glues ? "GLUes" : "EGL");
        EXPECT_TRUE(EndsClean(run)) << run.result.output;
    }
}

TEST(MainLoops, AFailedReopeningIsTheLibrarysFatalEnd) {
    for (bool glues : {false, true}) {
        auto run = RunLoopScript("1 key a\n3 close\n", [] {
            gluActionOnClose = 0;
            // Set after the first window was opened, so it hits the screen of the reopening. The
            // old window is gone by then, which leaves the loop nothing to draw with: it ends with
            // 20 in pass 1, and the scripted close is never needed.
            IntuitionStub_FailScreen(1);
            record.keyCallback = ReopenOnKeyA;
            glutKeyboardFunc(&record, ReopenOnKeyA);
        }, glues);
        EXPECT_EQ(20, run.result.exitCode) << run.result.output;
        EXPECT_EQ("reopened 0\nERROR: the main loop has no window and context to draw with\n", run.Events());
        EXPECT_TRUE(run.result.output.find("END windows=0 screens=0 bitmaps=0 contexts=0") != std::string::npos)
            << run.result.output;
    }
}

}  // namespace
