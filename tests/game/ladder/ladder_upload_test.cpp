// Submissions and uploads against loopback HTTP(S) servers: requests, answers, retries, limits.

#include <nlohmann/json.hpp>

#include <cstring>
#include <filesystem>

#include "platform/engine/engine_stub.h"
#include "platform/engine/qcommon.h"
#include "platform/engine/sys.h"
#include "tests/common/http_server.h"
#include "tests/common/temp_dir.h"
#include "tests/game/ladder/ladder_fixture.h"

namespace ladder_test {
namespace {

using velkarn_test::LoopbackHttpServer;
using velkarn_test::ScriptedAnswer;
using velkarn_test::Tls;

// Covers the plain case: no delay before the answer, no dropped connection and no extra headers.
// Tests that need one of those write the ScriptedAnswer out in full.
ScriptedAnswer Answer(int status, const std::string &body = "") { return ScriptedAnswer{status, body, 0, false, {}}; }

class UploadTest : public LadderTest {};

TEST_F(UploadTest, PostsTheDocumentWithItsHeaders) {
    LoopbackHttpServer server;
    server.Enqueue(Answer(201, "{\"ok\":true}"));
    Enable(server.Url("/api/matches"));
    std::string key(300, 'k');  // longer than the 233 characters a fixed line would hold
    key[299] = 'Z';
    Cvar_SetString("sv_ladderApiKey", key.c_str());
    Ladder_Init();
    auto record = MakeRecord("m-200", 3);
    Ladder_SubmitMatch(record.get());
    ASSERT_EQ(SpoolFiles().size(), 1u);
    std::string stored;
    // The file has to be read before pumping starts: an accepted upload deletes it, and its bytes
    // are needed below to show that the request carried the stored document unchanged.
    ASSERT_TRUE(velkarn_test::ReadFile(Outbox() + "/" + SpoolFiles()[0], &stored));
    ASSERT_TRUE(PumpUntil([&] { return console_.Contains("Ladder: uploaded match m-200 (HTTP 201)\n"); }));
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    const auto &request = requests[0];
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.path, "/api/matches");
    EXPECT_EQ(request.body, stored);
    EXPECT_EQ(nlohmann::json::parse(request.body)["playerCount"], 3);
    EXPECT_EQ(request.Header("Content-Type"), "application/json");
    EXPECT_EQ(request.Header("Accept"), "application/json");
    EXPECT_EQ(request.Header("User-Agent"), "Velkarn v0.7");
    EXPECT_EQ(request.Header("Authorization"), "Bearer " + key);
    EXPECT_EQ(SpoolFiles().size(), 0u);
    // Any stretch of the key holding four k's in a row would be found here, so a partly printed
    // key fails the test too.
    EXPECT_FALSE(console_.Contains("kkkk")) << "the key is never printed";
    // Com_sprintf complains on the console when its output is cut. Silence here means that the
    // long Authorization line did not pass through a buffer too short for it.
    EXPECT_FALSE(console_.Contains("Com_sprintf"));
    EXPECT_EQ(console_.Text(), "Ladder: uploaded match m-200 (HTTP 201)\n");
}

TEST_F(UploadTest, NoKeyNoAuthorizationHeader) {
    LoopbackHttpServer server;
    Enable(server.Url("/m"));
    Ladder_Init();
    auto record = MakeRecord("nokey", 1);
    Ladder_SubmitMatch(record.get());
    // No answer is scripted, so the server's default, a 200, is what ends this upload.
    ASSERT_TRUE(PumpUntil([&] { return console_.Contains("uploaded match nokey (HTTP 200)"); }));
    EXPECT_EQ(server.Requests()[0].Header("Authorization"), "");
}

// Three outcomes are told apart. A 2xx uploads and deletes the file; 408, 425, 429 and anything
// from 500 up, even 600, keep the file and retry; the other codes here, a 304 included, drop the
// report and its file. The answer's body serves as the reason when there is one, with control
// characters printed as '?': the escape, carriage return and line feed in the 400 case become
// three of them.
TEST_F(UploadTest, AnswersAreClassified) {
    struct Case {
        ScriptedAnswer answer;
        // Empty for the dropped connection, whose reason text comes from the transfer library;
        // only the end of that line is compared.
        std::string message;
        bool fileKept;
    } cases[] = {
        {Answer(200), "Ladder: uploaded match c (HTTP 200)\n", false},
        {Answer(299, "fine"), "Ladder: uploaded match c (HTTP 299)\n", false},
        {Answer(404), "Ladder: upload dropped for match c (client error, HTTP 404)\n", false},
        {Answer(400, "bad\x1b[31mred\r\n"), "Ladder: upload dropped for match c (bad?[31mred??, HTTP 400)\n", false},
        {Answer(304), "Ladder: upload dropped for match c (client error, HTTP 304)\n", false},
        {Answer(503, "busy"), "Ladder: upload failed for match c (busy, HTTP 503), retrying in 5.0 s\n", true},
        {Answer(500), "Ladder: upload failed for match c (server error, HTTP 500), retrying in 5.0 s\n", true},
        {Answer(408), "Ladder: upload failed for match c (server error, HTTP 408), retrying in 5.0 s\n", true},
        {Answer(425, "early"), "Ladder: upload failed for match c (early, HTTP 425), retrying in 5.0 s\n", true},
        {Answer(429, "slow down"), "Ladder: upload failed for match c (slow down, HTTP 429), retrying in 5.0 s\n", true},
        {Answer(600), "Ladder: upload failed for match c (server error, HTTP 600), retrying in 5.0 s\n", true},
        {ScriptedAnswer{200, "", 0, true, {}}, "", true},  // connection dropped: a transport error
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer.status);
        Ladder_ResetForTests();
        console_.Clear();
        LoopbackHttpServer server;
        server.Enqueue(c.answer);
        Enable(server.Url("/m"));
        Ladder_Init();
        auto record = MakeRecord("c", 1);
        Ladder_SubmitMatch(record.get());
        // "Ladder: up" begins "uploaded", "upload dropped" and "upload failed" alike, so one wait
        // serves all the outcomes and a wrong one shows up in the comparison below instead of as a
        // timeout.
        ASSERT_TRUE(PumpUntil([&] { return Count("Ladder: up") == 1; }));
        if (c.message.empty()) {
            // HTTP 0 means that no status line was received at all.
            EXPECT_TRUE(console_.Contains(", HTTP 0), retrying in 5.0 s\n")) << console_.Text();
        } else {
            EXPECT_EQ(console_.Text(), c.message);
        }
        EXPECT_EQ(SpoolFiles().size(), c.fileKept ? 1u : 0u);
        // A report to be retried goes back to the queue, so it is counted there and not as the one
        // in flight.
        EXPECT_EQ(Ladder_GetState()->queuedCount, c.fileKept ? 1 : 0);
        // A kept file would be loaded by the next case's Ladder_Init, adding a "queued" line to
        // the console and a second report to the upload.
        std::filesystem::remove_all(Outbox());
    }
}

