// A client frame's update poll while a check runs against a loopback HTTPS server that holds its
// answer for a moment: connection, handshake, waiting, the answer and the release all happen
// inside the polls, from the check's start until it ends "current". Goal: a later
// check's slowest poll under 1 ms, and the first check's slowest poll no more than the
// handshake's own cost.
//
// The checks run in a fresh process of their own (this binary again, with --poll-checks), as in
// the game, where nothing else has started the TLS library before the first check: with the
// server in the same process its start would already be paid. The first check of that process
// pays a full handshake; the later ones (the client started again) resume their session.
//
// Peer, in the same run and interleaved with the checks: the handshake's own cost, the processor
// time of the client's side of one full handshake made directly with the TLS library against the
// same server, with the same trust and key-exchange groups as the check.

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <openssl/ssl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "game/common/tls_trust.h"
#include "game/update/cl_update.h"
#include "tests/common/child_process.h"
#include "tests/common/http_server.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kMostPollsPerCheck = 5000;
constexpr int kChecksPerProcess = 4;

double Median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// ---- the checks' process ----

struct CheckFigures {
    double startMs = 0;
    double slowestMs = 0;
    double medianMs = 0;
    bool current = false;  // the check ended with the version file read
};

CheckFigures RunOneCheck(const char *url, const char *caFile) {
    Cvar_Get("net_caFile", "", CVAR_INIT | CVAR_PROTECTED);
    Cvar_SetString("net_caFile", caFile);
    CL_UpdateCancel();
    CL_UpdateRegister();
    Cvar_SetString("cl_updateUrl", url);
    CheckFigures figures;
    auto start = Clock::now();
    CL_UpdateStart();
    figures.startMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    std::vector<double> polls;
    for (int i = 0; i < kMostPollsPerCheck && CL_UpdateCheckState()->requestActive; i++) {
        auto before = Clock::now();
        CL_UpdatePoll();
        polls.push_back(std::chrono::duration<double, std::milli>(Clock::now() - before).count());
        // Frames are apart in time: let the server and the network move between polls.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    if (!polls.empty()) {
        figures.slowestMs = *std::max_element(polls.begin(), polls.end());
        figures.medianMs = Median(polls);
    }
    figures.current = !strcmp(Cvar_LookupString("cl_updateState"), "current");
    CL_UpdateCancel();
    return figures;
}

// Prints one line per check: start, slowest poll, median poll (ms) and 1 when it read the file.
int RunChecks(const char *url, const char *caFile) {
    for (int i = 0; i < kChecksPerProcess; i++) {
        CheckFigures f = RunOneCheck(url, caFile);
        printf("check %.4f %.4f %.4f %d\n", f.startMs, f.slowestMs, f.medianMs, f.current ? 1 : 0);
    }
    return 0;
}

// ---- the benchmark's process ----

// Runs the checks in a fresh process; false when it failed or a request ended early.
bool ChecksInFreshProcess(const velkarn_test::LoopbackHttpServer &server, std::vector<CheckFigures> *checks,
                          std::string *why) {
    velkarn_test::ChildResult child = velkarn_test::RunProgram(
        "/proc/self/exe", {"--poll-checks", server.Url("/version.txt"), velkarn_test::TestCaFile()});
    std::istringstream lines(child.output);
    std::string word;
    while (lines >> word) {
        if (word != "check") {
            continue;
        }
        CheckFigures f;
        int current = 0;
        lines >> f.startMs >> f.slowestMs >> f.medianMs >> current;
        f.current = current != 0;
        if (!f.current) {
            *why = "a check did not end with the version file read";
            return false;
        }
        checks->push_back(f);
    }
    if (child.exitCode != 0 || checks->size() != static_cast<size_t>(kChecksPerProcess)) {
        *why = "the checks' process failed: " + child.output;
        return false;
    }
    return true;
}

// The processor time of one client context as libcurl makes one for every connection, in ms.
double ClientContextCpuMs() {
    timespec before{}, after{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &before);
    SSL_CTX_free(SSL_CTX_new(TLS_client_method()));
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &after);
    return (after.tv_sec - before.tv_sec) * 1e3 + (after.tv_nsec - before.tv_nsec) / 1e6;
}

