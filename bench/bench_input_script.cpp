// Loading a script of scripted window input: the same lines once with the passes in order and
// once from the last pass to the first, loaded in turn in every repetition. The load is linear in
// the script's length whatever its order, so the ratio reversed / in order stays near 1 and the
// time per line stays flat from 40,000 to 160,000 lines.

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "platform/amiga/intuition_stub.h"
#include "tests/common/temp_dir.h"

namespace {

// Four lines a pass, a key among them, as a recorded session would have.
std::string Script(int lines, bool reversed) {
    const int passes = lines / 4;
    std::string text;
    for (int i = 0; i < passes; i++) {
        const std::string p = std::to_string(reversed ? passes - i : i + 1), x = std::to_string(i % 1000);
        text += p + " mouse " + x + " 10\n" + p + " key a\n" + p + " button left down\n" + p + " button left up\n";
    }
    return text;
}

double Load(const std::string &path) {
    char error[1024];
    const auto start = std::chrono::steady_clock::now();
    if (IntuitionStub_LoadInput(path.c_str(), error, sizeof error) != 0) {
        return -1;
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_LoadScript(benchmark::State &state) {
    const int lines = static_cast<int>(state.range(0));
    velkarn_test::TempDir dir;
    const std::string inOrder = dir / "in_order.txt", reversed = dir / "reversed.txt";
    velkarn_test::WriteFile(inOrder, Script(lines, false));
    velkarn_test::WriteFile(reversed, Script(lines, true));
    double inOrderSeconds = 0, reversedSeconds = 0;
    for (auto _ : state) {
        const double a = Load(inOrder), b = Load(reversed);
        if (a < 0 || b < 0) {
            state.SkipWithError("the script was refused");
            break;
        }
        inOrderSeconds += a;
        reversedSeconds += b;
    }
    IntuitionStub_Reset();
    state.counters["reversed_per_in_order"] = reversedSeconds / inOrderSeconds;
    state.counters["ns_per_line"] =
        (inOrderSeconds + reversedSeconds) * 1e9 / (2.0 * lines * static_cast<double>(state.iterations()));
}
BENCHMARK(BM_LoadScript)->Arg(40000)->Arg(160000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
