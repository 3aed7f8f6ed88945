// One pass of each main loop with no input and a trivial frame (a clear), beside the GL work of
// the same pass done directly: the two frames with their finish and swap, and the copy into the
// window. On a 1024 x 768 window the loop's own share must stay under 5% of a frame's work.
//
// The pairs run twice: on Mesa (Mesa_*), where a frame costs what it costs, and on the recording
// ogles2.library (Recorded_*), where GL calls cost next to nothing, so that the difference of a
// loop's pass and the direct work is the loop's own time, not the noise of software rendering:
// overhead = Recorded_*MainLoopPass - Recorded_FrameGlWork, to compare with Mesa_FrameGlWork / 2.
//
// A loop never returns; each iteration enters it and leaves it by a long jump from the frame
// callback of its second pass, so one iteration is the loop's entry, one whole pass and the
// second pass up to its first callback.

#include <benchmark/benchmark.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/amiga/intuition_stub.h"
#include "platform/amiga/libraries_stub.h"
#include "platform/ogles2/ogles2_iface.h"
#include "platform/ogles2/ogles2_stub.h"
#include "port/vantel/agl_gl4es.h"
#include "port/vantel/esGlu/glu_internal.h"
#include "port/vantel/ogles2_loader.h"
#include "tests/common/temp_dir.h"
#include "tests/port/vantel/ogles2_test_library.h"

namespace {

ESContext record;
jmp_buf leave;
int startPass;

void Clear() {
    OGLES2Stub_ClearCalls();  // the recording backend's log would only grow
    IOGLES2->glClearColor(IOGLES2, 0.2f, 0.4f, 0.6f, 1.0f);
    IOGLES2->glClear(IOGLES2, GL_COLOR_BUFFER_BIT);
}

void TrivialFrame(ESContext *) {
    if (IntuitionStub_Pass() != startPass) {
        longjmp(leave, 1);
    }
    Clear();
}

void BM_FrameGlWork(benchmark::State &state) {
    for (auto _ : state) {
        for (int frame = 0; frame < 2; ++frame) {
            Clear();
            IOGLES2->glViewport(IOGLES2, 0, 0, eglWinWidth, eglWinHeight);
            IOGLES2->glFinish(IOGLES2);
            aglSwapBuffers_gl4es();
        }
        IGraphics->BltBitMapRastPort(renderBitmap, 0, 0, windowEGL->RPort, windowEGL->BorderLeft,
                                     windowEGL->BorderTop, static_cast<int16>(eglWinWidth),
                                     static_cast<int16>(eglWinHeight), 0xC0);
    }
}
BENCHMARK(BM_FrameGlWork)->Name("FrameGlWork")->Unit(benchmark::kMicrosecond);

void BM_EglMainLoopPass(benchmark::State &state) {
    record.frameCallback = TrivialFrame;
    for (auto _ : state) {
        startPass = IntuitionStub_Pass();
        if (setjmp(leave) == 0) {
            EglMainLoop(&record);
        }
    }
    record.frameCallback = nullptr;
}
BENCHMARK(BM_EglMainLoopPass)->Name("EglMainLoopPass")->Unit(benchmark::kMicrosecond);

void BM_GluesMainLoopPass(benchmark::State &state) {
    esGluSetDrawFunc(&record, TrivialFrame);
    for (auto _ : state) {
        startPass = IntuitionStub_Pass();
        if (setjmp(leave) == 0) {
            GluesMainLoop(&record);
        }
    }
    record.gluDrawCallback = nullptr;
}
BENCHMARK(BM_GluesMainLoopPass)->Name("GluesMainLoopPass")->Unit(benchmark::kMicrosecond);

// A 1024 x 768 window with its context on the backend.
bool OpenWindowOn(int backend) {
    CloseGluesWindow();
    if (!velkarn_test::OpenGles(backend) || !IOGLES2) {
        return false;
    }
    esGluInit(&record);
    return OpenGluesWindow(&record, "bench", 1024, 768, 0) && renderBitmap;
}

// Runs the three benchmarks with a prefix of their backend in their names.
class Prefixed : public benchmark::ConsoleReporter {
public:
    explicit Prefixed(const char *prefix) : ConsoleReporter(OO_Tabular), prefix_(prefix) {}
    void ReportRuns(const std::vector<Run> &runs) override {
        std::vector<Run> named = runs;
        for (Run &run : named) {
            run.run_name.function_name = prefix_ + run.run_name.function_name;
        }
        ConsoleReporter::ReportRuns(named);
    }

private:
    std::string prefix_;
};

}  // namespace

int main(int argc, char **argv) {
    velkarn_test::TempDir root;
    setenv("VELKARN_AMIGA_ROOT", root.Path().c_str(), 1);
    AmigaStub_RegisterSystemLibraries();
    benchmark::Initialize(&argc, argv);
    int status = 0;
    const struct {
        int backend;
        const char *prefix;
    } passes[] = {{OGLES2STUB_BACKEND_MESA, "Mesa_"}, {OGLES2STUB_BACKEND_RECORDING, "Recorded_"}};
    for (const auto &pass : passes) {
        if (pass.backend == OGLES2STUB_BACKEND_MESA && !OGLES2Stub_MesaAvailable()) {
            fprintf(stderr, "bench_main_loops: Mesa is not available\n");
            return 1;
        }
        if (!OpenWindowOn(pass.backend)) {
            fprintf(stderr, "bench_main_loops: no 1024 x 768 window on %s\n", pass.prefix);
            return 1;
        }
        Prefixed reporter(pass.prefix);
        status |= velkarn_bench::RunBenchmarks(&reporter);
    }
    benchmark::Shutdown();
    CloseGluesWindow();
    return status;
}
