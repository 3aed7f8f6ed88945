// The ES context record and its setters, the window settings, the swap, the fatal end, the key
// table, raw key conversion, the GL error check and the message printer.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

#include "platform/amiga/console_stub.h"
#include "platform/amiga/libraries_stub.h"
#include "platform/gl4es/glstate.h"
#include "port/gl4es_options/vantel_debug.h"
#include "port/gl4es_options/vantel_options.h"
#include "port/vantel/es_util.h"
#include "port/vantel/services.h"
#include "tests/common/child_process.h"
#include "tests/port/vantel/mesa_context.h"
#include "tests/port/vantel/ogles2_test_library.h"

namespace {

using velkarn_test::OpenGles;
using velkarn_test::ResetGles;
using velkarn_test::RunInChild;

// Starts each test on the recording library with the system and console stubs reset and the debug
// words off. The settings under test are globals that outlive a test, so TearDown puts them back
// by hand; a new test that changes another global must add it there.
class EsUtil : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_NE(nullptr, OpenGles(OGLES2STUB_BACKEND_RECORDING));
        AmigaStub_ResetSystemLibraries();
        AmigaStub_ResetConsole();
        vantel_debug = glu_debug = showFPSopenglES = 0;
    }
    void TearDown() override {
        // Some tests open the Amiga resources in this process, and closing them here keeps
        // IConsole and the rest from being open when the next test starts.
        CloseAmigaResources();
        ResetGles();
        vantel_debug = glu_debug = showFPSopenglES = 0;
        renderbpp = 0;
        // The value at load is 8, not 0. The window settings test checks for it and would depend
        // on the test order if this line cleared the word.
        stencilbpp = 8;
        vsync = 0;
        FullScreenActivated = 0;
        fullscreen_request = 0;
        options.fullscreen = 0;
    }
    static std::string Output(const std::function<void()> &body) {
        // Stdout is captured only while body runs, so what a test prints before or after does not
        // mix with the text it compares.
        testing::internal::CaptureStdout();
        body();
        return testing::internal::GetCapturedStdout();
    }
};

// Turns callbacks of different signatures into one pointer type, so that a single table column can
// hold them all.
template <typename F>
void *Address(F function) {
    return reinterpret_cast<void *>(function);
}
void AnyViewport(ESContext *, int32_t, int32_t) {}
void AnyFrame(ESContext *) {}
void AnyKey(ESContext *, unsigned char, int32_t, int32_t) {}
void AnyUpdate(ESContext *, float) {}
void AnyMouse(ESContext *, int32_t, int32_t) {}

TEST_F(EsUtil, EachSetterWritesItsOneWordAndNothingElse) {
    struct Case {
        const char *setter;
        // Where in the record the setter's word begins; together with value it tells which bytes
        // may change.
        size_t offset;
        std::function<void(ESContext *)> call;
        void *value;
    } cases[] = {
        {"esSetViewportCallback", offsetof(ESContext, viewportCallback), [](ESContext *c) { esSetViewportCallback(c, AnyViewport); }, Address(AnyViewport)},
        {"esSetFrameCallback", offsetof(ESContext, frameCallback), [](ESContext *c) { esSetFrameCallback(c, AnyFrame); }, Address(AnyFrame)},
        {"esSetSpareCallback1", offsetof(ESContext, spareCallback1), [](ESContext *c) { esSetSpareCallback1(c, AnyFrame); }, Address(AnyFrame)},
        {"esSetKeyCallback", offsetof(ESContext, keyCallback), [](ESContext *c) { esSetKeyCallback(c, AnyKey); }, Address(AnyKey)},
        {"esSetSpareCallback2", offsetof(ESContext, spareCallback2), [](ESContext *c) { esSetSpareCallback2(c, AnyFrame); }, Address(AnyFrame)},
        {"esSetUpdateCallback", offsetof(ESContext, updateCallback), [](ESContext *c) { esSetUpdateCallback(c, AnyUpdate); }, Address(AnyUpdate)},
        {"esSetSpareCallback3", offsetof(ESContext, spareCallback3), [](ESContext *c) { esSetSpareCallback3(c, AnyFrame); }, Address(AnyFrame)},
        {"esSetJoystickCallback", offsetof(ESContext, joystickCallback), [](ESContext *c) { esSetJoystickCallback(c, AnyKey); }, Address(AnyKey)},
        {"esSetSpareCallback4", offsetof(ESContext, spareCallback4), [](ESContext *c) { esSetSpareCallback4(c, AnyFrame); }, Address(AnyFrame)},
        {"esSetSpareCallback5", offsetof(ESContext, spareCallback5), [](ESContext *c) { esSetSpareCallback5(c, AnyFrame); }, Address(AnyFrame)},
        {"esSetMouseCallback", offsetof(ESContext, mouseCallback), [](ESContext *c) { esSetMouseCallback(c, AnyMouse); }, Address(AnyMouse)},
        {"esSetMouseCallback2", offsetof(ESContext, mouseCallback2), [](ESContext *c) { esSetMouseCallback2(c, AnyMouse); }, Address(AnyMouse)},
    };
    // On the host a callback word is pointer-wide; the 32-bit layout is checked by a 32-bit compile.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.setter);
        unsigned char bytes[sizeof(ESContext)], expected[sizeof(ESContext)];
        // A filler that is neither zero nor a likely pointer makes a stray write visible,
        // including one that stores zeros.
        memset(bytes, 0xA5, sizeof bytes);
        memcpy(expected, bytes, sizeof expected);
        // The expected image is the same filler with just this one word patched in, so the
        // comparison below covers every other byte of the record too.
        memcpy(expected + c.offset, &c.value, sizeof c.value);
        c.call(reinterpret_cast<ESContext *>(bytes));
        EXPECT_EQ(0, memcmp(expected, bytes, sizeof bytes));
        // A null context has to be accepted: there is nothing to compare, a setter that writes
        // through it would crash here.
        c.call(nullptr);
    }
}

