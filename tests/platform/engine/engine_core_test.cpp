// The engine stand-in's pieces that the server side relies on: settings and their flags, bounded
// formatting, folders and listings, the command line and console tokenizer, the command buffer.

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/engine/engine_stub.h"
#include "platform/engine/qcommon.h"
#include "platform/engine/sys.h"
#include "tests/common/child_process.h"
#include "tests/common/console_capture.h"
#include "tests/common/temp_dir.h"

namespace {

using velkarn_test::ConsoleCapture;
using velkarn_test::TempDir;

// These tests exercise the engine's basic services one at a time: settings, formatting, folders,
// command text and the clock. Settings and the command buffer are global, so the fixture drops all
// settings before a test and clears both afterwards. The console capture collects what the engine
// prints, and several tests compare that text exactly, so an extra message would fail them.
// Registered commands and the manual clock are not undone by the fixture; the tests that use them
// restore them.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override { Cvar_Shutdown(); }
    void TearDown() override {
        Cbuf_Clear();
        Cvar_Shutdown();
    }
    ConsoleCapture console_;
};

TEST_F(EngineTest, ProtectedSettingsRefuseTheGameModule) {
    Cvar_Get("sv_ladderUrl", "", CVAR_ARCHIVE | CVAR_PROTECTED);
    Cvar_Get("sv_ladderApiKey", "", CVAR_TEMP | CVAR_PROTECTED);
    Cvar_Get("net_caFile", "", CVAR_INIT | CVAR_PROTECTED);
    // The one setting here without CVAR_PROTECTED, and the one a game module may change. The flags
    // combined with it on the other three make no difference to the refusal.
    Cvar_Get("sv_ladderEnabled", "0", CVAR_ARCHIVE);
    EXPECT_FALSE(Cvar_SetFromModule("sv_ladderUrl", "http://elsewhere/"));
    EXPECT_FALSE(Cvar_SetFromModule("sv_ladderApiKey", "stolen"));
    EXPECT_FALSE(Cvar_SetFromModule("net_caFile", "/tmp/ca.pem"));
    EXPECT_TRUE(Cvar_SetFromModule("sv_ladderEnabled", "1"));
    EXPECT_STREQ(Cvar_LookupString("sv_ladderUrl"), "");
    EXPECT_STREQ(Cvar_LookupString("sv_ladderApiKey"), "");
    EXPECT_EQ(Cvar_VariableIntegerValue("sv_ladderEnabled"), 1);
    EXPECT_TRUE(console_.Contains("sv_ladderUrl is protected and cannot be changed by a game module.\n"));
    // The console and the command line may set the protected ones, not the init-only ones.
    Cvar_SetFromConsole("sv_ladderApiKey", "mine");
    Cvar_SetFromConsole("net_caFile", "/x");
    EXPECT_STREQ(Cvar_LookupString("sv_ladderApiKey"), "mine");
    EXPECT_STREQ(Cvar_LookupString("net_caFile"), "");
    EXPECT_TRUE(console_.Contains("net_caFile is read only.\n"));
    // A setting first made on the command line takes its owner's flags and keeps its value.
    Cvar_SetString("sv_telemetryMaxBatch", "3");
    cvar_t *var = Cvar_Get("sv_telemetryMaxBatch", "8", CVAR_ARCHIVE);
    // The value given before the owner's Cvar_Get wins over the default of 8, which is kept as the
    // reset value.
    EXPECT_EQ(var->integer, 3);
    EXPECT_EQ(var->flags, CVAR_ARCHIVE);
    EXPECT_STREQ(var->resetString, "8");
    // Names are matched without regard to case, so both spellings find the same setting.
    EXPECT_EQ(Cvar_Find("SV_LADDERURL"), Cvar_Find("sv_ladderUrl"));
}

