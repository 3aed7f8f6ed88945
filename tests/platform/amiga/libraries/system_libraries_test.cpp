// The system's libraries as Exec finds them, and the graphics and Intuition calls the library
// draws its texts with.

#include <gtest/gtest.h>

#include <string>

#include "platform/amiga/exec_stub.h"
#include "platform/amiga/graphics_stub.h"
#include "platform/amiga/intuition_stub.h"
#include "platform/amiga/libraries_stub.h"

namespace {

// These tests check what a program gets from Exec when it opens a system library: a base, an
// interface and counts that return to zero. The list feeds two loops, one for the normal cycle of
// open, get interface, drop and close, the other for libraries set to be missing or to lack an
// interface. The state they change is shared by the whole process, so the fixture resets it before
// and after each test. The last test goes on to use two opened interfaces, initialising a RastPort
// and printing a text whose record it reads back.
const char *const kLibraries[] = {
    "intuition.library", "graphics.library", "Picasso96API.library", "keymap.library",
    "icon.library",      "asl.library",      "layers.library",       "lowlevel.library",
};

class SystemLibraries : public ::testing::Test {
protected:
    void SetUp() override { AmigaStub_ResetSystemLibraries(); }
    void TearDown() override { AmigaStub_ResetSystemLibraries(); }
};

TEST_F(SystemLibraries, EachOpensWithItsInterfaceAndBalances) {
    for (const char *name : kLibraries) {
        SCOPED_TRACE(name);
        Library *base = IExec->OpenLibrary(name, 0);
        ASSERT_NE(nullptr, base);
        EXPECT_STREQ(name, base->lib_Name);
        EXPECT_EQ(1, AmigaStub_OpenCount(name));
        Interface *main = IExec->GetInterface(base, "main", 1, nullptr);
        ASSERT_NE(nullptr, main);
        EXPECT_EQ(base, main->Data_LibBase);
        EXPECT_EQ(1, AmigaStub_InterfaceReferences(name));
        // A version or a name that does not match is refused with null and takes no reference:
        // after these two calls a single DropInterface still brings the count to 0.
        EXPECT_EQ(nullptr, IExec->GetInterface(base, "main", 2, nullptr));
        EXPECT_EQ(nullptr, IExec->GetInterface(base, "other", 1, nullptr));
        IExec->DropInterface(main);
        IExec->CloseLibrary(base);
        EXPECT_EQ(0, AmigaStub_OpenCount(name));
        EXPECT_EQ(0, AmigaStub_InterfaceReferences(name));
    }
}

TEST_F(SystemLibraries, ATestMakesEachMissingOrWithoutInterface) {
    for (const char *name : kLibraries) {
        SCOPED_TRACE(name);
        ASSERT_EQ(1, AmigaStub_SetLibraryState(name, AMIGASTUB_MISSING));
        EXPECT_EQ(nullptr, IExec->OpenLibrary(name, 0));

        // Unlike a missing library, this one still opens and fails a step later, at GetInterface.
        // The base is real, so it must be closed even though no interface was obtained.
        ASSERT_EQ(1, AmigaStub_SetLibraryState(name, AMIGASTUB_NO_INTERFACE));
        Library *base = IExec->OpenLibrary(name, 0);
        ASSERT_NE(nullptr, base);
        EXPECT_EQ(nullptr, IExec->GetInterface(base, "main", 1, nullptr));
        IExec->CloseLibrary(base);
        EXPECT_EQ(0, AmigaStub_OpenCount(name));
    }
    // For a name the stub does not know, the setter returns 0 and the open count is -1, which
    // keeps it apart from the 0 of a known library that is closed.
    EXPECT_EQ(0, AmigaStub_SetLibraryState("nonesuch.library", AMIGASTUB_MISSING));
    EXPECT_EQ(-1, AmigaStub_OpenCount("nonesuch.library"));
    // The loop left this library without an interface but able to open at version 0, so the null
    // here comes from the version alone.
    EXPECT_EQ(nullptr, IExec->OpenLibrary("intuition.library", 99)) << "newer than the stand-in";
}

TEST_F(SystemLibraries, NothingFillsGraphicsOrIntuitionWithoutAnOpener) {
    // Only SDL2's driver opener (not linked into this binary) or the library's own opener fill them.
    EXPECT_EQ(nullptr, IGraphics);
    EXPECT_EQ(nullptr, GfxBase);
    EXPECT_EQ(nullptr, IIntuition);
    EXPECT_EQ(nullptr, IntuitionBase);
}

TEST_F(SystemLibraries, RastPortDefaultsAndPrintedTextsAreRecorded) {
    Library *gfx = IExec->OpenLibrary("graphics.library", 0);
    auto *graphics = static_cast<GraphicsIFace *>(IExec->GetInterface(gfx, "main", 1, nullptr));
    Library *intuitionBase = IExec->OpenLibrary("intuition.library", 0);
    auto *intuition = static_cast<IntuitionIFace *>(IExec->GetInterface(intuitionBase, "main", 1, nullptr));
    ASSERT_NE(nullptr, graphics);
    ASSERT_NE(nullptr, intuition);
    AmigaStub_ResetGraphics();
    AmigaStub_ResetIntuition();
    AmigaStub_ClearCallLog();

    RastPort rp;
    // The fill makes the null and zero fields below prove that InitRastPort wrote them.
    memset(&rp, 0x5A, sizeof rp);
    graphics->InitRastPort(&rp);
    EXPECT_EQ(nullptr, rp.Layer);
    EXPECT_EQ(nullptr, rp.BitMap);
    EXPECT_EQ(nullptr, rp.Font);
    EXPECT_EQ(0xFF, rp.Mask);
    EXPECT_EQ(-1, rp.FgPen);
    EXPECT_EQ(0, rp.BgPen);
    EXPECT_EQ(JAM2, rp.DrawMode);
    EXPECT_EQ(1, AmigaStub_InitRastPortCount());

    BitMap bitmap{};
    rp.BitMap = &bitmap;
    char text[] = "EGL FPS: 59.94";
    IntuiText it = {1, 0, JAM1, 3, 4, nullptr, text, nullptr};
    intuition->PrintIText(&rp, &it, 20, -40);
    ASSERT_EQ(1, AmigaStub_PrintITextCount());
    const AmigaStubPrintedText *p = AmigaStub_LastPrintedText();
    EXPECT_STREQ("EGL FPS: 59.94", p->text);
    EXPECT_EQ(1, p->frontPen);
    EXPECT_EQ(JAM1, p->drawMode);
    // The text's own edges (3, 4) and the offset of the call (20, -40) are recorded apart and not
    // added up: the log line reads 20 -40, not 23 -36.
    EXPECT_EQ(3, p->leftEdge);
    EXPECT_EQ(4, p->topEdge);
    EXPECT_EQ(20, p->left);
    EXPECT_EQ(-40, p->top);
    EXPECT_EQ(&bitmap, p->bitMap);
    ASSERT_EQ(1, AmigaStub_CallLogCount());
    EXPECT_STREQ("PrintIText 20 -40 EGL FPS: 59.94", AmigaStub_CallLogLine(0));

    // Each interface is dropped before its library is closed.
    IExec->DropInterface(intuition);
    IExec->CloseLibrary(intuitionBase);
    IExec->DropInterface(graphics);
    IExec->CloseLibrary(gfx);
}

}  // namespace