TEST_F(UploadTest, RefusedConnectionRetriesWithBackOff) {
    Sys_SetManualClock(qtrue, 1000);
    Enable("http://127.0.0.1:1/m");
    Ladder_Init();
    // An empty identifier is allowed; the messages then show <unknown> in its place.
    auto record = MakeRecord("", 1);
    Ladder_SubmitMatch(record.get());
    // The wait doubles from 5 s after each failure and stops growing at 300 s: 160 s doubled would
    // be 320 s, so the seventh and eighth waits are both 300 s.
    const char *delays[] = {"5.0", "10.0", "20.0", "40.0", "80.0", "160.0", "300.0", "300.0"};
    int waits[] = {5000, 10000, 20000, 40000, 80000, 160000, 300000, 300000};
    for (int i = 0; i < 8; i++) {
        SCOPED_TRACE(i);
        // The console is not cleared between rounds, so round i waits for message number i + 1.
        // That count is what proves a new attempt, since the last two rounds print the same delay.
        ASSERT_TRUE(PumpUntil([&] { return Count("retrying in") == i + 1; }));
        EXPECT_TRUE(console_.Contains(std::string("Ladder: upload failed for match <unknown> (")));
        EXPECT_TRUE(console_.Contains(std::string(", HTTP 0), retrying in ") + delays[i] + " s\n")) << console_.Text();
        // Not one millisecond early.
        Sys_AdvanceClock(waits[i] - 1);
        // Several frames run so that an early retry would have its chance to start; with the clock
        // at one millisecond before the due time, nothing may be in flight.
        for (int f = 0; f < 5; f++) Ladder_Frame();
        EXPECT_EQ(Ladder_GetState()->inFlight, nullptr);
        // Now the retry is due, and the next round's pumping picks it up.
        Sys_AdvanceClock(1);
    }
    // The wording depends on the version of the transfer library, so either form is accepted.
    EXPECT_TRUE(console_.Contains("Couldn't connect to server") || console_.Contains("Failed to connect"))
        << console_.Text();
}

