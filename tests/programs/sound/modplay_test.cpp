// modplay on real modules: the WAV the offline mixer renders is as long as the song's ticks and
// not silent, VELKARN_AHI_WAV_SECONDS ends every song at the length asked, Ctrl-C ends a song that
// never ends, and a refused file ends with the player's text.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include "port/vantel/sound/sound_internal.h"
#include "tests/common/child_process.h"
#include "tests/common/temp_dir.h"

extern char **environ;

namespace {

const std::string kModules = "/usr/share/games/tecnoballz/musics/";

bool Have(const std::string &path) { return velkarn_test::FileExists(path); }

// The ticks the song lasts: the player's own tick run to the end, without audio.
int SongTicks(const std::string &path) {
    MODRecord record{};
    LoadMOD(path.c_str(), &record);
    mod_tick = 6;
    record.playing = 1;
    int ticks = 0;
    while (record.playing && ticks < 1000000) {
        PlayMOD(&record);
        ticks++;
    }
    FreeMemoryEGL(&record);
    return ticks;
}

uint32_t Le32(const std::string &b, size_t at) {
    return uint8_t(b[at]) | uint8_t(b[at + 1]) << 8 | uint8_t(b[at + 2]) << 16 | uint32_t(uint8_t(b[at + 3])) << 24;
}

TEST(Modplay, RendersTheWholeSongIntoTheWav) {
    const std::string module = kModules + "high-score.mod";
    if (!Have(module)) GTEST_SKIP() << "no " << module;
    velkarn_test::TempDir dir;
    const std::string wav = dir / "song.wav";
    auto result = velkarn_test::RunProgram(MODPLAY_PATH, {module},
                                           {"VELKARN_AHI_WAV=" + wav, "VELKARN_AMIGA_ROOT=" + dir.Path()});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    std::string bytes;
    ASSERT_TRUE(velkarn_test::ReadFile(wav, &bytes));
    ASSERT_GE(bytes.size(), 44u);
    ASSERT_EQ(bytes.compare(0, 4, "RIFF"), 0);
    EXPECT_EQ(Le32(bytes, 24), 44100u);
    EXPECT_EQ(bytes.size(), 44u + Le32(bytes, 40));
    const uint32_t frames = Le32(bytes, 40) / 4;
    // 50 ticks a second at 44100 Hz: 882 frames a tick. The song ends on its last tick; what the
    // mixer renders while the program stops the player adds a few ticks at most.
    const uint32_t ticks = static_cast<uint32_t>(SongTicks(module));
    EXPECT_GE(frames, (ticks - 1) * 882u);
    EXPECT_LE(frames, (ticks + 15) * 882u);

    const int16_t *samples = reinterpret_cast<const int16_t *>(bytes.data() + 44);
    const size_t count = (bytes.size() - 44) / 2;
    double sum = 0;
    int peak = 0;
    for (size_t i = 0; i < count; i++) {
        sum += double(samples[i]) * samples[i];
        peak = std::max(peak, std::abs(int(samples[i])));
    }
    EXPECT_GT(peak, 4000);
    EXPECT_GT(std::sqrt(sum / count), 300.0);
}

// The songs that jump back to their start and never end, and those that end later, alike.
TEST(Modplay, RenderSecondsEndEverySongAtTheLengthAsked) {
    std::vector<std::string> modules;
    if (DIR *d = opendir(kModules.c_str())) {
        while (dirent *e = readdir(d)) {
            std::string name = e->d_name;
            if (name.size() > 4 && name.compare(name.size() - 4, 4, ".mod") == 0) modules.push_back(name);
        }
        closedir(d);
    }
    if (modules.empty()) GTEST_SKIP() << "no modules in " << kModules;
    std::sort(modules.begin(), modules.end());
    velkarn_test::TempDir dir;
    const std::string wav = dir / "song.wav";
    int endless = 0;
    for (const std::string &name : modules) {
        std::string bytes;
        if (!velkarn_test::ReadFile(kModules + name, &bytes) || bytes.size() < 1084 || bytes.compare(1080, 4, "M.K.") != 0) {
            continue;
        }
        SCOPED_TRACE(name);
        endless += SongTicks(kModules + name) == 1000000;
        auto result = velkarn_test::RunProgram(
            MODPLAY_PATH, {kModules + name},
            {"VELKARN_AHI_WAV=" + wav, "VELKARN_AHI_WAV_SECONDS=3", "VELKARN_AMIGA_ROOT=" + dir.Path()});
        EXPECT_EQ(result.exitCode, 0) << result.output;
        EXPECT_EQ(result.output, "");
        ASSERT_TRUE(velkarn_test::ReadFile(wav, &bytes));
        EXPECT_EQ(bytes.size(), 44u + 3 * 44100 * 4);
        EXPECT_EQ(Le32(bytes, 40), 3u * 44100 * 4);
    }
    EXPECT_GT(endless, 0);
}

TEST(Modplay, CtrlCStopsASongThatLoopsForEver) {
    const std::string module = kModules + "tecnoballz.mod";
    if (!Have(module)) GTEST_SKIP() << "no " << module;
    velkarn_test::TempDir dir;
    // Real-time output (SDL's silent driver, or the stand-in's paced render without a device).
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("VELKARN_AMIGA_ROOT", dir.Path().c_str(), 1);
    unsetenv("VELKARN_AHI_WAV");
    const char *argv[] = {MODPLAY_PATH, module.c_str(), nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, MODPLAY_PATH, nullptr, nullptr, const_cast<char **>(argv), environ), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, WNOHANG), 0) << "modplay ended by itself";
    kill(pid, SIGINT);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    pid_t done = 0;
    while ((done = waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (done == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        FAIL() << "modplay did not stop on Ctrl-C";
    }
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(Modplay, RefusedFileEndsWithThePlayersTextAndStatus) {
    velkarn_test::TempDir dir;
    const std::string bad = dir / "six.mod";
    std::string bytes(1084 + 1024, '\0');
    bytes.replace(1080, 4, "6CHN");
    ASSERT_TRUE(velkarn_test::WriteFile(bad, bytes));
    auto result = velkarn_test::RunProgram(MODPLAY_PATH, {bad}, {"VELKARN_AMIGA_ROOT=" + dir.Path()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.output, "Not a valid ProTracker [M.K.] mod with 31 samples and 4 channels\n");
    result = velkarn_test::RunProgram(MODPLAY_PATH, {dir / "missing.mod"}, {"VELKARN_AMIGA_ROOT=" + dir.Path()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.output, "fopen() failed\nLoadMOD() failed\n");
}

}  // namespace
