/*
 * Runs the selected benchmarks and turns a skip into a failing exit status. The library talks only
 * to a wrapping reporter, which notes the runs that ended in an error and passes everything on to
 * the real display. Once the runs are over, the noted names decide the status, which BenchmarkMain
 * returns after shutting the library down.
 */
#include "bench/shared/bench_main.h"

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

namespace velkarn_bench {
namespace {

// Shows every run through the display reporter and keeps the names of those that skipped.
class SkipWatch : public benchmark::BenchmarkReporter {
public:
    explicit SkipWatch(benchmark::BenchmarkReporter *display) : display_(display) {}

    // The display's answer is passed back because false makes the library run nothing.
    bool ReportContext(const Context &context) override { return display_->ReportContext(context); }

    void ReportRuns(const std::vector<Run> &runs) override {
        for (const Run &run : runs) {
            if (run.error_occurred) {
                skipped_.push_back(run.benchmark_name() + ": " + run.error_message);
            }
        }
        display_->ReportRuns(runs);
    }

    void Finalize() override { display_->Finalize(); }

    const std::vector<std::string> &Skipped() const { return skipped_; }

private:
    // Borrowed, not owned: it must outlive the watch.
    benchmark::BenchmarkReporter *display_;
    std::vector<std::string> skipped_;
};

}  // namespace

int RunBenchmarks(benchmark::BenchmarkReporter *display) {
    // Colour codes are left out when the output goes to a pipe or file.
    benchmark::ConsoleReporter console(isatty(STDOUT_FILENO) ? benchmark::ConsoleReporter::OO_Color
                                                             : benchmark::ConsoleReporter::OO_None);
    SkipWatch watch(display ? display : &console);
    benchmark::RunSpecifiedBenchmarks(&watch);
    if (watch.Skipped().empty()) {
        return 0;
    }
    // Pushes out the buffered results first, so that the list follows them where both streams
    // share a destination.
    fflush(stdout);
    fprintf(stderr, "%zu benchmark(s) skipped, so this run fails:\n", watch.Skipped().size());
    for (const std::string &line : watch.Skipped()) {
        fprintf(stderr, "  %s\n", line.c_str());
    }
    return 1;
}

int BenchmarkMain(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    int status = RunBenchmarks();
    benchmark::Shutdown();
    return status;
}

}  // namespace velkarn_bench
