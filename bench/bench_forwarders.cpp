// A forwarder against a direct call of the same Mesa function, side by side on a current pbuffer
// context: the forwarder's jump through the interface must add at most 2 ns a call.

#include <benchmark/benchmark.h>

#include <cstdio>

#include "platform/amiga/exec.h"
#include "platform/ogles2/intuition_window.h"
#include "platform/ogles2/ogles2_iface.h"
#include "platform/ogles2/ogles2_stub.h"
#include "port/vantel/ogles2_forwarders.h"
#include "port/vantel/ogles2_loader.h"

namespace {

// Both benchmarks make the same fixed number of calls, so their times compare directly: a
// difference of 2 ns a call adds up to 20 ms over 10,000,000 calls.
constexpr int64_t kCalls = 10000000;
// Null until main fills it in; the direct benchmark calls through it unchecked, so main must
// refuse to run while it is null.
GLenum (*mesaGetError)(void);

void BM_MesaDirect_glGetError(benchmark::State &state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(mesaGetError());
    }
}
BENCHMARK(BM_MesaDirect_glGetError)->Iterations(kCalls);

void BM_Forwarder_glGetError(benchmark::State &state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(ogles2_glGetError());
    }
}
BENCHMARK(BM_Forwarder_glGetError)->Iterations(kCalls);

}  // namespace

int main(int argc, char **argv) {
    OGLES2Stub_Register();
    OGLES2Stub_SetBackend(OGLES2STUB_BACKEND_MESA);
    void *handle = nullptr;
    ogles2_open_gl4es(&handle);
    mesaGetError = reinterpret_cast<GLenum (*)(void)>(OGLES2Stub_MesaEntry("glGetError"));
    if (!IOGLES2 || !mesaGetError) {
        fprintf(stderr, "bench_forwarders: ogles2.library on Mesa is not available\n");
        return 1;
    }
    // Static storage starts zeroed, so the fields other than the size stay zero or null.
    static Window window{};
    window.Width = 64;
    window.Height = 64;
    TagItem tags[] = {{0x80000001, reinterpret_cast<uintptr_t>(&window)}, {TAG_END, 0}};
    uint32 error = 0;
    void *context = IOGLES2->aglCreateContext2(IOGLES2, &error, tags);
    if (!context) {
        fprintf(stderr, "bench_forwarders: no context (error %u)\n", error);
        return 1;
    }
    // glGetError needs a current context, so this comes before either benchmark runs.
    IOGLES2->aglMakeCurrent(IOGLES2, context);

    // The status is held back so that the context is destroyed on a failed run too.
    int status = velkarn_bench::BenchmarkMain(argc, argv);
    IOGLES2->aglDestroyContext(IOGLES2, context);
    return status;
}
