// The update check: the version-file reading as one table, then the whole check live against a
// loopback HTTPS server, driven frame by frame as the client drives it.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "game/update/cl_update.h"
#include "platform/engine/client_local.h"
#include "tests/common/http_server.h"

namespace {

using velkarn_test::LoopbackHttpServer;
using velkarn_test::ScriptedAnswer;
using velkarn_test::Tls;

std::string Setting(const char *name) {
    const char *value = Cvar_LookupString(name);
    return value ? value : "<none>";
}

struct VersionCase {
    const char *body;
    const char *state;
    const char *remote;
    const char *date;
    const char *error;
};

// The first line decides the state. Spaces go, then one matching pair of quotes, then the spaces
// inside it, so `  " 0.7 "  ` gives 0.7. A leading v or V is ignored for the comparison but stays
// in cl_updateRemote. A version that differs is "outdated" even when it is lower, as 0.6 shows.
// The date is the next line that is not blank; later lines are ignored. An empty first line fails
// the whole file, even when a date follows.
TEST(UpdateVersionFile, ReadsTheVersionFileTable) {
    const VersionCase cases[] = {
        {"0.7\n2026-01-07\n", "current", "0.7", "2026-01-07", ""},
        {"V0.7", "current", "V0.7", "", ""},
        {"v0.7\r\n", "current", "v0.7", "", ""},
        {"  \" 0.7 \"  \nbuild", "current", "0.7", "build", ""},
        {"'0.7'", "current", "0.7", "", ""},
        {"\xEF\xBB\xBF" "0.7\n", "current", "0.7", "", ""},
        {"0.7.1\n", "outdated", "0.7.1", "", ""},
        {"0.6", "outdated", "0.6", "", ""},
        {"0.8\n", "outdated", "0.8", "", ""},
        {"v", "outdated", "v", "", ""},
        {"v.7", "outdated", "v.7", "", ""},
        {"\"0.7'", "outdated", "\"0.7'", "", ""},
        {"\"'0.7'\"", "outdated", "'0.7'", "", ""},  // one pair of quotes only
        {"0.7\r\n\r\n\n  2026-02-01  \nthird line", "current", "0.7", "2026-02-01", ""},
        {"0.7\n\n\n", "current", "0.7", "", ""},
        {"''", "failed", "", "", "Invalid version file"},
        {"\"  \"\n2026", "failed", "", "", "Invalid version file"},
        {"   \t\n2026-01-07", "failed", "", "", "Invalid version file"},
        {"\xEF\xBB\xBF\n", "failed", "", "", "Invalid version file"},
        {"", "failed", "", "", "Invalid version file"},
    };
    for (const VersionCase &c : cases) {
        SCOPED_TRACE(c.body);
        CL_UpdateRegister();
        // Both settings get a wrong value after registration, so a row that expects "" passes only
        // if the reading itself clears them.
        Cvar_SetString("cl_updateRemote", "stale");
        Cvar_SetString("cl_updateDate", "stale");
        // The body is copied because data() of a non-const string is writable, while the table
        // holds literals. An empty body still arrives as a terminated string, not as null.
        std::string text = c.body;
        CL_UpdateReadVersionFile(text.data());
        EXPECT_EQ(Setting("cl_updateState"), c.state);
        EXPECT_EQ(Setting("cl_updateRemote"), c.remote);
        EXPECT_EQ(Setting("cl_updateDate"), c.date);
        EXPECT_EQ(Setting("cl_updateError"), c.error);
    }
}

// Failing to find or connect to the host or proxy, or running out of time, counts as "offline".
// Once something answered, a TLS or HTTP error counts as "failed".
TEST(UpdateVersionFile, TransferResultsThatMeanTheHostIsUnreachable) {
    const struct {
        CURLcode result;
        const char *state;
    } cases[] = {
        {CURLE_COULDNT_RESOLVE_PROXY, "offline"}, {CURLE_COULDNT_RESOLVE_HOST, "offline"},
        {CURLE_COULDNT_CONNECT, "offline"},       {CURLE_OPERATION_TIMEDOUT, "offline"},
        {CURLE_SSL_CONNECT_ERROR, "failed"},      {CURLE_PEER_FAILED_VERIFICATION, "failed"},
        {CURLE_HTTP_RETURNED_ERROR, "failed"},    {CURLE_GOT_NOTHING, "failed"},
    };
    for (const auto &c : cases) {
        EXPECT_STREQ(CL_UpdateResultState(c.result), c.state) << c.result;
    }
}

TEST(UpdateVersionFile, KeepsTheFirst1023BytesOfALongBody) {
    CL_UpdateRegister();
    updateCheck_t *check = CL_UpdateCheckState();
    std::string chunk(700, 'x');
    // libcurl takes a return value smaller than the bytes offered as a write error and ends the
    // transfer. The callback must therefore report all 700 bytes even when it stores fewer: the
    // second call keeps 323 of them, as 700 + 323 = 1023.
    EXPECT_EQ(CL_UpdateWrite(chunk.data(), 1, chunk.size(), check), chunk.size());
    EXPECT_EQ(CL_UpdateWrite(chunk.data(), 1, chunk.size(), check), chunk.size());
    EXPECT_EQ(check->responseLength, 1023);
    // The kept text must end right after byte 1023, because the version file is read as a C
    // string.
    EXPECT_EQ(strlen(check->responseText), 1023u);
    // The byte count is size times count, here 7 * 100. A full buffer still accepts the data and
    // drops it.
    EXPECT_EQ(CL_UpdateWrite(chunk.data(), 7, 100, check), 700u);
    EXPECT_EQ(check->responseLength, 1023);
}

// The check has one state, shared by the tests of this process, so it is cancelled both before and
// after each test.
class UpdateCheckLive : public ::testing::Test {
protected:
    void SetUp() override {
        // The loopback server's certificate is verified like any other, so the test CA has to be
        // in net_caFile before a transfer starts.
        Cvar_Get("net_caFile", "", CVAR_INIT | CVAR_PROTECTED);
        Cvar_SetString("net_caFile", velkarn_test::TestCaFile().c_str());
        CL_UpdateCancel();
        CL_UpdateRegister();
        // Registration keeps a value set before (as the command line's would be): every test
        // starts from the default address, whatever test ran before it in this process.
        Cvar_SetString("cl_updateUrl", UPDATE_DEFAULT_URL);
    }
    // GoogleTest runs this after a failed ASSERT too, so a transfer that a test left half done
    // does not reach the next one.
    void TearDown() override { CL_UpdateCancel(); }

