// GLUT's state calls, queries, game mode words, display string, extension test, file reading,
// key handlers, shader routines and GLU's look-at.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "platform/amiga/intuition.h"
#include "platform/gl4es/gl4es_stub.h"
#include "platform/ogles2/ogles2_iface.h"
#include "port/gl4es_options/vantel_options.h"
#include "port/vantel/esGlu/glu_internal.h"
#include "tests/common/child_process.h"
#include "tests/common/temp_dir.h"
#include "tests/port/vantel/ogles2_test_library.h"

namespace {

// Begins each test with the values esGluInit sets, here without a record to clear. Words that call
// leaves alone, such as the window position, carry over from one test to the next, so a test has
// to set those it relies on.
class Glut : public ::testing::Test {
protected:
    void SetUp() override { esGluInit(nullptr); }
    void TearDown() override { glu_debug = 0; }
};

TEST_F(Glut, InitialisationSetsOnlyItsWords) {
    // The coordinates are stored even when one is negative; only the flag tells whether the
    // position is to be used.
    glutInitWindowPosition(-1, 5);
    EXPECT_EQ(-1, gluWinPositionX);
    EXPECT_EQ(5, gluWinPositionY);
    EXPECT_EQ(0, gluWinPositionSet) << "a negative coordinate leaves the position unset";
    ESContext record;
    // A filler other than zero makes each byte the initialiser misses show up in the comparison.
    memset(&record, 0x5A, sizeof record);
    esGluInit(&record);
    const ESContext zero{};
    EXPECT_EQ(0, memcmp(&record, &zero, sizeof record));
    EXPECT_EQ(640, gluWinWidth);
    EXPECT_EQ(480, gluWinHeight);
    EXPECT_EQ(7, gluDisplayMode);
    EXPECT_EQ(16, gluGameModeDepth);
    EXPECT_EQ(72, gluGameModeRefresh);
    EXPECT_EQ(1, gluActionOnClose);
    EXPECT_EQ(-1, gluWinPositionX) << "the position is left as it was";
}

TEST_F(Glut, QueryTables) {
    // The last entry is the largest GLenum: a query the table does not know answers 0. The answers
    // for 505 and 509 are starting values, which glutSetOption can change.
    const struct {
        GLenum query;
        int32_t answer;
    } gets[] = {{104, 1}, {106, 24}, {114, 8}, {115, 1}, {116, 1}, {124, 0}, {505, 1},
                {508, 20503}, {509, 0}, {102, 0}, {0xFFFFFFFFu, 0}};
    for (const auto &g : gets) EXPECT_EQ(g.answer, glutGet(g.query)) << "glutGet " << g.query;
    // Entry q - 600 belongs to query q, so 605 answers 3 and 614 answers 8. The 17 entries match
    // the loop's bounds of 600 to 616; change both together.
    const int32_t devices[] = {1, 1, 0, 0, 0, 3, 0, 0, 0, 0, 0, 1, 1, 1, 8, 1, 0};
    for (GLenum q = 600; q <= 616; ++q) EXPECT_EQ(devices[q - 600], glutDeviceGet(q)) << "glutDeviceGet " << q;
    EXPECT_EQ(0, glutDeviceGet(599));
}

TEST_F(Glut, SetOptionTable) {
    // Cleared first, so that the zeros checked further down show that setting a size or position
    // as an option raises neither flag.
    gluWinSizeSet = 0;
    gluWinPositionSet = 0;
    glutSetOption(500, 11);
    glutSetOption(501, 12);
    glutSetOption(502, 800);
    glutSetOption(503, 600);
    glutSetOption(504, 3);
    glutSetOption(505, 2);
    glutSetOption(509, 1);
    EXPECT_EQ(11, gluWinPositionX);
    EXPECT_EQ(12, gluWinPositionY);
    EXPECT_EQ(800, gluWinWidth);
    EXPECT_EQ(600, gluWinHeight);
    EXPECT_EQ(3, gluDisplayMode);
    // 505 gives back the number it was given. 509 does not: 1 reads back as 1, but the 2 set below
    // reads back as 0.
    EXPECT_EQ(2, glutGet(505));
    EXPECT_EQ(1, glutGet(509));
    EXPECT_EQ(0, gluWinSizeSet) << "options leave the size and position flags alone";
    EXPECT_EQ(0, gluWinPositionSet);
    glutSetOption(509, 2);
    EXPECT_EQ(0, glutGet(509));

    // Switched on before the child starts, so the child has it too; the messages for numbers
    // nobody knows are printed only for its output to be compared.
    glu_debug = 1;
    auto run = velkarn_test::RunInChild([] {
        glutSetOption(507, 1);
        glutDeviceGet(700);
        glutGameModeGet(9);
        return 0;
    });
    // esPrintMessage puts a line end after each message, so one that already ends in one is
    // followed by an empty line. The game mode query traces its own name before it complains.
    EXPECT_EQ("glutSetOption(): missing enum handle 507\n\n"
              "glutDeviceGet(): missing enum handle 700\n\n"
              "W/glutGameModeGet\n\nglutGameModeGet() Unknown gamemode get: 9\n\n",
              run.output);
}

TEST_F(Glut, UseBeforeInitialisationStopsTheProgram) {
    auto run = velkarn_test::RunInChild([] {
        // Cleared in the child alone, so the other tests keep an initialised GLUT.
        gluInitialised = 0;
        glutSetOption(505, 0);
        return 0;
    });
    // The end has to come by a signal, as a failed assert() brings it, and not by an ordinary
    // exit; the output then names the word that was tested.
    EXPECT_NE(0, run.signal);
    EXPECT_NE(std::string::npos, run.output.find("esGlu")) << run.output;
    EXPECT_NE(std::string::npos, run.output.find("gluInitialised")) << run.output;
}

TEST_F(Glut, GameModeStrings) {
    // Parts a string leaves out take defaults: ":24" changes the depth alone and "@85" the refresh
    // rate alone. Numbers may be hexadecimal, so "0x400x0x300" is 0x400 by 0x300, or 1024 by 768.
    // "1024x" fails at the missing height, yet the width read before that stays.
    const struct {
        const char *text;
        int32_t width, height, depth, refresh;
        bool parsed;
    } cases[] = {
        {"1024x768:32@60", 1024, 768, 32, 60, true}, {":24", 640, 480, 24, 72, true},
        {"@85", 640, 480, 16, 85, true},             {"800x600", 800, 600, 16, 72, true},
        {"0x400x0x300", 1024, 768, 16, 72, true},    {"1024x", 1024, 480, 16, 72, false},
    };
    // SetUp ran once for all cases, so ":24" giving 640 by 480 right after 1024 by 768 shows that
    // each call starts from the defaults and not from the last string.
    for (const auto &c : cases) {
        gluWinPositionX = 7;
        gluWinPositionY = 9;
        // Each string is parsed twice: in a child with tracing on, for the printed text, and then
        // here in silence, for the words it leaves.
        auto run = velkarn_test::RunInChild([&] {
            glu_debug = 1;
            glutGameModeString(c.text);
            return 0;
        });
        glutGameModeString(c.text);
        EXPECT_EQ(c.width, gluGameModeWidth) << c.text;
        EXPECT_EQ(c.height, gluGameModeHeight) << c.text;
        EXPECT_EQ(c.depth, gluGameModeDepth) << c.text;
        EXPECT_EQ(c.refresh, gluGameModeRefresh) << c.text;
        EXPECT_EQ(7, gluWinPositionX) << "the window's position is not game mode's size";
        EXPECT_EQ(9, gluWinPositionY);
        const std::string unparsable = std::string("unable to parse game mode string `") + c.text + "'\n";
        // Comparing two truth values checks both ways: the complaint has to be there for a string
        // that fails and absent for one that parses.
        EXPECT_EQ(!c.parsed, run.output.find(unparsable) != std::string::npos) << run.output;
        EXPECT_NE(std::string::npos, run.output.find("W/gluWinPositionX == " + std::to_string(c.width) + "\n"));
    }
}

TEST_F(Glut, GameModeQueries) {
    glutGameModeString("1024x768:8@60");
    EXPECT_EQ(0, glutGameModeGet(0)) << "not entered yet";
    EXPECT_EQ(1, gluGameModeQueried);
    // The string asked for a width of 1024, but until game mode is entered the answer is the
    // window's own 640. Depth and refresh rate already come from the string.
    EXPECT_EQ(640, glutGameModeGet(2)) << "the window width until game mode is entered";
    EXPECT_EQ(8, glutGameModeGet(4));
    EXPECT_EQ(60, glutGameModeGet(5));
    EXPECT_EQ(1, glutGameModeGet(1));
    EXPECT_EQ(1, glutGameModeGet(6));
    // A query outside the known ones answers -1, not the 0 that glutGet and glutDeviceGet give.
    EXPECT_EQ(-1, glutGameModeGet(7));
    // Leaving is allowed although game mode was never entered, and it clears the queried word.
    glutLeaveGameMode();
    EXPECT_EQ(0, gluGameModeQueried);
}

// Entering game mode with no ogles2.library: the opener fails, and so does the call. The words
// it sets on the way are those of a full-screen window of the game-mode size.
TEST_F(Glut, EnterGameModeAnswersWhatTheOpenerAnswers) {
    velkarn_test::TempDir root;
    auto run = velkarn_test::RunInChild([&] {
        // The empty folder becomes the root in which the child looks for Amiga files, so no
        // ogles2.library is found there.
        setenv("VELKARN_AMIGA_ROOT", root.Path().c_str(), 1);
        IOGLES2 = nullptr;
        options.bpp = 5;
        glutGameModeString("800x600:8");
        const int32_t result = glutEnterGameMode();
        // An assertion in the child would not reach the parent's result, so each failed step
        // returns a number of its own, and 0 means that all of them held.
        if (result != 0) return 1;
        if (gluWinWidth != 800 || gluWinHeight != 600 || gluWinSizeSet != 1) return 2;
        if (FullScreenActivated != 1 || fullscreen_request != 1) return 3;
        // The failed opening does not undo the state: game mode counts as entered until it is
        // left.
        if (glutGameModeGet(0) != 1) return 4;
        glutLeaveGameMode();
        if (glutGameModeGet(0) != 0) return 5;
        return 0;
    });
    EXPECT_EQ(0, run.exitCode) << run.output;
}

TEST_F(Glut, DisplayStringWords) {
    // Spaces and a tab both separate words. The -5 is stored as -1, and "green<4" stores 4
    // whatever the comparison sign. "red>=8" does set 8, but the later "redx>=8" writes the same
    // entry.
    glutInitDisplayString("alpha=-5 depth red>=8\tgreen<4 redx>=8");
    EXPECT_EQ(-1, glues_displayAttribs[11]) << "alpha";
    EXPECT_EQ(0, glues_displayAttribs[13]) << "depth without a number";
    EXPECT_EQ(0, glues_displayAttribs[5]) << "redx>=8 comes last and sets red to 0";
    EXPECT_EQ(4, glues_displayAttribs[7]) << "green";
    EXPECT_EQ(0x3038, glues_displayAttribs[16]);
    // On its own the word shows the 8 that the longer string overwrote.
    glutInitDisplayString("red>=8");
    EXPECT_EQ(8, glues_displayAttribs[5]);
}

// The driver's list, which GLUT must not ask: gl4es offers its own.
const GLubyte *DriverExtensions(OGLES2IFace *, GLenum) { return reinterpret_cast<const GLubyte *>("GL_DRIVER_only"); }
int driverErrors = 0;  // errors the driver holds; it reports each once, as a driver does
// Each call uses up one held error and then gives 0x0505; at zero it answers 0, which lets a loop
// that reads until no error is left come to an end.
GLenum DriverError(OGLES2IFace *) { return driverErrors > 0 ? (driverErrors--, 0x0505) : 0; }

class GlutAsksGl4es : public Glut {
protected:
    void SetUp() override {
        Glut::SetUp();
        driver.glGetString = DriverExtensions;
        driver.glGetError = DriverError;
        saved = IOGLES2;
        IOGLES2 = &driver;
    }
    void TearDown() override {
        IOGLES2 = saved;
        Gl4esStub_ResetEntries();
        Glut::TearDown();
    }
    OGLES2IFace driver{};
    OGLES2IFace *saved = nullptr;
};

TEST_F(GlutAsksGl4es, ExtensionSupportedMatchesWholeNames) {
    // Two names here begin with the same text, so finding a string is not enough: a hit counts
    // only if it starts and ends at a space or at an end of the list.
    const char *const kList = "GL_OES_depth24 GL_OES_depth24_extra GL_EXT_blend";
    const struct {
        const char *extensions, *name;
        int32_t answer;
    } cases[] = {
        {kList, "GL_OES_depth24", 1},
        {kList, "GL_EXT_blend", 1},
        {kList, "GL_OES_depth", 0},  // only ever the start of longer names
        {kList, "GL_EXT", 0},
        {kList, "depth24", 0},  // inside a name
        {kList, "GL_OES_depth24 GL_EXT_blend", 0},
        {kList, "", 0},
        {kList, "GL_DRIVER_only", 0},
        // The start of a longer name first, the whole name further on: the search goes on.
        {"GL_OES_depth24 GL_OES_depth", "GL_OES_depth", 1},
        {"GL_OES_depthX GL_OES_depth GL_EXT_blend", "GL_OES_depth", 1},
    };
    // In "GL_OES_depthX GL_OES_depth GL_EXT_blend" the first hit, at 0, is followed by an X and
    // turned down; the next, at 14, is followed by a space and counts. A search that gave up after
    // the first hit would answer 0.
    for (const auto &c : cases) {
        Gl4esStub_SetExtensions(c.extensions);
        EXPECT_EQ(c.answer, glutExtensionSupported(c.name)) << "'" << c.name << "' in '" << c.extensions << "'";
    }
}

TEST_F(GlutAsksGl4es, ReportErrorsEmptiesGl4esQueue) {
    // The report prints codes in decimal: 0x0500 is 1280, 0x0502 is 1282 and the driver's 0x0505
    // is 1285.
    Gl4esStub_RaiseError(0x0500);
    Gl4esStub_RaiseError(0x0502);
    driverErrors = 1;
    glu_debug = 1;
    testing::internal::CaptureStdout();
    glutReportErrors();
    // gl4es's own errors first, then the driver's as gl4es passes it on.
    EXPECT_EQ("GL error: 1280\nGL error: 1282\nGL error: 1285\n", testing::internal::GetCapturedStdout());
    testing::internal::CaptureStdout();
    // A second report finds nothing, which shows that the first one read until no error was left.
    glutReportErrors();
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
}

TEST_F(Glut, ReadFileWholeOrNothing) {
    velkarn_test::TempDir dir;
    const std::string empty = dir.Path() + "/empty", text = dir.Path() + "/text";
    std::ofstream(empty).close();
    std::ofstream(text) << "void main() {}";
    // An empty file gives an empty string, not null, so null is left to mean a failure. The caller
    // owns the buffer and frees it.
    char *buffer = esGluReadFile(empty.c_str());
    ASSERT_NE(nullptr, buffer);
    EXPECT_EQ('\0', buffer[0]);
    free(buffer);
    buffer = esGluReadFile(text.c_str());
    ASSERT_NE(nullptr, buffer);
    EXPECT_STREQ("void main() {}", buffer);
    free(buffer);
    EXPECT_EQ(nullptr, esGluReadFile((dir.Path() + "/missing").c_str()));
}

// What is not a plain file is refused at once: a FIFO that nobody writes would hold the opening
// for ever, a device the reading. The child ends by itself when every call came back.
TEST_F(Glut, ReadFileRefusesWhatWouldBlockAtOnce) {
    velkarn_test::TempDir dir;
    const std::string fifo = dir.Path() + "/fifo";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    // A reader that hangs cannot be stopped from within, so a child makes the calls and has 10000
    // ms for them.
    const velkarn_test::ChildResult child = velkarn_test::RunInChild(
        [&] {
            int refused = 0;
            for (const std::string &path : {fifo, std::string("/dev/zero"), dir.Path()}) {
                refused += esGluReadFile(path.c_str()) == nullptr;
            }
            return refused;
        },
        10000);
    EXPECT_FALSE(child.timedOut) << "a path blocked the reader";
    // The child returns how many paths were refused, so 3 stands for the FIFO, the device and the
    // folder.
    EXPECT_EQ(3, child.exitCode);
}

TEST_F(Glut, KeyHandlersKeepTheTable) {
    esGluKeyDown('a');
    EXPECT_EQ(1, key_state_table[static_cast<unsigned char>('a')]);
    esGluKeyUp('a');
    EXPECT_EQ(0, key_state_table[static_cast<unsigned char>('a')]);
    uint8_t before[256];
    memcpy(before, key_state_table, sizeof before);
    // Cut to a byte, 256 and -1 would be keys 0 and 255. Comparing the whole table with its copy
    // shows that neither these nor other entries changed.
    esGluKeyDown(256);
    esGluKeyDown(-1);
    EXPECT_EQ(0, memcmp(before, key_state_table, sizeof before));
}

TEST_F(Glut, SettersFillTheirWords) {
    ESContext record{};
    auto frame = [](ESContext *) {};
    auto state = [](ESContext *, int32_t) {};
    // Cleared first, to show that setting the draw function is itself enough to mark GLUT as
    // initialised.
    gluInitialised = 0;
    esGluSetDrawFunc(&record, frame);
    EXPECT_EQ(1, gluInitialised);
    // The plus turns the lambda, which captures nothing, into a plain function pointer that can be
    // compared with the stored one.
    EXPECT_EQ(+frame, record.gluDrawCallback);
    glutVisibilityFunc(&record, state);
    EXPECT_EQ(1u, record.gluWindowStatus);
    // The window status follows the callback: 1 while one is set, 0 once null is given.
    glutVisibilityFunc(&record, nullptr);
    EXPECT_EQ(0u, record.gluWindowStatus);
}

TEST_F(Glut, LookAtAgreesWithTheMatrixLookAtAndGuardsZeroLengths) {
    float ours[16], reference[16];
    // The up vector is neither of unit length nor at right angles to the view, so both functions
    // have to normalise and straighten it before their cells can agree.
    gluLookAt(ours, 3, 2, 5, -1, 0.5f, 0, 0.2f, 1, 0.1f);
    esMatrixLookAt(reference, 3, 2, 5, -1, 0.5f, 0, 0.2f, 1, 0.1f);
    for (int k = 0; k < 16; ++k) EXPECT_NEAR(reference[k], ours[k], 2e-6f) << k;
    // Eye and centre are the same point, so the view direction has length zero and dividing by it
    // would give no number. Only finite cells are asked for, not a particular matrix.
    gluLookAt(ours, 1, 1, 1, 1, 1, 1, 0, 1, 0);
    for (float cell : ours) EXPECT_TRUE(std::isfinite(cell));
}

// Gives the shader routines a current Mesa context, made by hand through the library's own calls.
class GlutShaders : public ::testing::Test {
protected:
    void SetUp() override {
        if (!OGLES2Stub_MesaAvailable()) GTEST_SKIP() << "Mesa is not available";
        ASSERT_NE(nullptr, velkarn_test::OpenGles(OGLES2STUB_BACKEND_MESA));
        // Static, so that the window the context was made for still exists after SetUp has
        // returned.
        static Window window{};
        window.Width = window.Height = 16;
        TagItem tags[] = {{0x80000001, reinterpret_cast<uintptr_t>(&window)}, {TAG_END, 0}};
        context = IOGLES2->aglCreateContext2(IOGLES2, nullptr, tags);
        ASSERT_NE(nullptr, context);
        IOGLES2->aglMakeCurrent(IOGLES2, context);
    }
    void TearDown() override {
        // The context is still null when SetUp skipped or failed early, since TearDown runs even
        // then. It has to be destroyed while the library is still open.
        if (context) IOGLES2->aglDestroyContext(IOGLES2, context);
        velkarn_test::ResetGles();
    }
    void *context = nullptr;
};

const char kVertex[] = "attribute vec4 p; void main() { gl_Position = p; }";
const char kFragment[] = "precision mediump float; void main() { gl_FragColor = vec4(1.0); }";
const char kBadFragment[] = "void main() { gl_FragColor = undefined_thing; }";
// Compiles on its own; links to nothing, since the vertex shader's varying never reaches it.
const char kUnlinkableFragment[] = "precision mediump float; varying vec3 missing; void main() { gl_FragColor = vec4(missing, 1.0); }";

TEST_F(GlutShaders, GoodAndBadSources) {
    const GLuint program = glues_linkProgram(kVertex, kFragment);
    EXPECT_NE(0u, program);
    EXPECT_EQ(GL_TRUE, IOGLES2->glIsProgram(IOGLES2, program));
    // 0x8B30 is GL's fragment shader type. The routine answers 0 for a text that does not compile,
    // and the pair below shows that a link with such a shader answers 0 as well.
    EXPECT_EQ(0u, glues_compileShader(0x8B30, kBadFragment));
    EXPECT_EQ(0u, glues_linkProgram(kVertex, kBadFragment));
}

// Needs neither Mesa nor a context: 20 is the exit code of esFatalExit, and a call that came back
// would end the child with 0.
TEST(GlutLink, TooOldALibraryIsTheFatalEnd) {
    auto run = velkarn_test::RunInChild([] {
        ogles2_new_enough = 0;
        glues_linkProgram(kVertex, kFragment);
        return 0;
    });
    EXPECT_EQ(20, run.exitCode);
}

TEST_F(GlutShaders, FailedLinkDeletesProgramAndShaders) {
    // Takes the next free name, so the loop below knows which names the build used: if this is 1,
    // the two shaders and the program have 2, 3 and 4.
    const GLuint marker = IOGLES2->glCreateShader(IOGLES2, 0x8B31);
    EXPECT_EQ(0u, glues_linkProgram(kVertex, kUnlinkableFragment));
    // Names are handed out in order: the two shaders and the program after the marker are gone.
    for (GLuint name = marker + 1; name <= marker + 3; ++name) {
        // GL keeps a deleted shader alive while it is attached to a program, so the shader names
        // are free only if the program was deleted too or the shaders were detached.
        EXPECT_EQ(GL_FALSE, IOGLES2->glIsShader(IOGLES2, name)) << name;
        EXPECT_EQ(GL_FALSE, IOGLES2->glIsProgram(IOGLES2, name)) << name;
    }
}

}  // namespace