TEST_F(UploadTest, RetriesWorkAcrossTheClockWrap) {
    // 24.8 days after start the engine's clock passes from 2^31-1 to -2^31.
    Sys_SetManualClock(qtrue, 0x7FFFFFFF - 2000);
    LoopbackHttpServer server;
    // Queued answers are used up before the default, so the first request gets the 503 and the
    // retry the 201.
    server.Enqueue(Answer(503));
    server.SetDefault(Answer(201));
    Enable(server.Url("/m"));
    Ladder_Init();
    auto record = MakeRecord("wrap", 1);
    Ladder_SubmitMatch(record.get());
    ASSERT_TRUE(PumpUntil([&] { return console_.Contains("retrying in 5.0 s"); }));
    // The failure happens at 2147481647. Adding 5000 wraps the due time to -2147480649, and after
    // this step the clock shows -2147480650, one short of it. Due times therefore have to be
    // compared by their wrapped difference and not by plain size.
    Sys_AdvanceClock(4999);  // past the wrap, 1 ms before the retry is due
    for (int f = 0; f < 5; f++) Ladder_Frame();
    EXPECT_EQ(Ladder_GetState()->inFlight, nullptr);
    EXPECT_EQ(server.Requests().size(), 1u);
    Sys_AdvanceClock(1);
    ASSERT_TRUE(PumpUntil([&] { return console_.Contains("Ladder: uploaded match wrap (HTTP 201)"); }));

    // A report that was never tried is due at once, whatever the clock shows.
    Sys_SetManualClock(qtrue, -5);
    // If a zero due time were compared with the clock's -5, this report would look 5 ms early, and
    // since the manual clock stands still it would not be sent before the wait gives up.
    auto next = MakeRecord("negative", 1);
    Ladder_SubmitMatch(next.get());
    ASSERT_TRUE(PumpUntil([&] { return console_.Contains("Ladder: uploaded match negative (HTTP 201)"); }));
}

TEST_F(UploadTest, SubmissionGates) {
    LoopbackHttpServer server;
    // Registers the settings without turning reporting on or giving an address, so each gate below
    // can be opened in turn: the switch first, then the record, then the address.
    RegisterSettings();
    Ladder_Init();
    auto record = MakeRecord("g", 1);
    // Disabled: nothing, silently.
    Ladder_SubmitMatch(record.get());
    EXPECT_EQ(console_.Text(), "");
    Cvar_SetString("sv_ladderEnabled", "1");
    // No record, or one that carries no match.
    Ladder_SubmitMatch(nullptr);
    // A zero here marks a record that carries no match; it is passed over as silently as a null
    // one.
    record->valid = 0;
    Ladder_SubmitMatch(record.get());
    EXPECT_EQ(console_.Text(), "");
    record->valid = 1;
    // No address: said once, until a record finds an address.
    Ladder_SubmitMatch(record.get());
    Ladder_SubmitMatch(record.get());
    EXPECT_EQ(console_.Text(), "Ladder: sv_ladderUrl is not set, dropping payload\n");
    EXPECT_EQ(SpoolFiles().size(), 0u);
    Cvar_SetString("sv_ladderUrl", server.Url("/m").c_str());
    // This submission finds an address, which arms the message again. The refusal after it is
    // therefore reported, making two messages for three refusals.
    Ladder_SubmitMatch(record.get());
    Cvar_SetString("sv_ladderUrl", "");
    Ladder_SubmitMatch(record.get());
    EXPECT_EQ(Count("Ladder: sv_ladderUrl is not set, dropping payload\n"), 2);
    // Only the one accepted submission left a file; refused records do not reach the spool folder.
    EXPECT_EQ(SpoolFiles().size(), 1u);
    // The address goes away while the report waits: a failed start, retried later, no message.
    ASSERT_TRUE(PumpUntil([&] { return Count("Ladder: uploaded match g") == 1; }));
}

