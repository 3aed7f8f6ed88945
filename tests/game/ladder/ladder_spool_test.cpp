// The spool folder: file names, writing documents whole, loading stored reports, and every way
// the folder can fail.

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "platform/engine/engine_stub.h"
#include "platform/engine/qcommon.h"
#include "platform/engine/sys.h"
#include "tests/common/http_server.h"
#include "tests/game/ladder/ladder_fixture.h"

namespace ladder_test {
namespace {

using velkarn_test::FileExists;
using velkarn_test::ReadFile;
using velkarn_test::WriteFile;

// A spooled document as the uploader writes it.
std::string Document(const std::string &matchId) {
    return "{\"matchId\":\"" + matchId + "\",\"mode\":\"\"}";
}

class SpoolTest : public LadderTest {
protected:
    // Reports go nowhere (a closed port) so that they stay queued with their files.
    void EnableWithoutService() { Enable("http://127.0.0.1:1/api/matches"); }

    void MakeOutbox() { std::filesystem::create_directories(Outbox()); }
    void Store(const std::string &name, const std::string &content) {
        MakeOutbox();
        ASSERT_TRUE(WriteFile(Outbox() + "/" + name, content));
    }
    // An entry as a submission makes it, written through Ladder_WriteSpoolFile.
    ladderEntry_t *NewEntry(const std::string &matchId, const std::string &payload) {
        auto *entry = static_cast<ladderEntry_t *>(Z_Malloc(sizeof(ladderEntry_t)));
        entry->payload = static_cast<char *>(Z_Malloc(static_cast<int>(payload.size()) + 1));
        memcpy(entry->payload, payload.c_str(), payload.size() + 1);
        entry->payloadLength = static_cast<int>(payload.size());
        Q_strncpyz(entry->matchId, matchId.c_str(), sizeof(entry->matchId));
        return entry;
    }
};

TEST_F(SpoolTest, SubmissionStoresExactlyTheDocument) {
    Sys_SetManualClock(qtrue, 0x1a2b);
    EnableWithoutService();
    Ladder_Init();
    auto record = MakeRecord("race 12/b!", 2);
    Ladder_SubmitMatch(record.get());
    ASSERT_EQ(SpoolFiles(), std::vector<std::string>{"match-00001a2b-00-race12b.json"});
    char *text = nullptr;
    int length = 0;
    ASSERT_TRUE(Ladder_SerializeMatch(record.get(), &text, &length));
    std::string stored;
    ASSERT_TRUE(ReadFile(Outbox() + "/match-00001a2b-00-race12b.json", &stored));
    EXPECT_EQ(stored, std::string(text, static_cast<size_t>(length)));
    Z_Free(text);
}

TEST_F(SpoolTest, NamesCleanTheIdentifierAndCountTheSequence) {
    Sys_SetManualClock(qtrue, -1);
    EnableWithoutService();
    Cvar_SetString("sv_telemetryMaxBatch", "64");
    Ladder_Init();
    struct Case {
        const char *matchId;
        const char *name;
    } cases[] = {
        {"", "match-ffffffff-00-pending.json"},
        {"!!//  ", "match-ffffffff-01-pending.json"},
        {"A_b-9.x", "match-ffffffff-02-A_b-9x.json"},
        {"0123456789012345678901234567890123456789", "match-ffffffff-03-0123456789012345678901234567890.json"},
    };
    for (const Case &c : cases) {
        ladderEntry_t *entry = NewEntry(c.matchId, "{}");
        ASSERT_TRUE(Ladder_WriteSpoolFile(entry)) << c.matchId;
        EXPECT_STREQ(entry->spoolName, c.name);
        EXPECT_EQ(std::string(entry->spoolPath), Outbox() + "/" + c.name);
        Ladder_FreeEntry(entry, 1);
    }
    // The first name after initialisation shows 00, so the 257th shows 00 again.
    Sys_SetManualClock(qtrue, 7);
    for (int i = 4; i < 258; i++) {
        ladderEntry_t *entry = NewEntry("seq", "{}");
        ASSERT_TRUE(Ladder_WriteSpoolFile(entry));
        char expected[64];
        snprintf(expected, sizeof(expected), "match-00000007-%02d-seq.json", i % 256);
        EXPECT_STREQ(entry->spoolName, expected) << i;
        Ladder_FreeEntry(entry, 0);
    }
}

TEST_F(SpoolTest, ExistingFileIsNeverOverwritten) {
    // Clock and sequence start again at every start, so the names of an earlier run come back.
    Sys_SetManualClock(qtrue, 0);
    Store("match-00000000-00-dup.json.keep", "x");
    EnableWithoutService();
    Cvar_SetString("sv_ladderEnabled", "0");
    Ladder_Init();
    Store("match-00000000-00-dup.json", "earlier run");
    Store("match-00000000-01-dup.json", "earlier run too");
    Cvar_SetString("sv_ladderEnabled", "1");
    ladderEntry_t *entry = NewEntry("dup", "{\"new\":1}");
    ASSERT_TRUE(Ladder_WriteSpoolFile(entry));
    EXPECT_STREQ(entry->spoolName, "match-00000000-02-dup.json");
    std::string content;
    ASSERT_TRUE(ReadFile(Outbox() + "/match-00000000-00-dup.json", &content));
    EXPECT_EQ(content, "earlier run");
    ASSERT_TRUE(ReadFile(Outbox() + "/match-00000000-02-dup.json", &content));
    EXPECT_EQ(content, "{\"new\":1}");
    Ladder_FreeEntry(entry, 1);
}

TEST_F(SpoolTest, FullDiskLeavesNoDocumentAndKeepsTheReportInMemory) {
    // The temporary name is known in advance; pointing it at /dev/full makes the disk "full".
    Sys_SetManualClock(qtrue, 0x10);
    velkarn_test::LoopbackHttpServer server;
    server.SetDefault({201, "", 0, false, {}});
    Enable(server.Url("/api/matches"));
    Cvar_SetString("sv_ladderEnabled", "0");
    Ladder_Init();
    MakeOutbox();
    for (const char *id : {"small", "large"}) {
        std::string temporary = Outbox() + "/match-00000010-0" + (id[0] == 's' ? "0" : "1") + "-" + id + ".json.tmp";
        ASSERT_EQ(symlink("/dev/full", temporary.c_str()), 0);
    }
    Cvar_SetString("sv_ladderEnabled", "1");
    auto small = MakeRecord("small", 1);   // fails at the flush
    auto large = MakeRecord("large", 64);  // fails in the write itself
    Ladder_SubmitMatch(small.get());
    Ladder_SubmitMatch(large.get());
    EXPECT_TRUE(console_.Contains("Ladder: failed to write spool file '" + Outbox() +
                                  "/match-00000010-00-small.json' (No space left on device)\n"))
        << console_.Text();
    EXPECT_TRUE(console_.Contains("Ladder: failed to write spool file '" + Outbox() +
                                  "/match-00000010-01-large.json' (No space left on device)\n"));
    EXPECT_EQ(SpoolFiles(), std::vector<std::string>{}) << "temporary files are removed, nothing is left";
    const ladderState_t *state = Ladder_GetState();
    ASSERT_NE(state->inFlight, nullptr);
    EXPECT_STREQ(state->inFlight->spoolPath, "");
    // Memory only, but still delivered.
    ASSERT_TRUE(PumpUntil([&] { return Count("Ladder: uploaded match") == 2; }));
}

TEST_F(SpoolTest, UnusableSpoolFolderKeepsReportsInMemoryWithoutAFatalError) {
    velkarn_test::LoopbackHttpServer server;
    server.SetDefault({201, "", 0, false, {}});
    std::string home = home_.Path();
    // The spool folder disappears while the server runs: made again, the report is stored.
    {
        SCOPED_TRACE("removed folder");
        Enable(server.Url("/m"));
        Ladder_Init();
        std::filesystem::remove_all(home + "/telemetry");
        auto record = MakeRecord("again", 1);
        Ladder_SubmitMatch(record.get());
        EXPECT_EQ(SpoolFiles().size(), 1u);
        ASSERT_TRUE(PumpUntil([&] { return Count("Ladder: uploaded match again") == 1; }));
        EXPECT_EQ(SpoolFiles().size(), 0u);
    }
    // The folder is replaced by a file: the report lives in memory only.
    {
        SCOPED_TRACE("folder is a file");
        console_.Clear();
        std::filesystem::remove_all(home + "/telemetry");
        ASSERT_TRUE(WriteFile(home + "/telemetry", "not a folder"));
        auto record = MakeRecord("memory", 1);
        Ladder_SubmitMatch(record.get());
        EXPECT_TRUE(console_.Contains("Ladder: failed to create directory '" + home + "/telemetry' (File exists)\n"))
            << console_.Text();
        ASSERT_TRUE(PumpUntil([&] { return Count("Ladder: uploaded match memory") == 1; }));
    }
}

TEST_F(SpoolTest, HomeThatIsAFileMeansMemoryOnly) {
    // Root ignores permissions, so a parent that is a file stands for a read-only folder.
    std::string home = home_.Path() + "/plainfile";
    ASSERT_TRUE(WriteFile(home, "x"));
    Cvar_Shutdown();
    Cvar_Get("fs_homepath", home.c_str(), CVAR_INIT | CVAR_PROTECTED);
    velkarn_test::LoopbackHttpServer server;
    Enable(server.Url("/m"));
    Ladder_Init();
    EXPECT_EQ(console_.Text(), "Ladder: failed to create directory '" + home + "/telemetry' (Not a directory)\n");
    EXPECT_FALSE(Ladder_GetState()->spoolReady);
    auto record = MakeRecord("mem", 1);
    Ladder_SubmitMatch(record.get());
    ASSERT_TRUE(PumpUntil([&] { return Count("Ladder: uploaded match mem (HTTP 200)") == 1; }));
}

TEST_F(SpoolTest, CutPathsAreNeverUsed) {
    // A home path so long that the spool file's path no longer fits in 1024 bytes.
    std::string home = home_.Path();
    while (home.size() < 1000) home += "/" + std::string(std::min<size_t>(200, 1000 - home.size()), 'h');
    home.resize(1000);
    std::filesystem::create_directories(home);
    Cvar_Shutdown();
    Cvar_Get("fs_homepath", home.c_str(), CVAR_INIT | CVAR_PROTECTED);
    EnableWithoutService();
    Ladder_Init();
    ASSERT_TRUE(Ladder_GetState()->spoolReady);  // ".../telemetry/outbox" still fits
    auto record = MakeRecord("cut", 1);
    Ladder_SubmitMatch(record.get());
    EXPECT_TRUE(console_.Contains("Com_sprintf: Output length 1024 too short"));
    EXPECT_TRUE(console_.Contains("Ladder: failed to prepare spool path"));
    EXPECT_EQ(SpoolFiles(), std::vector<std::string>{});
    ASSERT_NE(Ladder_GetState()->inFlight, nullptr);
    EXPECT_STREQ(Ladder_GetState()->inFlight->spoolPath, "");

    // A home path too long for the spool folder itself: no folder is made under a cut name.
    std::string longer = home + std::string(20, 'z');
    Cvar_Shutdown();
    Cvar_Get("fs_homepath", longer.c_str(), CVAR_INIT | CVAR_PROTECTED);
    console_.Clear();
    Ladder_Init();
    EXPECT_FALSE(Ladder_GetState()->spoolReady);
    EXPECT_TRUE(console_.Contains("(File name too long)"));
}

TEST_F(SpoolTest, LoadQueuesTheFirstFilesInNameOrder) {
    for (int i = 9; i >= 0; i--) Store("match-0000000" + std::to_string(i) + "-00-m" + std::to_string(i) + ".json", Document("m" + std::to_string(i)));
    Store(".hidden.json", Document("hidden"));
    Store("notes.txt", "not a report");
    EnableWithoutService();
    Cvar_SetString("sv_ladderEnabled", "0");
    Ladder_Init();
    EXPECT_EQ(console_.Text(), "Ladder: queued 8 stored matches from spool\n");
    const ladderState_t *state = Ladder_GetState();
    EXPECT_EQ(state->queuedCount, 8);
    EXPECT_EQ(state->spoolSequence, 8);
    int i = 0;
    for (const ladderEntry_t *e = state->queueHead; e; e = e->next, i++) {
        EXPECT_EQ(std::string(e->matchId), "m" + std::to_string(i));
        EXPECT_EQ(std::string(e->payload), Document("m" + std::to_string(i)));
    }
    EXPECT_EQ(SpoolFiles().size(), 12u) << "nothing is deleted by loading";
}

TEST_F(SpoolTest, LoadRules) {
    Store("a-one.json", Document("one"));
    Store("b-empty.json", "");
    Store("c-huge.json", std::string(524289, 'x'));
    Store("d-max.JSON", "{" + std::string(524287, ' '));
    Store("e-noid.json", "{\"mode\":\"x\"}");
    Store(".dot.json", Document("dot"));
    // A file that cannot be opened (a socket): it stays, with its message.
    std::string socketPath = Outbox() + "/f-socket.json";
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(socketPath.size(), sizeof(address.sun_path));
    strcpy(address.sun_path, socketPath.c_str());
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)), 0);
    Sys_SetManualClock(qtrue, 0);
    EnableWithoutService();
    Cvar_SetString("sv_ladderEnabled", "0");
    Ladder_Init();
    close(fd);
    EXPECT_TRUE(console_.Contains("Ladder: skipping spool file '" + Outbox() + "/b-empty.json' (invalid size)\n"));
    EXPECT_TRUE(console_.Contains("Ladder: skipping spool file '" + Outbox() + "/c-huge.json' (invalid size)\n"));
    EXPECT_TRUE(console_.Contains("Ladder: unable to open spool file '" + Outbox() + "/f-socket.json' ("));
    EXPECT_TRUE(console_.Contains("Ladder: queued 3 stored matches from spool\n")) << console_.Text();
    EXPECT_EQ(SpoolFiles(), (std::vector<std::string>{".dot.json", "a-one.json", "d-max.JSON", "e-noid.json", "f-socket.json"}));
    const ladderState_t *state = Ladder_GetState();
    ASSERT_EQ(state->queuedCount, 3);
    EXPECT_STREQ(state->queueHead->matchId, "one");
    EXPECT_STREQ(state->queueHead->next->matchId, "");
    EXPECT_EQ(state->queueHead->next->payloadLength, 524288);
    EXPECT_STREQ(state->queueTail->matchId, "");

    // The next name made after a load of three shows 03.
    ladderEntry_t *entry = NewEntry("next", "{}");
    ASSERT_TRUE(Ladder_WriteSpoolFile(entry));
    EXPECT_STREQ(entry->spoolName, "match-00000000-03-next.json");
    Ladder_FreeEntry(entry, 0);
}

