// The push of the gl4es options (value files, variables, gl4es's settings), the arming and pushing
// calls, the clean-up, the trace lines and the one-value writers.

#include <cstring>
#include "platform/amiga/exec_stub.h"

#include "tests/common/child_process.h"
#include "tests/port/gl4es_options/golden_default_cfg.h"
#include "tests/port/gl4es_options/options_fixture.h"

namespace velkarn_test {
namespace {

// The commands of one pushing call for the default file, in push order. The trace and clean-up
// tests rely on the same order through kGl4esPushOrder.
const std::vector<std::string> kDefaultPush = {
    "setenv LIBGL_ALPHAHACK 0",   "setenv LIBGL_ES 2",          "setenv LIBGL_FB 1",
    "setenv LIBGL_BLITFULLSCREEN 1", "setenv LIBGL_FORCENPOT 1", "setenv LIBGL_FPS 0",
    "setenv LIBGL_GL 20",         "setenv LIBGL_LOGSHADERERROR 0", "setenv LIBGL_MIPMAP 3",
    "setenv LIBGL_NODOWNSAMPLING 1", "setenv LIBGL_NOLUMALPHA 1", "setenv LIBGL_NOVAOCACHE 1",
    "setenv LIBGL_RECYCLEFBO 0",  "setenv LIBGL_SILENTSTUB 1",  "setenv LIBGL_STACKTRACE 1",
    "setenv LIBGL_TEXCOPY 0",     "setenv LIBGL_FBOFORCETEX 1", "setenv LIBGL_VABGRA 1",
    "setenv LIBGL_VSYNC 0",       "setenv LIBGL_BLENDCOLOR 1",  "setenv LIBGL_BLENDHACK 0",
    "setenv LIBGL_NOBANNER 1",    "setenv LIBGL_NOHIGHP 0",     "setenv LIBGL_NOPSA 1",
    "setenv LIBGL_USEVBO 1",      "setenv LIBGL_NOARBPROGRAM 0", "setenv LIBGL_BLITFB0 0",
};

// A number that no tested option is pushed as, so a setting that still holds it was not written.
constexpr int kUntouched = 7;

class Push : public OptionsTest {
protected:
    // A default file with lines appended (later keys win), then the arming and the pushing call;
    // the commands and calls left to look at are those of the push.
    void PushWith(const std::string &lines) {
        WriteConfig(std::string(kGoldenDefaultFile) + lines);
        // Fills the settings before version as a run of ints. The version field and whatever
        // follows it keep their values.
        std::fill(reinterpret_cast<int *>(&gl4es_settings),
                  reinterpret_cast<int *>(&gl4es_settings.version), kUntouched);
        // The first call loads the file and arms, the second pushes. Clearing the log in between
        // leaves only the push to look at.
        initialyzeENV_gl4es();
        ClearCalls();
        initialyzeENV_gl4es();
    }
    std::string CommandFor(const std::string &name) const {
        for (const std::string &command : Commands()) {
            if (command == "setenv " + name || command.rfind("setenv " + name + " ", 0) == 0) return command;
        }
        return "<none>";
    }
};

// Every option takes its own buffer, runs its command and frees the buffer before the next begins,
// so the log has 27 times 3 = 81 entries. LIBGL_FB is third in the order and so owns entries 6, 7
// and 8.
TEST_F(Push, DefaultFilePushesEveryOptionInOrderWithABufferEach) {
    PushWith("");
    EXPECT_EQ(Commands(), kDefaultPush);
    EXPECT_EQ(env_armed, 0);
    EXPECT_EQ(gl4es_banner, 0);
    std::vector<std::string> log = AmigaRoot::CallLog();
    ASSERT_EQ(log.size(), 27u * 3u);
    for (size_t i = 0; i < 27; i++) {
        EXPECT_EQ(log[3 * i], "AllocVec 2048");
        EXPECT_EQ(log[3 * i + 1], "SystemTags " + kDefaultPush[i]);
        EXPECT_EQ(log[3 * i + 2], "FreeVec");
    }
    EXPECT_EQ(ValueFile("LIBGL_FB"), "2\n");
    EXPECT_EQ(ValueFile("LIBGL_GL"), "20\n");
    EXPECT_EQ(gl4es_settings.usefb, 1);
    // LIBGL_FB 0 in the file switches on usefb only; usefbo is written when the option is 1, as
    // the table of cases shows.
    EXPECT_EQ(gl4es_settings.usefbo, kUntouched);
    EXPECT_EQ(gl4es_settings.quiet, 1);
    EXPECT_EQ(gl4es_settings.nopsa, 1);
    EXPECT_EQ(gl4es_settings.mipmap, 3);
    // The expected names are sorted to match the order in which the variables are listed; they
    // were set in push order.
    EXPECT_EQ(LibglVariables(), [] {
        std::vector<std::string> sorted = kGl4esPushOrder;
        std::sort(sorted.begin(), sorted.end());
        return sorted;
    }());
}

// One option line and all that must follow from it. An option that changes two settings takes two
// rows with the same line.
struct PushCase {
    const char *line;
    const char *option;
    const char *valueFile;  // "<none>": the file is not written
    const char *command;    // "<none>": no command
    int gl4es_settings_t::*setting;
    int expected;
};

// The file's number is often not the number pushed. LIBGL_USEVBO 0, 1 and 2 become 1, 2 and 3, and
// anything outside that range is skipped. For LIBGL_GL only 1 means 21; every other tested value,
// even 21 itself, means 20. LIBGL_FB 1 writes 3 to its value file but 2 to its variable.
TEST_F(Push, OptionValuesToValueFilesCommandsAndSettings) {
    using S = gl4es_settings_t;
    const PushCase cases[] = {
        {"LIBGL_ALPHAHACK 1", "LIBGL_ALPHAHACK", "1\n", "setenv LIBGL_ALPHAHACK 1", &S::alphahack, 1},
        {"LIBGL_ALPHAHACK 2", "LIBGL_ALPHAHACK", "0\n", "setenv LIBGL_ALPHAHACK 0", &S::alphahack, 0},
        {"LIBGL_ES 1", "LIBGL_ES", "2\n", "setenv LIBGL_ES 2", &S::es, 2},
        {"LIBGL_ES 0", "LIBGL_ES", "1\n", "setenv LIBGL_ES 1", &S::es, 1},
        {"LIBGL_FB 1", "LIBGL_FB", "3\n", "setenv LIBGL_FB 2", &S::usefbo, 1},
        {"LIBGL_FB 1", "LIBGL_FB", "3\n", "setenv LIBGL_FB 2", &S::usefb, 1},
        {"LIBGL_FB 0", "LIBGL_FB", "2\n", "setenv LIBGL_FB 1", &S::usefbo, kUntouched},
        {"LIBGL_GL 1", "LIBGL_GL", "21\n", "setenv LIBGL_GL 21", &S::gl, 21},
        {"LIBGL_GL 21", "LIBGL_GL", "20\n", "setenv LIBGL_GL 20", &S::gl, 20},
        {"LIBGL_MIPMAP 1", "LIBGL_MIPMAP", "3\n", "setenv LIBGL_MIPMAP 3", &S::mipmap, 3},
        {"LIBGL_MIPMAP -1", "LIBGL_MIPMAP", "1\n", "setenv LIBGL_MIPMAP 1", &S::mipmap, 1},
        {"LIBGL_USEVBO 0", "LIBGL_USEVBO", "1\n", "setenv LIBGL_USEVBO 1", &S::usevbo, 1},
        {"LIBGL_USEVBO 1", "LIBGL_USEVBO", "2\n", "setenv LIBGL_USEVBO 2", &S::usevbo, 2},
        {"LIBGL_USEVBO 2", "LIBGL_USEVBO", "3\n", "setenv LIBGL_USEVBO 3", &S::usevbo, 3},
        {"LIBGL_USEVBO 3", "LIBGL_USEVBO", "<none>", "<none>", &S::usevbo, kUntouched},
        {"LIBGL_USEVBO -1", "LIBGL_USEVBO", "<none>", "<none>", &S::usevbo, kUntouched},
        {"LIBGL_NOBANNER 2", "LIBGL_NOBANNER", "0\n", "setenv LIBGL_NOBANNER 0", &S::quiet, 0},
        {"LIBGL_NOPSA 0", "LIBGL_NOPSA", "0\n", "setenv LIBGL_NOPSA 0", &S::nopsa, 0},
        {"LIBGL_VSYNC 1", "LIBGL_VSYNC", "1\n", "setenv LIBGL_VSYNC 1", &S::vsync, 1},
        {"LIBGL_BLITFB0 1", "LIBGL_BLITFB0", "1\n", "setenv LIBGL_BLITFB0 1", &S::blitfb0, 1},
        {"LIBGL_NOARBPROGRAM 1", "LIBGL_NOARBPROGRAM", "1\n", "setenv LIBGL_NOARBPROGRAM 1", &S::noarbprogram, 1},
        {"LIBGL_FBOFORCETEX 0", "LIBGL_FBOFORCETEX", "0\n", "setenv LIBGL_FBOFORCETEX 0", &S::fboforcetex, 0},
    };
    for (const PushCase &c : cases) {
        VantelOptions_ResetForTests();
        // An earlier row may have written this value file, and a leftover would hide that the
        // present push wrote none.
        remove((root.VantelFolder() + "/" + c.option).c_str());
        PushWith(std::string(c.line) + "\n");
        EXPECT_EQ(ValueFile(c.option), c.valueFile) << c.line;
        EXPECT_EQ(CommandFor(c.option), c.command) << c.line;
        EXPECT_EQ(gl4es_settings.*c.setting, c.expected) << c.line;
        // A skipped option costs only its own command; the other 26 still run.
        EXPECT_EQ(Commands().size(), std::string(c.command) == "<none>" ? 26u : 27u) << c.line;
    }
}

// Two rounds show that the pair of calls can be repeated: the push disarms, so the next call arms
// again.
TEST_F(Push, CallsAlternateBetweenArmingAndPushing) {
    WriteConfig(kGoldenDefaultFile);
    gl4es_settings.es = kUntouched;
    for (int round = 0; round < 2; round++) {
        ClearCalls();
        initialyzeENV_gl4es();
        EXPECT_EQ(env_armed, 1);
        EXPECT_TRUE(Commands().empty());
        EXPECT_EQ(gl4es_settings.es, kUntouched);
        // Arming writes no value file. The first round finds only the configuration file, the
        // second also the 27 value files left by the first push.
        EXPECT_EQ(AmigaRoot::List(root.VantelFolder()).size(), round == 0 ? 1u : 28u);
        initialyzeENV_gl4es();
        EXPECT_EQ(env_armed, 0);
        EXPECT_EQ(Commands(), kDefaultPush);
        EXPECT_EQ(gl4es_settings.es, 2);
        // Reset so that the next arming call can again be shown to leave the settings alone.
        gl4es_settings.es = kUntouched;
    }
}

// When one buffer cannot be had, only that option's command is lost. Its value file and setting
// are written anyway, and the remaining options go on as usual.
TEST_F(Push, WithoutABufferAnOptionStillGetsItsFileAndSetting) {
    WriteConfig(kGoldenDefaultFile);
    initialyzeENV_gl4es();
    ClearCalls();
    AmigaStub_FailAllocation(3);  // the buffer of the third option, LIBGL_FB
    initialyzeENV_gl4es();
    EXPECT_EQ(Commands().size(), 26u);
    EXPECT_EQ(CommandFor("LIBGL_FB"), "<none>");
    EXPECT_EQ(ValueFile("LIBGL_FB"), "2\n");
    EXPECT_EQ(gl4es_settings.usefb, 1);
    EXPECT_EQ(Variable("LIBGL_FB"), "<none>");
    // The clean-up removes only what was set.
    ClearCalls();
    shutdownENV_gl4es();
    EXPECT_EQ(Commands().size(), 26u);
}

// Uses the same helpers as the push tests, since each clean-up needs something set beforehand.
class CleanUp : public Push {};

// A variable that has nothing to do with the options is put into the environment first and must be
// the only one left afterwards. The clean-up reads the file again, so the value files follow the
// edited numbers while the settings stay as they are.
TEST_F(CleanUp, LeavesTheEnvironmentAsItFoundItAndRewritesTheValueFilesFromTheFile) {
    mkdir(root.Root().c_str(), 0777);
    mkdir(root.Host("ENV").c_str(), 0777);
    ASSERT_TRUE(WriteFile(root.Host("ENV", "Workbench"), "54.1"));
    PushWith("");
    gl4es_banner = 1;
    // Any setting written during the clean-up would replace this number.
    gl4es_settings.es = kUntouched;
    WriteConfig(std::string(kGoldenDefaultFile) + "LIBGL_ES 0\nLIBGL_FB 1\n");
    ClearCalls();
    shutdownENV_gl4es();

    std::vector<std::string> expected;
    // Variables are removed in the order in which they were set.
    for (const std::string &name : kGl4esPushOrder) expected.push_back("unsetenv " + name);
    EXPECT_EQ(Commands(), expected);
    EXPECT_EQ(AmigaRoot::List(root.Host("ENV")), std::vector<std::string>{"Workbench"});
    // LIBGL_ES 0 gives 1 and LIBGL_FB 1 gives 3, by the same conversion as in a push.
    EXPECT_EQ(ValueFile("LIBGL_ES"), "1\n");
    EXPECT_EQ(ValueFile("LIBGL_FB"), "3\n");
    EXPECT_EQ(gl4es_banner, 0);
    EXPECT_EQ(gl4es_settings.es, kUntouched);
    EXPECT_EQ(env_armed, 0);
    std::vector<std::string> log = AmigaRoot::CallLog();
    EXPECT_EQ(log.front(), "AllocVec 2048");
    EXPECT_EQ(log.back(), "FreeVec");
    // The clean-up shares one buffer among all its commands, where the push takes one for each.
    EXPECT_EQ(AmigaStub_ExecCounters()->allocations, 1);

    // Nothing is left to remove.
    ClearCalls();
    // The first clean-up forgets what it removed, so a second issues no commands.
    shutdownENV_gl4es();
    EXPECT_TRUE(Commands().empty());
}

// What to remove is decided by what the push really set, not by what the file says at exit.
TEST_F(CleanUp, RemovesWhatThePushSetEvenWhenTheFileChangedInBetween) {
    // Pushed with LIBGL_USEVBO 0, edited to 7 before exit: the variable still goes.
    PushWith("");
    WriteConfig(std::string(kGoldenDefaultFile) + "LIBGL_USEVBO 7\n");
    shutdownENV_gl4es();
    EXPECT_TRUE(LibglVariables().empty());
    EXPECT_EQ(ValueFile("LIBGL_USEVBO"), "1\n");  // no value file for an out-of-range value

    // Not pushed (LIBGL_USEVBO 3 at start): a variable of that name set by someone else stays.
    VantelOptions_ResetForTests();
    ASSERT_TRUE(WriteFile(root.Host("ENV", "LIBGL_USEVBO"), "2"));
    PushWith("LIBGL_USEVBO 3\n");
    // The default file holds a LIBGL_USEVBO that would be pushed. A clean-up guided by the file
    // would therefore remove the variable that was there before.
    WriteConfig(kGoldenDefaultFile);
    ClearCalls();
    shutdownENV_gl4es();
    EXPECT_EQ(Commands().size(), 26u);
    EXPECT_EQ(LibglVariables(), std::vector<std::string>{"LIBGL_USEVBO"});
}

// A clean-up without its buffer keeps the record of what was set, so the next one can still remove
// all 27 variables.
TEST_F(CleanUp, WithoutABufferNothingIsRemovedUntilALaterCleanUp) {
    PushWith("");
    ClearCalls();
    AmigaStub_FailAllocation(1);
    shutdownENV_gl4es();
    EXPECT_TRUE(Commands().empty());
    EXPECT_EQ(ValueFile("LIBGL_ES"), "2\n");
    EXPECT_EQ(LibglVariables().size(), 27u);
    shutdownENV_gl4es();
    EXPECT_TRUE(LibglVariables().empty());
}

// A single arming call is enough here: the missing file makes the load create it and set the
// variables. The clean-up removes those too, but leaves the armed state at 1, so the next call
// would push.
TEST_F(CleanUp, AFirstRunCleansUpWhatItsCreationPathSet) {
    initialyzeENV_gl4es();  // no file: created, 27 variables set
    EXPECT_EQ(LibglVariables().size(), 27u);
    shutdownENV_gl4es();
    EXPECT_TRUE(LibglVariables().empty());
    EXPECT_EQ(env_armed, 1);
}

// The whole output is compared, so this runs in a child whose text can be captured. The trace
// switch is also turned on there only, and the parent's copy stays off.
TEST_F(Push, TraceLinesFollowTheDebugSwitch) {
    WriteConfig(std::string(kGoldenDefaultFile) + "egldebug 1\nLIBGL_GL 1\n");
    ChildResult child = RunInChild([&] {
        initialyzeENV_gl4es();
        initialyzeENV_gl4es();
        WriteConfig(kGoldenDefaultFile);  // egldebug back to 0: the switch stays on
        initialyzeENV_gl4es();
        shutdownENV_gl4es();
        // Without the file the next load takes the creation path, which adds the write_cfg_egl
        // line to the trace.
        remove(root.ConfigFile().c_str());
        load_cfg_egl();
        printf("#vantel_debug %d\n", vantel_debug);
        return 0;
    });
    ASSERT_EQ(child.exitCode, 0) << child.output;
    // Builds the text of one arming call: a heading, the debug option and every option in push
    // order.
    auto armed = [](int egldebug, int gl) {
        std::string text = "-------- enter on initialyzeENV_gl4es --------\noptions.egldebug == " +
                           std::to_string(egldebug) + "\n";
        // These are the numbers of the options record, not the pushed ones, so LIBGL_GL shows as 1
        // and not 21. It is the seventh entry and the only one that differs between the two files.
        const int values[] = {0, 1, 0, 1, 1, 0, gl, 0, 1, 1, 1, 1, 0, 1, 1, 0, 1, 1, 0, 1, 0, 1, 0, 1, 0, 0, 0};
        for (size_t i = 0; i < kGl4esPushOrder.size(); i++) {
            text += "options." + kGl4esPushOrder[i] + " == " + std::to_string(values[i]) + "\n";
        }
        return text;
    };
    const std::string load = "-------- enter on load_cfg_egl --------\n";
    // The first load leaves no line because the switch is still off while it reads egldebug. From
    // then on each load is traced, including the one inside the clean-up.
    std::string expected = armed(1, 1) + load + "-------- initialyzeENV_gl4es is initialyzed now!! --------\n" +
                           load + armed(0, 0) + "-------- enter on shutdownENV_gl4es --------\n" + load + load +
                           "-------- enter on write_cfg_egl --------\n" + "#vantel_debug 1\n";
    EXPECT_EQ(child.output, expected);
}

// The value has to be exactly 1; other non-zero numbers do not count as on. Both the arming and
// the pushing call run, so neither may turn the switch on.
TEST_F(Push, OnlyEgldebugAtOneTurnsTheTraceSwitchOn) {
    for (const char *value : {"2", "-1", "0"}) {
        VantelOptions_ResetForTests();
        WriteConfig(std::string(kGoldenDefaultFile) + "egldebug " + value + "\n");
        initialyzeENV_gl4es();
        initialyzeENV_gl4es();
        EXPECT_EQ(vantel_debug, 0) << value;
    }
}

// The number in each function's name is what goes into the value file, with no conversion. No
// command runs and no variable is set, so these writers alone do not change the environment.
TEST_F(Push, OneValueWritersWriteOnlyTheirFile) {
    WriteConfig(kGoldenDefaultFile);
    saveENV_LIBGL_FB_3();
    saveENV_LIBGL_GL_21();
    saveENV_LIBGL_USEVBO_3();
    saveENV_LIBGL_NOARBPROGRAM_0();
    saveENV_LIBGL_ALPHAHACK_1();
    EXPECT_EQ(ValueFile("LIBGL_FB"), "3\n");
    EXPECT_EQ(ValueFile("LIBGL_GL"), "21\n");
    EXPECT_EQ(ValueFile("LIBGL_USEVBO"), "3\n");
    EXPECT_EQ(ValueFile("LIBGL_NOARBPROGRAM"), "0\n");
    EXPECT_EQ(ValueFile("LIBGL_ALPHAHACK"), "1\n");
    EXPECT_TRUE(Commands().empty());
    EXPECT_TRUE(LibglVariables().empty());
    // The configuration file and the five value files just written.
    EXPECT_EQ(AmigaRoot::List(root.VantelFolder()).size(), 6u);
}

}  // namespace
}  // namespace velkarn_test
