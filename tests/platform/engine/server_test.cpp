// The server side: its settings, the game module's data area and system call 46, and the
// console command that stands in for the module.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "game/ladder/ladder_local.h"
#include "platform/engine/engine.h"
#include "platform/engine/engine_stub.h"
#include "platform/engine/server.h"
#include "platform/engine/sys.h"
#include "tests/common/child_process.h"
#include "tests/common/console_capture.h"
#include "tests/common/temp_dir.h"

namespace {

using velkarn_test::ConsoleCapture;
using velkarn_test::TempDir;

// Every test here starts from freshly registered settings and a zeroed module data area. Whether
// system call 46 took a record can't be read from its result, so the tests look for a console
// message instead.
class ServerTest : public ::testing::Test {
protected:
    // The order matters: fs_homepath has to name the temporary folder before SV_InitModule runs,
    // because the ladder's outbox folder is created below it.
    void SetUp() override {
        Ladder_ResetForTests();
        Cvar_Shutdown();
        Cvar_Get("fs_homepath", home_.Path().c_str(), CVAR_INIT | CVAR_PROTECTED);
        SV_InitModule();
        // Accepted records show as the missing-address message: no transfer is ever made.
        Cvar_SetString("sv_ladderEnabled", "1");
        // dataMask is the size of the area less one, so adding 1 covers the last byte too.
        // Clearing the area keeps a record placed by an earlier test from being found.
        memset(gvm->dataBase, 0, static_cast<size_t>(gvm->dataMask) + 1);
    }
    void TearDown() override {
        SV_ShutdownServer();
        Ladder_ResetForTests();
        Cvar_Shutdown();
    }
    int DataSize() const { return gvm->dataMask + 1; }
    // Places a valid record at a module address (as much of it as fits) and makes system call 46.
    intptr_t Submit(intptr_t address) {
        // An address outside the area is still passed to the system call, but nothing is written
        // for it. Near the end the copy is cut to the room left: at size - 4 just four bytes are
        // copied, so the test itself stays inside the area.
        if (address > 0 && address < DataSize()) {
            ladderMatch_t record{};
            record.valid = 1;
            strcpy(record.matchId, "vm");
            size_t room = static_cast<size_t>(DataSize() - address);
            memcpy(gvm->dataBase + address, &record, std::min(room, sizeof(record)));
        }
        intptr_t args[2] = {G_SUBMIT_LADDER_MATCH, address};
        return gvm->systemCall(args);
    }
    // An accepted record gets as far as the check of the empty sv_ladderUrl, which prints this
    // message. Asking also clears the console and resets the ladder, so the next answer covers
    // just what happens after this one.
    bool Accepted() {
        bool seen = console_.Contains("Ladder: sv_ladderUrl is not set, dropping payload\n");
        console_.Clear();
        Ladder_ResetForTests();  // the message shows once per initialisation
        return seen;
    }
    TempDir home_;
    ConsoleCapture console_;
};

TEST_F(ServerTest, SettingsAsRegistered) {
    struct Case {
        const char *name, *value;
        int flags;
    } cases[] = {
        {"sv_ladderEnabled", "1", CVAR_ARCHIVE},  // set by SetUp
        {"sv_ladderUrl", "", CVAR_ARCHIVE | CVAR_PROTECTED},
        {"sv_ladderApiKey", "", CVAR_TEMP | CVAR_PROTECTED},
        {"sv_telemetryMaxBatch", "8", CVAR_ARCHIVE},
    };
    for (const Case &c : cases) {
        cvar_t *var = Cvar_Find(c.name);
        ASSERT_NE(var, nullptr) << c.name;
        EXPECT_STREQ(var->string, c.value) << c.name;
        // The flags are compared as a whole, so an extra flag fails as surely as a missing one.
        EXPECT_EQ(var->flags, c.flags) << c.name;
    }
    EXPECT_TRUE(Ladder_GetState()->initialised);
    EXPECT_TRUE(std::filesystem::is_directory(home_ / "telemetry/outbox"));
    // TearDown calls this again, so a second shutdown has to be harmless.
    SV_ShutdownServer();
    EXPECT_FALSE(Ladder_GetState()->initialised);
}

TEST_F(ServerTest, SystemCall46TakesOnlyRecordsInsideTheDataArea) {
    // The last address that can be accepted is the one where the record ends exactly with the
    // area. One byte further and its tail would lie outside, so size - record passes and size -
    // record + 1 does not.
    const intptr_t size = DataSize();
    const intptr_t record = static_cast<intptr_t>(sizeof(ladderMatch_t));
    struct Case {
        intptr_t address;
        bool accepted;
    } cases[] = {
        {0, false},
        {4, true},
        {size - record, true},
        {size - record + 1, false},
        {size - 4, false},
        {size, false},
        {size + 4, false},  // would wrap into the area through the mask
        {-4, false},
        {INTPTR_MAX, false},
    };
    for (const Case &c : cases) {
        // The call returns 0 for refused and accepted addresses alike.
        EXPECT_EQ(Submit(c.address), 0) << c.address;
        EXPECT_EQ(Accepted(), c.accepted) << c.address;
    }
    // A record whose valid word is 0 is nothing.
    Submit(64);
    reinterpret_cast<ladderMatch_t *>(gvm->dataBase + 64)->valid = 0;
    Accepted();
    intptr_t args[2] = {G_SUBMIT_LADDER_MATCH, 64};
    EXPECT_EQ(SV_GameTrapDispatch(args), 0);
    EXPECT_FALSE(Accepted());
}

TEST_F(ServerTest, HostPointer) {
    // Address 0 stands for a null pointer. Other addresses are masked into the area: size + 16
    // comes out as 16. A masked pointer therefore says nothing about whether the address was in
    // range.
    EXPECT_EQ(VM_HostPointer(gvm, 0), nullptr);
    EXPECT_EQ(VM_HostPointer(gvm, 16), gvm->dataBase + 16);
    EXPECT_EQ(VM_HostPointer(gvm, DataSize() + 16), gvm->dataBase + 16);
    EXPECT_EQ(gvm->dataAlloc, DataSize());
    // With a power of two, size & (size - 1) is 0, which is what lets the mask replace a division.
    EXPECT_EQ(DataSize() & gvm->dataMask, 0) << "a power of two";
}

TEST_F(ServerTest, SubmitMatchCommand) {
    ladderMatch_t record{};
    record.valid = 1;
    std::string good = home_ / "m.bin";
    ASSERT_TRUE(velkarn_test::WriteFile(good, std::string(reinterpret_cast<const char *>(&record), sizeof(record))));
    std::string shortFile = home_ / "short.bin";
    ASSERT_TRUE(velkarn_test::WriteFile(shortFile, "abc"));

    // The console text is compared whole in the failing cases, so it is cleared after each one.
    Cmd_ExecuteString("submitmatch");
    EXPECT_EQ(console_.Text(), "usage: submitmatch <file>\n");
    console_.Clear();
    Cmd_ExecuteString(("submitmatch " + shortFile).c_str());
    EXPECT_EQ(console_.Text(), "submitmatch: " + shortFile + " is 3 bytes; a match record is 39732 bytes\n");
    console_.Clear();
    Cmd_ExecuteString(("submitmatch " + home_.Path() + "/missing.bin").c_str());
    EXPECT_EQ(console_.Text(), "submitmatch: cannot open " + home_.Path() + "/missing.bin (No such file or directory)\n");
    console_.Clear();
    Cmd_ExecuteString(("submitmatch " + good).c_str());
    EXPECT_TRUE(Accepted());
    // The command puts the file's bytes into the module's data area before the call, as the module
    // itself would have done.
    EXPECT_EQ(memcmp(gvm->dataBase + SV_SUBMITMATCH_ADDRESS, &record, sizeof(record)), 0);
}

TEST_F(ServerTest, UnknownSystemCallIsAnError) {
    // The error ends the process with exit code 1, hence the child. An exit code of 0 would mean
    // the dispatcher had returned.
    auto result = velkarn_test::RunInChild([] {
        Com_SetPrintHook(nullptr);  // the child prints to its own output
        intptr_t args[2] = {9999, 0};
        SV_GameTrapDispatch(args);
        return 0;
    });
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.output.find("Bad game system trap: 9999"), std::string::npos) << result.output;
}

}  // namespace
