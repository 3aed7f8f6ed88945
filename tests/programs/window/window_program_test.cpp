// Programs built with the kit, run as a user would run them with VELKARN_INPUT and
// VELKARN_WINDOW_PNG set.

#include <gtest/gtest.h>

#include <string>

#include "tests/common/child_process.h"
#include "tests/common/temp_dir.h"

namespace velkarn_test {
namespace {

const std::string kPrograms = PROGRAM_DIR;

TEST(WindowProgram, AnInputLineThatCannotBeReadStopsTheProgramBeforeMain) {
    TempDir dir;
    std::string script = dir / "input.txt";
    WriteFile(script, "1 mouse 10 10\n2 key\n");
    ChildResult r = RunProgram(kPrograms + "/window_quiet", {},
                               {"VELKARN_INPUT=" + script, "VELKARN_AMIGA_ROOT=" + (dir / "amiga")});
    EXPECT_EQ(20, r.exitCode);
    EXPECT_EQ("VELKARN_INPUT: " + script + ":2: cannot read this event\n", r.output);

    WriteFile(script, "# nothing but a comment\n1 close\n");
    r = RunProgram(kPrograms + "/window_quiet", {}, {"VELKARN_INPUT=" + script, "VELKARN_AMIGA_ROOT=" + (dir / "amiga")});
    EXPECT_EQ(0, r.exitCode);
    EXPECT_EQ("main ran\n", r.output);
}

}  // namespace
}  // namespace velkarn_test
