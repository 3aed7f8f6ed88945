// The EGL entries: their results, the errors eglGetError gives back and the lines they print,
// against a table; the fatal ones in child processes; the window eglMakeCurrent opens and gives
// back; and Mesa's answers to the same calls where this layer is meant to agree.

#include <dlfcn.h>

#include <fstream>
#include <set>
#include <sstream>

#include "platform/amiga/ahi_stub.h"
#include "tests/common/temp_dir.h"
#include "tests/port/vantel/sound/mod_builder.h"

#include "tests/port/vantel/window/window_fixture.h"

namespace velkarn_test {
namespace {

// Checks the EGL entries mostly through tables of lambdas. Calls that return go through RunCall,
// which pairs the result with the pending error and the printed text; calls that end the process
// go through RunFatal, where exit status and output are compared and the output has to show that
// nothing stayed open. Size, debug and version flags are globals, so rows of one table can build
// on each other and tests set the flags they depend on. At the end, Answers puts one sequence of
// calls to this layer and to Mesa and compares the two texts.
class Egl : public WindowLayer {};

// The fatal end's line when both libraries answer as new enough: only the interface is left.
const std::string kNoInterface =
    "ERROR: ogles2.library version 3.3 or newer is needed, with its interface \"main\" version 1\n";

// What one call left behind. The result is a long so that booleans, enums and null tests of
// pointers fit the same table column.
struct Outcome {
    long result;
    EGLint error;
    std::string output;
};

// The error, read without a trace line of its own.
EGLint QuietError() {
    // eglGetError prints a trace line when vantel_debug is set, which would mix with the output
    // under test. The caller's value is put back, so a case that runs with tracing on keeps it on.
    const int16_t debug = vantel_debug;
    vantel_debug = 0;
    const EGLint error = eglGetError();
    vantel_debug = debug;
    return error;
}

// Runs one call with the output caught; the result as a number (pointers: 1 when non-null).
Outcome RunCall(const std::function<long()> &call) {
    // Reading the error also clears it. Doing so before the call makes sure that the error in the
    // outcome comes from this call and not from an earlier one.
    QuietError();
    StdoutCapture capture;
    long result = call();
    // The text is taken before the error is read, so it holds what the call itself printed.
    std::string output = capture.Text();
    return {result, QuietError(), output};
}

// The rows run in order and share state. "choose, size 3" fills configs[0] for the rows after it,
// the last pbuffer created sets the 32 that "query width" reads, and "destroy nothing" must come
// before "destroy", since it expects quitEgl to be 0 still. The display also serves as the surface
// handle in the query and destroy rows.
TEST_F(Egl, CallsAnswerTheirTableAndErrors) {
    EGLDisplay d = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    ASSERT_NE(EGL_NO_DISPLAY, d);
    // The config rows tell two requests apart. A null array asks for the number of configs and
    // gets 1, while a real array of size 0 gets 0 and stays untouched. With size 3 the count is 1
    // and configs[1] stays null.
    EGLConfig configs[3] = {};
    // -7 is a value none of the calls should write, so finding it afterwards proves that a failed
    // query left the caller's cell alone.
    EGLint n = -7, value = -7, major = 0, minor = 0;
    const EGLint size640[] = {EGL_WIDTH, 640, EGL_HEIGHT, 480, EGL_NONE};
    // A width of 8 still yields a surface, but the window size is not taken over: eglWinWidth
    // stays at the 640 of the row before.
    const EGLint size8[] = {EGL_WIDTH, 8, EGL_HEIGHT, 480, EGL_NONE};
    const EGLint noWidth[] = {EGL_HEIGHT, 480, EGL_NONE};
    // This list and the next show which error comes first. With a size present, a texture format
    // without a target is a bad match; without a size, the same format gives a bad attribute, so
    // the lack of a size is reported ahead of the mismatch.
    const EGLint formatOnly[] = {EGL_WIDTH, 64, EGL_HEIGHT, 64, EGL_TEXTURE_FORMAT, EGL_TEXTURE_RGB, EGL_NONE};
    const EGLint formatNoSize[] = {EGL_TEXTURE_FORMAT, EGL_TEXTURE_RGB, EGL_NONE};
    const EGLint negative[] = {EGL_WIDTH, -1, EGL_HEIGHT, 10, EGL_NONE};
    const EGLint colorspace[] = {EGL_WIDTH, 64, EGL_HEIGHT, 64, EGL_VG_COLORSPACE, 0, EGL_NONE};
    const EGLint largest[] = {EGL_LARGEST_PBUFFER, 1, EGL_WIDTH, 32, EGL_HEIGHT, 16, EGL_NONE};
    const EGLint badTarget[] = {EGL_WIDTH, 64, EGL_HEIGHT, 64, EGL_TEXTURE_TARGET, 0x1234, EGL_NONE};
    const std::string badAttribute = "ERROR EGL_BAD_ATTRIBUTE, EGL_NO_SURFACE\n";
    const std::string badMatch = "ERROR EGL_BAD_MATCH, EGL_NO_SURFACE\n";
    const std::string fixme = "EGL_LARGEST_PBUFFER -> UNIMPLEMENTED --FIXME--\n";
    // check looks at cells and globals after the call. It may be empty, and calling an empty
    // std::function throws, hence the test in the loop.
    struct Case {
        const char *name;
        std::function<long()> call;
        long result;
        EGLint error;
        std::string output;
        std::function<void()> check;
    } cases[] = {
        {"same display", [&] { return (long)(eglGetDisplay(EGL_DEFAULT_DISPLAY) == d); }, 1, EGL_SUCCESS, "",
         [] { EXPECT_EQ(1024, eglWinWidth); EXPECT_EQ(768, eglWinHeight); }},
        {"initialize, no cells", [&] { return (long)eglInitialize(d, nullptr, nullptr); }, EGL_TRUE, EGL_SUCCESS, "", {}},
        {"initialize", [&] { return (long)eglInitialize(d, &major, &minor); }, EGL_TRUE, EGL_SUCCESS, "",
         [&] { EXPECT_EQ(1, major); EXPECT_EQ(4, minor); }},
        {"version", [&] { return (long)(std::string(eglQueryString(d, EGL_VERSION)) == "1.4 (AmigaOS4 0.7.21.2)"); }, 1,
         EGL_SUCCESS, "", {}},
        {"extensions", [&] { return (long)(std::string(eglQueryString(d, EGL_EXTENSIONS)) == "EGL"); }, 1, EGL_SUCCESS, "", {}},
        {"client APIs", [&] { return (long)(std::string(eglQueryString(d, EGL_CLIENT_APIS)) == "OpenGL_ES"); }, 1,
         EGL_SUCCESS, "", {}},
        {"unknown string", [&] { return (long)(eglQueryString(d, 0x3056) != nullptr); }, 0, EGL_BAD_PARAMETER, "", {}},
        {"configs, count only", [&] { return (long)eglGetConfigs(d, nullptr, 0, &n); }, EGL_TRUE, EGL_SUCCESS, "",
         [&] { EXPECT_EQ(1, n); }},
        {"configs, size 0", [&] { return (long)eglGetConfigs(d, configs, 0, &n); }, EGL_TRUE, EGL_SUCCESS, "",
         [&] { EXPECT_EQ(0, n); EXPECT_EQ(nullptr, configs[0]); }},
        {"choose, size 0", [&] { return (long)eglChooseConfig(d, nullptr, configs, 0, &n); }, EGL_TRUE, EGL_SUCCESS, "",
         [&] { EXPECT_EQ(0, n); EXPECT_EQ(nullptr, configs[0]); }},
        {"choose, size 3", [&] { return (long)eglChooseConfig(d, size640, configs, 3, &n); }, EGL_TRUE, EGL_SUCCESS, "",
         [&] { EXPECT_EQ(1, n); EXPECT_NE(nullptr, configs[0]); EXPECT_EQ(nullptr, configs[1]); }},
        {"choose, count only", [&] { return (long)eglChooseConfig(d, nullptr, nullptr, 0, &n); }, EGL_TRUE, EGL_SUCCESS,
         "", [&] { EXPECT_EQ(1, n); }},
        {"attribute without answer", [&] { value = -7; return (long)eglGetConfigAttrib(d, configs[0], EGL_RENDERABLE_TYPE, &value); },
         EGL_FALSE, EGL_BAD_ATTRIBUTE, "", [&] { EXPECT_EQ(-7, value); }},
        {"pbuffer 640x480", [&] { return (long)(eglCreatePbufferSurface(d, configs[0], size640) != nullptr); }, 1,
         EGL_SUCCESS, "", [] { EXPECT_EQ(640, eglWinWidth); EXPECT_EQ(480, eglWinHeight); }},
        {"pbuffer 8 wide", [&] { return (long)(eglCreatePbufferSurface(d, configs[0], size8) != nullptr); }, 1,
         EGL_SUCCESS, "", [] { EXPECT_EQ(640, eglWinWidth); }},
        {"pbuffer without width", [&] { return (long)(eglCreatePbufferSurface(d, configs[0], noWidth) != nullptr); }, 0,
         EGL_BAD_ATTRIBUTE, badAttribute, {}},
        {"format without target", [&] { return (long)(eglCreatePbufferSurface(d, configs[0], formatOnly) != nullptr); },
         0, EGL_BAD_MATCH, badMatch, {}},
        {"format, no size", [&] { return (long)(eglCreatePbufferSurface(d, configs[0], formatNoSize) != nullptr); }, 0,
         EGL_BAD_ATTRIBUTE, badAttribute, {}},
        {"negative width", [&] { return (long)(eglCreatePbufferSurface(d, configs[0], negative) != nullptr); }, 0,
         EGL_BAD_PARAMETER, "ERROR EGL_BAD_PARAMETER, EGL_NO_SURFACE\n", {}},
        {"colour space", [&] { return (long)(eglCreatePbufferSurface(d, configs[0], colorspace) != nullptr); }, 0,
         EGL_BAD_MATCH, badMatch, {}},
        {"bad target", [&] { return (long)(eglCreatePbufferSurface(d, configs[0], badTarget) != nullptr); }, 0,
         EGL_BAD_ATTRIBUTE, badAttribute, {}},
        {"largest goes on", [&] { return (long)(eglCreatePbufferSurface(d, configs[0], largest) != nullptr); }, 1,
         EGL_SUCCESS, fixme, [] { EXPECT_EQ(32, eglWinWidth); EXPECT_EQ(16, eglWinHeight); }},
        {"pbuffer, no display", [&] { return (long)(eglCreatePbufferSurface(nullptr, configs[0], size640) != nullptr); },
         0, EGL_BAD_DISPLAY, "EGL_BAD_DISPLAY\nEGL_NO_VALIDATE_CONFIG\n", {}},
        {"query, no surface", [&] { value = -7; return (long)eglQuerySurface(d, nullptr, EGL_WIDTH, &value); }, EGL_FALSE,
         EGL_BAD_SURFACE, "ERROR EGL_BAD_SURFACE, EGL_FALSE\n", [&] { EXPECT_EQ(-7, value); }},
        {"query width", [&] { return (long)eglQuerySurface(d, d, EGL_WIDTH, &value); }, EGL_TRUE, EGL_SUCCESS, "",
         [&] { EXPECT_EQ(32, value); }},
        {"query config id", [&] { value = -7; return (long)eglQuerySurface(d, d, EGL_CONFIG_ID, &value); }, EGL_TRUE,
         EGL_SUCCESS, fixme, [&] { EXPECT_EQ(1, value); }},
        {"query render buffer", [&] { return (long)eglQuerySurface(d, d, EGL_RENDER_BUFFER, &value); }, EGL_TRUE,
         EGL_SUCCESS, fixme, [&] { EXPECT_EQ(EGL_BACK_BUFFER, value); }},
        {"query unknown", [&] { return (long)eglQuerySurface(d, d, 0x1234, &value); }, EGL_FALSE, EGL_BAD_ATTRIBUTE,
         "ERROR EGL_BAD_ATTRIBUTE, EGL_FALSE\n", {}},
        {"destroy nothing", [&] { return (long)eglDestroySurface(d, EGL_NO_SURFACE); }, EGL_FALSE, EGL_BAD_SURFACE,
         "EGL_BAD_SURFACE, EGL_FALSE\n", [] { EXPECT_EQ(0, quitEgl); }},
        {"destroy", [&] { return (long)eglDestroySurface(d, d); }, EGL_TRUE, EGL_SUCCESS, "",
         [] { EXPECT_EQ(1, quitEgl); EXPECT_EQ(1, quitGlues); }},
        {"validate context", [&] { return (long)validateContext(nullptr, nullptr); }, 0, EGL_BAD_DISPLAY,
         "EGL_BAD_DISPLAY\nEGL_NO_VALIDATE_CONTEXT\n", {}},
        {"validate surface", [&] { return (long)validateSurface(d, nullptr); }, 1, EGL_SUCCESS, "", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Outcome o = RunCall(c.call);
        EXPECT_EQ(c.result, o.result);
        EXPECT_EQ(c.error, o.error);
        EXPECT_EQ(c.output, o.output);
        if (c.check) c.check();
    }
    // RunCall has already fetched the last row's error, so a further read has to find success.
    EXPECT_EQ(EGL_SUCCESS, eglGetError()) << "the error is given back once";
}

// Display and config are null in these calls, so the answers must come from the attribute alone.
TEST_F(Egl, ConfigurationAttributes) {
    struct Case {
        EGLint attribute, value;
    } answered[] = {{EGL_BUFFER_SIZE, 32},          {EGL_RED_SIZE, 8},           {EGL_DEPTH_SIZE, 32},
                    {EGL_STENCIL_SIZE, 0},          {EGL_CONFIG_CAVEAT, 0x3050}, {EGL_MAX_PBUFFER_PIXELS, 4194304},
                    {EGL_NATIVE_VISUAL_ID, 9},      {EGL_SURFACE_TYPE, 4},       {EGL_TRANSPARENT_TYPE, EGL_NONE},
                    {EGL_BIND_TO_TEXTURE_RGBA, 1},  {EGL_MAX_SWAP_INTERVAL, 30}, {EGL_CONFORMANT, 0}};
    for (const Case &c : answered) {
        EGLint value = -7;
        EXPECT_EQ(EGL_TRUE, eglGetConfigAttrib(nullptr, nullptr, c.attribute, &value)) << std::hex << c.attribute;
        EXPECT_EQ(c.value, value) << std::hex << c.attribute;
    }
    // These attributes get no answer, and the caller's cell must keep its -7. EGL_NONE, the end
    // mark of attribute lists, is treated as one of them.
    for (EGLint attribute : {0x301F, EGL_NATIVE_RENDERABLE, 0x3030, EGL_NONE, EGL_RENDERABLE_TYPE, 0x3043}) {
        EGLint value = -7;
        EXPECT_EQ(EGL_FALSE, eglGetConfigAttrib(nullptr, nullptr, attribute, &value)) << std::hex << attribute;
        EXPECT_EQ(-7, value);
    }
}

TEST_F(Egl, ContextListsThatAreAccepted) {
    // The lists are read up to EGL_NONE, so the zeros that fill the shorter rows are not looked
    // at. In the second row version 1 is followed by 2 and the later one counts; the fatal table
    // has the reverse order, 2 and then 1, which is refused. Attribute 0x30BF passes with 0 here
    // and is refused there with 1.
    const EGLint lists[][5] = {{EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE},
                               {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE},
                               {EGL_CONTEXT_CLIENT_VERSION, 2, 0x30BF, 0, EGL_NONE},
                               {0x3138, 0x31BE, EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE},
                               {EGL_CONTEXT_CLIENT_VERSION, 2, 0x3138, 0x31BF, EGL_NONE}};
    for (const auto &list : lists) {
        EXPECT_NE(EGL_NO_CONTEXT, eglCreateContext(eglGetDisplay(0), nullptr, EGL_NO_CONTEXT, list)) << list[0];
    }
}

TEST_F(Egl, FatalCallsPrintAndEndWithStatus20) {
    // The lists are static because the lambdas in the table capture nothing and could not use
    // local arrays of automatic storage.
    static const EGLint downgrade[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
    static const EGLint empty[] = {EGL_NONE};
    // The same attribute ends in two ways: the value 1 is reported as a bad config, the value 5 as
    // a bad attribute.
    static const EGLint robust[] = {EGL_CONTEXT_CLIENT_VERSION, 2, 0x30BF, 1, EGL_NONE};
    static const EGLint robustOdd[] = {0x30BF, 5, EGL_NONE};
    static const EGLint reset[] = {0x3138, 7, EGL_NONE};
    static const EGLint other[] = {EGL_RED_SIZE, 8, EGL_NONE};
    struct Case {
        const char *name;
        std::function<void()> call;
        std::string text;
    } cases[] = {
        {"null context list", [] { eglCreateContext(nullptr, nullptr, nullptr, nullptr); }, "EGL_BAD_CONFIG, EGL_NO_CONTEXT\n"},
        {"empty context list", [] { eglCreateContext(nullptr, nullptr, nullptr, empty); }, "EGL_BAD_CONFIG, EGL_NO_CONTEXT\n"},
        {"version 1 last", [] { eglCreateContext(nullptr, nullptr, nullptr, downgrade); }, "EGL_BAD_CONFIG, EGL_NO_CONTEXT\n"},
        {"robust access", [] { eglCreateContext(nullptr, nullptr, nullptr, robust); }, "ERROR EGL_BAD_CONFIG, EGL_NO_CONTEXT\n"},
        {"robust odd", [] { eglCreateContext(nullptr, nullptr, nullptr, robustOdd); }, "ERROR EGL_BAD_ATTRIBUTE, EGL_NO_CONTEXT\n"},
        {"reset odd", [] { eglCreateContext(nullptr, nullptr, nullptr, reset); }, "ERROR EGL_BAD_ATTRIBUTE, EGL_NO_CONTEXT\n"},
        {"other attribute", [] { eglCreateContext(nullptr, nullptr, nullptr, other); }, "ERROR EGL_BAD_ATTRIBUTE, EGL_NO_CONTEXT\n"},
        {"initialize, no display", [] { eglInitialize(nullptr, nullptr, nullptr); },
         "EGLDisplay dpy = 0x00000000, EGLint *major = 0x00000000, EGLint *minor = 0x00000000\n"},
        {"string, no display", [] { eglQueryString(nullptr, EGL_VERSION); },
         "EGL_BAD_DISPLAY\nERROR EGL_BAD_PARAMETER, EGL_NO_DISPLAY\n"},
        {"choose, no display", [] { EGLint n; eglChooseConfig(nullptr, nullptr, nullptr, 0, &n); },
         "ERROR EGL has no validate display\n"},
        {"choose, no count", [] { eglChooseConfig(eglGetDisplay(0), nullptr, nullptr, 0, nullptr); },
         "ERROR EGL has no num_config\n"},
        {"library too old", [] { ogles2_new_enough = 0; eglGetDisplay(0); }, kNoInterface},
        {"too old after a window", [] {
             // The address of n serves as surface and context, where any non-null handle will do.
             // The flag drops only after the window is open, so this end has a live window to give
             // back, and the output must still finish with kNothingOpen.
             EGLint n;
             eglMakeCurrent(eglGetDisplay(0), &n, &n, &n);
             ogles2_new_enough = 0;
             eglInitialize(eglGetDisplay(0), nullptr, nullptr);
         }, kNoInterface},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ChildResult r = RunFatal(c.call);
        EXPECT_EQ(20, r.exitCode) << r.output;
        // The whole output is compared, so one extra line, or something left open, fails the row.
        EXPECT_EQ(c.text + kNothingOpen, r.output);
    }
}

TEST_F(Egl, ALibraryTooOldOrMissingIsNamedWithTheVersionItNeeds) {
    const struct {
        // A version of -1 stands for a library that is not there, and the message then ends in
        // "found none". Each row has a single unfit library, so it is clear which one has to be
        // named: 3.2 falls short of 3.3, and 54.15 of 54.16.
        int ogles2Version, ogles2Revision, driverVersion, driverRevision;
        const char *line;
    } libraries[] = {
        {3, 2, 54, 16, "ERROR: ogles2.library version 3.3 or newer is needed, found 3.2\n"},
        {-1, 0, 54, 16, "ERROR: ogles2.library version 3.3 or newer is needed, found none\n"},
        {3, 3, 54, 15, "ERROR: Warp3DNova.library version 54.16 or newer is needed, found 54.15\n"},
        {3, 3, -1, 0, "ERROR: Warp3DNova.library version 54.16 or newer is needed, found none\n"},
    };
    // Static, so that the entries' lambdas can use it without a capture. Its address also passes
    // as display, surface and context.
    static ESContext record;
    const struct {
        const char *name;
        std::function<void()> call;
    } entries[] = {
        {"eglGetDisplay", [] { eglGetDisplay(0); }},
        {"eglInitialize", [] { eglInitialize(&record, nullptr, nullptr); }},
        {"eglMakeCurrent", [] { eglMakeCurrent(&record, &record, &record, &record); }},
        {"OpenGluesWindow", [] { OpenGluesWindow(&record, "title", 320, 240, 0); }},
        {"esInitContextRecord", [] { esInitContextRecord(&record); }},
        {"glues_linkProgram", [] { glues_linkProgram("", ""); }},
        {"EglMainLoop", [] { EglMainLoop(&record); }},
    };
    // Each of the four library states meets each of the seven entries in a process of its own,
    // because the call under test does not return.
    for (const auto &library : libraries) {
        for (const auto &entry : entries) {
            SCOPED_TRACE(std::string(entry.name) + " with " + library.line);
            ChildResult r = RunFatal([&] {
                // The versions must be set before ogles2_open_gl4es looks for the libraries, and
                // the entry comes after that. The handle is not looked at, since the test is about
                // what the entry prints.
                ResetGles();
                OGLES2Stub_SetBackend(OGLES2STUB_BACKEND_RECORDING);
                OGLES2Stub_SetLibraries(library.ogles2Version, library.ogles2Revision, library.driverVersion,
                                        library.driverRevision);
                void *handle = nullptr;
                ogles2_open_gl4es(&handle);
                entry.call();
            });
            EXPECT_EQ(20, r.exitCode);
            EXPECT_EQ(std::string(library.line) + kNothingOpen, r.output);
        }
    }
}

// Every end of the library stops a module that plays: the player's hook is the program's code.
TEST_F(Egl, EveryLibraryEndStopsTheModulePlayer) {
    TempDir dir;
    const std::string module = dir / "song.mod";
    // The stream is a temporary, destroyed at the end of this statement. The file is therefore
    // flushed and closed before a child opens it.
    std::ofstream(module, std::ios::binary) << mod_builder::Basic().bytes();
    const struct {
        const char *name;
        int status;
        std::function<void()> end;
    } ends[] = {
        {"eglTerminate", 0, [] { eglTerminate(eglGetDisplay(0)); }},
        {"esFatalExit", 20, [] { esFatalExit(); }},
        {"a fatal entry", 20, [] { EGLint n; eglChooseConfig(nullptr, nullptr, nullptr, 0, &n); }},
        {"a too old library", 20, [] { ogles2_new_enough = 0; eglGetDisplay(0); }},
    };
    for (const auto &end : ends) {
        SCOPED_TRACE(end.name);
        ChildResult r = RunFatal([&] {
            // Set inside the child, so neither the variable nor the registered device reaches the
            // other cases or the parent.
            setenv("VELKARN_AHI_WAV", (dir / "out.wav").c_str(), 1);
            AHIStub_Register();
            EGLint n;
            {
                // The capture ends with this block, so lines printed while the window opens stay
                // out of the compared output and the later ones get through.
                StdoutCapture quiet;
                eglMakeCurrent(eglGetDisplay(0), &n, &n, &n);
            }
            StartModule(module.c_str());
            // Status 98 tells a player that did not start from the expected 0 or 20. _exit skips
            // the exit handlers, so no player line is printed in that case.
            if (!modEngineActive) _exit(98);
            // Exit handlers run in reverse order of registration, so this one reports before any
            // registered earlier. The player must be stopped by then: an older handler that
            // stopped it would come too late for the zeros expected here. atexit takes a plain
            // function pointer, so the lambda captures nothing.
            atexit([] {
                printf("player active=%d devices=%d playing=%d\n", modEngineActive, AHIStub_Counters().devicesOpen,
                       AHIStub_Counters().playing);
            });
            end.end();
        });
        EXPECT_EQ(end.status, r.exitCode) << r.output;
        // A search instead of a comparison, because some ends print an error line of their own
        // first. The player's line must still stand directly before kNothingOpen.
        EXPECT_NE(std::string::npos, r.output.find("player active=0 devices=0 playing=0\n" + std::string(kNothingOpen)))
            << r.output;
    }
}

TEST_F(Egl, MakeCurrentOpensTheWindowOnceAndGivesItBack) {
    EGLDisplay d = eglGetDisplay(EGL_DEFAULT_DISPLAY);
    // The size travels by way of the globals: creating the pbuffer stores 320 by 200, and
    // eglMakeCurrent opens the window with it, as the inner width shows.
    const EGLint size[] = {EGL_WIDTH, 320, EGL_HEIGHT, 200, EGL_NONE};
    EGLSurface s = eglCreatePbufferSurface(d, nullptr, size);
    EGLContext c = eglCreateContext(d, nullptr, EGL_NO_CONTEXT, (const EGLint[]){EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE});
    ASSERT_EQ(EGL_TRUE, eglMakeCurrent(d, s, s, c));
    ASSERT_NE(nullptr, windowEGL);
    EXPECT_STREQ("EGL native AmigaOS4 render initialised..", windowEGL->Title);
    uint32 w = 0;
    // The answer is written through an address passed as a tag value, hence the cast to an
    // integer. TAG_END closes the list.
    IIntuition->GetWindowAttrs(windowEGL, WA_InnerWidth, (uintptr_t)&w, TAG_END);
    EXPECT_EQ(320u, w);
    EXPECT_EQ(c, eglGetCurrentContext());

    // Binding again while a window is open must not pile up resources. One window, one bitmap and
    // one context are live afterwards, as after the first call.
    ASSERT_EQ(EGL_TRUE, eglMakeCurrent(d, s, s, c));
    EXPECT_EQ(1, IntuitionStub_Counters()->windowsOpen) << "the second call gave the first window back";
    EXPECT_EQ(1, GraphicsStub_Counters()->bitmapsLive);
    EXPECT_EQ(1, OGLES2Stub_LiveContexts());

    // windowsOpened counts openings and windowsOpen the windows open now. The release has to leave
    // both as they are: the window stays, and only the binding goes.
    int opened = IntuitionStub_Counters()->windowsOpened;
    EXPECT_EQ(EGL_TRUE, eglMakeCurrent(d, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT));
    EXPECT_EQ(opened, IntuitionStub_Counters()->windowsOpened) << "a release opens nothing";
    EXPECT_EQ(nullptr, OGLES2Stub_CurrentContext());
    EXPECT_EQ(1, IntuitionStub_Counters()->windowsOpen);
    EXPECT_EQ(EGL_NO_CONTEXT, eglGetCurrentContext()) << "released";
    EXPECT_EQ(EGL_NO_SURFACE, eglGetCurrentSurface(EGL_DRAW));
    EXPECT_EQ(EGL_NO_DISPLAY, eglGetCurrentDisplay());

    // After a release the same handles can be bound again, and the three getters must report a
    // binding once more.
    ASSERT_EQ(EGL_TRUE, eglMakeCurrent(d, s, s, c));
    EXPECT_EQ(c, eglGetCurrentContext()) << "current again";
    EXPECT_NE(EGL_NO_SURFACE, eglGetCurrentSurface(EGL_READ));
    EXPECT_EQ(d, eglGetCurrentDisplay());
}

TEST_F(Egl, FullScreenSizeCellsOutliveTheCall) {
    // Both flags are set before the call, because the tags are built while the window and its
    // context are made. No pbuffer is created, so the size is the default 1024 by 768.
    fullscreen_request = 1;
    FullScreenActivated = 1;
    EGLint n;
    ASSERT_EQ(EGL_TRUE, eglMakeCurrent(eglGetDisplay(0), &n, &n, &n));
    std::vector<TagItem> tags = ContextTags();
    // An ASSERT, because the next lines read through pointers taken from these tags. ti_Data holds
    // the address of a size cell, not the size, and is read after eglMakeCurrent has returned.
    // Cells on that call's stack would be gone by now.
    ASSERT_EQ(0x80000007u, tags[5].ti_Tag);
    EXPECT_EQ(1024, *reinterpret_cast<int32_t *>(tags[5].ti_Data));
    EXPECT_EQ(768, *reinterpret_cast<int32_t *>(tags[6].ti_Data));
}

TEST_F(Egl, MakeCurrentWithoutAContextFails) {
    // ogles2_open_gl4es is not called here, unlike in the test of old libraries. eglMakeCurrent is
    // expected to return EGL_FALSE instead of ending the process, with no window opened and no
    // context recorded as current.
    ResetGles();
    OGLES2Stub_SetLibraries(-1, 0, 54, 16);  // no OpenGL ES library
    EGLint n;
    EXPECT_EQ(EGL_FALSE, eglMakeCurrent(eglGetDisplay(0), &n, &n, &n));
    EXPECT_EQ(0, IntuitionStub_Counters()->windowsOpened);
    EXPECT_EQ(EGL_NO_CONTEXT, eglGetCurrentContext());
}

TEST_F(Egl, TerminateGivesEverythingBackAndEndsWithStatus0) {
    // The closing line differs by whether a window was ever opened, so both paths run. It is
    // searched for rather than compared, since tracing is on and adds lines of its own.
    for (bool window : {true, false}) {
        ChildResult r = RunFatal([window] {
            vantel_debug = 1;
            EGLint n;
            if (window) {
                // The capture covers the opening only. It has to end before eglTerminate, whose
                // lines the parent looks for.
                StdoutCapture quiet;
                eglMakeCurrent(eglGetDisplay(0), &n, &n, &n);
            }
            vantel_debug = 1;
            eglTerminate(eglGetDisplay(0));
        });
        EXPECT_EQ(0, r.exitCode) << r.output;
        EXPECT_NE(std::string::npos, r.output.find(window ? " closed EGL renderer with window init, eglTerminate now..\n"
                                                          : " closed EGL renderer without window init, eglTerminate now..\n"));
        EXPECT_NE(std::string::npos, r.output.find(kNothingOpen));
    }
}

TEST_F(Egl, UnimplementedEntriesAnswerAndTraceOnlyWhenAsked) {
    // Nothing has been made current in this test, and the three getters in the table depend on it:
    // after a successful eglMakeCurrent they return handles instead of null.
    EGLDisplay d = eglGetDisplay(0);
    struct Case {
        const char *name;
        std::function<long()> call;
        long result;
    } cases[] = {
        {"eglCreatePixmapSurface", [&] { return (long)(eglCreatePixmapSurface(d, nullptr, 0, nullptr) != nullptr); }, 0},
        {"eglQuerySurfacePointerANGLE", [&] { return (long)eglQuerySurfacePointerANGLE(d, nullptr, 0, nullptr); }, EGL_FALSE},
        {"eglBindAPI", [] { return (long)eglBindAPI(EGL_OPENGL_ES_API); }, EGL_TRUE},
        {"eglQueryAPI", [] { return (long)eglQueryAPI(); }, EGL_OPENGL_ES_API},
        {"eglWaitClient", [] { return (long)eglWaitClient(); }, EGL_TRUE},
        {"eglReleaseThread", [] { return (long)eglReleaseThread(); }, EGL_TRUE},
        {"eglCreatePbufferFromClientBuffer",
         [&] { return (long)(eglCreatePbufferFromClientBuffer(d, 0, nullptr, nullptr, nullptr) != nullptr); }, 0},
        {"eglSurfaceAttrib", [&] { return (long)eglSurfaceAttrib(d, nullptr, 0, 0); }, EGL_FALSE},
        {"eglBindTexImage", [&] { return (long)eglBindTexImage(d, nullptr, 0); }, EGL_FALSE},
        {"eglReleaseTexImage", [&] { return (long)eglReleaseTexImage(d, nullptr, 0); }, EGL_FALSE},
        {"eglSwapInterval", [&] { return (long)eglSwapInterval(d, 1); }, EGL_TRUE},
        {"eglDestroyContext", [&] { return (long)eglDestroyContext(d, nullptr); }, EGL_TRUE},
        {"eglGetCurrentContext", [] { return (long)(eglGetCurrentContext() != nullptr); }, 0},
        {"eglGetCurrentSurface", [] { return (long)(eglGetCurrentSurface(EGL_DRAW) != nullptr); }, 0},
        {"eglGetCurrentDisplay", [] { return (long)(eglGetCurrentDisplay() != nullptr); }, 0},
        {"eglQueryContext", [&] { EGLint v; return (long)eglQueryContext(d, nullptr, 0, &v); }, EGL_FALSE},
        {"eglWaitGL", [] { return (long)eglWaitGL(); }, EGL_TRUE},
        {"eglWaitNative", [] { return (long)eglWaitNative(0); }, EGL_TRUE},
        {"eglCopyBuffers", [&] { return (long)eglCopyBuffers(d, nullptr, 0); }, EGL_FALSE},
    };
    // The family as the library's interface lists it: every entry has its case, none twice.
    const std::set<std::string> family = {
        "eglCreatePixmapSurface", "eglQuerySurfacePointerANGLE", "eglBindAPI", "eglQueryAPI", "eglWaitClient",
        "eglReleaseThread", "eglCreatePbufferFromClientBuffer", "eglSurfaceAttrib", "eglBindTexImage",
        "eglReleaseTexImage", "eglSwapInterval", "eglDestroyContext", "eglGetCurrentContext", "eglGetCurrentSurface",
        "eglGetCurrentDisplay", "eglQueryContext", "eglWaitGL", "eglWaitNative", "eglCopyBuffers"};
    // A multiset keeps duplicates, so an entry listed twice in the table makes the comparison
    // fail, where a set would hide it.
    std::multiset<std::string> named;
    for (const Case &c : cases) named.insert(c.name);
    EXPECT_EQ(std::multiset<std::string>(family.begin(), family.end()), named);
    // Each call runs twice. With tracing off it must print nothing, and with tracing on exactly
    // two lines, whose spelling is part of the expected text.
    for (const Case &c : cases) {
        vantel_debug = 0;
        Outcome quiet = RunCall(c.call);
        EXPECT_EQ(c.result, quiet.result) << c.name;
        EXPECT_EQ("", quiet.output) << c.name;
        vantel_debug = 1;
        Outcome traced = RunCall(c.call);
        EXPECT_EQ(std::string("ENTER on == ") + c.name + "\n" + c.name + " is UNIMPLIMENTED ACTUALY\n", traced.output);
        vantel_debug = 0;
    }
}

TEST_F(Egl, ChannelRequestsSetOnlyAskedChannels) {
    // The recording functions only ever set flags, so the array has to start from zero.
    memset(egl_channel_request, 0, sizeof egl_channel_request);
    const EGLint list[] = {EGL_RED_SIZE, 8, EGL_ALPHA_SIZE, 0, EGL_BLUE_SIZE, -1, EGL_DEPTH_SIZE, 24, EGL_NONE};
    eglRecordChannelRequest(list);
    // Red with 8 sets the first byte. Alpha with 0 and blue with -1 ask for nothing, and depth is
    // not among the recorded channels. The second list adds luminance in the last byte, and its
    // red of 0 does not clear the first.
    EXPECT_EQ(0, memcmp((const uint8_t[]){1, 0, 0, 0, 0}, egl_channel_request, 5));
    const EGLint more[] = {EGL_LUMINANCE_SIZE, 8, EGL_RED_SIZE, 0, EGL_NONE};
    eglRecordChannelRequest2(more);
    EXPECT_EQ(0, memcmp((const uint8_t[]){1, 0, 0, 0, 1}, egl_channel_request, 5)) << "nothing is set back";
    // A null list has to be accepted. Nothing is compared afterwards; returning is the whole test.
    eglRecordChannelRequest(nullptr);
}

TEST_F(Egl, EntriesWithoutAnOwnLineTraceTheirEntry) {
    const EGLint list[] = {EGL_GREEN_SIZE, 8, EGL_NONE};
    const struct {
        const char *name;
        std::function<void()> call;
    } cases[] = {
        {"eglRecordChannelRequest", [&] { eglRecordChannelRequest(list); }},
        {"eglRecordChannelRequest2", [&] { eglRecordChannelRequest2(list); }},
        {"eglGetError", [] { eglGetError(); }},
    };
    for (const auto &c : cases) {
        // The same call must be silent at 0 and print its one entry line at 1. The flag is set
        // before the capture starts, and goes back to 0 at the end because it outlives the test.
        for (int16_t debug : {0, 1}) {
            vantel_debug = debug;
            StdoutCapture capture;
            c.call();
            EXPECT_EQ(debug ? std::string("ENTER on == ") + c.name + "\n" : "", capture.Text()) << c.name;
        }
    }
    vantel_debug = 0;
}

// The calls whose answers are compared, reached through whichever EGL is asked.
struct EglCalls {
    // Both tables are filled by position, so the initialisers must keep this order. The compiler
    // would not notice GetConfigAttrib and QuerySurface swapped, since EGL's handles are plain
    // void pointers and the two signatures match.
    decltype(&eglGetError) GetError;
    decltype(&eglGetConfigs) GetConfigs;
    decltype(&eglChooseConfig) ChooseConfig;
    decltype(&eglGetConfigAttrib) GetConfigAttrib;
    decltype(&eglCreatePbufferSurface) CreatePbufferSurface;
    decltype(&eglQuerySurface) QuerySurface;
    decltype(&eglQueryString) QueryString;
    decltype(&eglDestroySurface) DestroySurface;
    decltype(&eglBindAPI) BindAPI;
};

// Results and errors as "result/error" words, counts after them.
std::string Answers(const EglCalls &egl, EGLDisplay d, EGLConfig config, EGLSurface s) {
    // The slot starts with the caller's config and is used again below. That holds because the
    // calls with size 0 must not write to it.
    EGLConfig configs[2] = {config, nullptr};
    EGLint n = 0, value = 0;
    std::ostringstream out;
    // Prints the result in decimal and the error in hexadecimal: success with EGL_SUCCESS reads
    // 1/3000, a refused attribute 0/3004. Reading the error here also clears it before the next
    // call.
    auto word = [&](long result) { out << result << "/" << std::hex << egl.GetError() << std::dec << " "; };
    word(egl.GetConfigs(d, configs, 0, &n));
    out << n << " ";
    word(egl.ChooseConfig(d, nullptr, configs, 0, &n));
    out << n << " ";
    word(egl.GetConfigAttrib(d, configs[0], 0x3030, &value));
    word(egl.QuerySurface(d, s, 0x1234, &value));
    // The previous word has already taken the error, so this one must read 12288/3000: EGL_SUCCESS
    // as the result in decimal, and again as the error.
    word(egl.GetError());
    const EGLint negative[] = {EGL_WIDTH, -1, EGL_HEIGHT, 10, EGL_NONE};
    word(egl.CreatePbufferSurface(d, configs[0], negative) != nullptr);
    word(egl.QueryString(d, 0x3056) != nullptr);
    word(egl.DestroySurface(d, EGL_NO_SURFACE));
    word(egl.BindAPI(EGL_OPENGL_ES_API));
    return out.str();
}

// Mesa's EGL, loaded on its own in a child process, answers the same calls.
std::string MesaAnswers() {
    ChildResult r = RunInChild([] {
        // The variables are set before the library is loaded, and the child keeps them, along with
        // Mesa's own state, out of the test process.
        setenv("EGL_PLATFORM", "surfaceless", 1);
        setenv("EGL_LOG_LEVEL", "fatal", 1);  // its warnings would mix with the answers
        // RTLD_LOCAL keeps Mesa's functions out of the global scope, where they would share their
        // names with this layer's. They are reached through the handle alone.
        void *lib = dlopen("libEGL.so.1", RTLD_NOW | RTLD_LOCAL);
        if (!lib) return 3;
        // The first argument is not used; the macro takes each function's type from its name and
        // casts the looked-up address to it.
        auto get = [lib](auto *, const char *name) { return dlsym(lib, name); };
#define MESA(name) reinterpret_cast<decltype(&name)>(get(&name, #name))
        EglCalls mesa = {MESA(eglGetError), MESA(eglGetConfigs), MESA(eglChooseConfig), MESA(eglGetConfigAttrib),
                         MESA(eglCreatePbufferSurface), MESA(eglQuerySurface), MESA(eglQueryString),
                         MESA(eglDestroySurface), MESA(eglBindAPI)};
        auto getDisplay = MESA(eglGetDisplay);
        auto initialize = MESA(eglInitialize);
#undef MESA
        EGLDisplay d = getDisplay(EGL_DEFAULT_DISPLAY);
        // The codes 3, 4 and 5 name the step that failed. Any status but 0 gives an empty answer,
        // which makes the test skip.
        if (!d || !initialize(d, nullptr, nullptr)) return 4;
        EGLConfig config = nullptr;
        EGLint n = 0;
        // With the surfaceless platform there is no window to draw to, so a config that supports
        // pbuffers is asked for. The 16 by 16 surface gives the query a valid handle.
        const EGLint pbuffer[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_NONE};
        mesa.ChooseConfig(d, pbuffer, &config, 1, &n);
        const EGLint size[] = {EGL_WIDTH, 16, EGL_HEIGHT, 16, EGL_NONE};
        EGLSurface s = mesa.CreatePbufferSurface(d, config, size);
        if (!s) return 5;
        printf("%s\n", Answers(mesa, d, config, s).c_str());
        return 0;
    });
    return r.exitCode == 0 ? r.output : "";
}

TEST_F(Egl, AgreesWithMesaOnCountsAndErrors) {
    std::string mesa = MesaAnswers();
    if (mesa.empty()) {
        GTEST_SKIP() << "Mesa's EGL is not available";
    }
    EglCalls ours = {eglGetError, eglGetConfigs, eglChooseConfig, eglGetConfigAttrib, eglCreatePbufferSurface,
                     eglQuerySurface, eglQueryString, eglDestroySurface, eglBindAPI};
    EGLDisplay d = eglGetDisplay(0);
    EGLConfig config = nullptr;
    EGLint n = 0;
    eglChooseConfig(d, nullptr, &config, 1, &n);
    // This layer prints lines for some of the refused calls, which the capture keeps out of the
    // test's own output.
    StdoutCapture quiet;
    // The display passes as the surface here, which this layer accepts. Mesa gets a real pbuffer
    // instead.
    std::string answers = Answers(ours, d, config, d);
    quiet.Text();
    // The child ends its answer with a newline, so one is added on this side.
    EXPECT_EQ(mesa, answers + "\n");
}

}  // namespace
}  // namespace velkarn_test
