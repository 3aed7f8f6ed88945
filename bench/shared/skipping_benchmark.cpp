// A benchmark binary with one benchmark that runs and one that skips: the shared run must fail.

void BM_Runs(benchmark::State &state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(state.iterations());
    }
}
BENCHMARK(BM_Runs);

void BM_Skips(benchmark::State &state) {
    state.SkipWithError("skipped on purpose");
    for (auto _ : state) {
    }
}
BENCHMARK(BM_Skips);

BENCHMARK_MAIN();