TEST_F(EsUtil, TheRecordIsClearedWholeAndTheFrameTimeSet) {
    ESContext context;
    // Filled with ones, the record shows any byte the initialiser leaves out, padding between the
    // fields included.
    memset(&context, 0xFF, sizeof context);
    // Cleared first, so that a time left by an earlier call cannot satisfy the check below.
    es_frame_time = {0, 0};
    esInitContextRecord(&context);
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(&context);
    for (size_t i = 0; i < sizeof context; i++) ASSERT_EQ(0, bytes[i]) << "byte " << i << " of " << sizeof context;
    // The bound is in seconds since 1970: wall-clock time lies above it, while a time counted from
    // start-up would fall far short.
    EXPECT_GT(es_frame_time.tv_sec, 1600000000);
    esInitContextRecord(nullptr);
}

TEST_F(EsUtil, FatalEndsCloseTheResourcesAndExitWith20) {
    auto closedAtExit = [] {
        // Handlers run in reverse order of registration. This one is registered after
        // OpenAmigaResources, so it runs ahead of any registered in there and shows what was
        // closed before exit() began.
        atexit([] {
            printf("at exit: quitEgl=%d quitGlues=%d timer=%s library=%s\n", quitEgl, quitGlues,
                   TimerBase ? "open" : "closed", AslBase ? "open" : "closed");
        });
    };
    // esFatalExit ends the process, so it runs in a child; the return below would give 0 in place
    // of 20 if the call ever came back.
    velkarn_test::ChildResult fatal = RunInChild([&] {
        OpenAmigaResources();
        closedAtExit();
        esFatalExit();
        return 0;
    });
    EXPECT_EQ(20, fatal.exitCode);
    EXPECT_EQ("at exit: quitEgl=1 quitGlues=1 timer=closed library=closed\n", fatal.output);

    velkarn_test::ChildResult old = RunInChild([&] {
        OpenAmigaResources();
        closedAtExit();
        // Cleared after the opening and in the child only, so the initialiser meets a library
        // marked too old while the other tests are unaffected.
        ogles2_new_enough = 0;
        ESContext context;
        esInitContextRecord(&context);
        return 0;
    });
    EXPECT_EQ(20, old.exitCode) << "ogles2.library too old";
    // Both libraries answer as new enough here: what is left to name is the library's interface.
    EXPECT_EQ("ERROR: ogles2.library version 3.3 or newer is needed, with its interface \"main\" version 1\n"
              "at exit: quitEgl=1 quitGlues=1 timer=closed library=closed\n",
              old.output);
}