TEST_F(EngineTest, ComSprintfWarnsWhenItCuts) {
    char text[8];
    EXPECT_EQ(Com_sprintf(text, sizeof(text), "%s", "1234567"), 7);
    EXPECT_EQ(console_.Text(), "");
    // The result is the length the whole text would have had, 9, while the buffer keeps 7
    // characters and the terminator. The message counts the terminator, hence 10 bytes.
    EXPECT_EQ(Com_sprintf(text, sizeof(text), "%s", "123456789"), 9);
    EXPECT_STREQ(text, "1234567");
    EXPECT_EQ(console_.Text(), "Com_sprintf: Output length 8 too short, require 10 bytes.\n");
}

TEST_F(EngineTest, ListDirectoryTakesFilesByExtension) {
    TempDir dir;
    // The extension must end the name and is compared without regard to case: "B.JSON" is taken,
    // "c.json.tmp" and the bare "json" are not. A leading dot does not hide a file.
    for (const char *name : {"a.json", "B.JSON", ".hidden.json", "c.json.tmp", "d.txt", "json"}) {
        ASSERT_TRUE(velkarn_test::WriteFile(dir / name, "x"));
    }
    // Its name matches, but it is a folder and must stay out of the list.
    std::filesystem::create_directory(dir / "folder.json");
    int count = -1;
    char **list = Sys_ListDirectory(dir.Path().c_str(), ".json", &count);
    ASSERT_NE(list, nullptr);
    std::vector<std::string> names;
    for (int i = 0; i < count; i++) names.emplace_back(list[i]);
    // The list ends with a null entry that the count leaves out.
    EXPECT_EQ(list[count], nullptr);
    Sys_FreeDirectoryList(list);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{".hidden.json", "B.JSON", "a.json"}));

    // No match and a missing folder both give a null list, so there is nothing to free.
    EXPECT_EQ(Sys_ListDirectory(dir.Path().c_str(), ".none", &count), nullptr);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(Sys_ListDirectory((dir / "missing").c_str(), ".json", &count), nullptr);

    TempDir many;
    for (int i = 0; i < 4100; i++) ASSERT_TRUE(velkarn_test::WriteFile(many / (std::to_string(i) + ".json"), ""));
    list = Sys_ListDirectory(many.Path().c_str(), ".json", &count);
    // A listing stops at 4095 names, so 5 of the 4100 files are dropped. With the closing null
    // that makes 4096 entries.
    EXPECT_EQ(count, 4095);
    Sys_FreeDirectoryList(list);
}

TEST_F(EngineTest, FoldersAndCreatePath) {
    TempDir dir;
    std::string nested = dir / "a/b/c/file.json";
    // The result is true for a refusal and false for success. The part after the last slash is
    // taken as a file name and not created.
    EXPECT_FALSE(FS_CreatePath(nested.c_str()));
    EXPECT_TRUE(std::filesystem::is_directory(dir / "a/b/c"));
    EXPECT_FALSE(std::filesystem::exists(nested));
    // A path with ".." is refused as a whole, before any folder of it is made.
    EXPECT_TRUE(FS_CreatePath((dir / "a/../x/f").c_str()));
    EXPECT_TRUE(console_.Contains("WARNING: refusing to create relative path"));
    EXPECT_FALSE(std::filesystem::exists(dir / "x"));

    EXPECT_TRUE(Sys_MakeDirectory((dir / "a").c_str()));  // exists: success
    ASSERT_TRUE(velkarn_test::WriteFile(dir / "file", "x"));
    // Existing is not enough: a plain file of that name is a failure, as is a folder below it.
    EXPECT_FALSE(Sys_MakeDirectory((dir / "file").c_str()));
    EXPECT_FALSE(Sys_MakeDirectory((dir / "file/sub").c_str()));
    EXPECT_EQ(Sys_OpenFile((dir / "a").c_str(), "rb"), nullptr);
    EXPECT_EQ(errno, EISDIR);

    // A folder that cannot be made is the engine's fatal error.
    std::string blocked = dir / "file/sub/f";
    // The fatal error ends the process, so it runs in a child. Had FS_CreatePath come back, the
    // exit code would be 0 and not 1.
    auto result = velkarn_test::RunInChild([&] {
        Com_SetPrintHook(nullptr);  // the child prints to its own output
        FS_CreatePath(blocked.c_str());
        return 0;
    });
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.output.find("Error: FS_CreatePath: failed to create path"), std::string::npos) << result.output;
}