TEST_F(SpoolTest, OneFileAndManyNames) {
    Store("only.json", Document("only"));
    EnableWithoutService();
    Cvar_SetString("sv_ladderEnabled", "0");
    Ladder_Init();
    EXPECT_EQ(console_.Text(), "Ladder: queued 1 stored match from spool\n");

    // 5000 names: the folder listing stops at 4095; the load stops at the batch limit.
    Ladder_ResetForTests();
    for (int i = 0; i < 5000; i++) {
        char name[32];
        snprintf(name, sizeof(name), "n%05d.json", i);
        Store(name, Document(name));
    }
    console_.Clear();
    Cvar_SetString("sv_telemetryMaxBatch", "64");
    Ladder_Init();
    EXPECT_EQ(console_.Text(), "Ladder: queued 64 stored matches from spool\n");
    EXPECT_EQ(Ladder_GetState()->queuedCount, 64);
}

// What a crash between writing a temporary and publishing it leaves behind, as the next start
// finds it.
TEST_F(SpoolTest, TemporariesLeftByACrashArePublishedOrRemoved) {
    Sys_SetManualClock(qtrue, 0x20);
    std::string whole = Document("whole");
    Store("match-00000001-00-whole.json.tmp", whole);
    Store("match-00000001-01-cut.json.tmp", whole.substr(0, whole.size() - 1));
    Store("match-00000001-02-nul.json.tmp", whole + std::string(16, '\0'));  // a power cut's zero tail
    Store("match-00000001-03-empty.json.tmp", "");
    // Published already, and the crash came before the temporary went: both names are one file.
    Store("match-00000001-04-linked.json", Document("linked"));
    ASSERT_EQ(link((Outbox() + "/match-00000001-04-linked.json").c_str(),
                   (Outbox() + "/match-00000001-04-linked.json.tmp").c_str()), 0);
    // The report's name taken since by another report: the temporary gets a name of its own.
    Store("match-00000001-05-taken.json", Document("other"));
    Store("match-00000001-05-taken.json.tmp", Document("taken"));
    Store(".hidden.json.tmp", "x");
    EnableWithoutService();
    Cvar_SetString("sv_ladderEnabled", "0");
    Ladder_Init();

    EXPECT_EQ(console_.Lines(), (std::vector<std::string>{
        "Ladder: recovered spool file '" + Outbox() + "/match-00000001-00-whole.json' left by an interrupted write",
        "Ladder: removed incomplete spool file '" + Outbox() + "/match-00000001-01-cut.json.tmp'",
        "Ladder: removed incomplete spool file '" + Outbox() + "/match-00000001-02-nul.json.tmp'",
        "Ladder: removed incomplete spool file '" + Outbox() + "/match-00000001-03-empty.json.tmp'",
        "Ladder: recovered spool file '" + Outbox() + "/match-00000020-00-taken.json' left by an interrupted write",
        "Ladder: queued 4 stored matches from spool",
    })) << console_.Text();
    EXPECT_EQ(SpoolFiles(), (std::vector<std::string>{".hidden.json.tmp", "match-00000001-00-whole.json",
                                                      "match-00000001-04-linked.json", "match-00000001-05-taken.json",
                                                      "match-00000020-00-taken.json"}));
    std::string content;
    ASSERT_TRUE(ReadFile(Outbox() + "/match-00000001-05-taken.json", &content));
    EXPECT_EQ(content, Document("other"));
    std::vector<std::string> queued;
    for (const ladderEntry_t *e = Ladder_GetState()->queueHead; e; e = e->next) queued.emplace_back(e->matchId);
    EXPECT_EQ(queued, (std::vector<std::string>{"whole", "linked", "other", "taken"}));
}

