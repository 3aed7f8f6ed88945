// Loading the real modules with the player's loader against two reference loaders (libxmp and
// libopenmpt, through their public interfaces), each from the file's path, all modules per
// iteration; and the player's own work for one second of song (50 ticks, AHI calls left out, no
// diagnostic lines). Goals: the loader at least as fast as the references; the player under 50 µs
// a second of audio.

#include <dirent.h>
#include <libopenmpt/libopenmpt.h>
#include <xmp.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "port/vantel/sound/sound_internal.h"

namespace {

const char kModules[] = "/usr/share/games/tecnoballz/musics";

const std::vector<std::string> &Modules() {
    static const std::vector<std::string> modules = [] {
        std::vector<std::string> out;
        if (DIR *dir = opendir(kModules)) {
            while (dirent *e = readdir(dir)) {
                std::string path = std::string(kModules) + "/" + e->d_name;
                char tag[4] = {};
                FILE *f = fopen(path.c_str(), "rb");
                if (f == nullptr) continue;
                if (fseek(f, 1080, SEEK_SET) == 0 && fread(tag, 1, 4, f) == 4 && memcmp(tag, "M.K.", 4) == 0) {
                    out.push_back(path);
                }
                fclose(f);
            }
            closedir(dir);
        }
        std::sort(out.begin(), out.end());
        return out;
    }();
    return modules;
}

bool Skip(benchmark::State &state) {
    if (!Modules().empty()) return false;
    state.SkipWithError("no modules installed");
    return true;
}

void BM_LoadMOD(benchmark::State &state) {
    if (Skip(state)) return;
    static MODRecord record;
    for (auto _ : state) {
        for (const std::string &path : Modules()) {
            LoadMOD(path.c_str(), &record);
            benchmark::DoNotOptimize(record.patterns);
            FreeMemoryEGL(&record);
        }
    }
    state.counters["modules"] = static_cast<double>(Modules().size());
}
BENCHMARK(BM_LoadMOD)->Unit(benchmark::kMicrosecond);

void BM_ReferenceXmpLoad(benchmark::State &state) {
    if (Skip(state)) return;
    xmp_context ctx = xmp_create_context();
    for (auto _ : state) {
        for (const std::string &path : Modules()) {
            if (xmp_load_module(ctx, path.c_str()) != 0) state.SkipWithError("libxmp refused a module");
            xmp_release_module(ctx);
        }
    }
    xmp_free_context(ctx);
}
BENCHMARK(BM_ReferenceXmpLoad)->Unit(benchmark::kMicrosecond);

void BM_ReferenceOpenmptLoad(benchmark::State &state) {
    if (Skip(state)) return;
    std::vector<char> bytes;
    for (auto _ : state) {
        for (const std::string &path : Modules()) {
            FILE *f = fopen(path.c_str(), "rb");
            if (f == nullptr) continue;
            fseek(f, 0, SEEK_END);
            bytes.resize(static_cast<size_t>(ftell(f)));
            fseek(f, 0, SEEK_SET);
            size_t got = fread(bytes.data(), 1, bytes.size(), f);
            fclose(f);
            openmpt_module *mod = openmpt_module_create_from_memory2(bytes.data(), got, openmpt_log_func_silent, nullptr,
                                                                     nullptr, nullptr, nullptr, nullptr, nullptr);
            if (mod == nullptr) state.SkipWithError("libopenmpt refused a module");
            openmpt_module_destroy(mod);
        }
    }
}
BENCHMARK(BM_ReferenceOpenmptLoad)->Unit(benchmark::kMicrosecond);

// One second of song: 50 hook ticks of a song that loops for ever (a position jump at its end).
void BM_PlayerSecondOfAudio(benchmark::State &state) {
    if (Skip(state)) return;
    static MODRecord record;
    const std::string path = std::string(kModules) + "/tecnoballz.mod";
    LoadMOD(path.c_str(), &record);
    audio_debug = 0;
    mod_tick = 6;
    record.playing = 1;
    for (auto _ : state) {
        for (int tick = 0; tick < 50; tick++) mod_playTick(&record);
        if (!record.playing) state.SkipWithError("the song ended");
    }
    benchmark::DoNotOptimize(record.row);
    FreeMemoryEGL(&record);
}
BENCHMARK(BM_PlayerSecondOfAudio)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
