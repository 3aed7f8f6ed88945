// The sound engines used by a program of the kit as a new user may use them: a song started again
// while it plays, the stream closed under a song, the stream started twice. Run under the
// sanitizers too, where a control left behind or a freed sample still mixed ends the program.

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "tests/common/child_process.h"
#include "tests/common/temp_dir.h"
#include "tests/port/vantel/sound/mod_builder.h"

namespace {

uint32_t Le32(const std::string &b, size_t at) {
    return uint8_t(b[at]) | uint8_t(b[at + 1]) << 8 | uint8_t(b[at + 2]) << 16 | uint32_t(uint8_t(b[at + 3])) << 24;
}

// A row a tick with a note on row 0: the song lasts 64 ticks, 1.28 s at the player's 50 Hz.
std::string ShortSong(mod_builder::Module *m) {
    m->samples[0] = {"lead", 400, 0, 64, 0, 400, {}};
    m->cell(0, 0, 0, 1, 428, 15, 1);
    return m->bytes();
}

double SecondsPrinted(const std::string &output) {
    const std::string mark = "song ended after ";
    size_t at = output.find(mark);
    return at == std::string::npos ? -1 : std::stod(output.substr(at + mark.size()));
}

// However often the song is started, one control drives it: the render holds one whole song.
TEST(SoundProgram, StartingTheSongAgainReplacesIt) {
    velkarn_test::TempDir dir;
    mod_builder::Module m;
    const std::string song = dir / "short.mod";
    ASSERT_TRUE(velkarn_test::WriteFile(song, ShortSong(&m)));
    const std::string wav = dir / "song.wav";
    for (const char *starts : {"1", "2", "3"}) {
        SCOPED_TRACE(std::string(starts) + " starts");
        auto result = velkarn_test::RunProgram(MISUSE_PATH, {"restart", song, starts},
                                               {"VELKARN_AHI_WAV=" + wav, "VELKARN_AMIGA_ROOT=" + dir.Path()});
        ASSERT_EQ(result.exitCode, 0) << result.output;
        std::string bytes;
        ASSERT_TRUE(velkarn_test::ReadFile(wav, &bytes));
        ASSERT_GE(bytes.size(), 44u);
        const uint32_t frames = Le32(bytes, 40) / 4;
        // 882 frames a tick; the stop adds a few ticks of what the mixer renders meanwhile.
        EXPECT_GE(frames, 63u * 882u);
        EXPECT_LE(frames, 80u * 882u);
    }
}

// Real-time output: the song keeps its length after the stream closes under it, and its stop
// frees the control before the samples go.
TEST(SoundProgram, TheStreamClosedUnderASongLeavesTheSongPlaying) {
    velkarn_test::TempDir dir;
    mod_builder::Module m;
    const std::string song = dir / "short.mod";
    ASSERT_TRUE(velkarn_test::WriteFile(song, ShortSong(&m)));
    auto result = velkarn_test::RunProgram(MISUSE_PATH, {"close-under", song},
                                           {"SDL_AUDIODRIVER=dummy", "VELKARN_AHI_WAV=", "VELKARN_AMIGA_ROOT=" + dir.Path()});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_NE(result.output.find("stream started: 1\n"), std::string::npos) << result.output;
    // Two controls on one record would end it at half its length.
    EXPECT_GE(SecondsPrinted(result.output), 1.1) << result.output;
}

TEST(SoundProgram, ASecondStreamStartIsRefusedAndCloseClearsTheBuffer) {
    velkarn_test::TempDir dir;
    auto result = velkarn_test::RunProgram(MISUSE_PATH, {"stream-twice"},
                                           {"SDL_AUDIODRIVER=dummy", "VELKARN_AHI_WAV=", "VELKARN_AMIGA_ROOT=" + dir.Path()});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output,
              "first start: 1\nERROR: AHI sound stream already started\nsecond start: 0\nbuffer after close: none\n");
}

}  // namespace