    void Start(const std::string &url) {
        Cvar_SetString("cl_updateUrl", url.c_str());
        CL_UpdateStart();
    }

    // Starts the check against a server that holds its answer this long.
    void StartHeld(LoopbackHttpServer &server, int delayMs) {
        ScriptedAnswer held{200, "0.7\n"};
        held.delayMs = delayMs;
        server.SetDefault(held);
        Start(server.Url("/version.txt"));
    }

    // Client frames until the check ends; returns the final state.
    std::string RunFrames(int timeoutMs = 15000) {
        // The deadline turns a check that never ends into a wrong state in the caller's comparison
        // instead of a hanging test. If CL_UpdateStart refused the address, requestActive is
        // already 0 and the loop does not run.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (CL_UpdateCheckState()->requestActive && std::chrono::steady_clock::now() < deadline) {
            CL_UpdatePoll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return Setting("cl_updateState");
    }
};

TEST_F(UpdateCheckLive, TrustedAnswerGivesCurrentOrOutdatedWithOneGetOfTheVersionFile) {
    const struct {
        const char *body;
        const char *state;
        const char *remote;
    } cases[] = {{"0.7\n2026-01-07\n", "current", "0.7"}, {"0.9.2\n2026-03-01\n", "outdated", "0.9.2"}};
    for (const auto &c : cases) {
        LoopbackHttpServer server(Tls::On);
        server.SetDefault({200, c.body});
        // A registration allows one request, so the second row needs a new one before it can
        // start.
        CL_UpdateRegister();
        Start(server.Url("/version.txt"));
        EXPECT_EQ(Setting("cl_updateState"), "checking");
        EXPECT_EQ(RunFrames(), c.state);
        EXPECT_EQ(Setting("cl_updateRemote"), c.remote);
        EXPECT_EQ(Setting("cl_updateError"), "");
        updateCheck_t *check = CL_UpdateCheckState();
        // Both curl handles must be gone as soon as the result is in, without waiting for a
        // cancel.
        EXPECT_EQ(check->easyHandle, nullptr);
        EXPECT_EQ(check->multiHandle, nullptr);

        // One request per registration: a second start and more frames ask nothing more.
        CL_UpdateStart();
        CL_UpdatePoll();
        auto requests = server.Requests();
        // This is an ASSERT because requests[0] is read next.
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].method, "GET");
        EXPECT_EQ(requests[0].path, "/version.txt");
    }
}