TEST_F(UploadTest, BatchLimit) {
    // The limit is kept within 1 to 64: "0", "-4" and text that is no number give 1, while "100"
    // gives 64. Without the setting it is 8.
    struct Case {
        const char *value;  // null: the setting does not exist
        int limit;
    } cases[] = {{"8", 8}, {"0", 1}, {"-4", 1}, {"abc", 1}, {"100", 64}, {"64", 64}, {"3", 3}, {nullptr, 8}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value ? c.value : "(missing)");
        Ladder_ResetForTests();
        // Dropping all settings is what makes the missing case really missing, since the batch
        // setting of the case before would still be there. The home path must then be registered
        // again, because the spool folder lies under it.
        Cvar_Shutdown();
        Cvar_Get("fs_homepath", home_.Path().c_str(), CVAR_INIT);
        Cvar_SetString("sv_ladderEnabled", "1");
        Cvar_SetString("sv_ladderUrl", "http://127.0.0.1:1/m");
        // Set ahead of Ladder_Init, after which the state already has to hold the resulting limit.
        if (c.value) Cvar_SetString("sv_telemetryMaxBatch", c.value);
        Ladder_Init();
        EXPECT_EQ(Ladder_GetState()->batchLimit, c.limit);
        console_.Clear();
        // Submits one record more than the limit and names the last one "over", so the message
        // shows which one was refused.
        for (int i = 0; i <= c.limit; i++) {
            auto record = MakeRecord(i == c.limit ? "over" : "ok", 1);
            Ladder_SubmitMatch(record.get());
        }
        // The report in flight takes up a place too. With a limit of 8, one is in flight and seven
        // are queued when the ninth is refused; with a limit of 1 the queue is empty and the
        // second is refused.
        EXPECT_EQ(Ladder_GetState()->queuedCount + 1, c.limit);
        EXPECT_NE(Ladder_GetState()->inFlight, nullptr);
        EXPECT_EQ(console_.Text(), "Ladder: queue full, dropping match over\n");
        Ladder_ResetForTests();
        // Files left here would be loaded by the next case and fill places in its queue before the
        // first submission.
        std::filesystem::remove_all(Outbox());
    }
}

TEST_F(UploadTest, DisabledUploaderHoldsItsQueueUntilEnabled) {
    LoopbackHttpServer server;
    server.SetDefault(Answer(201));
    Enable(server.Url("/m"));
    Ladder_Init();
    Cvar_SetString("sv_ladderEnabled", "0");
    // A stored report is loaded at start-up even while reporting is off.
    Ladder_Shutdown();
    Cvar_SetString("sv_ladderEnabled", "1");
    auto record = MakeRecord("held", 1);
    // The uploader has been shut down by now, yet the submission still stores its report, as the
    // one match loaded below shows.
    Ladder_SubmitMatch(record.get());
    Ladder_Shutdown();
    Cvar_SetString("sv_ladderEnabled", "0");
    console_.Clear();
    Ladder_Init();
    EXPECT_EQ(console_.Text(), "Ladder: queued 1 stored match from spool\n");
    // Loading does not depend on the switch but sending does: the frames run without a request,
    // and the report stays queued.
    for (int i = 0; i < 20; i++) Ladder_Frame();
    EXPECT_EQ(server.Requests().size(), 0u);
    EXPECT_EQ(Ladder_GetState()->queuedCount, 1);
    Cvar_SetString("sv_ladderEnabled", "1");
    ASSERT_TRUE(PumpUntil([&] { return console_.Contains("Ladder: uploaded match held (HTTP 201)"); }));
}

