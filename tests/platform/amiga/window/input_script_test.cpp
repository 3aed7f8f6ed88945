// Scripted input: what a line means, when its messages arrive (pass by pass, as a main loop that
// ends each pass with WaitBOVP reads them), and which lines stop the program.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/amiga/exec_stub.h"
#include "platform/amiga/graphics_stub.h"
#include "platform/amiga/intuition_stub.h"
#include "platform/amiga/lowlevel_stub.h"
#include "tests/platform/amiga/window/window_stubs.h"
#include "tests/common/temp_dir.h"

namespace {

using velkarn_test::ResetWindowStubs;
using velkarn_test::TempDir;
using velkarn_test::WriteFile;

// Each test writes a small script to a temporary file, loads it into the Intuition stub and
// watches its effects through a window's port, the window's size or a game port. Time is counted
// in passes: ReadPass empties the port and then calls WaitBOVP, which moves the script on to the
// next pass. A script is loaded before the window is opened, so events of pass 1 are already there
// at the first read. The stubs are global, hence the reset on both sides of a test.
class InputScript : public ::testing::Test {
protected:
    void SetUp() override { ResetWindowStubs(); }
    void TearDown() override { ResetWindowStubs(); }

    // Returns the loader's own result, 0 for success and -1 for a script it refuses. The buffer
    // starts zeroed, so a caller that asks for the error gets an empty string if nothing was
    // written.
    int Load(const std::string &text, std::string *error = nullptr) {
        std::string path = dir_ / "input.txt";
        WriteFile(path, text);
        char message[600] = {};
        int result = IntuitionStub_LoadInput(path.c_str(), message, sizeof message);
        if (error) {
            *error = message;
        }
        return result;
    }

    // The IDCMP mask has to hold the bit of each class the tests expect (2, 8, 16, 512 and 1024),
    // because a class the window did not ask for is not posted. The caller closes the window.
    static Window *Open() {
        return IIntuition->OpenWindowTags(nullptr, WA_Title, (uintptr_t) "w", WA_InnerWidth, 640, WA_InnerHeight, 480,
                                          WA_IDCMP, 0x0800061Eu, WA_MinWidth, 100, WA_MinHeight, 100, WA_MaxWidth,
                                          2048, WA_MaxHeight, 2048, TAG_END);
    }

    // What one pass of a main loop reads: every waiting message as "class/code@x,y", replied.
    static std::vector<std::string> ReadPass(Window *w) {
        std::vector<std::string> seen;
        // The text is built before the reply, since a replied message belongs to its sender again
        // and may be reused or freed.
        while (auto *m = reinterpret_cast<IntuiMessage *>(IExec->GetMsg(w->UserPort))) {
            seen.push_back(std::to_string(m->Class) + "/" + std::to_string(m->Code) + "@" + std::to_string(m->MouseX) +
                           "," + std::to_string(m->MouseY));
            IExec->ReplyMsg(&m->ExecMessage);
        }
        // This must follow the emptying loop: it starts the next pass, whose messages would
        // otherwise be read together with this one's.
        IGraphics->WaitBOVP(&w->WScreen->ViewPort);
        return seen;
    }