TEST_F(SpoolTest, ShortReadKeepsTheFile) {
    // A file of the system's that says it holds 4096 bytes and gives a few: the read comes up short.
    const char *shortFile = "/sys/devices/system/cpu/online";
    std::string probe;
    struct stat st;
    if (stat(shortFile, &st) != 0 || !ReadFile(shortFile, &probe) || st.st_size <= static_cast<off_t>(probe.size())) {
        GTEST_SKIP() << "no file here whose read comes up short";
    }
    MakeOutbox();
    ASSERT_EQ(symlink(shortFile, (Outbox() + "/a-short.json").c_str()), 0);
    Store("b-good.json", Document("good"));
    EnableWithoutService();
    Cvar_SetString("sv_ladderEnabled", "0");
    Ladder_Init();
    EXPECT_EQ(console_.Text(), "Ladder: queued 1 stored match from spool\n");
    EXPECT_STREQ(Ladder_GetState()->queueHead->matchId, "good");
    EXPECT_EQ(SpoolFiles(), (std::vector<std::string>{"a-short.json", "b-good.json"}));
}

TEST_F(SpoolTest, ReportThatCannotBeDeletedIsSaidAlways) {
    // Root may delete anything, so a non-empty folder under the report's name stands for a
    // read-only spool. Developer mode stays off.
    velkarn_test::LoopbackHttpServer server;
    server.SetDefault({201, "", 0, false, {}});
    Enable(server.Url("/m"));
    Ladder_Init();
    auto record = MakeRecord("stuck", 1);
    Ladder_SubmitMatch(record.get());
    ASSERT_EQ(SpoolFiles().size(), 1u);
    std::string path = Outbox() + "/" + SpoolFiles()[0];
    ASSERT_EQ(remove(path.c_str()), 0);
    std::filesystem::create_directories(path + "/inside");
    ASSERT_TRUE(PumpUntil([&] { return Count("Ladder: uploaded match stuck") == 1; }));
    EXPECT_TRUE(console_.Contains("Ladder: failed to remove spool file '" + path + "' (Directory not empty)\n"))
        << console_.Text();
    std::filesystem::remove_all(path);
}

