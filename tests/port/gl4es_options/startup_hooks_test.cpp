// The port's steps in gl4es's start-up and shutdown, run through gl4es's hooks: each scenario runs
// in a child process (the loader keeps process-wide state), which prints its counters after the
// hooks' own output.

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>

#include "platform/amiga/dos_stub.h"
#include "platform/amiga/exec_stub.h"
#include "platform/amiga/volumes_stub.h"
#include "platform/gl4es/gl4es.h"
#include "platform/gl4es/gl4es_stub.h"
#include "platform/ogles2/ogles2_stub.h"
#include "port/gl4es_options/gl4es_hooks.h"
#include "tests/common/child_process.h"
#include "tests/platform/amiga/amiga_root.h"
#include "tests/port/gl4es_options/golden_default_cfg.h"

namespace velkarn_test {
namespace {

struct Outcome {
    std::string startOutput;  // what the start-up printed
    std::string closeOutput;  // what the shutdown printed
    std::map<std::string, int> atStart, atExit;
};

void PrintState(const char *tag, int liveBlocks) {
    const Gl4esStartupCounters *c = Gl4esStub_StartupCounters();
    int variables = 0;
    for (const std::string &name : AmigaRoot::List(std::string(AmigaStub_Root()) + "/ENV")) {
        if (name.rfind("LIBGL_", 0) == 0) variables++;
    }
    printf("\n%s calls=%d startups=%d closes=%d loads=%d saves=%d commands=%d variables=%d banner=%d quiet=%d "
           "nopsa=%d handle=%d blocks=%d locks=%d\n",
           tag, c->initialiseCalls, c->startups, c->closes, c->archiveLoads, c->archiveSaves, AmigaStub_CommandCount(),
           variables, gl4es_banner, gl4es_settings.quiet, gl4es_settings.nopsa, Gl4esStub_GlesHandle() != nullptr,
           AmigaStub_ExecCounters()->liveBlocks - liveBlocks, AmigaStub_DosCounters()->liveLocks);
    fflush(stdout);
}

std::map<std::string, int> ParseState(const std::string &line) {
    std::map<std::string, int> state;
    std::istringstream in(line);
    std::string word;
    while (in >> word) {
        size_t eq = word.find('=');
        if (eq != std::string::npos) state[word.substr(0, eq)] = std::stoi(word.substr(eq + 1));
    }
    return state;
}

class Gl4esStartup : public ::testing::Test {
protected:
    // Runs the constructor (calls times) and the destructor in a child, with the OpenGL ES 2
    // stand-in libraries registered or missing.
    Outcome Run(bool libraries = true, int calls = 1) {
        ChildResult child = RunInChild([&] {
            if (libraries) {
                OGLES2Stub_SetBackend(OGLES2STUB_BACKEND_RECORDING);
                OGLES2Stub_Register();
            }
            int blocks = AmigaStub_ExecCounters()->liveBlocks;
            for (int i = 0; i < calls; i++) gl4es_initialise();
            PrintState("#START", blocks);
            gl4es_close();
            PrintState("#EXIT", blocks);
            return 0;
        });
        EXPECT_EQ(child.exitCode, 0) << child.output;
        Outcome outcome;
        size_t start = child.output.find("\n#START ");
        size_t exit = child.output.find("\n#EXIT ");
        if (start == std::string::npos || exit == std::string::npos) {
            ADD_FAILURE() << child.output;
            return outcome;
        }
        size_t startEnd = child.output.find('\n', start + 1);
        outcome.startOutput = child.output.substr(0, start);
        outcome.atStart = ParseState(child.output.substr(start + 1, startEnd - start - 1));
        outcome.closeOutput = child.output.substr(startEnd + 1, exit - startEnd - 1);
        outcome.atExit = ParseState(child.output.substr(exit + 1));
        // Exec memory and locks balance after every scenario; the environment is clean at exit.
        EXPECT_EQ(outcome.atStart["blocks"], 0);
        EXPECT_EQ(outcome.atExit["blocks"], 0);
        EXPECT_EQ(outcome.atExit["locks"], 0);
        EXPECT_EQ(outcome.atExit["variables"], 0);
        EXPECT_EQ(outcome.atExit["banner"], 0);
        return outcome;
    }
    void WriteConfig(const std::string &extra) {
        mkdir(root.Root().c_str(), 0777);
        FILE *f = fopen("SYS:Prefs/Env-Archive/Vantel/vantel.cfg", "w");
        if (!f) {
            mkdir("SYS:Prefs/Env-Archive/Vantel", 0777);
            f = fopen("SYS:Prefs/Env-Archive/Vantel/vantel.cfg", "w");
        }
        ASSERT_NE(f, nullptr);
        fputs((std::string(kGoldenDefaultFile) + extra).c_str(), f);
        fclose(f);
    }
    void WriteArchive() {
        FILE *f = fopen("PROGDIR:.gl4es.psa", "w");
        ASSERT_NE(f, nullptr);
        fputs("archive", f);
        fclose(f);
    }
    std::string Archive() const {
        std::string content;
        return ReadFile(root.Host("PROGDIR", ".gl4es.psa"), &content) ? content : "<none>";
    }

