// The window stand-ins as the library relies on them: windows with borders and an IDCMP port that
// signals, messages that come back when replied, screens that refuse to close under a window,
// display modes, bitmaps with pixels and a clipped copy, and the picture of a window.

#include <gtest/gtest.h>

#include <cstring>

#include "platform/amiga/exec_stub.h"
#include "tests/platform/amiga/window/window_stubs.h"
#include "tests/common/temp_dir.h"
#include "tests/platform/amiga/window/png_reader.h"

namespace {

// These tests pin down the behaviour of the window, screen, bitmap, requester and game port stubs.
// Most follow one resource from opening to release and read the stubs' counters to see that
// nothing is left over, while others arm a failure and expect null. Pixels travel from a bitmap
// through BltBitMapRastPort into a window, and CloseWindow turns the window's inside into a PNG
// when a picture file is set. The fixture resets the global stubs around each test and compares
// the number of message ports before and after.
class WindowStub : public ::testing::Test {
protected:
    void SetUp() override {
        velkarn_test::ResetWindowStubs();
        // Read after the reset, so that the comparison in TearDown starts from the default state.
        portsAtStart_ = AmigaStub_ExecIOCounters()->ports;
    }
    void TearDown() override {
        velkarn_test::ResetWindowStubs();
        EXPECT_EQ(portsAtStart_, AmigaStub_ExecIOCounters()->ports) << "every IDCMP port is freed";
    }
    // The width and height are those of the inside, with the borders added around them. The limits
    // of 100 and 2048 act on a later resize, not on opening: the picture test opens a window 16
    // pixels wide and gets exactly that.
    static Window *OpenWorkbenchWindow(int w, int h) {
        return IIntuition->OpenWindowTags(nullptr, WA_Title, (uintptr_t) "t", WA_InnerWidth, (uintptr_t)w,
                                          WA_InnerHeight, (uintptr_t)h, WA_IDCMP,
                                          (uintptr_t)(IDCMP_RAWKEY | IDCMP_NEWSIZE | IDCMP_CLOSEWINDOW),
                                          WA_MinWidth, 100, WA_MinHeight, 100, WA_MaxWidth, 2048, WA_MaxHeight,
                                          2048, TAG_END);
    }
    int portsAtStart_ = 0;
};

TEST_F(WindowStub, WindowHasBordersAndAPortThatSignals) {
    Window *w = OpenWorkbenchWindow(320, 200);
    ASSERT_NE(nullptr, w);
    EXPECT_EQ(320, w->Width - w->BorderLeft - w->BorderRight);
    EXPECT_EQ(200, w->Height - w->BorderTop - w->BorderBottom);
    EXPECT_GT(w->BorderTop, 0);
    ASSERT_NE(nullptr, w->UserPort);
    ASSERT_NE(nullptr, w->RPort);
    uint32 mask = 1u << w->UserPort->mp_SigBit;
    // Clears the port's signal bit first, so that finding it set below can be put down to the
    // post.
    IExec->SetSignal(0, mask);

    EXPECT_EQ(1, IntuitionStub_Post(w, IDCMP_RAWKEY, 0x20, 0));
    // A refused class returns 0 and queues nothing, which is why the port is empty after one
    // message has been read.
    EXPECT_EQ(0, IntuitionStub_Post(w, IDCMP_MOUSEMOVE, 0, 0)) << "a class the window did not ask for";
    EXPECT_NE(0u, IExec->SetSignal(0, mask) & mask);
    auto *m = reinterpret_cast<IntuiMessage *>(IExec->GetMsg(w->UserPort));
    ASSERT_NE(nullptr, m);
    EXPECT_EQ(IDCMP_RAWKEY, m->Class);
    EXPECT_EQ(0x20, m->Code);
    EXPECT_EQ(w, m->IDCMPWindow);
    IExec->ReplyMsg(&m->ExecMessage);
    EXPECT_EQ(nullptr, IExec->GetMsg(w->UserPort));

    // A message left unread is taken back by CloseWindow.
    IntuitionStub_Post(w, IDCMP_CLOSEWINDOW, 0, 0);
    IIntuition->CloseWindow(w);
    EXPECT_EQ(0, IntuitionStub_Counters()->windowsOpen);
    EXPECT_EQ(0, IntuitionStub_Counters()->badCloses);
}

TEST_F(WindowStub, ResizeFollowsTheLimitsAndGetWindowAttrsAnswersTheInside) {
    Window *w = OpenWorkbenchWindow(320, 200);
    ASSERT_NE(nullptr, w);
    uint32 width = 0, height = 0;
    struct Case {
        int w, h, wantW, wantH;
    } cases[] = {{800, 600, 800, 600}, {10, 10, 100 - 8, 100 - 24}, {5000, 5000, 2048 - 8, 2048 - 24}};
    for (const Case &c : cases) {
        EXPECT_EQ(1, IntuitionStub_Resize(w, c.w, c.h));
        // The result is the number of attributes answered, here both.
        EXPECT_EQ(2u, IIntuition->GetWindowAttrs(w, WA_InnerWidth, (uintptr_t)&width, WA_InnerHeight,
                                                 (uintptr_t)&height, TAG_END));
        EXPECT_EQ(static_cast<uint32>(c.wantW), width) << c.w;
        EXPECT_EQ(static_cast<uint32>(c.wantH), height) << c.h;
        // Each resize posts one message. It is taken out within the round, so the next round does
        // not find an old one.
        auto *m = reinterpret_cast<IntuiMessage *>(IExec->GetMsg(w->UserPort));
        ASSERT_NE(nullptr, m);
        EXPECT_EQ(IDCMP_NEWSIZE, m->Class);
        IExec->ReplyMsg(&m->ExecMessage);
    }
    IIntuition->CloseWindow(w);
}

TEST_F(WindowStub, ScreensWorkbenchLocksAndFaults) {
    Screen *wb = IIntuition->LockPubScreen("Workbench");
    ASSERT_NE(nullptr, wb);
    EXPECT_EQ(1920, wb->Width);
    EXPECT_EQ(1080, wb->Height);
    EXPECT_EQ(nullptr, IIntuition->LockPubScreen("Other"));
    IIntuition->UnlockPubScreen(nullptr, wb);
    EXPECT_EQ(0, IntuitionStub_Counters()->pubScreenLocks);
    IntuitionStub_FailLockPubScreen(1);
    EXPECT_EQ(nullptr, IIntuition->LockPubScreen(nullptr));
    IntuitionStub_FailLockPubScreen(0);

    // No size is given, so the screen takes that of its display mode, 1024 by 768.
    Screen *s = IIntuition->OpenScreenTags(nullptr, SA_DisplayID, 0x50021000u, SA_Quiet, 1, TAG_END);
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(1024, s->Width);
    EXPECT_EQ(768, s->Height);
    EXPECT_EQ(nullptr, IIntuition->OpenScreenTags(nullptr, SA_DisplayID, 0x12345678u, TAG_END)) << "unknown mode";
    Window *w = IIntuition->OpenWindowTags(nullptr, WA_CustomScreen, (uintptr_t)s, WA_Borderless, 1, WA_InnerWidth,
                                           640, WA_InnerHeight, 480, TAG_END);
    ASSERT_NE(nullptr, w);
    EXPECT_EQ(0, w->BorderLeft + w->BorderTop + w->BorderRight + w->BorderBottom);
    EXPECT_EQ(s, w->WScreen);
    // A refused close leaves the screen open and usable; the same call succeeds once the window is
    // gone. Windows therefore have to be closed before their screen.
    EXPECT_EQ(FALSE, IIntuition->CloseScreen(s)) << "a window is still open on it";
    IIntuition->CloseWindow(w);
    EXPECT_EQ(TRUE, IIntuition->CloseScreen(s));
    EXPECT_EQ(0, IntuitionStub_Counters()->screensOpen);

    IntuitionStub_FailWindow(1);
    EXPECT_EQ(nullptr, OpenWorkbenchWindow(64, 64));
    // The mode is the one that opened above, so the null comes from the armed failure and not from
    // the mode.
    IntuitionStub_FailScreen(1);
    EXPECT_EQ(nullptr, IIntuition->OpenScreenTags(nullptr, SA_DisplayID, 0x50021000u, TAG_END));
}

TEST_F(WindowStub, BestModeAndDisplayRecords) {
    struct Case {
        uintptr_t w, h, depth;
        // The mode chosen has to hold the wanted size: 1000 by 700 gives the 1024 by 768 mode and
        // not the larger 1920 by 1080 one. A size or depth beyond what the modes offer gives
        // INVALID_ID.
        uint32 want;
    } cases[] = {{640, 480, 16, 0x50001000u},
                 {1000, 700, 24, 0x50021000u},
                 {1920, 1080, 32, 0x50041000u},
                 {4000, 3000, 24, INVALID_ID},
                 {640, 480, 64, INVALID_ID}};
    for (const Case &c : cases) {
        EXPECT_EQ(c.want, IGraphics->BestModeID(BIDTAG_NominalWidth, c.w, BIDTAG_NominalHeight, c.h, BIDTAG_Depth,
                                                c.depth, TAG_END))
            << c.w << "x" << c.h << "/" << c.depth;
    }
    DimensionInfo dims;
    // The fill is not zero, so a MinX of 0 must have been written by the call.
    memset(&dims, 0xEE, sizeof dims);
    EXPECT_EQ(88u, IGraphics->GetDisplayInfoData(nullptr, &dims, sizeof dims, DTAG_DIMS, 0x50041000u));
    EXPECT_EQ(0, dims.Nominal.MinX);
    // The maximum is the last pixel and not the width: 1920 pixels run from 0 to 1919.
    EXPECT_EQ(1919, dims.Nominal.MaxX);
    EXPECT_EQ(1079, dims.Nominal.MaxY);
    uint8 name[96] = {};
    // The result is the size of the record written, not that of the 96-byte buffer. The name
    // itself starts behind the QueryHeader.
    EXPECT_EQ(56u, IGraphics->GetDisplayInfoData(nullptr, name, sizeof name, DTAG_NAME, 0x50041000u));
    EXPECT_STREQ("Stub: 1920x1080", reinterpret_cast<const char *>(name + sizeof(QueryHeader)));
    // An unknown mode and a kind of record the stub does not give both return 0, so a caller must
    // check the result before it reads the buffer.
    EXPECT_EQ(0u, IGraphics->GetDisplayInfoData(nullptr, name, sizeof name, DTAG_NAME, 0x1u));
    EXPECT_EQ(0u, IGraphics->GetDisplayInfoData(nullptr, name, sizeof name, DTAG_MNTR, 0x50041000u));
}

TEST_F(WindowStub, BitmapsHavePixelsAndTheCopyIsClipped) {
    BitMap *b = IGraphics->AllocBitMapTags(4, 3, 0, BMATags_Displayable, 1, TAG_END);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(4, GraphicsStub_BitMapWidth(b));
    // Each byte holds its own offset (4 pixels of 4 bytes in 3 rows, 0 to 47), so a copied byte
    // tells where it came from.
    for (int i = 0; i < 4 * 3 * 4; i++) {
        b->Planes[0][i] = static_cast<uint8>(i);
    }
    Window *w = OpenWorkbenchWindow(100, 100);
    ASSERT_NE(nullptr, w);
    // Two pixels of the source lie left of the window: only the rest is copied.
    IGraphics->BltBitMapRastPort(b, 0, 0, w->RPort, -2, 0, 4, 3, 0xC0);
    int width = 0;
    const uint8 *pixels = IntuitionStub_WindowPixels(w, &width, nullptr);
    // With the target at x = -2, source columns 2 and 3 land in window columns 0 and 1, so the row
    // starts with source bytes 8 to 15.
    EXPECT_EQ(0, memcmp(pixels, b->Planes[0] + 8, 8));
    // Row 2 begins at byte 2 * 16 in the source but at width * 4 * 2 in the window, which has its
    // own row length. The source bytes are 40 to 47.
    EXPECT_EQ(0, memcmp(pixels + static_cast<size_t>(width) * 4 * 2, b->Planes[0] + 2 * 16 + 8, 8));
    EXPECT_EQ(0, pixels[8]) << "nothing beyond the source's right edge";
    IIntuition->CloseWindow(w);

    IGraphics->FreeBitMap(b);
    // Freed twice on purpose: the second call is counted as a bad free and does not push the
    // number of live bitmaps below zero.
    IGraphics->FreeBitMap(b);
    EXPECT_EQ(0, GraphicsStub_Counters()->bitmapsLive);
    EXPECT_EQ(1, GraphicsStub_Counters()->badFrees);
    GraphicsStub_FailBitMap(1);
    EXPECT_EQ(nullptr, IGraphics->AllocBitMapTags(4, 4, 0, TAG_END));
    EXPECT_EQ(nullptr, IGraphics->AllocBitMapTags(0, 4, 0, TAG_END));
}

TEST_F(WindowStub, PictureOfTheInsideOnlyWhenAFrameWasShown) {
    velkarn_test::TempDir dir;
    IntuitionStub_SetPictureFile((dir / "never.png").c_str());
    // Nothing is copied into this window before it closes, so no file may appear.
    IIntuition->CloseWindow(OpenWorkbenchWindow(8, 8));
    EXPECT_FALSE(velkarn_test::FileExists(dir / "never.png"));

    IntuitionStub_SetPictureFile((dir / "shown.png").c_str());
    Window *w = OpenWorkbenchWindow(16, 8);
    BitMap *b = IGraphics->AllocBitMapTags(16, 8, 0, TAG_END);
    for (int i = 0; i < 16 * 8; i++) {
        uint8 *p = b->Planes[0] + i * 4;
        p[0] = 200, p[1] = 10, p[2] = 30, p[3] = 255;
    }
    // The target is offset by the borders because the RastPort's origin is the window's outer
    // corner. Without the offset, part of the colour would fall on the borders, which the picture
    // leaves out.
    IGraphics->BltBitMapRastPort(b, 0, 0, w->RPort, w->BorderLeft, w->BorderTop, 16, 8, 0xC0);
    // Closing writes the picture, so it has to come before the file is read.
    IIntuition->CloseWindow(w);
    IGraphics->FreeBitMap(b);
    int width = 0, height = 0;
    std::vector<uint8_t> pixels = velkarn_test::ReadPng(dir / "shown.png", &width, &height);
    ASSERT_FALSE(pixels.empty());
    EXPECT_EQ(16, width);
    EXPECT_EQ(8, height);
    // The last pixel, at byte (7 * 16 + 15) * 4 = 508 of 512, shows that the copied area reaches
    // the far corner of the picture.
    const uint8_t *rgba = velkarn_test::PixelAt(pixels, width, 15, 7);
    EXPECT_EQ(200, rgba[0]);
    EXPECT_EQ(10, rgba[1]);
    EXPECT_EQ(30, rgba[2]);
}

TEST_F(WindowStub, RequesterAndGamePortsAnswerAsSet) {
    struct Case {
        int outcome;
        // Cancelling still leaves a requester that has to be freed. With no requester there is
        // nothing to ask or to free, and the loop goes on.
        bool allocated, picked;
    } cases[] = {{ASLSTUB_PICK, true, true}, {ASLSTUB_CANCEL, true, false}, {ASLSTUB_NO_REQUESTER, false, false}};
    AslStub_SetMode(0x50011000u, 800, 600, 24);
    for (const Case &c : cases) {
        AslStub_SetOutcome(c.outcome);
        auto *r = static_cast<ScreenModeRequester *>(
            aslStubInterface.AllocAslRequestTags(ASL_ScreenModeRequest, ASLSM_MinWidth, 640, TAG_END));
        EXPECT_EQ(c.allocated, r != nullptr);
        if (!r) {
            continue;
        }
        EXPECT_EQ(c.picked ? TRUE : FALSE, aslStubInterface.AslRequestTags(r, ASLSM_DoDepth, 1, TAG_END));
        if (c.picked) {
            EXPECT_EQ(0x50011000u, r->sm_DisplayID);
            EXPECT_EQ(24, r->sm_DisplayDepth);
        }
        aslStubInterface.FreeAslRequest(r);
    }
    EXPECT_EQ(0, AslStub_LiveRequesters());
    // The tags of the last request stay readable after its requester is freed. The final round
    // made no request, so these come from the cancelled one.
    EXPECT_EQ(ASLSM_DoDepth, AslStub_RequestTags()[0].ti_Tag);

    LowLevelStub_SetPort(2, JP_TYPE_JOYSTK | JPF_JOY_UP);
    // Setting port 2 leaves port 0 at 0, and a port number as high as 7 reads as 0 too.
    EXPECT_EQ(0u, lowLevelStubInterface.ReadJoyPort(0));
    EXPECT_EQ(JP_TYPE_JOYSTK | JPF_JOY_UP, lowLevelStubInterface.ReadJoyPort(2));
    EXPECT_EQ(0u, lowLevelStubInterface.ReadJoyPort(7));
}

}  // namespace