// The client's processor time of one full TLS handshake with the server, in ms; negative on failure.
double HandshakeCpuMs(int port, X509_STORE *store) {
    int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd < 0 || connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) != 0) {
        if (fd >= 0) close(fd);
        return -1;
    }
    timespec before{}, after{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &before);
    SSL_CTX *context = SSL_CTX_new(TLS_client_method());
    X509_STORE_up_ref(store);
    SSL_CTX_set_cert_store(context, store);
    SSL_CTX_set_verify(context, SSL_VERIFY_PEER, nullptr);
    SSL_CTX_set1_groups_list(context, game_tls::kKeyExchangeGroups);
    SSL *ssl = SSL_new(context);
    SSL_set_fd(ssl, fd);
    SSL_set1_host(ssl, "127.0.0.1");
    bool ok = SSL_connect(ssl) == 1;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &after);
    SSL_free(ssl);
    SSL_CTX_free(context);
    close(fd);
    if (!ok) {
        return -1;
    }
    return (after.tv_sec - before.tv_sec) * 1e3 + (after.tv_nsec - before.tv_nsec) / 1e6;
}

void BM_UpdatePollAgainstHandshake(benchmark::State &state) {
    velkarn_test::LoopbackHttpServer server(velkarn_test::Tls::On);
    velkarn_test::ScriptedAnswer held{200, "0.7\n"};
    held.delayMs = 20;
    server.SetDefault(held);
    X509_STORE *store = game_tls::ReadTrustStore(velkarn_test::TestCaFile().c_str());
    std::vector<CheckFigures> first, later;
    std::vector<double> handshakes, contexts;
    for (auto _ : state) {
        std::vector<CheckFigures> checks;
        std::string why;
        size_t requestsBefore = server.Requests().size();
        if (!ChecksInFreshProcess(server, &checks, &why)) {
            state.SkipWithError(why.c_str());
            break;
        }
        if (server.Requests().size() != requestsBefore + kChecksPerProcess) {
            state.SkipWithError("the checks did not make one request each");
            break;
        }
        first.push_back(checks.front());
        later.insert(later.end(), checks.begin() + 1, checks.end());
        for (int i = 0; i < 10; i++) {
            double ms = HandshakeCpuMs(server.Port(), store);
            if (ms < 0) {
                state.SkipWithError("the reference handshake failed");
                break;
            }
            handshakes.push_back(ms);
            contexts.push_back(ClientContextCpuMs());
        }
    }
    game_tls::FreeTrustStore(&store);
    if (first.empty() || handshakes.empty()) {
        return;
    }
    auto worst = [](const std::vector<CheckFigures> &c) {
        double ms = 0;
        for (const CheckFigures &f : c) ms = std::max(ms, f.slowestMs);
        return ms;
    };
    auto median = [](const std::vector<CheckFigures> &c, double CheckFigures::*field) {
        std::vector<double> values;
        for (const CheckFigures &f : c) values.push_back(f.*field);
        return Median(values);
    };
    // Per kind of check: its slowest poll (the median over the checks, and the worst of all),
    // its median poll and its start.
    double handshake = Median(handshakes);
    double context = Median(contexts);
    state.counters["first_check_slowest_poll_ms"] = median(first, &CheckFigures::slowestMs);
    state.counters["first_check_worst_poll_ms"] = worst(first);
    state.counters["first_check_median_poll_ms"] = median(first, &CheckFigures::medianMs);
    state.counters["first_check_start_ms"] = median(first, &CheckFigures::startMs);
    state.counters["later_check_slowest_poll_ms"] = median(later, &CheckFigures::slowestMs);
    state.counters["later_check_worst_poll_ms"] = worst(later);
    state.counters["later_check_median_poll_ms"] = median(later, &CheckFigures::medianMs);
    state.counters["later_check_start_ms"] = median(later, &CheckFigures::startMs);
    // The peers: one full handshake, and the one client context that libcurl makes inside a poll.
    state.counters["handshake_cpu_ms"] = handshake;
    state.counters["client_context_cpu_ms"] = context;
    state.counters["first_slowest_per_handshake"] = median(first, &CheckFigures::slowestMs) / handshake;
    state.counters["later_slowest_per_client_context"] = median(later, &CheckFigures::slowestMs) / context;
}
BENCHMARK(BM_UpdatePollAgainstHandshake)->Iterations(5)->Unit(benchmark::kMillisecond);

// Reference: the same polls with nothing to advance (no request).
void BM_UpdatePollIdle(benchmark::State &state) {
    CL_UpdateCancel();
    CL_UpdateRegister();
    for (auto _ : state) {
        CL_UpdatePoll();
    }
}
BENCHMARK(BM_UpdatePollIdle);

}  // namespace

int main(int argc, char **argv) {
    if (argc == 4 && !strcmp(argv[1], "--poll-checks")) {
        return RunChecks(argv[2], argv[3]);
    }
    return velkarn_bench::BenchmarkMain(argc, argv);
}