TEST_F(SpoolTest, ShutdownKeepsFilesAndTheNextStartSendsThem) {
    velkarn_test::LoopbackHttpServer server;
    server.SetDefault({201, "", 0, false, {}});
    Enable(server.Url("/m"));
    Cvar_SetString("sv_ladderEnabled", "1");
    Ladder_Init();
    Cvar_SetString("sv_ladderEnabled", "0");  // nothing moves
    auto first = MakeRecord("first", 1);
    auto second = MakeRecord("second", 1);
    Cvar_SetString("sv_ladderEnabled", "1");
    Ladder_SubmitMatch(first.get());  // started at once (in flight), then released
    Ladder_SubmitMatch(second.get());
    ASSERT_EQ(SpoolFiles().size(), 2u);
    Ladder_Shutdown();
    EXPECT_FALSE(Ladder_GetState()->initialised);
    EXPECT_EQ(SpoolFiles().size(), 2u);
    console_.Clear();
    // The next enabled frame initialises again, reloads and uploads.
    ASSERT_TRUE(PumpUntil([&] { return Count("Ladder: uploaded match") == 2; }));
    EXPECT_TRUE(console_.Contains("Ladder: queued 2 stored matches from spool\n"));
    EXPECT_EQ(SpoolFiles().size(), 0u);
}

}  // namespace
}  // namespace ladder_test
