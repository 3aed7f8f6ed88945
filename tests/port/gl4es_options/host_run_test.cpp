// The real program on the stand-ins: velkarn-host runs gl4es's constructor before main and its
// destructor at exit, so the option layer's files and variables are there while it runs and the
// variables are gone after it.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "tests/common/child_process.h"
#include "tests/common/temp_dir.h"
#include "tests/platform/amiga/amiga_root.h"
#include "tests/port/gl4es_options/golden_default_cfg.h"

// Launches the built program as a child process on a temporary root and judges it by the files
// found there from the host side. The first test waits for each run to end, once on an empty root
// and once on the root that run filled. The second spawns the program itself, polls the ENV folder
// until the variables appear, then waits for the end. Both require the stored files to remain and
// the LIBGL_ variables to be gone.
extern char **environ;

namespace velkarn_test {
namespace {

// The numbers as the option folder stores them, each ending in a newline, which a variable in ENV
// does not have. LIBGL_FB is 2 here but 1 as a variable, so this table cannot serve to check ENV.
const std::vector<std::pair<std::string, std::string>> kDefaultValueFiles = {
    {"LIBGL_ALPHAHACK", "0\n"}, {"LIBGL_BLITFB0", "0\n"},     {"LIBGL_ES", "2\n"},         {"LIBGL_FB", "2\n"},
    {"LIBGL_BLITFULLSCREEN", "1\n"}, {"LIBGL_FORCENPOT", "1\n"}, {"LIBGL_FPS", "0\n"},    {"LIBGL_GL", "20\n"},
    {"LIBGL_LOGSHADERERROR", "0\n"}, {"LIBGL_MIPMAP", "3\n"},  {"LIBGL_NODOWNSAMPLING", "1\n"},
    {"LIBGL_NOLUMALPHA", "1\n"}, {"LIBGL_NOVAOCACHE", "1\n"}, {"LIBGL_RECYCLEFBO", "0\n"},
    {"LIBGL_SILENTSTUB", "1\n"}, {"LIBGL_STACKTRACE", "1\n"}, {"LIBGL_TEXCOPY", "0\n"},
    {"LIBGL_FBOFORCETEX", "1\n"}, {"LIBGL_VABGRA", "1\n"},   {"LIBGL_VSYNC", "0\n"},     {"LIBGL_BLENDCOLOR", "1\n"},
    {"LIBGL_BLENDHACK", "0\n"},  {"LIBGL_NOBANNER", "1\n"},  {"LIBGL_NOHIGHP", "0\n"},   {"LIBGL_NOPSA", "1\n"},
    {"LIBGL_USEVBO", "1\n"},     {"LIBGL_NOARBPROGRAM", "0\n"},
};

class HostRun : public ::testing::Test {
protected:
    // Only home_ is created. root_ is just a path at this point, so the first run starts without a
    // root folder.
    void SetUp() override {
        root_ = dir_ / "amiga";
        home_ = dir_ / "home";
        mkdir(home_.c_str(), 0777);
    }
    std::string Vantel(const std::string &name = "") const {
        return root_ + "/SYS/Prefs/Env-Archive/Vantel" + (name.empty() ? "" : "/" + name);
    }
    // rfind with position 0 matches at the start of the name only, so other entries in ENV do not
    // disturb the count.
    std::vector<std::string> LibglVariables() const {
        std::vector<std::string> names;
        for (const std::string &name : AmigaRoot::List(root_ + "/ENV")) {
            if (name.rfind("LIBGL_", 0) == 0) names.push_back(name);
        }
        return names;
    }
    // A failed ASSERT leaves this helper, not the calling test. The 28 entries are the
    // configuration file and the 27 value files, so one file too many fails as well.
    void ExpectDefaultFiles() const {
        std::string content;
        ASSERT_TRUE(ReadFile(Vantel("vantel.cfg"), &content));
        EXPECT_EQ(content, kGoldenDefaultFile);
        for (const auto &[name, value] : kDefaultValueFiles) {
            ASSERT_TRUE(ReadFile(Vantel(name), &content)) << name;
            EXPECT_EQ(content, value) << name;
        }
        EXPECT_EQ(AmigaRoot::List(Vantel()).size(), 28u);
    }
    std::vector<std::string> Environment() const {
        return {"VELKARN_AMIGA_ROOT=" + root_, "SDL_VIDEODRIVER=dummy"};
    }

    TempDir dir_;
    std::string root_, home_;
};

TEST_F(HostRun, QuitOnAnEmptyRootLeavesTheDefaultFilesAndNoVariable) {
    ChildResult run = RunProgram(VELKARN_HOST_PATH, {"+set", "fs_homepath", home_, "+quit"}, Environment());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    ExpectDefaultFiles();
    EXPECT_TRUE(LibglVariables().empty());
    EXPECT_EQ(run.output.find("LIBGL: "), std::string::npos);
    EXPECT_EQ(run.output.find("SystemTags"), std::string::npos) << run.output;

    // A second run finds the file: the same files, still no variable afterwards.
    run = RunProgram(VELKARN_HOST_PATH, {"+set", "fs_homepath", home_, "+quit"}, Environment());
    ASSERT_EQ(run.exitCode, 0) << run.output;
    ExpectDefaultFiles();
    EXPECT_TRUE(LibglVariables().empty());
}

TEST_F(HostRun, WhileItRunsTheEnvironmentHoldsThePushedVariables) {
    std::vector<std::string> args = {VELKARN_HOST_PATH, "+set", "fs_homepath", home_, "+wait", "40", "+quit"};
    std::vector<char *> argv;
    for (std::string &a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The child gets exactly this environment, so the inherited one is copied first. The pointers
    // are taken in a second pass, because growing env could move its strings and leave earlier
    // pointers dangling.
    std::vector<std::string> env;
    for (char **e = environ; *e; e++) env.push_back(*e);
    for (const std::string &e : Environment()) env.push_back(e);
    std::vector<char *> envp;
    for (std::string &e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);

    // The push ends the constructor: poll until all 27 variables are there, while the program runs.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool running = true;
    int status = 0;
    // With WNOHANG waitpid returns 0 while the child lives and its pid once it has ended and been
    // reaped. After that the blocking wait further down must not run, so the assertion on running
    // returns first.
    while (LibglVariables().size() < 27 && std::chrono::steady_clock::now() < deadline) {
        if (waitpid(pid, &status, WNOHANG) == pid) {
            running = false;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(running) << "velkarn-host ended before the check";
    std::vector<std::string> variables = LibglVariables();
    // A deadline that passed shows up here as a smaller count. As an EXPECT it lets the test go on
    // and reap the child.
    EXPECT_EQ(variables.size(), 27u);
    std::string value;
    // 1 from the first run's command and from the push alike: a first run that set 2 would give
    // gl4es framebuffer objects as well, unlike every later run with the same stored LIBGL_FB 0.
    EXPECT_TRUE(ReadFile(root_ + "/ENV/LIBGL_FB", &value));
    EXPECT_EQ(value, "1");
    EXPECT_TRUE(ReadFile(root_ + "/ENV/LIBGL_GL", &value));
    EXPECT_EQ(value, "20");

    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(LibglVariables().empty());
    ExpectDefaultFiles();
}

}  // namespace
}  // namespace velkarn_test
