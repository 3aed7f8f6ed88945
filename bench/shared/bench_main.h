// Every benchmark binary's way of running its benchmarks: a benchmark that skips (SkipWithError,
// say because what it measures is not installed) fails the run with a non-zero exit status, so
// that CI notices it instead of printing a line and passing.
//
// bench/CMakeLists.txt includes this header ahead of every benchmark source, so BENCHMARK_MAIN()
// there is this one. A benchmark with a main of its own calls velkarn_bench::RunBenchmarks in
// place of benchmark::RunSpecifiedBenchmarks.
#pragma once

#include <benchmark/benchmark.h>

namespace velkarn_bench {

// Runs the benchmarks that the command line selects, shown through the reporter given (the
// console's when null). Returns 0, or 1 when any of them skipped; the skipped ones are named on
// standard error.
int RunBenchmarks(benchmark::BenchmarkReporter *display = nullptr);

// benchmark::Initialize, refusing arguments it does not know, then RunBenchmarks and
// benchmark::Shutdown: the whole of a main. Returns the exit status.
int BenchmarkMain(int argc, char **argv);

}  // namespace velkarn_bench

#undef BENCHMARK_MAIN
#define BENCHMARK_MAIN() \
    int main(int argc, char **argv) { return velkarn_bench::BenchmarkMain(argc, argv); }
