/*
 * Starts each uploader test from reset uploader, clock and cvar state, and checks at the end that
 * no zone blocks leaked. In between, the pumps run frames on the test's own thread until a
 * condition holds. Tests then judge the outcome by the captured console text and the spool
 * folder's file names.
 */
#include "platform/engine/engine_stub.h"
#include "tests/game/ladder/ladder_fixture.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/engine/qcommon.h"
#include "platform/engine/sys.h"
#include "tests/common/http_server.h"

namespace ladder_test {

std::unique_ptr<ladderMatch_t> MakeRecord(const std::string &matchId, int players) {
    auto record = std::make_unique<ladderMatch_t>();
    memset(record.get(), 0, sizeof(ladderMatch_t));
    record->valid = 1;
    // The record is zeroed, so a shorter id is zero-padded and "" leaves the field all zeros; a
    // longer one is cut.
    memcpy(record->matchId, matchId.data(), std::min(matchId.size(), sizeof(record->matchId)));
    record->playerCount = players;
    for (int i = 0; i < players && i < LADDER_MAX_PLAYERS; i++) {
        record->players[i].clientNum = i;
        snprintf(record->players[i].name, sizeof(record->players[i].name), "player%d", i);
    }
    return record;
}

void LadderTest::SetUp() {
    Ladder_ResetForTests();
    Sys_SetManualClock(qfalse, 0);
    Cvar_Shutdown();
    Cvar_Get("developer", "0", CVAR_TEMP);
    Cvar_Get("fs_homepath", home_.Path().c_str(), CVAR_INIT | CVAR_PROTECTED);
    Cvar_Get("net_caFile", velkarn_test::TestCaFile().c_str(), CVAR_INIT | CVAR_PROTECTED);
    // Taken after the cvars above are registered and compared before Cvar_Shutdown, so whatever
    // they hold counts on both sides.
    liveBlocksBefore_ = Z_LiveBlocks();
}

void LadderTest::TearDown() {
    // A test stopped by a failed ASSERT can leave its disk fault set.
    Sys_SetDiskFault(SYS_DISK_OK);
    Ladder_ResetForTests();
    Sys_SetManualClock(qfalse, 0);
    Z_InjectFailure(0, qfalse);
    EXPECT_EQ(Z_LiveBlocks(), liveBlocksBefore_) << "zone blocks leaked";
    Cvar_Shutdown();
}

void LadderTest::RegisterSettings() { Ladder_RegisterSettings(); }

// Leaves Ladder_Init to the caller, so a test can fill the disk first.
void LadderTest::Enable(const std::string &url) {
    RegisterSettings();
    Cvar_SetString("sv_ladderEnabled", "1");
    Cvar_SetString("sv_ladderUrl", url.c_str());
}

std::vector<std::string> LadderTest::SpoolFiles() const {
    std::vector<std::string> names;
    DIR *dir = opendir(Outbox().c_str());
    if (!dir) return names;
    while (dirent *entry = readdir(dir)) {
        if (strcmp(entry->d_name, ".") && strcmp(entry->d_name, "..")) names.emplace_back(entry->d_name);
    }
    closedir(dir);
    // readdir promises no order.
    std::sort(names.begin(), names.end());
    return names;
}

bool LadderTest::PumpUntil(const std::function<bool()> &condition, int timeoutMs) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        Ladder_Frame();
        if (condition()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // With a timeout of 0 no frame runs and this check alone decides.
    return condition();
}

bool LadderTest::PumpUntilIdle(int timeoutMs) {
    return PumpUntil([] { return Ladder_GetState()->inFlight == nullptr; }, timeoutMs);
}

int LadderTest::Count(const std::string &needle) const {
    std::string text = console_.Text();
    int n = 0;
    // Stepping by one counts overlaps: "aa" in "aaa" is found at 0 and 1, giving 2.
    for (size_t pos = text.find(needle); pos != std::string::npos; pos = text.find(needle, pos + 1)) n++;
    return n;
}

}  // namespace ladder_test