TEST_F(UploadTest, QueueOrderOneAtATime) {
    LoopbackHttpServer server;
    server.Enqueue(ScriptedAnswer{201, "", 200, false, {}});  // the first holds its answer a little
    server.SetDefault(Answer(201));
    Enable(server.Url("/m"));
    Ladder_Init();
    for (const char *id : {"one", "two", "three"}) {
        auto record = MakeRecord(id, 1);
        Ladder_SubmitMatch(record.get());
    }
    ASSERT_TRUE(PumpUntil([&] { return server.Requests().size() == 1; }));
    // The server has the first request but is still holding its answer, so a second transfer
    // started by these frames would show up as a second request.
    for (int f = 0; f < 20; f++) Ladder_Frame();
    EXPECT_EQ(server.Requests().size(), 1u) << "one transfer at a time";
    ASSERT_TRUE(PumpUntil([&] { return Count("Ladder: uploaded match") == 3; }));
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(nlohmann::json::parse(requests[0].body)["matchId"], "one");
    EXPECT_EQ(nlohmann::json::parse(requests[1].body)["matchId"], "two");
    EXPECT_EQ(nlohmann::json::parse(requests[2].body)["matchId"], "three");
}

TEST_F(UploadTest, WaitingReportIsOvertakenByDueOnes) {
    Sys_SetManualClock(qtrue, 100);
    LoopbackHttpServer server;
    server.Enqueue(Answer(500));
    server.SetDefault(Answer(201));
    Enable(server.Url("/m"));
    Ladder_Init();
    auto first = MakeRecord("late", 1);
    Ladder_SubmitMatch(first.get());
    // The manual clock stands still from here on, so "late" cannot become due until the test moves
    // it.
    ASSERT_TRUE(PumpUntil([&] { return console_.Contains("retrying in 5.0 s"); }));
    auto second = MakeRecord("early", 1);
    // "late" is waiting out its delay when this one arrives. The uploader has to pass over a
    // report that is not yet due; otherwise one failing report would hold up those behind it.
    Ladder_SubmitMatch(second.get());
    ASSERT_TRUE(PumpUntil([&] { return console_.Contains("Ladder: uploaded match early"); }));
    EXPECT_FALSE(console_.Contains("Ladder: uploaded match late"));
    Sys_AdvanceClock(5000);
    ASSERT_TRUE(PumpUntil([&] { return console_.Contains("Ladder: uploaded match late"); }));
}

TEST_F(UploadTest, LongAnswerKeepsItsFirst511Bytes) {
    LoopbackHttpServer server;
    // 2 MiB is far more than the report keeps, so the rest must be read and thrown away without
    // the transfer failing. The first three letters show that the beginning is kept and not the
    // end: "abc" and 508 b's make 511.
    std::string body(2 * 1024 * 1024, 'b');
    body.replace(0, 3, "abc");
    server.Enqueue(Answer(418, body));
    Enable(server.Url("/m"));
    Ladder_Init();
    auto record = MakeRecord("long", 1);
    Ladder_SubmitMatch(record.get());
    ASSERT_TRUE(PumpUntil([&] { return console_.Contains("upload dropped"); }, 10000));
    EXPECT_EQ(console_.Text(),
              "Ladder: upload dropped for match long (abc" + std::string(508, 'b') + ", HTTP 418)\n");

    // The same limit without a server, by direct calls: the first keeps 300 bytes, and of the 600
    // offered next only 211 still fit, leaving 511 and the terminating zero.
    ladderEntry_t entry{};
    char chunk[600];
    memset(chunk, 'x', sizeof(chunk));
    EXPECT_EQ(Ladder_WriteResponse(chunk, 1, 300, &entry), 300u);
    // The return value is size times count, even for bytes that were not kept. A transfer library
    // takes a smaller number as a write error and would abort the transfer.
    EXPECT_EQ(Ladder_WriteResponse(chunk, 2, 300, &entry), 600u);
    EXPECT_EQ(entry.responseLength, 511);
    EXPECT_EQ(strlen(entry.responseText), 511u);
    // Without an entry the bytes are reported as taken and go nowhere.
    EXPECT_EQ(Ladder_WriteResponse(chunk, 1, 1, nullptr), 1u);
}