    TempDir dir_;
};

TEST_F(InputScript, EventsArriveInTheirPassAndKeysComeUpInTheNext) {
    // The number that opens a line decides its pass, not its place in the file: the Escape key of
    // pass 2 stands below the buttons of pass 3.
    ASSERT_EQ(0, Load("# a comment line\n"
                      "1 mouse 10 20   # pointer\n"
                      "1 key a\n"
                      "3 button left down\n"
                      "3 button right up\n"
                      "2 key esc\n"
                      "\n"
                      "4 close\n"));
    Window *w = Open();
    ASSERT_NE(nullptr, w);
    using V = std::vector<std::string>;
    // The pointer position set by the mouse line stays in force, so each later message carries
    // 10,20 too.
    EXPECT_EQ((V{"16/0@10,20", "1024/32@10,20"}), ReadPass(w));
    EXPECT_EQ((V{"1024/160@10,20", "1024/69@10,20"}), ReadPass(w));  // 'a' up (0x20|0x80), then Escape
    // The release of Escape (0x45|0x80 = 197) comes ahead of the pass's own events, left down
    // (0x68 = 104) and right up (0x69|0x80 = 233).
    EXPECT_EQ((V{"1024/197@10,20", "8/104@10,20", "8/233@10,20"}), ReadPass(w));
    EXPECT_EQ((V{"512/0@10,20"}), ReadPass(w));
    EXPECT_EQ((V{}), ReadPass(w));
    // Passes count from 1, and five reads have ended five of them.
    EXPECT_EQ(6, IntuitionStub_Pass());
    IIntuition->CloseWindow(w);
    const IntuitionStubCounters *c = IntuitionStub_Counters();
    EXPECT_EQ(c->messagesPosted, c->messagesReplied);
}

TEST_F(InputScript, SizeAndGamePortsAndEventsThatWaitForAWindow) {
    ASSERT_EQ(0, Load("1 joy 1 0x30000008\n1 size 800 600\n2 joy 1 0\n"));
    EXPECT_EQ(0x30000008u, lowLevelStubInterface.ReadJoyPort(1)) << "a game port needs no window";
    Window *w = Open();
    ASSERT_NE(nullptr, w) << "the size event waited for this window";
    uint32 width = 0, height = 0;
    IIntuition->GetWindowAttrs(w, WA_InnerWidth, (uintptr_t)&width, WA_InnerHeight, (uintptr_t)&height, TAG_END);
    // The window was opened at 640 by 480, but the waiting size event has been applied by the time
    // it can be asked, before any pass has ended.
    EXPECT_EQ(800u, width);
    EXPECT_EQ(600u, height);
    EXPECT_EQ(std::vector<std::string>{"2/0@0,0"}, ReadPass(w));
    // The WaitBOVP at the end of ReadPass began pass 2, whose line sets the port to 0.
    EXPECT_EQ(0u, lowLevelStubInterface.ReadJoyPort(1));
    IIntuition->CloseWindow(w);
}

TEST_F(InputScript, LinesThatCannotBeReadNameFileAndLine) {
    // Passes below 1, missing or surplus words, capitals and multi-letter keys, a zero size, port
    // 4 and a value wider than 32 bits are all refused rather than adjusted.
    const char *bad[] = {"0 close",          "x close",      "1",           "1 jump",          "1 key",
                         "1 key A",          "1 key ab",     "1 mouse 1",   "1 mouse a b",     "1 button left",
                         "1 button top up",  "1 button left sideways",      "1 close now",     "1 size 0 10",
                         "1 joy 4 1",        "1 joy 0 0x1ffffffff",         "-2 close"};
    for (const char *line : bad) {
        std::string error;
        EXPECT_EQ(-1, Load(std::string("1 close\n# fine\n") + line + "\n", &error)) << line;
        EXPECT_EQ((dir_ / "input.txt") + ":3: cannot read this event", error) << line;
    }
    std::string error;
    char message[600];
    EXPECT_EQ(-1, IntuitionStub_LoadInput((dir_ / "missing.txt").c_str(), message, sizeof message));
    EXPECT_NE(std::string::npos, std::string(message).find("missing.txt"));
}

TEST_F(InputScript, KeysAreTheRawCodesTheKeymapConvertsBack) {
    struct Case {
        // The digits follow the key row, so '0' is 0x0A, after '9', and not zero. A character the
        // stub has no key for gives -1, as the capital 'A' does although 'a' has a code.
        int character, code;
    } cases[] = {{'a', 0x20}, {'q', 0x10}, {'z', 0x31}, {'1', 0x01}, {'0', 0x0A}, {' ', 0x40}, {27, 0x45},
                 {13, 0x44},  {'/', -1},   {'A', -1},   {'!', -1}};
    for (const Case &c : cases) {
        EXPECT_EQ(c.code, IntuitionStub_RawKeyOf(c.character)) << c.character;
    }
}

}  // namespace
