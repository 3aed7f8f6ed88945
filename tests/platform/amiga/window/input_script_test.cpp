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

// Each test writes a small script to a temporary file, loads it into the Intuition stub and then
// plays the part of a program's main loop, comparing what arrives in each pass. Load comes before
// Open, so events that need a window are held until there is one. ReadPass drains the window's
// port and then calls WaitBOVP, which moves the script on to its next pass, so the order of
// ReadPass calls is the script's clock. The stubs are shared by all the tests and are therefore
// reset before and after each one. Refused scripts are judged by the loader's result and its
// message.
class InputScript : public ::testing::Test {
protected:
    void SetUp() override { ResetWindowStubs(); }
    void TearDown() override { ResetWindowStubs(); }

    // Returns the loader's result, 0 for an accepted script and -1 for a refused one. The file
    // keeps the same name in the test's directory, so the expected messages can be built from
    // dir_.
    int Load(const std::string &text, std::string *error = nullptr) {
        std::string path = dir_ / "input.txt";
        WriteFile(path, text);
        // Zeroed, so that the text is empty if the loader writes nothing.
        char message[600] = {};
        int result = IntuitionStub_LoadInput(path.c_str(), message, sizeof message);
        if (error) {
            *error = message;
        }
        return result;
    }

    static Window *Open() {
        // The IDCMP mask holds the bits of the message classes the tests expect (2, 8, 16, 512 and
        // 1024); a class without its bit would not be delivered. The size limits leave room for
        // the scripted 800 by 600.
        return IIntuition->OpenWindowTags(nullptr, WA_Title, (uintptr_t) "w", WA_InnerWidth, 640, WA_InnerHeight, 480,
                                          WA_IDCMP, 0x0800061Eu, WA_MinWidth, 100, WA_MinHeight, 100, WA_MaxWidth,
                                          2048, WA_MaxHeight, 2048, TAG_END);
    }

    // What one pass of a main loop reads: every waiting message as "class/code@x,y", replied.
    static std::vector<std::string> ReadPass(Window *w) {
        std::vector<std::string> seen;
        while (auto *m = reinterpret_cast<IntuiMessage *>(IExec->GetMsg(w->UserPort))) {
            // The fields are copied into text before the reply, since a replied message belongs to
            // its sender again.
            seen.push_back(std::to_string(m->Class) + "/" + std::to_string(m->Code) + "@" + std::to_string(m->MouseX) +
                           "," + std::to_string(m->MouseY));
            IExec->ReplyMsg(&m->ExecMessage);
        }
        // Must come after the port is drained: this call ends the pass, and the next pass's
        // messages would otherwise mix with this one's.
        IGraphics->WaitBOVP(&w->WScreen->ViewPort);
        return seen;
    }

    TempDir dir_;
};

TEST_F(InputScript, EventsArriveInTheirPassAndKeysComeUpInTheNext) {
    // The pass 2 line stands after those of pass 3 on purpose: the pass number decides when an
    // event arrives, and file order counts only within a pass.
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
    // The key message carries the pointer position set just before it, and later messages keep it
    // until the mouse moves again.
    EXPECT_EQ((V{"16/0@10,20", "1024/32@10,20"}), ReadPass(w));
    EXPECT_EQ((V{"1024/160@10,20", "1024/69@10,20"}), ReadPass(w));  // 'a' up (0x20|0x80), then Escape
    // Escape comes up first, 69 + 128 = 197, then the buttons: 104 is left down, and 233 is right
    // up, 105 + 128.
    EXPECT_EQ((V{"1024/197@10,20", "8/104@10,20", "8/233@10,20"}), ReadPass(w));
    EXPECT_EQ((V{"512/0@10,20"}), ReadPass(w));
    EXPECT_EQ((V{}), ReadPass(w));
    // Passes count from 1, and five reads have ended five of them.
    EXPECT_EQ(6, IntuitionStub_Pass());
    IIntuition->CloseWindow(w);
    const IntuitionStubCounters *c = IntuitionStub_Counters();
    // Checked after the window is closed: every message posted must have been replied to.
    EXPECT_EQ(c->messagesPosted, c->messagesReplied);
}