// HTTP clients commonly turn a POST into a GET after a 301 or 302, and a 303 asks for just that. A
// report must arrive as a POST with its body under all five codes, or the service would answer 2xx
// to a request without a document and the file would be deleted.
TEST_F(UploadTest, RedirectsKeepThePostWithinHttp) {
    struct Case {
        int status;
    } cases[] = {{301}, {302}, {303}, {307}, {308}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.status);
        Ladder_ResetForTests();
        console_.Clear();
        LoopbackHttpServer server;
        server.Enqueue(ScriptedAnswer{c.status, "", 0, false, {{"Location", "/moved"}}});
        server.SetDefault(Answer(201));
        Enable(server.Url("/m"));
        Ladder_Init();
        auto record = MakeRecord("r", 1);
        Ladder_SubmitMatch(record.get());
        ASSERT_TRUE(PumpUntil([&] { return console_.Contains("Ladder: uploaded match r (HTTP 201)"); }));
        auto requests = server.Requests();
        ASSERT_EQ(requests.size(), 2u);
        EXPECT_EQ(requests[1].path, "/moved");
        EXPECT_EQ(requests[1].method, "POST");
        EXPECT_EQ(requests[1].body, requests[0].body);
        std::filesystem::remove_all(Outbox());
    }
    // Neither the address nor a redirect leads anywhere but to HTTP(S).
    Ladder_ResetForTests();
    console_.Clear();
    LoopbackHttpServer server;
    server.Enqueue(ScriptedAnswer{302, "", 0, false, {{"Location", "file:///etc/hostname"}}});
    Enable(server.Url("/m"));
    Ladder_Init();
    auto record = MakeRecord("r", 1);
    Ladder_SubmitMatch(record.get());
    ASSERT_TRUE(PumpUntil([&] { return console_.Contains("retrying in 5.0 s"); }));
    // The redirect is refused before anything else is fetched, and this counts as a failed
    // transfer: the report is retried and not dropped.
    EXPECT_EQ(server.Requests().size(), 1u);
    Ladder_ResetForTests();
    console_.Clear();
    Cvar_SetString("sv_ladderUrl", "file:///etc/hostname");
    Ladder_Init();
    Ladder_SubmitMatch(record.get());
    ASSERT_TRUE(PumpUntil([&] { return console_.Contains("retrying in"); }));
    // The same rule applies to the configured address itself; the reason is the transfer library's
    // own text.
    EXPECT_TRUE(console_.Contains("Protocol \"file\" not supported")) << console_.Text();
}

TEST_F(UploadTest, HttpsAddressIsNeverRedirectedToPlainHttp) {
    LoopbackHttpServer plain;
    // This server would accept the document, so a followed redirect would show both as a
    // successful upload and as a request recorded here.
    plain.SetDefault(Answer(201));
    LoopbackHttpServer server(Tls::On);
    server.Enqueue(ScriptedAnswer{307, "", 0, false, {{"Location", plain.Url("/m")}}});
    Enable(server.Url("/m"));
    Ladder_Init();
    auto record = MakeRecord("clear", 1);
    Ladder_SubmitMatch(record.get());
    ASSERT_TRUE(PumpUntil([&] { return console_.Contains("retrying in 5.0 s"); })) << console_.Text();
    EXPECT_TRUE(console_.Contains("Ladder: upload failed for match clear (")) << console_.Text();
    EXPECT_EQ(server.Requests().size(), 1u);
    EXPECT_TRUE(plain.Requests().empty()) << "the document went out in clear";
}