TEST_F(UpdateCheckLive, FailuresEndInOfflineOrFailedWithLibcurlsText) {
    {
        SCOPED_TRACE("untrusted certificate");
        LoopbackHttpServer server(Tls::Untrusted);
        server.SetDefault({200, "0.7\n"});
        Start(server.Url("/version.txt"));
        EXPECT_EQ(RunFrames(), "failed");
        // The wording comes from libcurl and its TLS library, so the test asks only for some text.
        EXPECT_NE(Setting("cl_updateError"), "");
        EXPECT_EQ(Setting("cl_updateRemote"), "");
    }
    {
        SCOPED_TRACE("error page");
        CL_UpdateRegister();
        LoopbackHttpServer server(Tls::On);
        // The error page begins with a valid version on purpose. If the body of a 404 were read,
        // the state would be "current" and cl_updateRemote would be 0.7.
        server.SetDefault({404, "0.7\nNot here"});
        Start(server.Url("/version.txt"));
        EXPECT_EQ(RunFrames(), "failed");
        EXPECT_NE(Setting("cl_updateError").find("404"), std::string::npos) << Setting("cl_updateError");
        EXPECT_EQ(Setting("cl_updateRemote"), "");
        EXPECT_EQ(Setting("cl_updateDate"), "");
    }
    {
        SCOPED_TRACE("redirect away from https");
        CL_UpdateRegister();
        LoopbackHttpServer plain;
        plain.SetDefault({200, "0.7\n"});
        LoopbackHttpServer server(Tls::On);
        // The target of the redirect would answer with a good version. The empty request list
        // below shows that the transfer stopped before anything was sent over plain http.
        server.SetDefault({302, "", 0, false, {{"Location", plain.Url("/version.txt")}}});
        Start(server.Url("/version.txt"));
        EXPECT_EQ(RunFrames(), "failed");
        EXPECT_TRUE(plain.Requests().empty());
    }
    {
        SCOPED_TRACE("closed port");
        CL_UpdateRegister();
        int port;
        {
            // The server lives only in this inner block. Its port was free a moment ago and has no
            // listener afterwards, so the connection is refused.
            LoopbackHttpServer gone(Tls::On);
            port = gone.Port();
        }
        Start("https://127.0.0.1:" + std::to_string(port) + "/version.txt");
        EXPECT_EQ(RunFrames(), "offline");
        EXPECT_NE(Setting("cl_updateError"), "");
    }
}

// libcurl can report nothing running any more without handing back a finished transfer (here:
// the transfer is taken out from under the check); the check must not stay "checking".
TEST_F(UpdateCheckLive, NoRunningTransferWithoutAResultIsAFailure) {
    LoopbackHttpServer server(Tls::On);
    // Five seconds is far longer than the steps below take, so the transfer cannot finish by
    // itself before it is removed.
    StartHeld(server, 5000);
    ASSERT_EQ(Setting("cl_updateState"), "checking");
    updateCheck_t *check = CL_UpdateCheckState();
    ASSERT_EQ(curl_multi_remove_handle(check->multiHandle, check->easyHandle), CURLM_OK);
    CL_UpdatePoll();
    EXPECT_EQ(Setting("cl_updateState"), "failed");
    EXPECT_EQ(Setting("cl_updateError"), "The version request ended without a result");
    EXPECT_EQ(check->requestActive, 0);
    // The easy handle no longer belongs to the multi handle here, so it has to be released on its
    // own as well.
    EXPECT_EQ(check->easyHandle, nullptr);
    EXPECT_EQ(check->multiHandle, nullptr);
}

TEST_F(UpdateCheckLive, OnlyHttpsAddressesAreFetched) {
    LoopbackHttpServer plain;
    plain.SetDefault({200, "0.7\n"});
    Start(plain.Url("/version.txt"));
    EXPECT_EQ(Setting("cl_updateState"), "failed");
    EXPECT_EQ(Setting("cl_updateError"), "The update address is not an https address");
    // The address is judged before a curl handle is made, so the failure shows straight after the
    // start, without a poll.
    EXPECT_EQ(CL_UpdateCheckState()->easyHandle, nullptr);
    EXPECT_TRUE(plain.Requests().empty());
}

// The address and the CA file together decide whose answer is accepted, so a module may set
// neither.
TEST_F(UpdateCheckLive, GameModulesCannotMoveTheUpdateAddress) {
    EXPECT_EQ(Setting("cl_updateUrl"), UPDATE_DEFAULT_URL);
    EXPECT_FALSE(Cvar_SetFromModule("cl_updateUrl", "https://evil.example/version.txt"));
    EXPECT_FALSE(Cvar_SetFromModule("net_caFile", "/tmp/evil.pem"));
    EXPECT_EQ(Setting("cl_updateUrl"), UPDATE_DEFAULT_URL);
}

TEST_F(UpdateCheckLive, StalledServerNeverHoldsAFrameAndShutdownCancelsIt) {
    LoopbackHttpServer server(Tls::On);
    StartHeld(server, 20000);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Connecting and the TLS handshake need several polls. Waiting until the server has the
    // request makes sure the frames below run against a server that is silent, not one still being
    // reached.
    while (server.Requests().empty() && std::chrono::steady_clock::now() < deadline) {
        CL_UpdatePoll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_EQ(server.Requests().size(), 1u);
    // The answer is held for 20 seconds, longer than this wait and these frames together, so the
    // check must still be open afterwards.
    for (int frame = 0; frame < 100; frame++) {
        CL_UpdatePoll();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(Setting("cl_updateState"), "checking");
    EXPECT_EQ(CL_UpdateCheckState()->requestActive, 1);

    CL_UpdateCancel();
    EXPECT_EQ(CL_UpdateCheckState()->requestActive, 0);
    EXPECT_EQ(CL_UpdateCheckState()->easyHandle, nullptr);
    EXPECT_EQ(CL_UpdateCheckState()->multiHandle, nullptr);
    EXPECT_EQ(Setting("cl_updateState"), "checking");  // the settings keep their values
    CL_UpdatePoll();                                    // nothing left to advance
}

}  // namespace