    AmigaRoot root;
};

TEST_F(Gl4esStartup, FirstRunCreatesTheFilePushesTwiceAndStaysSilent) {
    Outcome o = Run();
    EXPECT_EQ(o.startOutput, "");
    EXPECT_EQ(o.closeOutput, "");
    std::string cfg;
    ASSERT_TRUE(ReadFile(root.ConfigFile(), &cfg));
    EXPECT_EQ(cfg, kGoldenDefaultFile);
    EXPECT_EQ(o.atStart["commands"], 27 + 27);  // the creation path's, then the push's
    EXPECT_EQ(o.atStart["variables"], 27);
    EXPECT_EQ(o.atStart["handle"], 1);
    EXPECT_EQ(o.atStart["closes"], 0);
    EXPECT_EQ(o.atStart["quiet"], 1);
    EXPECT_EQ(o.atStart["nopsa"], 1);
    EXPECT_EQ(o.atExit["commands"], 54 + 27);
    EXPECT_EQ(o.atExit["saves"], 0);
    EXPECT_EQ(Archive(), "<none>");
    EXPECT_EQ(AmigaRoot::List(root.VantelFolder()).size(), 28u);
}

TEST_F(Gl4esStartup, BannerOnRemovesThePresentArchiveAndSaysSo) {
    WriteConfig("LIBGL_NOBANNER 0\n");
    WriteArchive();
    Outcome o = Run();
    EXPECT_EQ(o.startOutput.rfind("LIBGL: .gl4es.psa is Deleted successfullyLIBGL: gl4es host stand-in starting\n", 0), 0u)
        << o.startOutput;
    EXPECT_EQ(Archive(), "<none>");
    EXPECT_EQ(o.atStart["commands"], 27);
    EXPECT_EQ(o.atStart["banner"], 0);
    EXPECT_EQ(o.atStart["quiet"], 0);
    EXPECT_EQ(o.atStart["loads"], 0);
    EXPECT_EQ(o.closeOutput, "");  // the exit is silent
}

TEST_F(Gl4esStartup, BannerOnWithoutArchiveReportsTheErrorAtEveryStart) {
    WriteConfig("LIBGL_NOBANNER 0\n");
    for (int run = 0; run < 2; run++) {
        Outcome o = Run();
        EXPECT_EQ(o.startOutput.rfind("LIBGL: ERROR, .gl4es.psa is Not Deleted!! LIBGL: ", 0), 0u) << o.startOutput;
    }
}

TEST_F(Gl4esStartup, WithoutNopsaTheArchiveIsLoadedAndSavedAgain) {
    WriteConfig("LIBGL_NOPSA 0\n");
    WriteArchive();
    Outcome o = Run();
    EXPECT_EQ(o.startOutput, "");
    EXPECT_EQ(o.atStart["loads"], 1);
    EXPECT_EQ(o.atStart["nopsa"], 0);
    EXPECT_EQ(o.atExit["saves"], 1);
    EXPECT_NE(Archive(), "archive");
    EXPECT_NE(Archive(), "<none>");
}

TEST_F(Gl4esStartup, OnlyTheExactValuesTurnTheBannerOnAndTheArchiveAway) {
    // LIBGL_NOBANNER counts only at 0 and LIBGL_NOPSA only at 1: any other value, 2 among them,
    // leaves the start-up silent or the archive in place.
    const struct {
        const char *lines;
        bool banner;          // the start-up prints gl4es's own lines, and nothing before them
        const char *archive;  // the archive file after the run
        int loads, saves;
    } cases[] = {
        {"LIBGL_NOBANNER 2\n", false, "<none>", 0, 0},
        {"LIBGL_NOBANNER 0\nLIBGL_NOPSA 2\n", true, "gl4es stand-in shader archive\n", 1, 1},
    };
    for (const auto &c : cases) {
        WriteConfig(c.lines);
        WriteArchive();
        Outcome o = Run();
        if (c.banner) {
            EXPECT_EQ(o.startOutput.rfind("LIBGL: gl4es host stand-in starting\n", 0), 0u) << o.startOutput;
        } else {
            EXPECT_EQ(o.startOutput, "") << c.lines;
        }
        EXPECT_EQ(Archive(), c.archive) << c.lines;
        EXPECT_EQ(o.atStart["loads"], c.loads) << c.lines;
        EXPECT_EQ(o.atExit["saves"], c.saves) << c.lines;
    }
}

TEST_F(Gl4esStartup, AQuietVariableAlreadySetSilencesOnlyTheKit) {
    WriteConfig("LIBGL_NOBANNER 0\n");
    mkdir(root.Host("ENV").c_str(), 0777);
    ASSERT_TRUE(WriteFile(root.Host("ENV", "LIBGL_NOBANNER"), "1"));
    Outcome o = Run();
    EXPECT_EQ(o.startOutput, "LIBGL: ERROR, .gl4es.psa is Not Deleted!! ");
    EXPECT_EQ(o.atStart["quiet"], 0);  // the push writes the option's 0
}

TEST_F(Gl4esStartup, KitReadsTheVariablesTheFirstRunSetBeforeIt) {
    // The kit reads its variables between the two calls: on a first run it sees the creation
    // path's values, with the banner off it says nothing about them.
    Outcome first = Run();
    EXPECT_EQ(first.startOutput, "");
    WriteConfig("LIBGL_NOBANNER 0\nLIBGL_NOPSA 1\n");
    mkdir(root.Host("ENV").c_str(), 0777);
    ASSERT_TRUE(WriteFile(root.Host("ENV", "LIBGL_GL"), "21"));
    Outcome second = Run();
    EXPECT_NE(second.startOutput.find("LIBGL: LIBGL_GL read as 21\n"), std::string::npos) << second.startOutput;
}

TEST_F(Gl4esStartup, ASecondCallReturnsAtOnce) {
    WriteConfig("LIBGL_NOBANNER 0\n");
    Outcome o = Run(true, 2);
    EXPECT_EQ(o.atStart["calls"], 2);
    EXPECT_EQ(o.atStart["startups"], 1);
    EXPECT_EQ(o.atStart["commands"], 27);
    size_t first = o.startOutput.find("Not Deleted");
    EXPECT_EQ(o.startOutput.find("Not Deleted", first + 1), std::string::npos);
}

TEST_F(Gl4esStartup, WhenTheLoaderGivesUpTheCleanUpRunsAndThePushStillComesLast) {
    Outcome o = Run(false);
    EXPECT_EQ(o.atStart["handle"], 0);
    EXPECT_EQ(o.atStart["closes"], 1);      // the loader's teardown shut gl4es down once
    EXPECT_EQ(o.atStart["variables"], 27);  // and the final push set the variables again
    // Creation path 27, two clean-ups of the loader (27 unsets, then nothing left), push 27.
    EXPECT_EQ(o.atStart["commands"], 27 + 27 + 27);
    EXPECT_EQ(o.atExit["commands"], 27 + 27 + 27 + 27);
}

}  // namespace
}  // namespace velkarn_test