TEST_F(UploadTest, HttpsVerifiesTheServer) {
    // Both servers speak TLS and would answer 201; they differ in whether their certificate is one
    // the uploader trusts.
    for (Tls tls : {Tls::On, Tls::Untrusted}) {
        Ladder_ResetForTests();
        console_.Clear();
        LoopbackHttpServer server(tls);
        server.SetDefault(Answer(201));
        Enable(server.Url("/m"));
        Ladder_Init();
        auto record = MakeRecord("tls", 1);
        Ladder_SubmitMatch(record.get());
        ASSERT_TRUE(PumpUntil([&] { return Count("Ladder: up") == 1; }));
        if (tls == Tls::On) {
            EXPECT_EQ(console_.Text(), "Ladder: uploaded match tls (HTTP 201)\n");
        } else {
            EXPECT_TRUE(console_.Contains("certificate")) << console_.Text();
            EXPECT_TRUE(console_.Contains(", HTTP 0), retrying in 5.0 s\n"));
            // Verification fails during the handshake, before any HTTP is sent, so neither the
            // document nor its headers reach the server.
            EXPECT_EQ(server.Requests().size(), 0u);
        }
        std::filesystem::remove_all(Outbox());
    }
}

// Reading the trusted certificates for each new connection would hold a server frame for as long
// as the system's bundle takes to read: they are read once, when the uploader starts.
TEST_F(UploadTest, TrustedCertificatesAreReadAtInitialisation) {
    // A private copy of the test authority's certificate, because the test deletes it below.
    std::string caFile = home_ / "ca.pem";
    std::string pem;
    ASSERT_TRUE(velkarn_test::ReadFile(velkarn_test::TestCaFile(), &pem));
    ASSERT_TRUE(velkarn_test::WriteFile(caFile, pem));
    Cvar_SetString("net_caFile", caFile.c_str());
    LoopbackHttpServer server(Tls::On);
    server.SetDefault(Answer(201));
    Enable(server.Url("/m"));
    Ladder_Init();
    // The file goes after Ladder_Init and before the first connection, so an uploader that opened
    // it by name when connecting would fail on both reports.
    ASSERT_EQ(remove(caFile.c_str()), 0);
    for (const char *id : {"first", "second"}) {
        auto record = MakeRecord(id, 1);
        Ladder_SubmitMatch(record.get());
        // Matches a failure message as well as a success, so a failed upload ends the wait at once
        // and is then shown by the exact comparison below.
        ASSERT_TRUE(PumpUntil([&] { return console_.Contains(std::string("match ") + id + " "); })) << console_.Text();
    }
    EXPECT_EQ(console_.Text(), "Ladder: uploaded match first (HTTP 201)\nLadder: uploaded match second (HTTP 201)\n");
}

TEST_F(UploadTest, ShutdownWhileInFlightKeepsTheReport) {
    LoopbackHttpServer server;
    server.Enqueue(ScriptedAnswer{201, "", 3000, false, {}});
    Enable(server.Url("/m"));
    Ladder_Init();
    auto record = MakeRecord("inflight", 1);
    Ladder_SubmitMatch(record.get());
    ASSERT_TRUE(PumpUntil([&] { return server.Requests().size() == 1; }));
    // The request has arrived but its answer is still held back. Without an answer the report does
    // not count as delivered, so its file stays for the next start, even though the server has
    // already seen the document.
    Ladder_Shutdown();
    EXPECT_EQ(SpoolFiles().size(), 1u);
    EXPECT_FALSE(console_.Contains("uploaded"));
    // Initialising again (server restart) while initialised releases first, then reloads.
    Ladder_Init();
    // Called without a shutdown in between. The queue is emptied before the folder is read again,
    // so the same file is counted as one stored match both times and not as two the second time.
    Ladder_Init();
    EXPECT_EQ(Count("Ladder: queued 1 stored match from spool\n"), 2);
}

}  // namespace
}  // namespace ladder_test