TEST_F(EngineTest, TokenizerGroupsQuotesAndStopsAtComments) {
    struct Case {
        const char *text;
        // Outside quotes "//" starts a comment even inside a word, which cuts an unquoted address
        // down to "http:". An opening quote also starts a new word without a space before it, so
        // a"b" gives two.
        std::vector<std::string> words;
    } cases[] = {
        {"set a b", {"set", "a", "b"}},
        {"set sv_ladderUrl \"http://127.0.0.1:8080/api\"", {"set", "sv_ladderUrl", "http://127.0.0.1:8080/api"}},
        {"set sv_ladderUrl http://127.0.0.1/api", {"set", "sv_ladderUrl", "http:"}},
        {"  say \"two words\"  // a comment", {"say", "two words"}},
        {"a\"b\"", {"a", "b"}},
        {"", {}},
    };
    for (const Case &c : cases) {
        Cmd_TokenizeString(c.text);
        std::vector<std::string> words;
        for (int i = 0; i < Cmd_ArgumentCount(); i++) words.emplace_back(Cmd_Argument(i));
        EXPECT_EQ(words, c.words) << c.text;
    }
    Cmd_TokenizeString("echo one two");
    EXPECT_STREQ(Cmd_ArgumentsFrom(1), "one two");
    // An index past the last word gives an empty string, not null.
    EXPECT_STREQ(Cmd_Argument(9), "");
}

// A command is a plain function without parameters, so it reports through these globals, and the
// test sets the counter to zero before use.
int commandRuns;
std::string lastArgument;
void CountCommand() {
    commandRuns++;
    lastArgument = Cmd_Argument(1);
}

TEST_F(EngineTest, CommandBufferSplitsAndWaits) {
    commandRuns = 0;
    Cmd_RemoveCommand("count");
    Cmd_AddCommand("count", CountCommand);
    Cvar_Get("sv_fps", "20", CVAR_TEMP);
    // A semicolon splits commands except inside quotes, where "2;3" stays one argument. The
    // comment runs to the end of its line and takes "count 5" with it, so three runs are expected
    // in all.
    Cbuf_AddText("count 1; count \"2;3\"\nwait 3\ncount 4 // ; count 5\n");
    Cbuf_Execute();
    EXPECT_EQ(commandRuns, 2);
    EXPECT_EQ(lastArgument, "2;3");
    // The first call runs two commands and stops at the wait. The next three calls use up the wait
    // without running anything, and the fourth reaches "count 4".
    for (int frame = 0; frame < 3; frame++) {
        EXPECT_TRUE(Cbuf_Waiting());
        Cbuf_Execute();
        EXPECT_EQ(commandRuns, 2) << frame;
    }
    Cbuf_Execute();
    EXPECT_EQ(commandRuns, 3);
    EXPECT_EQ(lastArgument, "4");

    // A setting's name alone prints its value, and with an argument it sets the value silently.
    // That is why four lines of input give three of output.
    Cmd_ExecuteString("sv_fps");
    Cmd_ExecuteString("sv_fps 30");
    Cmd_ExecuteString("sv_fps");
    Cmd_ExecuteString("nosuchthing");
    EXPECT_EQ(console_.Text(), "\"sv_fps\" is:\"20\"\n\"sv_fps\" is:\"30\"\nUnknown command \"nosuchthing\"\n");
    Cmd_RemoveCommand("count");
}

TEST_F(EngineTest, ManualClockWraps) {
    Sys_SetManualClock(qtrue, 0x7FFFFFFF);
    // The clock wraps from the largest int to the smallest, so callers should compare differences
    // and not absolute times.
    Sys_AdvanceClock(1);
    EXPECT_EQ(Sys_ElapsedMilliseconds(), static_cast<int>(0x80000000u));
    // Returns to the real clock, without which the elapsed time measured below would not follow
    // the sleep.
    Sys_SetManualClock(qfalse, 0);
    int a = Sys_ElapsedMilliseconds();
    Sys_Sleep(5);
    EXPECT_GE(Sys_ElapsedMilliseconds() - a, 5);
}

}  // namespace
