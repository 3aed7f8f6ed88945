// Mixing a whole real module through the ahi.device stand-in (the player's hook ticking in audio
// time, four channels into 16-bit stereo at 44100 Hz) beside libxmp rendering the same number of
// frames of the same module (nearest-neighbour, full stereo separation), through its public
// interface. Start-up is left out of both. Goal: the stand-in's mix takes no more processor time
// than libxmp's render. The two run as interleaved repetitions of one run, and the line at the end
// gives the ratio of their mean processor times.

#include <xmp.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "platform/amiga/ahi_stub.h"
#include "port/vantel/sound/sound_internal.h"
#include "tests/common/temp_dir.h"

namespace {

const std::string kModule = "/usr/share/games/tecnoballz/musics/high-score.mod";
const uint32 kChunk = 4096;

bool Have() {
    FILE *f = fopen(kModule.c_str(), "rb");
    if (f != nullptr) fclose(f);
    return f != nullptr;
}

// The player as StartModule sets it up, with its output stopped at once so that the mix runs on
// the benchmark's thread.
struct Player {
    velkarn_test::TempDir dir;
    bool ready = false;

    void Start() {
        if (ready) return;
        setenv("VELKARN_AHI_WAV", (dir / "start.wav").c_str(), 1);
        AHIStub_Register();
        AHIStub_Reset();
        StartModule(kModule.c_str());
        IAHI->AHI_ControlAudio(mod_ahiCtrl, AHIC_Play, (uintptr_t)0, TAG_END);
        unsetenv("VELKARN_AHI_WAV");
        ready = true;
    }

    // Back to the song's start (what the stopped output mixed moved it on), with the device's event
    // log empty, so that every repetition logs the player's calls as the first did.
    static void Rewind() {
        AHIStub_ClearEvents();
        MODRecord &r = mod_engine.module;
        r.orderPos = 0;
        r.row = 0;
        r.speed = 6;
        r.patternDelay = 0;
        r.pattern = r.orders[0];
        for (MODChannel &ch : r.channels) ch = MODChannel{};
        mod_tick = 6;
        r.playing = 1;
    }
};

Player &ThePlayer() {
    static Player player;
    player.Start();
    return player;
}

// Frames of the whole song as the stand-in mixes it: the tick that ends the song, and the rest of
// its mixing pass.
uint64_t MixWholeSong(std::vector<int16_t> &out) {
    uint64_t frames = 0;
    while (mod_engine.module.playing) {
        frames += AHIStub_MixFrames(1, out.data(), kChunk);
        benchmark::DoNotOptimize(out.data());
    }
    return frames;
}

uint64_t SongFrames() {
    static const uint64_t frames = [] {
        std::vector<int16_t> out(2 * kChunk);
        ThePlayer();
        Player::Rewind();
        return MixWholeSong(out);
    }();
    return frames;
}

void BM_StandInMix(benchmark::State &state) {
    if (!Have()) {
        state.SkipWithError("no module installed");
        return;
    }
    std::vector<int16_t> out(2 * kChunk);
    ThePlayer();
    uint64_t frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Player::Rewind();
        state.ResumeTiming();
        frames = MixWholeSong(out);
    }
    state.counters["frames"] = static_cast<double>(frames);
}
BENCHMARK(BM_StandInMix)->Unit(benchmark::kMillisecond);

void BM_LibxmpRender(benchmark::State &state) {
    if (!Have()) {
        state.SkipWithError("no module installed");
        return;
    }
    const uint64_t frames = SongFrames();
    xmp_context ctx = xmp_create_context();
    if (xmp_load_module(ctx, kModule.c_str()) != 0) {
        state.SkipWithError("libxmp refused the module");
        xmp_free_context(ctx);
        return;
    }
    std::vector<int16_t> out(2 * kChunk);
    for (auto _ : state) {
        state.PauseTiming();
        xmp_start_player(ctx, 44100, 0);
        xmp_set_player(ctx, XMP_PLAYER_INTERP, XMP_INTERP_NEAREST);
        xmp_set_player(ctx, XMP_PLAYER_MIX, 100);
        state.ResumeTiming();
        for (uint64_t done = 0; done < frames; done += kChunk) {
            xmp_play_buffer(ctx, out.data(), static_cast<int>(4 * kChunk), 0);
            benchmark::DoNotOptimize(out.data());
        }
        state.PauseTiming();
        xmp_end_player(ctx);
        state.ResumeTiming();
    }
    xmp_release_module(ctx);
    xmp_free_context(ctx);
    state.counters["frames"] = static_cast<double>(frames);
}
BENCHMARK(BM_LibxmpRender)->Unit(benchmark::kMillisecond);

// The console's lines, and the ratio of the two means at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration || run.iterations == 0) continue;
            Mean &m = means_[run.run_name.function_name];
            m.cpu += run.cpu_accumulated_time / static_cast<double>(run.iterations);
            m.count++;
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        auto ours = means_.find("BM_StandInMix"), peer = means_.find("BM_LibxmpRender");
        if (ours == means_.end() || peer == means_.end() || peer->second.cpu <= 0) return;
        double a = ours->second.cpu / ours->second.count, b = peer->second.cpu / peer->second.count;
        printf("stand-in mix / libxmp render, processor time: %.3f (%.2f ms / %.2f ms, %d repetitions each)\n",
               a / b, a * 1e3, b * 1e3, ours->second.count);
    }

private:
    struct Mean {
        double cpu = 0;
        int count = 0;
    };
    std::map<std::string, Mean> means_;
};

}  // namespace

int main(int argc, char **argv) {
    // Interleaved repetitions unless the command line says otherwise (later flags win).
    std::vector<char *> args = {argv[0], const_cast<char *>("--benchmark_repetitions=5"),
                                const_cast<char *>("--benchmark_enable_random_interleaving=true")};
    for (int i = 1; i < argc; i++) args.push_back(argv[i]);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    if (modEngineActive) StopModule(nullptr);
    return 0;
}
