// Game system call 46 as the engine's dispatcher hands it over: a module address, tested against
// the module's data area and copied out before the record is read.

#include <algorithm>
#include <cstring>

#include "platform/engine/qcommon.h"
#include "platform/engine/server.h"
#include "platform/engine/engine_stub.h"
#include "platform/engine/sys.h"
#include "tests/common/temp_dir.h"
#include "tests/game/ladder/ladder_fixture.h"

namespace ladder_test {
namespace {

class SystemCallTest : public LadderTest {
protected:
    void SetUp() override {
        LadderTest::SetUp();
        // Accepted records end as stored reports; nothing is delivered.
        Sys_SetManualClock(qtrue, 0x46);
        Enable("http://127.0.0.1:1/m");
        Ladder_Init();
    }
};

// Under UBSan a read through the odd address ends the test.
TEST_F(SystemCallTest, RecordAtAnOddAddressIsCopiedBeforeItIsRead) {
    auto record = MakeRecord("odd", 3);
    record->players[2].score = 77;
    record->players[1].kdRatio = 2.5f;
    const intptr_t address = 0x2001;
    memcpy(gvm->dataBase + address, record.get(), sizeof(ladderMatch_t));
    EXPECT_EQ(Ladder_SubmitMatchTrap(gvm, address), 0);
    ASSERT_EQ(SpoolFiles(), std::vector<std::string>{"match-00000046-00-odd.json"});
    std::string stored;
    ASSERT_TRUE(velkarn_test::ReadFile(Outbox() + "/" + SpoolFiles()[0], &stored));
    char *text = nullptr;
    int length = 0;
    ASSERT_TRUE(Ladder_SerializeMatch(record.get(), &text, &length));
    EXPECT_EQ(stored, std::string(text, static_cast<size_t>(length)));
    Z_Free(text);
    memset(gvm->dataBase + address, 0, sizeof(ladderMatch_t));
}

TEST_F(SystemCallTest, OnlyARecordWhollyInsideTheDataAreaCounts) {
    alignas(16) static uint8_t small[32768];  // a data area too small for any record
    vm_t tiny = {};
    tiny.dataBase = small;
    tiny.dataMask = sizeof(small) - 1;
    vm_t noData = {};
    noData.dataMask = 0xFFFFF;
    const intptr_t lastFit = gvm->dataMask + 1 - static_cast<intptr_t>(sizeof(ladderMatch_t));
    struct Case {
        const char *name;
        vm_t *vm;
        intptr_t address;
        bool accepted;
    } cases[] = {
        {"no machine", nullptr, 64, false},
        {"no data area", &noData, 64, false},
        {"area smaller than a record", &tiny, 4, false},
        {"null address", gvm, 0, false},
        {"one byte past the end", gvm, lastFit + 1, false},
        {"last byte at the end", gvm, lastFit, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A valid record starts at the address, as far as the area reaches.
        if (c.vm && c.vm->dataBase && c.address > 0) {
            size_t room = static_cast<size_t>(c.vm->dataMask + 1 - c.address);
            auto record = MakeRecord("edge", 1);
            memcpy(c.vm->dataBase + c.address, record.get(), std::min(room, sizeof(ladderMatch_t)));
        }
        EXPECT_EQ(Ladder_SubmitMatchTrap(c.vm, c.address), 0);
        EXPECT_EQ(Ladder_GetState()->queuedCount + (Ladder_GetState()->inFlight ? 1 : 0), c.accepted ? 1 : 0);
        memset(gvm->dataBase, 0, static_cast<size_t>(gvm->dataMask) + 1);
    }
}

}  // namespace
}  // namespace ladder_test
