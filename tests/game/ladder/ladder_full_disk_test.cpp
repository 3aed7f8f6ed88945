// A full disk: a report whose spool write fails lives in memory only, is stored as soon as a
// later try finds room, and is named at shutdown when it never could be. Each scenario runs on the
// engine's file layer made to fail and on a real small tmpfs (in a mount namespace of its own, when
// this machine allows one).

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/engine/engine_stub.h"
#include "platform/engine/qcommon.h"
#include "tests/common/child_process.h"
#include "tests/game/ladder/ladder_fixture.h"

namespace ladder_test {
namespace {

using velkarn_test::ReadFile;

// How a disk is filled up and given room again.
struct Disk {
    const char *name;
    sysDiskFault_t fault;      // what runs out
    const char *tmpfsOptions;  // null: the engine's file layer is made to fail instead of a tmpfs
};

const Disk kDisks[] = {
    {"file layer without free blocks", SYS_DISK_NO_SPACE, nullptr},
    {"file layer without free inodes", SYS_DISK_NO_INODES, nullptr},
    {"tmpfs without free blocks", SYS_DISK_NO_SPACE, "size=64k"},
    {"tmpfs without free inodes", SYS_DISK_NO_INODES, "nr_inodes=16"},
};

enum class Scenario {
    kRoomBeforeTheNextTry,    // room comes back, then the upload fails and the report is rescheduled
    kFullUntilShutdown,       // no room at any try: named at shutdown
    kRoomBeforeShutdown,      // room comes back with no try in between: stored at shutdown
    kFullFromStartUp,         // full before the uploader made its folders; room before the next try
};

const char *ScenarioName(Scenario s) {
    switch (s) {
    case Scenario::kRoomBeforeTheNextTry: return "room before the next try";
    case Scenario::kFullUntilShutdown: return "full until shutdown";
    case Scenario::kRoomBeforeShutdown: return "room before shutdown";
    case Scenario::kFullFromStartUp: return "full from start-up";
    }
    return "";
}

class FullDiskTest : public LadderTest {
protected:
    // The service is unreachable (a closed port): every upload fails and is rescheduled.
    void EnableWithoutService() { Enable("http://127.0.0.1:1/api/matches"); }

    // Fills the disk: the fault for the file layer; on a tmpfs, one filler file that takes every
    // free block, or empty ones that take every free inode.
    void Fill(const Disk &disk) {
        if (!disk.tmpfsOptions) {
            Sys_SetDiskFault(disk.fault);
            return;
        }
        std::string block(4096, 'x');
        for (int i = 0; i < 4096; i++) {
            std::string path = home_.Path() + "/filler-" + std::to_string(i);
            FILE *file = fopen(path.c_str(), "wb");
            if (!file) {
                return;  // no inode left
            }
            fillers_.push_back(path);
            if (disk.fault == SYS_DISK_NO_SPACE) {
                while (fwrite(block.data(), 1, block.size(), file) == block.size() && fflush(file) == 0) {
                }
                fclose(file);
                return;
            }
            fclose(file);
        }
    }

    void GiveRoom() {
        Sys_SetDiskFault(SYS_DISK_OK);
        for (const std::string &path : fillers_) {
            remove(path.c_str());
        }
        fillers_.clear();
    }

    std::string StoredDocument() {
        std::vector<std::string> files = SpoolFiles();
        std::string content;
        if (files.size() != 1 || !ReadFile(Outbox() + "/" + files[0], &content)) {
            return "";
        }
        return content;
    }

