// The order in which the uploader makes calls that no outcome shows: the spool file reaches the
// disk before it is published, and the folder after; a name taken between the write and the
// publication is never replaced; a transfer's header list is freed only once its easy handle has
// left the multi handle. This binary is linked with --wrap, so each call passes a recorder first.

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/engine/qcommon.h"
#include "platform/engine/engine_stub.h"
#include "platform/engine/sys.h"
#include "tests/common/http_server.h"
#include "tests/game/ladder/ladder_fixture.h"

namespace {

// One recorder shared by the wrappers and the tests. The armed flag gates only the log of file
// calls and the racer's file; the curl counters run all the time, so a test that reads them must
// start from a fresh Recorder.
struct Recorder {
    bool armed = false;
    std::vector<std::string> events;
    std::string racerContent;  // when set, the next link finds its name taken by this file
    int addFailures = 0;       // the next so many curl_multi_add_handle calls fail
    std::set<CURL *> attached;
    int listFrees = 0;
    int listFreesWhileAttached = 0;
} recorder;

// Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole path comes back.
std::string Base(const std::string &path) { return path.substr(path.rfind('/') + 1); }

// Asks /proc for the name behind a descriptor. readlink adds no NUL, so the string is built from
// the returned length, and a failed lookup gives "?".
std::string PathOf(int fd) {
    char link[64];
    char target[4096];
    snprintf(link, sizeof(link), "/proc/self/fd/%d", fd);
    ssize_t n = readlink(link, target, sizeof(target) - 1);
    return n > 0 ? std::string(target, static_cast<size_t>(n)) : "?";
}

}  // namespace

extern "C" {

int __real_fsync(int fd);
int __real_link(const char *from, const char *to);
int __real_unlink(const char *path);
CURLMcode __real_curl_multi_add_handle(CURLM *multi, CURL *easy);
CURLMcode __real_curl_multi_remove_handle(CURLM *multi, CURL *easy);
void __real_curl_slist_free_all(struct curl_slist *list);

int __wrap_fsync(int fd) {
    if (recorder.armed) recorder.events.push_back("fsync " + Base(PathOf(fd)));
    return __real_fsync(fd);
}

int __wrap_link(const char *from, const char *to) {
    if (recorder.armed) {
        // The racer's file appears after whatever checks the uploader made and right before the
        // real link, which fails on an existing name instead of replacing it. The content is
        // cleared so that the retry under the next name meets no rival.
        if (!recorder.racerContent.empty()) {
            velkarn_test::WriteFile(to, recorder.racerContent);  // the other server, just in time
            recorder.racerContent.clear();
        }
        recorder.events.push_back("link " + Base(from) + " " + Base(to));
    }
    return __real_link(from, to);
}

int __wrap_unlink(const char *path) {
    if (recorder.armed) recorder.events.push_back("unlink " + Base(path));
    return __real_unlink(path);
}

CURLMcode __wrap_curl_multi_add_handle(CURLM *multi, CURL *easy) {
    // A scripted failure never reaches curl, so the handle is neither attached nor recorded as
    // attached.
    if (recorder.addFailures > 0) {
        recorder.addFailures--;
        return CURLM_OUT_OF_MEMORY;
    }
    CURLMcode result = __real_curl_multi_add_handle(multi, easy);
    if (result == CURLM_OK) recorder.attached.insert(easy);
    return result;
}

CURLMcode __wrap_curl_multi_remove_handle(CURLM *multi, CURL *easy) {
    recorder.attached.erase(easy);
    return __real_curl_multi_remove_handle(multi, easy);
}

void __wrap_curl_slist_free_all(struct curl_slist *list) {
    // Freeing a null list is a no-op in curl and proves nothing about order, so it is not counted.
    if (list) {
        recorder.listFrees++;
        // The list cannot be traced to its own handle here, so a free counts as early while any
        // handle is still attached.
        recorder.listFreesWhileAttached += recorder.attached.empty() ? 0 : 1;
    }
    __real_curl_slist_free_all(list);
}

}  // extern "C"