TEST_F(InputScript, SizeAndGamePortsAndEventsThatWaitForAWindow) {
    ASSERT_EQ(0, Load("1 joy 1 0x30000008\n1 size 800 600\n2 joy 1 0\n"));
    EXPECT_EQ(0x30000008u, lowLevelStubInterface.ReadJoyPort(1)) << "a game port needs no window";
    Window *w = Open();
    ASSERT_NE(nullptr, w) << "the size event waited for this window";
    uint32 width = 0, height = 0;
    // Asked before any pass is read: the window was opened at 640 by 480, so 800 by 600 shows that
    // the waiting event was applied on opening.
    IIntuition->GetWindowAttrs(w, WA_InnerWidth, (uintptr_t)&width, WA_InnerHeight, (uintptr_t)&height, TAG_END);
    EXPECT_EQ(800u, width);
    EXPECT_EQ(600u, height);
    // The size message is at 0,0 because this script never moves the pointer.
    EXPECT_EQ(std::vector<std::string>{"2/0@0,0"}, ReadPass(w));
    // That read ended pass 1, which brings in the second joy line and clears the port.
    EXPECT_EQ(0u, lowLevelStubInterface.ReadJoyPort(1));
    IIntuition->CloseWindow(w);
}

// Each refusal names the file and the line, and says what is wrong with the line.
TEST_F(InputScript, LinesThatCannotBeReadSayWhatIsWrong) {
    // Each line breaks one rule. The pass with too many digits would not fit 64 bits and must be
    // refused rather than wrap round, 0x1ffffffff is just too wide for 32 bits, and an overlong
    // word is quoted by its first 40 characters and three dots.
    const struct {
        const char *line, *message;
    } cases[] = {
        {"0 close", "PASS '0' is not a decimal number from 1 to 1000000000"},
        {"-2 close", "PASS '-2' is not a decimal number from 1 to 1000000000"},
        {"x close", "PASS 'x' is not a decimal number from 1 to 1000000000"},
        {"0x10 close", "PASS '0x10' is not a decimal number from 1 to 1000000000"},
        {"1", "an event must follow the pass"},
        {"1 jump", "'jump' is no event (key, mouse, button, close, size or joy)"},
        {"1 key", "key C: C is missing"},
        {"1 key A", "key C: 'A' is no key (a-z, 0-9, esc, space or return)"},
        {"1 key ab", "key C: 'ab' is no key (a-z, 0-9, esc, space or return)"},
        {"1 key a b", "key C: 'b' is one word too many"},
        {"1 mouse 1", "mouse X Y: Y is missing"},
        {"1 mouse a 2", "mouse X Y: X 'a' is not a decimal number from -32768 to 32767"},
        {"1 mouse 1 0x2", "mouse X Y: Y '0x2' is not a decimal number from -32768 to 32767"},
        {"1 mouse 1 40000", "mouse X Y: Y '40000' is not a decimal number from -32768 to 32767"},
        {"1 button left", "button left|right|middle down|up: down or up is missing"},
        {"1 button", "button left|right|middle down|up: the button is missing"},
        {"1 button top up", "button left|right|middle down|up: 'top' is not left, right or middle"},
        {"1 button left sideways", "button left|right|middle down|up: 'sideways' is not down or up"},
        {"1 close now", "close: 'now' is one word too many"},
        {"1 size 0 10", "size W H: W '0' is not a decimal number from 1 to 16000"},
        {"1 joy 4 1", "joy PORT STATE: PORT '4' is not a decimal number from 0 to 3"},
        {"1 joy 0 0x1ffffffff",
         "joy PORT STATE: STATE '0x1ffffffff' is not a number from 0 to 4294967295 (decimal, or hex after 0x)"},
        {"99999999999999999999999 close",
         "PASS '99999999999999999999999' is not a decimal number from 1 to 1000000000"},
        {"1 jump-and-a-very-long-word-that-goes-on-and-on-and-on",
         "'jump-and-a-very-long-word-that-goes-on-a...' is no event (key, mouse, button, close, size or joy)"},
    };
    for (const auto &c : cases) {
        std::string error;
        // The bad line is put third, behind a good line and a comment, so the expected number 3
        // shows that comment lines are counted. One bad line refuses the whole script, though the
        // others are valid.
        EXPECT_EQ(-1, Load(std::string("1 close\n# fine\n") + c.line + "\n5 close\n", &error)) << c.line;
        EXPECT_EQ((dir_ / "input.txt") + ":3: " + c.message, error) << c.line;
    }
    char message[600];
    // A file that cannot be opened is refused with the same -1, and the message has to name it.
    EXPECT_EQ(-1, IntuitionStub_LoadInput((dir_ / "missing.txt").c_str(), message, sizeof message));
    EXPECT_NE(std::string::npos, std::string(message).find("missing.txt"));
}

