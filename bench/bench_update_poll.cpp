// A client frame's update poll while a TLS request runs against a loopback HTTPS server that
// holds its answer: connection, handshake and waiting all happen inside the polls, and the
// slowest of 1,000 polls must stay far below a frame (goal: under 1 ms). The first check of the
// process pays a full handshake; a later one (the client started again) resumes its session, and
// the two are reported apart.

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "game/update/cl_update.h"
#include "tests/common/http_server.h"

namespace {

using Clock = std::chrono::steady_clock;

void SetUpCheck(const velkarn_test::LoopbackHttpServer &server) {
    Cvar_Get("net_caFile", "", CVAR_INIT | CVAR_PROTECTED);
    Cvar_SetString("net_caFile", velkarn_test::TestCaFile().c_str());
    CL_UpdateCancel();
    CL_UpdateRegister();
    Cvar_SetString("cl_updateUrl", server.Url("/version.txt").c_str());
}

void BM_UpdatePollDuringTlsRequest(benchmark::State &state) {
    velkarn_test::LoopbackHttpServer server(velkarn_test::Tls::On);
    velkarn_test::ScriptedAnswer held{200, "0.7\n"};
    held.delayMs = 60000;
    server.SetDefault(held);
    double slowestMs = 0;
    int polls = 0;
    int over1ms = 0;
    // Per check: the slowest poll, and the time its polls took until the request reached the server.
    struct Check {
        double slowestMs = 0;
        double untilRequestMs = 0;
    };
    std::vector<Check> checks;
    for (auto _ : state) {
        state.PauseTiming();
        SetUpCheck(server);
        size_t requestsBefore = server.Requests().size();
        CL_UpdateStart();
        state.ResumeTiming();
        Check check;
        bool requestSeen = false;
        for (int i = 0; i < 1000; i++) {
            auto start = Clock::now();
            CL_UpdatePoll();
            double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
            slowestMs = std::max(slowestMs, ms);
            check.slowestMs = std::max(check.slowestMs, ms);
            if (!requestSeen) {
                check.untilRequestMs += ms;
                requestSeen = server.Requests().size() > requestsBefore;
            }
            over1ms += ms >= 1.0;
            polls++;
            // Frames are apart in time: let the server and the network move between polls.
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        state.PauseTiming();
        if (!CL_UpdateCheckState()->requestActive) {
            state.SkipWithError("the request ended while the server held its answer");
        }
        checks.push_back(check);
        CL_UpdateCancel();
        state.ResumeTiming();
    }
    state.counters["slowest_poll_ms"] = slowestMs;
    state.counters["polls"] = polls;
    state.counters["polls_over_1ms"] = over1ms;
    if (!checks.empty()) {
        state.counters["first_check_slowest_poll_ms"] = checks.front().slowestMs;
        state.counters["first_check_polls_to_request_ms"] = checks.front().untilRequestMs;
    }
    if (checks.size() > 1) {
        Check later;
        for (size_t i = 1; i < checks.size(); i++) {
            later.slowestMs = std::max(later.slowestMs, checks[i].slowestMs);
            later.untilRequestMs += checks[i].untilRequestMs / static_cast<double>(checks.size() - 1);
        }
        state.counters["later_check_slowest_poll_ms"] = later.slowestMs;
        state.counters["later_check_polls_to_request_ms"] = later.untilRequestMs;
    }
}
BENCHMARK(BM_UpdatePollDuringTlsRequest)->Iterations(3)->Unit(benchmark::kMillisecond);

// Reference: the same polls with nothing to advance (no request).
void BM_UpdatePollIdle(benchmark::State &state) {
    CL_UpdateCancel();
    CL_UpdateRegister();
    for (auto _ : state) {
        CL_UpdatePoll();
    }
}
BENCHMARK(BM_UpdatePollIdle);

// Reference: the TLS library's own cost for one client context, which libcurl pays inside the poll
// in which the connection completes (the floor of the slowest poll).
void BM_TlsClientContextNew(benchmark::State &state) {
    SSL_CTX_free(SSL_CTX_new(TLS_client_method()));  // the library's one-time start
    for (auto _ : state) {
        SSL_CTX *context = SSL_CTX_new(TLS_client_method());
        SSL_CTX_load_verify_locations(context, velkarn_test::TestCaFile().c_str(), nullptr);
        SSL_CTX_free(context);
    }
}
BENCHMARK(BM_TlsClientContextNew)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