namespace ladder_test {
namespace {

using velkarn_test::LoopbackHttpServer;
using velkarn_test::ScriptedAnswer;

class CallOrderTest : public LadderTest {
protected:
    void SetUp() override {
        LadderTest::SetUp();
        // Reset after the base set-up, so that nothing it does is left in the counters.
        recorder = Recorder();
    }
    void TearDown() override {
        recorder.armed = false;
        LadderTest::TearDown();
    }
};

TEST_F(CallOrderTest, SpoolFileReachesTheDiskBeforeItIsPublishedAndTheFolderAfter) {
    // The clock value shows up as eight hex digits in the spool name: 0x30 becomes 00000030.
    Sys_SetManualClock(qtrue, 0x30);
    Enable("http://127.0.0.1:1/m");
    Ladder_Init();
    // Armed only after Ladder_Init, because the whole event list is compared and file calls made
    // at start-up would break the match.
    recorder.armed = true;
    auto record = MakeRecord("dur", 1);
    Ladder_SubmitMatch(record.get());
    // The data is synced under the temporary name, so the final name can never point at unsynced
    // content. The folder comes last because its sync has to cover both the new name and the
    // removal of the old one.
    EXPECT_EQ(recorder.events, (std::vector<std::string>{
                                   "fsync match-00000030-00-dur.json.tmp",
                                   "link match-00000030-00-dur.json.tmp match-00000030-00-dur.json",
                                   "unlink match-00000030-00-dur.json.tmp",
                                   "fsync outbox",
                               }));
}

TEST_F(CallOrderTest, NameTakenBeforeThePublicationIsNeverReplaced) {
    Sys_SetManualClock(qtrue, 0x31);
    Enable("http://127.0.0.1:1/m");
    Ladder_Init();
    recorder.armed = true;
    recorder.racerContent = "{\"matchId\":\"theirs\"}";
    auto record = MakeRecord("race", 1);
    Ladder_SubmitMatch(record.get());
    EXPECT_EQ(SpoolFiles(), (std::vector<std::string>{"match-00000031-00-race.json", "match-00000031-01-race.json"}));
    std::string content;
    ASSERT_TRUE(velkarn_test::ReadFile(Outbox() + "/match-00000031-00-race.json", &content));
    EXPECT_EQ(content, "{\"matchId\":\"theirs\"}");
    ASSERT_TRUE(velkarn_test::ReadFile(Outbox() + "/match-00000031-01-race.json", &content));
    // The report in flight must be the one stored under the second name, 01, and not the racer's
    // file under 00.
    EXPECT_EQ(content, std::string(Ladder_GetState()->inFlight->payload));
    EXPECT_STREQ(Ladder_GetState()->inFlight->spoolName, "match-00000031-01-race.json");
    EXPECT_EQ(console_.Text(), "");
}

TEST_F(CallOrderTest, HeaderListIsFreedOnlyAfterTheEasyHandleLeft) {
    struct Case {
        const char *name;
        ScriptedAnswer answer;
        int addFailures;
        bool shutDownInFlight;
    } cases[] = {
        {"delivered", {201, ""}, 0, false},
        {"refused", {404, ""}, 0, false},
        {"retried", {503, "busy"}, 0, false},
        {"failed start", {201, ""}, 1, false},
        {"released in flight", {201, "", 3000}, 0, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once for all the cases, so each case clears the uploader itself. This comes
        // before the new Recorder, so that lists freed by the reset are not charged to the next
        // case.
        Ladder_ResetForTests();
        std::filesystem::remove_all(Outbox());  // no report of an earlier case is loaded
        console_.Clear();
        recorder = Recorder();
        LoopbackHttpServer server;
        server.Enqueue(c.answer);
        Enable(server.Url("/m"));
        Ladder_Init();
        recorder.addFailures = c.addFailures;
        auto record = MakeRecord("h", 1);
        Ladder_SubmitMatch(record.get());
        if (c.shutDownInFlight) {
            // Once the server has seen the request, the transfer is surely attached, so the
            // shutdown has to detach it before freeing its list.
            ASSERT_TRUE(PumpUntil([&] { return server.Requests().size() == 1; }));
            Ladder_Shutdown();
        } else if (c.addFailures) {
            // A failed start puts the report back at the head of the queue with the attempt
            // counted.
            EXPECT_EQ(Ladder_GetState()->inFlight, nullptr);
            EXPECT_EQ(Ladder_GetState()->queueHead->attempts, 1);
        } else {
            ASSERT_TRUE(PumpUntil([&] { return Count("Ladder: up") == 1; }));
        }
        // Without at least one free, the zero expected on the next line would hold trivially.
        EXPECT_GE(recorder.listFrees, 1);
        EXPECT_EQ(recorder.listFreesWhileAttached, 0);
        EXPECT_TRUE(recorder.attached.empty());
    }
}

}  // namespace
}  // namespace ladder_test