TEST_F(EsUtil, WindowSettingsTheirTracesAndTheViewport) {
    EXPECT_EQ(8, stencilbpp) << "at load";
    // With the debug words off the settings are applied silently; the viewport call is made all
    // the same, from the origin and with the size as given.
    EXPECT_EQ("", Output([] { esSetupWindowView(320, 200); }));
    EXPECT_STREQ("glViewport", OGLES2Stub_LastCall()->name);
    EXPECT_STREQ("0, 0, 320, 200", OGLES2Stub_LastCall()->args);

    // This word alone gives one trace line per setter.
    vantel_debug = 1;
    EXPECT_EQ(" renderbpp=16\n stencilbpp=0\n vsync=1\n", Output([] {
                  esSetRenderBpp(16);
                  esSetStencilBpp(0);
                  esSetVsync(1);
              }));
    glu_debug = 1;
    showFPSopenglES = 1;
    // With both debug words on, each group comes twice: first w and h, then the four settings. The
    // 16, 0 and 1 are what the three setters above left behind, so this step has to follow them.
    const std::string pairs = " w=640\n h=480\n w=640\n h=480\n"
                              " renderbpp=16\n stencilbpp=0\n vsync=1\n showFPSopenglES=1\n"
                              " renderbpp=16\n stencilbpp=0\n vsync=1\n showFPSopenglES=1\n";
    EXPECT_EQ(pairs, Output([] { esSetupWindowView(640, 480); }));
    // The value 2 tells the words apart: FullScreenActivated keeps it as given, while the request
    // and the option become 1.
    EXPECT_EQ(" FullScreenActivated=2\n FullScreenActivated=2\n", Output([] { esSetFullScreen(2); }));
    EXPECT_EQ(1, fullscreen_request);
    EXPECT_EQ(1, options.fullscreen);
    EXPECT_EQ(2, FullScreenActivated);
}

TEST_F(EsUtil, TheSwapRunsGl4esWorkOncePerFrame) {
    Gl4esStub_Reset();
    // Dropping the calls recorded so far lets the count below mean this swap alone.
    OGLES2Stub_ClearCalls();
    esSwapBuffers();
    EXPECT_EQ(1, Gl4esStub_Counters()->beforeSwaps);
    EXPECT_EQ(1, Gl4esStub_Counters()->afterSwaps);
    ASSERT_EQ(1, OGLES2Stub_CallCount());
    EXPECT_STREQ("aglSwapBuffers", OGLES2Stub_Call(0)->name);
    // gl4es keeps a log of its own, apart from the library's. It has to hold the two hooks in this
    // order and nothing else.
    ASSERT_EQ(2, Gl4esStub_LogCount());
    EXPECT_STREQ("gl4es_beforeSwap", Gl4esStub_LogLine(0));
    EXPECT_STREQ("gl4es_afterSwap", Gl4esStub_LogLine(1));
}

TEST_F(EsUtil, TheKeyTableAndItsHandlers) {
    // Filling the table with pressed keys shows that the initialiser really clears it.
    memset(key_state_table, 1, sizeof key_state_table);
    esInitKeyTable();
    EXPECT_EQ(0, esKeyState('a'));
    ASSERT_NE(nullptr, es_key_record.gluKeyboardCallback);
    ASSERT_NE(nullptr, es_key_record.gluKeyboardUpCallback);
    es_key_record.gluKeyboardCallback(&es_key_record, 'a', 5, 6);
    // 255 is the highest key an unsigned char can name, the last entry of the table.
    es_key_record.gluKeyboardCallback(&es_key_record, 255, 0, 0);
    EXPECT_EQ(1, esKeyState('a'));
    EXPECT_EQ(1, esKeyState(255));
    es_key_record.gluKeyboardUpCallback(&es_key_record, 'a', 0, 0);
    EXPECT_EQ(0, esKeyState('a'));
    // Keys outside the table are dropped and not cut to a byte: cut, 300 would mark key 44 and
    // then read back as pressed.
    es_key_table_set(300, 1);
    es_key_table_set(-1, 1);
    EXPECT_EQ(0, esKeyState(300));
    // Key 255 is still down at this point, so a lookup that cut -1 to a byte would answer 1.
    EXPECT_EQ(0, esKeyState(-1));
    EXPECT_EQ(0, esKeyState(256));
}

TEST_F(EsUtil, RawKeysThroughTheConsoleDevice) {
    // Before the resources are opened there is no console interface: the answer is 0 and the
    // converter is not called at all.
    EXPECT_EQ(0, esConvertRawKey(0x4C)) << "without console.device";
    EXPECT_EQ(0, AmigaStub_RawKeyConvertCount());
    // What the opening prints is of no interest here, so it is captured and thrown away.
    testing::internal::CaptureStdout();
    OpenAmigaResources();
    testing::internal::GetCapturedStdout();
    ASSERT_NE(nullptr, IConsole);

    // The first number is what the converter is made to return, the second what esConvertRawKey
    // has to answer. 303 to 308 give 1 to 6 with each pair swapped, such as 304 to 1 and 303 to 2;
    // small and negative results give 0.
    const int32 results[][2] = {{304, 1}, {303, 2}, {306, 3}, {305, 4}, {308, 5}, {307, 6}, {5, 0}, {1, 0}, {-1, 0}};
    for (const auto &r : results) {
        AmigaStub_ForceRawKeyResult(r[0]);
        // The code carries a bit above the low 16: 0x1004C is cut to 0x4C when it goes into the
        // input event, as the recorded call shows below.
        EXPECT_EQ(r[1], esConvertRawKey(0x1004C)) << r[0];
    }
    const AmigaStubRawKeyCall *call = AmigaStub_LastRawKeyConvert();
    EXPECT_EQ(IECLASS_RAWKEY, call->eventClass);
    EXPECT_EQ(0, call->subClass);
    EXPECT_EQ(0x4C, call->code) << "the code as 16 bits";
    EXPECT_EQ(0, call->qualifier);
    EXPECT_EQ(nullptr, call->eventAddress);
    EXPECT_EQ(nullptr, call->nextEvent);
    EXPECT_EQ(5, call->length);
    EXPECT_EQ(nullptr, call->keyMap);
    EXPECT_EQ(0, esConvertRawKey(0x45)) << "Escape converts to one byte";
}