// Numbers are decimal whatever their leading zeros; only a game port's state may be hex.
TEST_F(InputScript, NumbersAreDecimal) {
    // Read as octal, 010 would be 8, while 09 and -08 would not be numbers at all.
    ASSERT_EQ(0, Load("1 mouse 010 020\n1 joy 1 010\n2 mouse 09 -08\n2 joy 2 0x30000008\n"));
    Window *w = Open();
    ASSERT_NE(nullptr, w);
    EXPECT_EQ(std::vector<std::string>{"16/0@10,20"}, ReadPass(w));
    // Pass 2 has begun by now, and port 1 still holds its state from pass 1: a state lasts until
    // another line changes it.
    EXPECT_EQ(10u, lowLevelStubInterface.ReadJoyPort(1));
    EXPECT_EQ(std::vector<std::string>{"16/0@9,-8"}, ReadPass(w));
    EXPECT_EQ(0x30000008u, lowLevelStubInterface.ReadJoyPort(2));
    IIntuition->CloseWindow(w);
}

// A line is read whole however long it is: blanks never split it into two events.
TEST_F(InputScript, ALineOfAnyLengthIsOneLine) {
    const std::string blanks(5000, ' ');
    std::string error;
    EXPECT_EQ(-1, Load("1 key a" + blanks + "2 key b\n", &error));
    EXPECT_EQ((dir_ / "input.txt") + ":1: key C: '2' is one word too many", error);
    // The same with a line that is right: its numbers lie thousands of characters apart and a long
    // comment follows, yet pass 2 must still be found on the next line.
    ASSERT_EQ(0, Load("1 mouse" + blanks + "30" + blanks + "40   # " + std::string(3000, 'x') + "\n2 close\n", &error))
        << error;
    Window *w = Open();
    ASSERT_NE(nullptr, w);
    EXPECT_EQ(std::vector<std::string>{"16/0@30,40"}, ReadPass(w));
    EXPECT_EQ(std::vector<std::string>{"512/0@30,40"}, ReadPass(w));
    IIntuition->CloseWindow(w);
}

// A script of 160,000 lines whose passes run from the last to the first: each pass gets exactly
// its own events, in the file's order, and the release of the previous pass's key before them.
TEST_F(InputScript, ALongScriptInReverseOrderArrivesPassByPass) {
    const int kPasses = 40000;  // four lines each
    std::string text;
    text.reserve(static_cast<size_t>(kPasses) * 64);
    for (int pass = kPasses; pass >= 1; pass--) {
        // The remainder keeps X within the 32767 that a mouse line allows, as passes go up to
        // 40000.
        const std::string p = std::to_string(pass), x = std::to_string(pass % 30000);
        // The two moves differ only in Y and stand around the key, so any change of order within a
        // pass shows in the positions.
        text += p + " mouse " + x + " 1\n" + p + " key a\n" + p + " mouse " + x + " 2\n" + p + " button left " +
                (pass % 2 ? "down" : "up") + "\n";
    }
    ASSERT_EQ(0, Load(text));
    Window *w = Open();
    ASSERT_NE(nullptr, w);
    for (int pass = 1; pass <= kPasses; pass++) {
        const std::string x = std::to_string(pass % 30000);
        std::vector<std::string> expected;
        // The first pass has no key to release. Later releases come ahead of the pass's own mouse
        // line and so carry the position where the pass before ended: in pass 2 that is 1,2.
        if (pass > 1) {
            expected.push_back("1024/160@" + std::to_string((pass - 1) % 30000) + ",2");
        }
        expected.push_back("16/0@" + x + ",1");
        expected.push_back("1024/32@" + x + ",1");
        expected.push_back("16/0@" + x + ",2");
        // Odd passes press the left button, 104; even ones release it, 104 + 128 = 232.
        expected.push_back("8/" + std::to_string(pass % 2 ? 104 : 232) + "@" + x + ",2");
        const std::vector<std::string> seen = ReadPass(w);
        // Stops at the first wrong pass, since one slip would repeat itself through thousands of
        // later ones.
        ASSERT_EQ(expected, seen) << "pass " << pass;
    }
    // One pass beyond the script only the last key's release is left, at X 40000 % 30000 = 10000.
    EXPECT_EQ(std::vector<std::string>{"1024/160@" + std::to_string(kPasses % 30000) + ",2"}, ReadPass(w));
    IIntuition->CloseWindow(w);
}

TEST_F(InputScript, KeysAreTheRawCodesTheKeymapConvertsBack) {
    struct Case {
        // The codes are the ones scripted keys arrive with: 'a' is 0x20, the 32 seen in key
        // messages, and Escape (27) is 0x45, or 69. A character without a key of its own gives -1,
        // capital letters included.
        int character, code;
    } cases[] = {{'a', 0x20}, {'q', 0x10}, {'z', 0x31}, {'1', 0x01}, {'0', 0x0A}, {' ', 0x40}, {27, 0x45},
                 {13, 0x44},  {'/', -1},   {'A', -1},   {'!', -1}};
    for (const Case &c : cases) {
        EXPECT_EQ(c.code, IntuitionStub_RawKeyOf(c.character)) << c.character;
    }
}

}  // namespace
