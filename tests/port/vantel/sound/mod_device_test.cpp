// The player on the ahi.device stand-in itself, rendering offline: whole real songs keep to the
// device's contract (sounds as loaded, ranges inside them, a request of the device's size, no use
// after the audio is freed) and the end of the song reaches the waiting task once; and every real
// module's first 20 seconds mix without a clamped sample, at the level of an independent reference
// player (libxmp, through its public interface, rendering the same length).

#include <dirent.h>
#include <xmp.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <gtest/gtest.h>

#include "platform/amiga/ahi_stub.h"
#include "platform/amiga/exec_stub.h"
#include "port/vantel/sound/sound_internal.h"
#include "tests/common/temp_dir.h"

namespace {

const std::string kModules = "/usr/share/games/tecnoballz/musics/";

TEST(ModDevice, RealSongsKeepToTheDeviceContract) {
    const std::vector<std::string> songs = {"high-score.mod", "over-theme.mod", "termigator_reg-zbb.mod"};
    velkarn_test::TempDir dir;
    setenv("VELKARN_AHI_WAV", (dir / "out.wav").c_str(), 1);
    AHIStub_Register();
    for (const std::string &name : songs) {
        const std::string path = kModules + name;
        if (!velkarn_test::FileExists(path)) GTEST_SKIP() << "no " << path;
        SCOPED_TRACE(name);
        AHIStub_Reset();
        AmigaStub_ResetExecIO();
        StartModule(path.c_str());
        EXPECT_EQ(IExec->Wait(0x10), 0x10u);
        StopModule(nullptr);
        for (int i = 0; i < AHIStub_ViolationCount(); i++) ADD_FAILURE() << AHIStub_ViolationText(i);
        const AHIStubCounters counters = AHIStub_Counters();
        EXPECT_EQ(counters.devicesOpen, 0);
        EXPECT_EQ(counters.liveCtrls, 0);
        EXPECT_EQ(counters.liveSounds, 0);
        EXPECT_GT(counters.hookCalls, 1000);
        EXPECT_EQ(AmigaStub_ExecIOCounters()->ports, 0);
        EXPECT_EQ(AmigaStub_ExecIOCounters()->requests, 0);
        EXPECT_EQ(AmigaStub_TaskSignals(IExec->FindTask(nullptr)) & 0x10, 0u);
    }
    unsetenv("VELKARN_AHI_WAV");
}

std::vector<std::string> TaggedModules() {
    std::vector<std::string> names;
    if (DIR *dir = opendir(kModules.c_str())) {
        while (dirent *e = readdir(dir)) {
            std::string bytes;
            if (velkarn_test::ReadFile(kModules + e->d_name, &bytes) && bytes.size() > 1084 &&
                bytes.compare(1080, 4, "M.K.") == 0) {
                names.push_back(e->d_name);
            }
        }
        closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// RMS of interleaved 16-bit stereo, in dB of full scale.
double RmsDb(const int16_t *samples, size_t count) {
    double sum = 0;
    for (size_t i = 0; i < count; i++) sum += double(samples[i]) * samples[i];
    return 20 * std::log10(std::sqrt(sum / double(std::max<size_t>(count, 1))) / 32768.0);
}

double ReferenceRmsDb(const std::string &path, size_t frames) {
    xmp_context ctx = xmp_create_context();
    EXPECT_EQ(xmp_load_module(ctx, path.c_str()), 0);
    EXPECT_EQ(xmp_start_player(ctx, 44100, 0), 0);
    xmp_set_player(ctx, XMP_PLAYER_INTERP, XMP_INTERP_NEAREST);
    xmp_set_player(ctx, XMP_PLAYER_MIX, 100);
    std::vector<int16_t> pcm(2 * frames);
    EXPECT_EQ(xmp_play_buffer(ctx, pcm.data(), static_cast<int>(4 * frames), 0), 0);
    xmp_end_player(ctx);
    xmp_release_module(ctx);
    xmp_free_context(ctx);
    return RmsDb(pcm.data(), pcm.size());
}

// 20 seconds of each module (less for a song that ends sooner), as modplay renders it: the player
// stops at its end signal or at the render's break.
TEST(ModDevice, RealModulesMixWithoutClampsAtTheReferencesLevel) {
    const std::vector<std::string> modules = TaggedModules();
    if (modules.empty()) GTEST_SKIP() << "no modules in " << kModules;
    velkarn_test::TempDir dir;
    const std::string wav = dir / "out.wav";
    setenv("VELKARN_AHI_WAV", wav.c_str(), 1);
    setenv("VELKARN_AHI_WAV_SECONDS", "20", 1);
    AHIStub_Register();
    printf("%-34s %8s %9s %9s %7s\n", "module", "clamped", "RMS dB", "libxmp", "seconds");
    for (const std::string &name : modules) {
        SCOPED_TRACE(name);
        AHIStub_Reset();
        AmigaStub_ResetExecIO();
        StartModule((kModules + name).c_str());
        const uint32 got = IExec->Wait(0x10 | SIGBREAKF_CTRL_C);
        StopModule(nullptr);
        IExec->SetSignal(0, 0x10 | SIGBREAKF_CTRL_C);
        EXPECT_NE(got, 0u);
        const int64_t clamped = AHIStub_Counters().clampedSamples;
        std::string bytes;
        ASSERT_TRUE(velkarn_test::ReadFile(wav, &bytes));
        ASSERT_GT(bytes.size(), 44u);
        const size_t frames = (bytes.size() - 44) / 4;
        // Only a song that ends before the 20 seconds stops short of them.
        if (got & SIGBREAKF_CTRL_C) {
            EXPECT_EQ(frames, 20u * 44100);
        }
        EXPECT_LE(frames, 20u * 44100);
        const double ours = RmsDb(reinterpret_cast<const int16_t *>(bytes.data() + 44), 2 * frames);
        const double reference = ReferenceRmsDb(kModules + name, frames);
        printf("%-34s %8lld %9.1f %9.1f %7.2f\n", name.c_str(), static_cast<long long>(clamped), ours, reference,
               frames / 44100.0);
        EXPECT_EQ(clamped, 0);
        EXPECT_NEAR(ours, reference, 3.0);
        for (int i = 0; i < AHIStub_ViolationCount(); i++) ADD_FAILURE() << AHIStub_ViolationText(i);
    }
    unsetenv("VELKARN_AHI_WAV_SECONDS");
    unsetenv("VELKARN_AHI_WAV");
}

}  // namespace