TEST_F(EsUtil, MessagesGetALineEndAndAreCutToTheirBuffer) {
    std::string text(2000, 'm');
    // One line end is added even to a message that has one, hence the empty line. Of the 2000
    // letters 1023 stay, which with the closing zero fill 1024 bytes, and the line end still
    // follows the cut text. A null format prints nothing.
    EXPECT_EQ("W/glutSetCursor not implemented !\n\n" + std::string(1023, 'm') + "\n", Output([&] {
                  esPrintMessage("W/glutSetCursor not implemented !\n");
                  esPrintMessage("%s", text.c_str());
                  esPrintMessage(nullptr);
              }));
}

// Takes over EsUtil's TearDown but not its SetUp, so Mesa is opened in place of the recording
// library. The debug words are still off because the TearDown before it cleared them.
class EsMesa : public EsUtil {
protected:
    void SetUp() override {
        if (!OGLES2Stub_MesaAvailable()) GTEST_SKIP() << "Mesa's software renderer is not available";
        ASSERT_NE(nullptr, OpenGles(OGLES2STUB_BACKEND_MESA));
    }
    static std::string Errors(const std::function<void()> &body) {
        testing::internal::CaptureStderr();
        body();
        return testing::internal::GetCapturedStderr();
    }
};

TEST_F(EsMesa, ErrorsArePrintedOncePerCodeAndPlace) {
    // A local context is destroyed when the test body ends, which is before TearDown resets the
    // library.
    velkarn_test::MesaContext context;
    ASSERT_TRUE(context.Ok());
    // 0xFFFF is no capability, so GL raises its invalid-enum error, 0x500.
    auto badEnum = [] { IOGLES2->glEnable(IOGLES2, 0xFFFF); };
    // The error is raised twice but printed once: same code, same place. The next step raises the
    // same code elsewhere and gets a line again, so the place counts as well as the code.
    EXPECT_EQ("GL error 0x500 detected in frame start\n", Errors([&] {
                  badEnum();
                  esCheckGLError("frame start");
                  badEnum();
                  esCheckGLError("frame start");
              }));
    EXPECT_EQ("GL error 0x500 detected in frame end\n", Errors([&] {
                  badEnum();
                  esCheckGLError("frame end");
              }));
    EXPECT_EQ(0x500u, last_gl_error);
    std::string longPlace(2000, 'p');
    Errors([&] {
        badEnum();
        esCheckGLError(longPlace.c_str());
    });
    // The remembered place is cut to 1023 characters, so two places that differ only beyond that
    // compare as the same.
    EXPECT_EQ(1023u, strlen(last_gl_error_location));
    // With no error pending the check stays silent, even at a place it has not seen before.
    EXPECT_EQ("", Errors([] { esCheckGLError("nothing wrong"); }));
}

TEST_F(EsMesa, TheInformationDumpHasFourLines) {
    velkarn_test::MesaContext context;
    ASSERT_TRUE(context.Ok());
    std::string text = Output([] { esDumpInfo(); });
    ASSERT_EQ(0u, text.find("Vendor: ")) << text;
    // The leading line end ties each label to the start of a line, so the word inside a vendor's
    // text does not count.
    EXPECT_NE(std::string::npos, text.find("\nRenderer: "));
    EXPECT_NE(std::string::npos, text.find("\nVersion: OpenGL ES"));
    EXPECT_NE(std::string::npos, text.find("\nGLSL: "));
    EXPECT_EQ(std::string::npos, text.find("Extensions"));
    EXPECT_EQ(std::string::npos, text.find("unknown"));
    // Counting line ends proves that there is no fifth line, whatever its label.
    EXPECT_EQ(4, std::count(text.begin(), text.end(), '\n'));
}

}  // namespace
