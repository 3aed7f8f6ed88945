// velkarn-host end to end: a match record handed over on the command line travels to a ladder
// service on loopback; and the main job's script.

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>

#include "tests/common/child_process.h"
#include "tests/common/http_server.h"
#include "tests/common/temp_dir.h"

namespace {

using velkarn_test::LoopbackHttpServer;
using velkarn_test::RunProgram;
using velkarn_test::ScriptedAnswer;
using velkarn_test::TempDir;

// Turns the sample text into a binary record with the project's own tool. A failed run is
// reported, yet the path is returned all the same, so the calling test goes on and shows its own
// errors too.
std::string MakeSampleRecord(const TempDir &dir) {
    std::string out = dir / "match.bin";
    auto result = RunProgram(VELKARN_MAKE_RECORD_PATH, {VELKARN_SOURCE_DIR "/tools/samples/demo-match.txt", out});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return out;
}

TEST(HostLadder, SubmittedMatchIsStoredAndUploaded) {
    TempDir dir;
    std::string record = MakeSampleRecord(dir);
    std::filesystem::create_directories(dir / "home");
    LoopbackHttpServer server;
    server.SetDefault(ScriptedAnswer{201, "{}", 0, false, {}});
    // The settings come before +submitmatch, which needs them, and the wait gives the upload time
    // before +quit. The address carries its own quotes because the console ends an unquoted word
    // at "//".
    auto result = RunProgram(VELKARN_HOST_PATH,
                             {"+set", "fs_homepath", dir / "home", "+set", "dedicated", "1", "+set", "sv_ladderEnabled",
                              "1", "+set", "sv_ladderApiKey", "secret-key", "+set", "sv_ladderUrl",
                              "\"" + server.Url("/api/matches") + "\"", "+submitmatch", record, "+wait", "60",
                              "+sv_ladderUrl", "+quit"},
                             {"VELKARN_AMIGA_ROOT=" + (dir / "amiga")}, 20000);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("Ladder: uploaded match demo-race-0001 (HTTP 201)\n"), std::string::npos)
        << result.output;
    EXPECT_NE(result.output.find("\"sv_ladderUrl\" is:\"" + server.Url("/api/matches") + "\"\n"), std::string::npos);
    // The key belongs in the Authorization header checked below and must not show up in the
    // console output.
    EXPECT_EQ(result.output.find("secret-key"), std::string::npos);
    auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].Header("Authorization"), "Bearer secret-key");
    auto doc = nlohmann::json::parse(requests[0].body);
    EXPECT_EQ(doc["matchId"], "demo-race-0001");
    EXPECT_EQ(doc["players"].size(), 2u);
    EXPECT_EQ(doc["players"][1]["isBot"], true);
    // A delivered report leaves the spool. The call throws when the directory does not exist, so
    // this also shows that the run created it.
    EXPECT_TRUE(std::filesystem::is_empty(dir / "home/telemetry/outbox"));
}

TEST(HostLadder, UndeliveredReportWaitsInTheSpoolForTheNextRun) {
    TempDir dir;
    std::string record = MakeSampleRecord(dir);
    std::filesystem::create_directories(dir / "home");
    LoopbackHttpServer server;
    // The queued answer serves the first request and the default the ones after it. The first run
    // thus meets the 503 and the second the 200.
    server.Enqueue(ScriptedAnswer{503, "maintenance", 0, false, {}});
    server.SetDefault(ScriptedAnswer{200, "", 0, false, {}});
    // Both runs share the home directory and the address, which is how the second finds the report
    // the first left behind.
    std::vector<std::string> common = {"+set", "fs_homepath", dir / "home", "+set", "dedicated", "1",
                                       "+set", "sv_ladderEnabled", "1", "+set", "sv_ladderUrl",
                                       "\"" + server.Url("/m") + "\""};
    auto args = common;
    for (const char *a : {"+submitmatch", record.c_str(), "+wait", "40", "+quit"}) args.emplace_back(a);
    const std::vector<std::string> env = {"VELKARN_AMIGA_ROOT=" + (dir / "amiga")};
    auto first = RunProgram(VELKARN_HOST_PATH, args, env, 20000);
    // The retry is due after 5.0 seconds, and the run is meant to quit before that, so the report
    // stays undelivered. The server's body, "maintenance", appears in the message as the reason.
    EXPECT_NE(first.output.find("Ladder: upload failed for match demo-race-0001 (maintenance, HTTP 503), retrying in 5.0 s\n"),
              std::string::npos)
        << first.output;
    // The empty braces stand for the end iterator, so the distance is the number of files: one
    // report, one file.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir / "home/telemetry/outbox"), {}), 1);

    args = common;
    // No match is submitted this time, so an upload can come only from the spool.
    for (const char *a : {"+wait", "40", "+quit"}) args.emplace_back(a);
    auto second = RunProgram(VELKARN_HOST_PATH, args, env, 20000);
    // Both messages are searched as one string, so they must follow each other directly, with the
    // stored match queued before it is uploaded.
    EXPECT_NE(second.output.find("Ladder: queued 1 stored match from spool\nLadder: uploaded match demo-race-0001 (HTTP 200)\n"),
              std::string::npos)
        << second.output;
    EXPECT_TRUE(std::filesystem::is_empty(dir / "home/telemetry/outbox"));
}

TEST(HostLadder, MainJobScript) {
    auto result = RunProgram("/bin/bash", {VELKARN_SOURCE_DIR "/scripts/ladder-demo.sh", VELKARN_BUILD_DIR}, {}, 30000);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    size_t stored = result.output.find("spool: stored telemetry/outbox/match-");
    size_t uploaded = result.output.find("Ladder: uploaded match demo-race-0001 (HTTP 201)\n");
    EXPECT_NE(stored, std::string::npos) << result.output;
    EXPECT_NE(uploaded, std::string::npos) << result.output;
    // The report must be on disk before it is sent. A missing upload message would give npos, the
    // largest value, and pass this comparison, so the two checks above are needed as well.
    EXPECT_LT(stored, uploaded);
    EXPECT_NE(result.output.find("endpoint: POST /api/matches"), std::string::npos);
}

}  // namespace
