// openURL with a stand-in opener first on PATH that records the arguments it was given.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "game/update/cl_update.h"
#include "tests/common/console_capture.h"
#include "tests/common/temp_dir.h"

namespace {

using velkarn_test::ConsoleCapture;
using velkarn_test::TempDir;

// Puts a recording opener first on PATH and registers the command under test. The environment and
// the command table belong to the whole process, so TearDown undoes both for the tests that
// follow.
class OpenURL : public ::testing::Test {
protected:
    void SetUp() override {
        // The value is copied into a string before setenv runs, because the pointer from getenv
        // may no longer hold once PATH is changed.
        const char *path = getenv("PATH");
        savedPath_ = path ? path : "";
        // Each argument is written followed by a NUL byte, so that blanks and quotes stay visible.
        velkarn_test::WriteFile(bin_ / "xdg-open",
                                "#!/bin/sh\n"
                                ": > \"$OPENER_LOG\"\n"
                                "for a in \"$@\"; do printf '%s\\000' \"$a\" >> \"$OPENER_LOG\"; done\n"
                                "exit ${OPENER_STATUS:-0}\n");
        chmod((bin_ / "xdg-open").c_str(), 0755);
        setenv("PATH", (bin_.Path() + ":" + savedPath_).c_str(), 1);
        setenv("OPENER_LOG", (work_ / "log").c_str(), 1);
        // The script exits with this status. Zero means success, and the failure test sets 3
        // instead.
        setenv("OPENER_STATUS", "0", 1);
        Cmd_AddCommand("openURL", CL_OpenURL_f);
    }
    void TearDown() override {
        Cmd_RemoveCommand("openURL");
        setenv("PATH", savedPath_.c_str(), 1);
        unsetenv("OPENER_LOG");
        unsetenv("OPENER_STATUS");
    }

    // The arguments of the opener's last run; empty with ran false when it did not run.
    std::vector<std::string> Arguments(bool *ran) {
        // The script creates its log before looking at the arguments, so a run without arguments
        // gives ran true and an empty list, while no run at all gives ran false.
        std::string log;
        *ran = velkarn_test::ReadFile(work_ / "log", &log);
        std::vector<std::string> arguments;
        std::string current;
        // Splits at the NUL that ends each argument: "a b", NUL, "c", NUL becomes the two entries
        // "a b" and "c". An empty argument still yields an entry.
        for (char c : log) {
            if (c == '\0') {
                arguments.push_back(current);
                current.clear();
            } else {
                current += c;
            }
        }
        return arguments;
    }

    TempDir bin_;
    TempDir work_;
    std::string savedPath_;
};

TEST_F(OpenURL, HandsTheAddressUnchangedAsTheOnlyArgument) {
    // The address below holds three touch commands, behind a semicolon, in $( ) and in backticks.
    // If a shell interpreted one of them, this file would appear.
    const std::string marker = work_ / "marker";
    const std::string url = "https://velkarn.net/a b;echo x';touch " + marker + "';$(touch " + marker + ")`touch " +
                            marker + "`&|<>*";
    ConsoleCapture console;
    // The words after the closing quote are separate arguments of the command and must not reach
    // the opener, hence the list of exactly one entry below.
    Cmd_ExecuteString(("openURL \"" + url + "\" extra words").c_str());
    bool ran = false;
    EXPECT_EQ(Arguments(&ran), std::vector<std::string>{url});
    EXPECT_TRUE(ran);
    EXPECT_FALSE(velkarn_test::FileExists(marker));
    EXPECT_EQ(console.Text(), "");
}

TEST_F(OpenURL, AcceptsWebAddressesWhateverTheirCase) {
    for (const char *url : {"http://127.0.0.1/", "HTTPS://velkarn.net/", "hTtP://x"}) {
        ConsoleCapture console;
        Cmd_ExecuteString((std::string("openURL \"") + url + "\"").c_str());
        bool ran = false;
        EXPECT_EQ(Arguments(&ran), std::vector<std::string>{url});
        EXPECT_EQ(console.Text(), "");
    }
}

TEST_F(OpenURL, RefusesWhatIsNotAWebAddressWithoutRunningTheOpener) {
    for (const char *url : {"-h", "--help", "file:///etc/passwd", "javascript:alert(1)", "ftp:x", "velkarn:connect",
                            "/usr/bin/xterm", "httpx://a", "http:/a", " https://a"}) {
        SCOPED_TRACE(url);
        // Without this, a log left by one address would make each later address in the loop fail
        // too.
        unlink((work_ / "log").c_str());
        ConsoleCapture console;
        // Straight to the handler: the console's tokenizer would already change some of these.
        Cmd_TokenizeString((std::string("openURL \"") + url + "\"").c_str());
        CL_OpenURL_f();
        EXPECT_EQ(console.Text(), std::string("Could not open URL ") + url + "\n");
        // Starts as true, so that the false expected below must come from the missing log.
        bool ran = true;
        Arguments(&ran);
        EXPECT_FALSE(ran);
    }
}

TEST_F(OpenURL, ReportsAFailingOrMissingOpenerAndTheUsage) {
    {
        setenv("OPENER_STATUS", "3", 1);
        ConsoleCapture console;
        Cmd_ExecuteString("openURL \"https://velkarn.net/\"");
        EXPECT_EQ(console.Text(), "Could not open URL https://velkarn.net/\n");
    }
    {
        TempDir empty;
        setenv("PATH", empty.Path().c_str(), 1);
        ConsoleCapture console;
        Cmd_ExecuteString("openURL \"https://velkarn.net/\"");
        EXPECT_EQ(console.Text(), "Could not open URL https://velkarn.net/\n");
    }
    {
        ConsoleCapture console;
        Cmd_ExecuteString("openURL");
        EXPECT_EQ(console.Text(), "Usage: openURL <url>\n");
    }
}

}  // namespace
