// The window opener: its tag lists, which window the options give, where it is placed, what the
// screen-mode requester's outcomes do, the fatal ends (texts, status, nothing left open), a second
// opening, and the game-port poll, pointer, frame-rate and buffer calls.

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/ogles2/ogles2_iface.h"
#include "tests/platform/amiga/window/png_reader.h"
#include "tests/port/vantel/window/window_fixture.h"

namespace velkarn_test {
namespace {

const char kTitle[] = "title";

// Builds the full list a windowed opening must hand over, in order, with the four values that vary
// between calls. Order counts because the vectors are compared item by item. WA_Title is compared
// as an address, so a test has to pass kTitle itself to OpenGluesWindow; an equal string stored
// elsewhere would not match.
std::vector<TagItem> WindowedTags(uintptr_t left, uintptr_t top, uintptr_t w, uintptr_t h) {
    return {{WA_Title, reinterpret_cast<uintptr_t>(kTitle)}, {WA_Activate, 1}, {WA_RMBTrap, 1}, {WA_DragBar, 1},
            {WA_DepthGadget, 1}, {WA_SimpleRefresh, 1}, {WA_SizeGadget, 1}, {WA_CloseGadget, 1},
            {WA_ReportMouse, 1}, {WA_IDCMP, 0x0800061E}, {WA_Flags, 0x00011200}, {WA_InnerWidth, w},
            {WA_InnerHeight, h}, {WA_Left, left}, {WA_Top, top}, {WA_MinWidth, 100}, {WA_MinHeight, 100},
            {WA_MaxWidth, 2048}, {WA_MaxHeight, 2048}, {WA_BackFill, 1}, {0x800000A8, 1}};
}

TEST_F(WindowLayer, WindowedTagListsAndPlacement) {
    ASSERT_EQ(1, OpenGluesWindow(&record_, kTitle, 640, 480, 3));
    ASSERT_NE(nullptr, windowEGL);
    // No position was asked for, so left and top come from centring. The numbers fit a 1920x1080
    // screen: (1920 - 640) / 2 = 640 and (1080 - 480) / 2 = 300.
    EXPECT_EQ(WindowedTags(640, 300, 640, 480), Tags(IntuitionStub_LastWindowTags()));
    EXPECT_EQ(640, record_.width);
    EXPECT_EQ(480, record_.height);
    EXPECT_EQ(24, renderbpp) << "bpp 1 by default";
    ASSERT_NE(nullptr, renderBitmap);
    EXPECT_EQ(640, GraphicsStub_BitMapWidth(renderBitmap));
    // The bitmap is allocated as a friend of the window's own bitmap, the one it is later copied
    // into.
    EXPECT_EQ((std::vector<TagItem>{{BMATags_Friend, reinterpret_cast<uintptr_t>(windowEGL->RPort->BitMap)},
                                    {BMATags_Displayable, 1}}),
              Tags(GraphicsStub_LastBitMapTags()));
    // In a window the context gets the render bitmap as its target and reports its size into
    // eglContextWidth and eglContextHeight. The full-screen list names the window instead and
    // points at the record's own width and height. The pointers are compared as well as the plain
    // values, so a size sent to the wrong place fails here.
    EXPECT_EQ((std::vector<TagItem>{{0x80000009, reinterpret_cast<uintptr_t>(renderBitmap)}, {0x80000003, 24},
                                    {0x80000004, 8}, {0x80000005, 0}, {0x80000006, 1},
                                    {0x80000007, reinterpret_cast<uintptr_t>(&eglContextWidth)},
                                    {0x80000008, reinterpret_cast<uintptr_t>(&eglContextHeight)}, {0x8000000C, 1},
                                    {0x8000000A, 1}, {0x8000000B, 0}}),
              ContextTags());
    EXPECT_EQ(ogles_context, OGLES2Stub_CurrentContext());
    EXPECT_EQ(0, IntuitionStub_PointerHidden(windowEGL));
    EXPECT_EQ(0, IntuitionStub_Counters()->pubScreenLocks) << "the Workbench is unlocked at once";
}

// Places four windows in a row without closing in between, so the counts at the end also show that
// repeated openings do not pile up windows, bitmaps or contexts.
TEST_F(WindowLayer, PlacementIsCentredClampedOrAsAsked) {
    // With a 1920x1080 screen, a 2000x1000 window centres at (1920 - 2000) / 2 = -40, which is
    // clamped to 0, while (1080 - 1000) / 2 = 40 stays as it is. The last row sets positionSet,
    // and then 12, 34 is taken without centring.
    struct Case {
        int16_t positionSet;
        int32_t x, y, w, h;
        uintptr_t left, top;
    } cases[] = {{0, 0, 0, 640, 480, 640, 300},
                 {0, 0, 0, 1920, 1080, 0, 0},
                 {0, 0, 0, 2000, 1000, 0, 40},
                 {1, 12, 34, 640, 480, 12, 34}};
    for (const Case &c : cases) {
        gluWinPositionSet = c.positionSet;
        gluWinPositionX = c.x;
        gluWinPositionY = c.y;
        ASSERT_EQ(1, OpenGluesWindow(&record_, kTitle, c.w, c.h, 0));
        std::vector<TagItem> tags = Tags(IntuitionStub_LastWindowTags());
        // Entries 13 and 14 are left and top in the windowed list. The tag is checked first so
        // that a list whose order has changed stops here instead of comparing unrelated values.
        ASSERT_EQ(WA_Left, tags[13].ti_Tag);
        EXPECT_EQ(c.left, tags[13].ti_Data) << c.w;
        EXPECT_EQ(c.top, tags[14].ti_Data) << c.h;
    }
    EXPECT_EQ(1, IntuitionStub_Counters()->windowsOpen) << "each opening gave the earlier window back";
    EXPECT_EQ(1, GraphicsStub_Counters()->bitmapsLive);
    EXPECT_EQ(1, OGLES2Stub_LiveContexts());
}

// Full screen without the requester: the best-mode query gets the asked size and the depth from
// bpp 2, which is 32, and the mode it answers with goes into the screen's tags. The screen gets no
// size or depth tags on this path, unlike the requester's path.
TEST_F(WindowLayer, FullScreenTagLists) {
    Options("fullscreen 1\nbpp 2\nvsync 1\n");
    ASSERT_EQ(1, OpenGluesWindow(&record_, kTitle, 800, 600, 3));
    EXPECT_EQ((std::vector<TagItem>{{BIDTAG_NominalWidth, 800}, {BIDTAG_NominalHeight, 600}, {BIDTAG_Depth, 32}}),
              Tags(GraphicsStub_LastBestModeTags()));
    EXPECT_EQ((std::vector<TagItem>{{SA_DisplayID, 0x50011000u}, {SA_ShowTitle, 0}, {SA_Quiet, 1}}),
              Tags(IntuitionStub_LastScreenTags()));
    ASSERT_NE(nullptr, screenEGL);
    EXPECT_EQ(nullptr, renderBitmap);
    // Starts with two entries, the screen and the borderless flag, where the windowed list has
    // just the title. Everything from WA_Activate on therefore sits one place later, with inner
    // width at 12 and left at 14.
    EXPECT_EQ((std::vector<TagItem>{{WA_CustomScreen, reinterpret_cast<uintptr_t>(screenEGL)}, {WA_Borderless, 1},
                                    {WA_Activate, 1}, {WA_RMBTrap, 1}, {WA_DragBar, 0}, {WA_DepthGadget, 0},
                                    {WA_SimpleRefresh, 1}, {WA_SizeGadget, 0}, {WA_CloseGadget, 0},
                                    {WA_ReportMouse, 1}, {WA_IDCMP, 0x0800061E}, {WA_Flags, 0x00011200},
                                    {WA_InnerWidth, 800}, {WA_InnerHeight, 600}, {WA_Left, 0}, {WA_Top, 0},
                                    {WA_MinWidth, 100}, {WA_MinHeight, 100}, {WA_MaxWidth, 2048},
                                    {WA_MaxHeight, 2048}, {WA_BackFill, 1}, {0x800000A8, 1}}),
              Tags(IntuitionStub_LastWindowTags()));
    EXPECT_EQ((std::vector<TagItem>{{0x80000001, reinterpret_cast<uintptr_t>(windowEGL)}, {0x80000003, 32},
                                    {0x80000004, 8}, {0x80000005, 1}, {0x80000006, 1},
                                    {0x80000007, reinterpret_cast<uintptr_t>(&record_.width)},
                                    {0x80000008, reinterpret_cast<uintptr_t>(&record_.height)}, {0x8000000C, 1},
                                    {0x8000000A, 1}, {0x8000000B, 0}}),
              ContextTags());
    EXPECT_EQ(1, IntuitionStub_PointerHidden(windowEGL));
}

// Walks through combinations of the configuration file and a request made by the program, and
// checks the words they leave behind. The requester needs both lister 1 and fullscreen 1. Values
// outside the known ones do not switch anything on: fullscreen 5 still gives a window and fps 3
// leaves the frame-rate display off. In the second row fps 1 has no effect together with full
// screen.
TEST_F(WindowLayer, OptionsChooseTheWindow) {
    struct Case {
        const char *options;
        int16_t request;
        int32_t renderbpp, requester, fullScreen;
        int16_t fps;
        bool customScreen, asked;
    } cases[] = {
        {"bpp 1\nlister 0\nfullscreen 0\nfps 1\n", 0, 24, 0, 0, 1, false, false},
        {"bpp 0\nfullscreen 1\nfps 1\n", 0, 16, 0, 1, 0, true, false},
        {"lister 1\nfullscreen 0\n", 0, 24, 0, 0, 0, false, false},
        {"lister 1\nfullscreen 1\n", 0, 32, 1, 1, 0, true, true},  // the requester's depth
        {"fullscreen 0\n", 1, 24, 0, 1, 0, true, false},            // a program's full-screen request stays
        {"bpp 7\nfullscreen 5\nfps 3\n", 0, 24, 0, 0, 0, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.options);
        // Closing has to come before ResetWords, which sets the window, screen, bitmap and context
        // pointers to null without releasing anything. The other way round, the previous case's
        // set could no longer be found through them.
        CloseGluesWindow();
        ResetWords();
        renderbpp = 24;
        // A full-screen request lives in two words and ResetWords clears both, so both are set
        // again here. The fifth row shows that fullscreen 0 in the file does not take such a
        // request away.
        fullscreen_request = c.request;
        FullScreenActivated = c.request;
        Options(c.options);
        // Without clearing, an AllocAslRequest logged by the fourth row would still be found by
        // the rows after it, which expect no requester.
        AmigaStub_ClearCallLog();
        ASSERT_EQ(1, OpenGluesWindow(&record_, kTitle, 640, 480, 0));
        EXPECT_EQ(c.renderbpp, renderbpp);
        EXPECT_EQ(c.requester, useScreenModeRequester);
        EXPECT_EQ(c.fullScreen, FullScreenActivated);
        EXPECT_EQ(c.fps, showFPSopenglES);
        EXPECT_EQ(c.customScreen, screenEGL != nullptr);
        std::vector<std::string> log = AmigaRoot::CallLog();
        EXPECT_EQ(c.asked, std::find(log.begin(), log.end(), "AllocAslRequest") != log.end());
        EXPECT_EQ(0, AslStub_LiveRequesters());
    }
}

TEST_F(WindowLayer, RequesterPickSetsTheSizeOfTheMode) {
    Options("lister 1\nfullscreen 1\negldebug 1\n");
    AslStub_SetMode(0x50041000u, 1920, 1080, 24);
    vantel_debug = 1;  // the size trace comes before the options are read
    // Catches the prints until the first Contains call, which puts standard output back. The
    // second call still works, because it rewinds the same file and has nothing left to restore.
    StdoutCapture console;
    ASSERT_EQ(1, OpenGluesWindow(&record_, kTitle, 640, 480, 0));
    EXPECT_EQ(1920, record_.width);
    EXPECT_EQ(1080, record_.height);
    EXPECT_EQ(1920, eglWinWidth);
    EXPECT_EQ(1080, eglWinHeight);
    EXPECT_EQ(0x50041000u, screenModeID);
    EXPECT_EQ(24u, screenModeDepth);
    EXPECT_EQ(24, renderbpp);
    // The title entry is compared with itself, since the library's string address cannot be known
    // here; that proves the tag and its place. The text behind the address is checked separately
    // just below. The minimum size is the size passed to the call, 640x480.
    EXPECT_EQ((std::vector<TagItem>{{ASLSM_TitleText, AslStub_AllocTags()[0].ti_Data}, {ASLSM_MinWidth, 640},
                                    {ASLSM_MinHeight, 480}, {ASLSM_MinDepth, 16}, {ASLSM_InitialDisplayID, 0}}),
              Tags(AslStub_AllocTags()));
    EXPECT_STREQ("Choose a screenmode (must be a Radeon HD screenmode).",
                 reinterpret_cast<const char *>(AslStub_AllocTags()[0].ti_Data));
    EXPECT_EQ((std::vector<TagItem>{{ASLSM_DoDepth, 1}}), Tags(AslStub_RequestTags()));
    EXPECT_EQ((std::vector<TagItem>{{SA_DisplayID, 0x50041000u}, {SA_Width, 1920}, {SA_Height, 1080}, {SA_Depth, 24},
                                    {SA_ShowTitle, 0}, {SA_Quiet, 1}}),
              Tags(IntuitionStub_LastScreenTags()));
    std::vector<TagItem> window = Tags(IntuitionStub_LastWindowTags());
    ASSERT_EQ(WA_InnerWidth, window[12].ti_Tag);
    EXPECT_EQ(1920u, window[12].ti_Data);
    EXPECT_EQ(1080u, window[13].ti_Data);
    // With the call's 640x480 on a 1920x1080 mode the window would land at 640, 300. Using the
    // mode's size gives (1920 - 1920) / 2 = 0.
    EXPECT_EQ(0u, window[14].ti_Data) << "centred with the mode's size, not the call's";
    EXPECT_EQ(0u, window[15].ti_Data);
    EXPECT_TRUE(console.Contains("Opening screen EGL: Stub: 1920x1080\n"));
    EXPECT_TRUE(console.Contains(" width=640\n height=480\n flags=0\n"));
}

// For every way an opening can end the program, the whole output must match: the message, then the
// line of counts printed at exit. One extra or missing line fails the case. The two context
// failures end without the GURU line.
TEST_F(WindowLayer, FatalEndsPrintReleaseAndEndWithStatus20) {
    struct Case {
        const char *name;
        const char *options;
        std::function<void()> fault;
        const char *text;
    } cases[] = {
        {"requester cannot be made", "lister 1\nfullscreen 1\n", [] { AslStub_SetOutcome(ASLSTUB_NO_REQUESTER); },
         "ERROR: Could not allocate the screen mode requester. Exiting.\nVantel library GURU...\n"},
        {"requester cancelled", "lister 1\nfullscreen 1\n", [] { AslStub_SetOutcome(ASLSTUB_CANCEL); },
         "Cancelled, you have not a minimum depth on your screenmode monitor.\nExiting now.\nVantel library GURU...\n"},
        {"no dimensions", "lister 1\nfullscreen 1\n",
         [] {
             // This mode is one the requester can return but for which the display dimensions
             // cannot be had, so the failure comes after a successful pick.
             AslStub_SetMode(0x7777u, 640, 480, 24);
         },
         "ERROR: Could not get the display dimensions\nVantel library GURU...\n"},
        {"no mode", "fullscreen 1\n", [] { GraphicsStub_RemoveMode(0x50001000u); GraphicsStub_RemoveMode(0x50011000u);
                                            // Every listed mode is removed, so the best-mode
                                            // search has nothing to fall back on, whatever size is
                                            // asked for.
                                            GraphicsStub_RemoveMode(0x50021000u); GraphicsStub_RemoveMode(0x50031000u);
                                            GraphicsStub_RemoveMode(0x50041000u); },
         "Invalid video mode...\nERROR: Could not get the display dimensions = 640X480/24 \n"
         "Please choice with a selector 24bit of Detph and retry\nVantel library GURU...\n"},
        {"no window", "", [] { IntuitionStub_FailWindow(1); },
         "ERROR: Could not open window on Lib Vantel\nVantel library GURU...\n"},
        {"no full-screen window", "fullscreen 1\n", [] { IntuitionStub_FailWindow(1); },
         "ERROR: Could not open window on Lib Vantel\nVantel library GURU...\n"},
        {"no Workbench", "", [] { IntuitionStub_FailLockPubScreen(1); },
         "ERROR: Could not open window on Lib Vantel\nVantel library GURU...\n"},
        {"no public screen", "fullscreen 1\n", [] { IntuitionStub_FailLockPubScreen(1); },
         "ERROR: Could not open custom screen on Lib Vantel\nVantel library GURU...\n"},
        {"no bitmap", "", [] { GraphicsStub_FailBitMap(1); },
         "ERROR: Could not allocate the render bitmap on Lib Vantel\nVantel library GURU...\n"},
        {"no context", "", [] { OGLES2Stub_FailNextContext(3); },
         "WindowEsMode closed, ogles_context is not present!!\n"},
        {"no full-screen context", "fullscreen 1\n", [] { OGLES2Stub_FailNextContext(3); },
         "FullscreenEsMode closed, ogles_context is not present!!\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Options(c.options);
        // The options are written beforehand by the parent, while the fault is set inside the
        // child, so it does not carry over to the next case. If OpenGluesWindow came back,
        // RunFatal would end with 99, so status 20 shows that the program ended inside the call.
        ChildResult r = RunFatal([&] {
            c.fault();
            OpenGluesWindow(&record_, kTitle, 640, 480, 0);
        });
        EXPECT_EQ(20, r.exitCode);
        EXPECT_EQ(std::string(c.text) + kNothingOpen, r.output);
    }
}

TEST_F(WindowLayer, AProgramsOwnFatalEndGivesTheWindowSetBack) {
    // The two settings cover different things to release: a window with its render bitmap, then a
    // window on its own screen without a bitmap.
    for (const char *options : {"", "fullscreen 1\n"}) {
        SCOPED_TRACE(options);
        Options(options);
        ChildResult r = RunFatal([&] {
            OpenGluesWindow(&record_, kTitle, 640, 480, 0);
            esFatalExit();
        });
        EXPECT_EQ(20, r.exitCode);
        // Searches for the line of counts instead of comparing the whole output, because what is
        // printed before it does not matter in this test.
        EXPECT_NE(std::string::npos, r.output.find(kNothingOpen)) << r.output;
    }
}

// These failures come back to the caller as 0 instead of ending the program. windowsOpened is
// expected to stay 0 through all three, so a window opened and closed again on the way would also
// be noticed.
TEST_F(WindowLayer, NothingOpenedReturnsZero) {
    EXPECT_EQ(0, OpenGluesWindow(nullptr, kTitle, 640, 480, 0));
    EXPECT_EQ(0, IntuitionStub_Counters()->windowsOpened);
    Options("fullscreen 1\nlister 1\n");
    screenModeID = 0;
    IntuitionStub_FailScreen(1);
    EXPECT_EQ(0, OpenGluesWindow(&record_, kTitle, 640, 480, 0)) << "the custom screen did not open";
    EXPECT_EQ(0, IntuitionStub_Counters()->windowsOpened);
    Options("");
    // SetUp has already opened ogles2.library, so that state is reset before the stub's libraries
    // are changed; the next opening then has to look for the library again.
    ResetGles();
    OGLES2Stub_SetLibraries(-1, 0, 54, 16);
    EXPECT_EQ(0, OpenGluesWindow(&record_, kTitle, 640, 480, 0)) << "no OpenGL ES library";
    EXPECT_EQ(0, IntuitionStub_Counters()->windowsOpened);
}

TEST_F(WindowLayer, ASecondOpeningGivesTheFirstSetBack) {
    ASSERT_EQ(1, OpenGluesWindow(&record_, kTitle, 640, 480, 0));
    // Makes the second opening full screen, so it needs no render bitmap. A live bitmap count of 0
    // afterwards therefore means that the first set's bitmap was freed.
    fullscreen_request = 1;
    FullScreenActivated = 1;
    ASSERT_EQ(1, OpenGluesWindow(&record_, kTitle, 640, 480, 0));
    EXPECT_NE(nullptr, screenEGL);
    EXPECT_EQ(1, IntuitionStub_Counters()->windowsOpen);
    EXPECT_EQ(0, GraphicsStub_Counters()->bitmapsLive);
    EXPECT_EQ(1, OGLES2Stub_LiveContexts());
    EXPECT_EQ(0, OGLES2Stub_BadDestroys());
    CloseGluesWindow();
    const std::vector<std::string> log = AmigaRoot::CallLog();
    std::vector<std::string> closing;
    for (const std::string &line : log) {
        if (line == "FreeBitMap" || line == "CloseWindow" || line == "CloseScreen") closing.push_back(line);
    }
    // The first two entries are the windowed set going when the second one opens, the last two are
    // the full-screen set at CloseGluesWindow. A window must be closed before the screen it stands
    // on, so CloseScreen comes last.
    EXPECT_EQ((std::vector<std::string>{"FreeBitMap", "CloseWindow", "CloseWindow", "CloseScreen"}), closing);
    EXPECT_EQ(0, IntuitionStub_Counters()->screensOpen);
    EXPECT_EQ(0, OGLES2Stub_LiveContexts());
}

TEST_F(WindowLayer, GameModeOpensAFullScreenWindowOfItsSize) {
    ESContext program{};
    // Hands the library the program's record first, since glutEnterGameMode takes no arguments and
    // has to use one given earlier.
    esGluInit(&program);
    glutGameModeString("800x600:32");
    ASSERT_EQ(1, glutEnterGameMode());
    ASSERT_NE(nullptr, screenEGL);
    ASSERT_NE(nullptr, windowEGL);
    EXPECT_EQ(screenEGL, windowEGL->WScreen);
    EXPECT_EQ(1, FullScreenActivated);
    EXPECT_EQ(nullptr, renderBitmap) << "full screen renders into the window";
    EXPECT_EQ((std::vector<TagItem>{{SA_DisplayID, 0x50011000u}, {SA_ShowTitle, 0}, {SA_Quiet, 1}}),
              Tags(IntuitionStub_LastScreenTags()));
    std::vector<TagItem> window = Tags(IntuitionStub_LastWindowTags());
    EXPECT_EQ(WA_CustomScreen, window[0].ti_Tag);
    EXPECT_EQ(800u, window[12].ti_Data);
    EXPECT_EQ(600u, window[13].ti_Data);
    EXPECT_EQ(0u, window[14].ti_Data);
    EXPECT_EQ(0u, window[15].ti_Data);
    EXPECT_EQ(ogles_context, OGLES2Stub_CurrentContext());
    EXPECT_EQ(1, glutGameModeGet(0)) << "game mode is on";
    // Query 2 answers with the width and query 3 with the height, both taken from the 800x600 part
    // of the mode string.
    EXPECT_EQ(800, glutGameModeGet(2));
    EXPECT_EQ(600, glutGameModeGet(3));
    EXPECT_EQ(800, eglWinWidth);
    EXPECT_EQ(600, eglWinHeight);
}

// The context renders into the bitmap: it goes first, while the bitmap is still there.
TEST_F(WindowLayer, ClosingDestroysTheContextBeforeItsBitmap) {
    ASSERT_EQ(1, OpenGluesWindow(&record_, kTitle, 320, 240, 0));
    // These are static because the hook below becomes a plain function pointer and so cannot
    // capture locals. They are assigned separately so that a repeated run starts afresh, and -1
    // tells a hook that never ran from a bitmap already freed, which would give 0.
    static BitMap *bitmap;
    static int liveAtDestroy;
    bitmap = renderBitmap;
    liveAtDestroy = -1;
    static void (*destroy)(OGLES2IFace *, void *);
    destroy = IOGLES2->aglDestroyContext;
    // Notes whether the bitmap is still live at the moment of the call, then passes the call on to
    // the saved function, so the context is really destroyed and the count of live contexts can
    // reach 0.
    IOGLES2->aglDestroyContext = [](OGLES2IFace *self, void *context) {
        liveAtDestroy = GraphicsStub_BitMapLive(bitmap);
        destroy(self, context);
    };
    CloseGluesWindow();
    IOGLES2->aglDestroyContext = destroy;
    EXPECT_EQ(1, liveAtDestroy);
    EXPECT_EQ(0, GraphicsStub_BitMapLive(bitmap));
    EXPECT_EQ(0, OGLES2Stub_LiveContexts());
}

// Nine libraries that print their name when they close.
const char *const kLibraryNames[] = {"intuition.library", "graphics.library", "Picasso96API.library",
                                     "keymap.library",    "icon.library",     "asl.library",
                                     "layers.library",    "ogles2.library",   "lowlevel.library"};
// Bases and interfaces are parallel arrays: the index of a base, found by subtracting the start of
// loggingBases, picks its interface.
Library loggingBases[9];
Interface loggingInterfaces[9];
// The index is a template argument because the open callback receives just a version number and
// could not tell which library is meant. The name is stored at opening so that the close callback
// can print it from the base.
template <int I>
Library *OpenLogging(uint32) {
    loggingBases[I].lib_Name = kLibraryNames[I];
    return &loggingBases[I];
}
template <int... I>
void RegisterLoggingLibraries(std::integer_sequence<int, I...>) {
    // One record is made per index by expanding the pack. The array is static so that the
    // addresses given to the registry stay valid after this function returns.
    static const AmigaStubLibrary records[] = {
        {kLibraryNames[I], OpenLogging<I>, [](Library *base) { printf("%s ", base->lib_Name); },
         [](Library *base, const char *, uint32) { return &loggingInterfaces[base - loggingBases]; }, nullptr}...};
    for (const AmigaStubLibrary &record : records) AmigaStub_RegisterLibrary(&record);
}

// The libraries close newest first, except lowlevel.library, which closes after Picasso96API.
TEST_F(WindowLayer, TheLibrariesCloseInTheirOrder) {
    // Runs in a child so that replacing the registered libraries does not disturb other tests.
    // Everything already open is closed before the logging libraries are registered, so the output
    // holds their names and nothing from before.
    ChildResult r = RunInChild([] {
        CloseAmigaResources();  // what earlier tests of this process left open
        ResetGles();
        RegisterLoggingLibraries(std::make_integer_sequence<int, 9>());
        IIntuition = nullptr;
        IGraphics = nullptr;
        OpenAmigaResources();
        CloseAmigaResources();
        return 0;
    });
    EXPECT_EQ(0, r.exitCode) << r.output;
    EXPECT_EQ("ogles2.library layers.library asl.library icon.library keymap.library Picasso96API.library "
              "lowlevel.library graphics.library intuition.library ",
              r.output);
}

TEST_F(WindowLayer, GamePortsFillTheStateAndCallTheProgram) {
    // Static for the same reason as in any captureless callback, and set to 0 below because a
    // static keeps its value when the test is repeated.
    static int calls;
    static unsigned char lastKey;
    calls = 0;
    record_.joystickCallback = [](ESContext *, unsigned char key, int32_t, int32_t) {
        calls++;
        lastKey = key;
    };
    keys_debug = 1;
    OpenAmigaResources();
    {
        StdoutCapture console;
        // With no port connected the poll neither calls the program nor prints, even with
        // keys_debug on.
        ListGamePorts(&record_);
        EXPECT_EQ(0, calls);
        EXPECT_EQ("", console.Text()) << "nothing connected";
    }
    LowLevelStub_SetPort(0, JP_TYPE_MOUSE | 0x5);
    LowLevelStub_SetPort(1, JP_TYPE_JOYSTK | JPF_JOY_UP | JPF_JOY_RIGHT | JPF_BUTTON_RED | JPF_BUTTON_PLAY);
    StdoutCapture console;
    ListGamePorts(&record_);
    EXPECT_EQ(1, calls);
    // The callback's key is the low byte of the port state: up is 8 and right is 1, giving 0x09.
    // The red and play buttons lie in higher bits and do not reach it.
    EXPECT_EQ(0x09, lastKey);
    // The first field holds 8, the bit of JPF_JOY_UP itself, not 1. Comparing the whole structure
    // also catches a field that was set without its button being pressed.
    JoyPortState want = {8, 0, 0, 1, 1, 1, 0, 0, 0, 0, 0};
    EXPECT_EQ(0, memcmp(&want, &joyport_state, sizeof want));
    EXPECT_EQ("UNIT1: 00110000010000100000000000001001 - JOYSTICK - [UP][RIGHT][PLAY][RED]"
              "No game controller connected\nNo mouse controller connected\n\n",
              console.Text());

    // A GLUT program's callback takes the place of the EGL one.
    static int gluCalls;
    gluCalls = 0;
    record_.gluJoystickCallback = [](ESContext *, unsigned char, int32_t, int32_t) { gluCalls++; };
    // With this word set, the poll calls gluJoystickCallback and leaves joystickCallback alone,
    // which is why calls stays at 1.
    gluWinSizeSet = 1;
    keys_debug = 0;
    LowLevelStub_SetPort(1, JP_TYPE_GAMECTLR | JPF_BUTTON_BLUE);
    ListGamePorts(&record_);
    EXPECT_EQ(1, gluCalls);
    EXPECT_EQ(1, calls);
    EXPECT_EQ(1, joyport_state.blue);
    // Up was held in the previous poll, so 0 here shows that the state is filled anew and does not
    // gather old directions.
    EXPECT_EQ(0, joyport_state.up);
}

TEST_F(WindowLayer, PointerFrameRateAndQuit) {
    ASSERT_EQ(1, OpenGluesWindow(&record_, kTitle, 640, 480, 0));
    ShowMousePointer(0);
    EXPECT_EQ(1, IntuitionStub_PointerHidden(windowEGL));
    ShowMousePointer(5);
    EXPECT_EQ(0, IntuitionStub_PointerHidden(windowEGL));
    {
        vantel_debug = 1;
        StdoutCapture console;
        ShowMousePointer(1);
        SetFPSActivated(1);
        std::string text = console.Text();
        EXPECT_EQ(0u, text.find("Enable Debug EGL renderer with Vantel library\ndumpInfo EGL:\n")) << text;
        // The expected ending is 31 characters long, so finding it at size minus 31 means that
        // nothing is printed after it.
        EXPECT_EQ(text.size() - 31, text.rfind("\n\n showmouse=1\n FPSactivated=1\n")) << text;
        vantel_debug = 0;
    }
    // Exactly 1 turns the display on; 2 and -1 turn it off, unlike ShowMousePointer, which took 5
    // as a yes.
    struct Case {
        int32_t value;
        int16_t shown;
    } cases[] = {{1, 1}, {2, 0}, {0, 0}, {-1, 0}};
    for (const Case &c : cases) {
        SetFPSActivated(c.value);
        EXPECT_EQ(c.shown, showFPSopenglES) << c.value;
    }
    EXPECT_EQ('a', RawKeyToChar(0x20));
    EXPECT_EQ(0, RawKeyToChar(0x50)) << "a key without a character";
    EXPECT_EQ(0, RawKeyToChar(0x20 | 0x80)) << "a release";
    RequestQuit();
    EXPECT_EQ(1, quitEgl);
    EXPECT_EQ(1, quitGlues);
    EXPECT_EQ(0u, esCreateBufferObject(16, nullptr, GL_STATIC_DRAW));
}

// What a main loop does with the window, pass by pass: read the port when its signal is set, follow
// a size message with a new bitmap, draw, copy the bitmap into the window, wait for the beam.
TEST_F(WindowLayer, ALoopsPassesSeeTheScriptAndTheLastFrameIsThePicture) {
    if (!OGLES2Stub_MesaAvailable()) {
        GTEST_SKIP() << "Mesa's software renderer is not available";
    }
    // Replaces the recording backend from SetUp, because this test checks real pixels.
    ASSERT_NE(nullptr, OpenGles(OGLES2STUB_BACKEND_MESA));
    TempDir dir;
    // Each script line begins with the pass in which its event arrives.
    WriteFile(dir / "input.txt", "1 key a\n2 size 320 200\n3 close\n");
    char error[600];
    ASSERT_EQ(0, IntuitionStub_LoadInput((dir / "input.txt").c_str(), error, sizeof error)) << error;
    IntuitionStub_SetPictureFile((dir / "frame.png").c_str());
    ASSERT_EQ(1, OpenGluesWindow(&record_, kTitle, 160, 120, 0));
    uint32 mask = 1u << windowEGL->UserPort->mp_SigBit;
    std::vector<std::string> seen;
    bool closed = false;
    // The limit of five ends the loop even if the close message never comes. The pass that sees it
    // still draws and copies its frame, since closed is tested only at the top.
    for (int pass = 1; pass <= 5 && !closed; pass++) {
        bool resized = false;
        // SetSignal returns the old bits and clears this one before the port is emptied, so a
        // message arriving meanwhile sets it again and is not missed. One signal can stand for
        // several messages, hence the inner loop until GetMsg gives null.
        if (IExec->SetSignal(0, mask) & mask) {
            while (auto *m = reinterpret_cast<IntuiMessage *>(IExec->GetMsg(windowEGL->UserPort))) {
                seen.push_back(std::to_string(pass) + ":" + std::to_string(m->Class) + "/" + std::to_string(m->Code));
                resized |= m->Class == IDCMP_NEWSIZE;
                closed |= m->Class == IDCMP_CLOSEWINDOW;
                // The class and code are read before this point, because after the reply the
                // message belongs to its sender again.
                IExec->ReplyMsg(&m->ExecMessage);
            }
        }
        if (resized) {
            uint32 w = 0, h = 0;
            IIntuition->GetWindowAttrs(windowEGL, WA_InnerWidth, (uintptr_t)&w, WA_InnerHeight, (uintptr_t)&h, TAG_END);
            eglWinWidth = static_cast<int32_t>(w);
            eglWinHeight = static_cast<int32_t>(h);
            // The new bitmap is made and checked before the old one is freed, so a failed
            // allocation leaves renderBitmap valid. The context is then pointed at the new bitmap
            // before any drawing, and CloseGluesWindow finds the current one in renderBitmap.
            BitMap *next = IGraphics->AllocBitMapTags(w, h, 0, BMATags_Friend,
                                                      (uintptr_t)windowEGL->RPort->BitMap, BMATags_Displayable, 1, TAG_END);
            ASSERT_NE(nullptr, next);
            IGraphics->FreeBitMap(renderBitmap);
            renderBitmap = next;
            IOGLES2->aglSetBitmap(IOGLES2, renderBitmap);
        }
        IOGLES2->glViewport(IOGLES2, 0, 0, eglWinWidth, eglWinHeight);
        // The first pass is red and later ones are green, so the colour in the saved picture tells
        // which frame it came from.
        IOGLES2->glClearColor(IOGLES2, pass == 1 ? 1.0f : 0.0f, pass == 1 ? 0.0f : 1.0f, 0.0f, 1.0f);
        IOGLES2->glClear(IOGLES2, GL_COLOR_BUFFER_BIT);
        IOGLES2->aglSwapBuffers(IOGLES2);
        IGraphics->BltBitMapRastPort(renderBitmap, 0, 0, windowEGL->RPort, windowEGL->BorderLeft, windowEGL->BorderTop,
                                     static_cast<int16>(eglWinWidth), static_cast<int16>(eglWinHeight), 0xC0);
        IGraphics->WaitBOVP(&windowEGL->WScreen->ViewPort);
    }
    // Written as pass:class/code. Key a gives code 32 when pressed, and its release follows one
    // pass later as 32 + 128 = 160, ahead of the size message of that pass.
    EXPECT_EQ((std::vector<std::string>{"1:1024/32", "2:1024/160", "2:2/0", "3:512/0"}), seen);
    CloseGluesWindow();
    int width = 0, height = 0;
    std::vector<uint8_t> pixels = ReadPng(dir / "frame.png", &width, &height);
    ASSERT_FALSE(pixels.empty());
    EXPECT_EQ(320, width);
    EXPECT_EQ(200, height);
    // The far corner lies outside the first 160x120 frame, so green there means that the resized
    // bitmap was drawn and copied to its full 320x200.
    EXPECT_EQ(0, PixelAt(pixels, width, 319, 199)[0]);
    EXPECT_EQ(255, PixelAt(pixels, width, 319, 199)[1]);
}

}  // namespace
}  // namespace velkarn_test