    void Run(const Disk &disk, Scenario scenario) {
        SCOPED_TRACE(std::string(disk.name) + ", " + ScenarioName(scenario));
        auto record = MakeRecord("full-1", 2);
        char *document = nullptr;
        int length = 0;
        ASSERT_TRUE(Ladder_SerializeMatch(record.get(), &document, &length));
        std::string expected(document, static_cast<size_t>(length));
        Z_Free(document);

        EnableWithoutService();
        if (scenario == Scenario::kFullFromStartUp) {
            Fill(disk);
        }
        Ladder_Init();
        if (scenario != Scenario::kFullFromStartUp) {
            Fill(disk);
        }
        Ladder_SubmitMatch(record.get());
        ASSERT_TRUE(console_.Contains("(No space left on device)\n")) << console_.Text();
        ASSERT_EQ(StoredDocument(), "") << "nothing is stored while the disk is full";
        ASSERT_NE(Ladder_GetState()->inFlight, nullptr);

        const std::string lost = "Ladder: report lost for match full-1 (could not be stored: No space left on device)\n";
        switch (scenario) {
        case Scenario::kRoomBeforeTheNextTry:
        case Scenario::kFullFromStartUp:
            GiveRoom();
            ASSERT_TRUE(PumpUntil([&] { return Count("Ladder: upload failed for match full-1") == 1; }))
                << console_.Text();
            EXPECT_TRUE(StoredDocument() == expected) << "the report is stored whole";
            Ladder_Shutdown();
            EXPECT_FALSE(console_.Contains("report lost")) << console_.Text();
            EXPECT_TRUE(StoredDocument() == expected) << "shutdown keeps the stored report";
            break;
        case Scenario::kFullUntilShutdown:
            ASSERT_TRUE(PumpUntil([&] { return Count("Ladder: upload failed for match full-1") == 1; }));
            EXPECT_GE(Count("No space left on device"), 2) << "the write is tried again when rescheduled";
            EXPECT_EQ(StoredDocument(), "");
            console_.Clear();
            Ladder_Shutdown();
            EXPECT_EQ(Count("Ladder: report lost"), 1) << console_.Text();
            EXPECT_TRUE(console_.Contains(lost)) << console_.Text();
            GiveRoom();
            break;
        case Scenario::kRoomBeforeShutdown:
            GiveRoom();
            Ladder_Shutdown();
            EXPECT_FALSE(console_.Contains("report lost")) << console_.Text();
            EXPECT_TRUE(StoredDocument() == expected) << "the report is stored whole";
            console_.Clear();
            Cvar_SetString("sv_ladderEnabled", "0");  // loaded, not sent
            Ladder_Init();
            EXPECT_EQ(console_.Text(), "Ladder: queued 1 stored match from spool\n");
            break;
        }
    }

    std::vector<std::string> fillers_;
};

const Scenario kScenarios[] = {Scenario::kRoomBeforeTheNextTry, Scenario::kFullUntilShutdown,
                               Scenario::kRoomBeforeShutdown, Scenario::kFullFromStartUp};

TEST_F(FullDiskTest, FileLayerThatFails) {
    for (const Disk &disk : kDisks) {
        if (disk.tmpfsOptions) {
            continue;
        }
        for (Scenario scenario : kScenarios) {
            Run(disk, scenario);
            Ladder_ResetForTests();
            Sys_SetDiskFault(SYS_DISK_OK);
            std::filesystem::remove_all(home_.Path() + "/telemetry");
            console_.Clear();
        }
    }
}

TEST_F(FullDiskTest, RealTmpfs) {
    for (const Disk &disk : kDisks) {
        if (!disk.tmpfsOptions) {
            continue;
        }
        for (Scenario scenario : kScenarios) {
            // A mount namespace of the child's own: the tmpfs over the home folder is seen by no
            // one else and goes with the child.
            velkarn_test::ChildResult child = velkarn_test::RunInChild([&] {
                if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                    mount("tmpfs", home_.Path().c_str(), "tmpfs", 0, disk.tmpfsOptions) != 0) {
                    printf("no tmpfs: %s\n", strerror(errno));
                    return 77;
                }
                Run(disk, scenario);
                Ladder_ResetForTests();
                return ::testing::Test::HasFailure() ? 1 : 0;
            });
            if (child.exitCode == 77) {
                GTEST_SKIP() << "this machine mounts no tmpfs here: " << child.output;
            }
            EXPECT_EQ(child.exitCode, 0) << disk.name << ", " << ScenarioName(scenario) << ":\n" << child.output;
        }
    }
}

// With no spool folder at all the report was never stored; shutdown says so and why.
TEST_F(FullDiskTest, ReportWithNoSpoolFolderIsNamedAtShutdown) {
    struct Case {
        const char *home;  // under the test's folder; null: no home path
        const char *why;
    } cases[] = {
        {nullptr, "no spool folder"},
        {"plainfile", "Not a directory"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.why);
        std::string home = c.home ? home_.Path() + "/" + c.home : "";
        if (c.home) {
            ASSERT_TRUE(velkarn_test::WriteFile(home, "x"));
        }
        Cvar_Shutdown();
        Cvar_Get("fs_homepath", home.c_str(), CVAR_INIT | CVAR_PROTECTED);
        EnableWithoutService();
        Ladder_Init();
        auto record = MakeRecord("", 1);
        Ladder_SubmitMatch(record.get());
        console_.Clear();
        Ladder_Shutdown();
        EXPECT_EQ(Count("Ladder: report lost"), 1) << console_.Text();
        EXPECT_TRUE(console_.Contains(std::string("Ladder: report lost for match <unknown> (could not be stored: ") +
                                      c.why + ")\n"))
            << console_.Text();
    }
}

}  // namespace
}  // namespace ladder_test
