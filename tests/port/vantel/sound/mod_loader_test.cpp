// The module loader against files a user might hand over: every check and its texts, every region
// cut short, and the values it bounds before the player indexes anything with them.

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <functional>

#include <gtest/gtest.h>

#include "port/vantel/sound/sound_internal.h"
#include "tests/common/child_process.h"
#include "tests/common/temp_dir.h"
#include "tests/port/vantel/sound/mod_builder.h"

using velkarn_test::RunInChild;

// The n-th calloc from now fails in this binary (the linker wraps calloc).
static int callocFailsAt = 0;
// With the linker's wrap option this name reaches the library's own calloc, while ordinary calloc
// calls land in the wrapper below. Both need C linkage, because the linker matches plain symbol
// names.
extern "C" void *__real_calloc(size_t n, size_t size);
extern "C" void *__wrap_calloc(size_t n, size_t size) {
    // Zero means disarmed, and the first test keeps the counter from going below it. Set to 3, it
    // lets two calls through, fails the third and is back at 0, so later calls succeed again.
    if (callocFailsAt > 0 && --callocFailsAt == 0) return nullptr;
    return __real_calloc(n, size);
}

namespace {

const char kNotMK[] = "Not a valid ProTracker [M.K.] mod with 31 samples and 4 channels\n";
const char kEnded[] = "ReadByte: fread() end-of-file properly reached\n";

class ModLoader : public ::testing::Test {
protected:
    // Runs in the parent even when only a child loaded a file, so freeing a record that is still
    // all zero has to work.
    void TearDown() override { FreeMemoryEGL(&record); }
    std::string Write(const std::string &bytes) {
        std::string path = dir / "song.mod";
        // ASSERT_TRUE would not compile here: it returns without a value, and this function
        // returns a string.
        EXPECT_TRUE(velkarn_test::WriteFile(path, bytes));
        return path;
    }
    velkarn_test::TempDir dir;
    MODRecord record{};
};

struct Refusal {
    const char *name;
    // A std::function rather than a function pointer, because one case captures the offset of the
    // sample data.
    std::function<void(std::string &)> mutate;
    std::string output;  // everything the child prints, standard output and error
};

TEST_F(ModLoader, RefusesEveryMalformedFile) {
    const std::string good = mod_builder::Basic().bytes();
    const size_t samplesAt = 1084 + 2 * 1024;
    // Each output tells which check stopped the load. The 1000-byte file ends before the tag at
    // 1080, so each of its four bytes reports the end before the tag is refused. An order naming
    // pattern 5 makes the loader want six patterns, and it runs out of file although that order is
    // never played. A cut in the sample data gives no kEnded line, a cut in the patterns gives
    // one.
    const std::vector<Refusal> cases = {
        {"tag not M.K.", [](std::string &b) { b[1083] = '!'; }, kNotMK},
        {"six channels", [](std::string &b) { b.replace(1080, 4, "6CHN"); }, kNotMK},
        {"shorter than the header", [](std::string &b) { b.resize(1000); }, std::string(kEnded) + kEnded + kEnded + kEnded + kNotMK},
        {"order names pattern 255", [](std::string &b) { b[952 + 100] = char(255); }, kNotMK},
        {"unplayed order names a pattern the file lacks",
         [](std::string &b) { b[952 + 5] = 5; }, std::string(kEnded) + "fread() failed\nLoadMOD() failed\n"},
        {"cut inside the patterns", [](std::string &b) { b.resize(1084 + 1500); },
         std::string(kEnded) + "fread() failed\nLoadMOD() failed\n"},
        {"cut inside a sample", [](std::string &b) { b.pop_back(); }, "fread() failed\nLoadMOD() failed\n"},
        {"cut between patterns and samples", [=](std::string &b) { b.resize(samplesAt); },
         "fread() failed\nLoadMOD() failed\n"},
        {"a byte after the samples", [](std::string &b) { b.push_back(0); },
         "File size: <   3293>, read bytes <   3292>\nEnd-of-file expected but not found\nLoadMOD() failed\n"},
    };
    // 1084 header bytes, 2 * 1024 of patterns, then 50 and 30 words of samples: 3132 + 100 + 60.
    // The offsets and sizes in the cases above depend on this.
    ASSERT_EQ(good.size(), 3292u);
    for (const Refusal &c : cases) {
        SCOPED_TRACE(c.name);
        std::string bytes = good;
        c.mutate(bytes);
        std::string path = Write(bytes);
        // A refusal ends the process with status 1, so each load runs in a child; returning 0
        // means the file was accepted.
        auto result = RunInChild([&] {
            LoadMOD(path.c_str(), &record);
            return 0;
        });
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.output, c.output);
    }
}

TEST_F(ModLoader, CutInsidePatternsIsRefusedEvenWithoutSampleData) {
    // With no sample bytes to run short, only the end inside the patterns gives the cut away.
    mod_builder::Module m = mod_builder::Basic();
    for (auto &s : m.samples) s.lengthWords = 0;
    std::string bytes = m.bytes();
    // Four bytes are one cell, so only the last channel of the last row is missing.
    bytes.resize(bytes.size() - 4);
    std::string path = Write(bytes);
    auto result = RunInChild([&] {
        LoadMOD(path.c_str(), &record);
        return 0;
    });
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.output, std::string(kEnded) + "fread() failed\nLoadMOD() failed\n");
}

TEST_F(ModLoader, RefusesWhatItCannotOpenSeekOrAllocate) {
    std::string good = Write(mod_builder::Basic().bytes());
    struct Case {
        const char *name;
        std::function<void()> run;
        std::string output;
    };
    // The calloc numbers follow the loader's order: 1 is the pattern array, 2 and 3 the two
    // patterns, 4 the first sample's data. A new allocation in the loader shifts them. The read
    // error comes from opening a directory, which Linux lets fopen do for reading although every
    // read then fails.
    const std::vector<Case> cases = {
        {"no record", [&] { LoadMOD(good.c_str(), nullptr); }, "LoadMOD() failed\n"},
        {"no file", [&] { LoadMOD((dir / "missing.mod").c_str(), &record); }, "fopen() failed\nLoadMOD() failed\n"},
        {"a pipe cannot seek",
         [&] {
             int fds[2];
             // Status 3 keeps a failed setup apart from the loader's own status 1.
             if (pipe(fds) != 0) exit(3);
             // LoadMOD takes a path, and this one leads to the pipe's read end. The write end
             // stays open in this process, so opening the path does not block.
             std::string path = "/proc/self/fd/" + std::to_string(fds[0]);
             LoadMOD(path.c_str(), &record);
         },
         "fseek() failed\nLoadMOD() failed\n"},
        {"pattern array", [&] { callocFailsAt = 1; LoadMOD(good.c_str(), &record); }, "calloc() failed\nLoadMOD() failed\n"},
        {"second pattern", [&] { callocFailsAt = 3; LoadMOD(good.c_str(), &record); }, "calloc() failed\nLoadMOD() failed\n"},
        {"sample data", [&] { callocFailsAt = 4; LoadMOD(good.c_str(), &record); }, "calloc() failed\nLoadMOD() failed\n"},
        {"a read error", [&] { LoadMOD(dir.Path().c_str(), &record); }, "fread() failed\nReadByte() failed\n"},
        {"ReadByte without a file", [] { ReadByte(nullptr); }, "ReadByte() failed\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto result = RunInChild([&] {
            c.run();
            return 0;
        });
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.output, c.output);
    }
}

TEST_F(ModLoader, LoadsCellsSamplesAndOrders) {
    mod_builder::Module m = mod_builder::Basic();
    m.cell(0, 1, 0, 1, 300, 0, 0);     // not a period of the table: no note
    m.cell(0, 2, 1, 0x5F, 856, 15, 3); // sample number 95 is no sample
    // The last cell of the pattern with wide values: sample 31 is 0x1F, split over two bytes, and
    // the period fills all 12 bits.
    m.cell(1, 63, 3, 31, 0x0FFF, 14, 0xD2);
    // The builder writes patterns up to the highest order, so the file holds six, with patterns 2
    // to 5 all zero.
    m.orders[9] = 5;  // unplayed, yet its patterns are in the file
    LoadMOD(Write(m.bytes()).c_str(), &record);

    EXPECT_EQ(std::string(record.name, 5), "basic");
    EXPECT_EQ(record.channelCount, 4);
    EXPECT_EQ(record.songLength, 2);
    // The highest entry among all 128 orders plus one, not the count of patterns played.
    EXPECT_EQ(record.patternCount, 6);
    EXPECT_EQ(record.orders[9], 5);
    EXPECT_EQ(record.speed, 6);
    EXPECT_EQ(record.fileSize, 1084u + 6 * 1024 + 160);
    EXPECT_EQ(record.playing, 0);

    const MODCell *p0 = record.patterns[0];
    const MODCell c0 = p0[0];
    EXPECT_EQ(c0.sample, 1);
    EXPECT_EQ(c0.period, 428);
    EXPECT_EQ(c0.note, 1);
    // The index counts semitones from period 856, which has index 0, so 428 is one octave up at 12
    // and 214 two octaves up at 24. As 0 is a real index, the separate note field tells whether
    // there is a note.
    EXPECT_EQ(c0.noteIndex, 12);
    EXPECT_EQ(p0[1].noteIndex, 24);
    EXPECT_EQ(p0[4 * 1].period, 300);
    EXPECT_EQ(p0[4 * 1].note, 0);
    EXPECT_EQ(p0[4 * 1].sample, 1);
    EXPECT_EQ(p0[4 * 2 + 1].sample, 0);
    EXPECT_EQ(p0[4 * 2 + 1].effect, 15);
    EXPECT_EQ(p0[4 * 2 + 1].parameter, 3);
    EXPECT_EQ(p0[4 * 16 + 2].noteIndex, 0);
    const MODCell last = record.patterns[1][63 * 4 + 3];
    EXPECT_EQ(last.sample, 31);
    EXPECT_EQ(last.period, 0x0FFF);
    EXPECT_EQ(last.effect, 14);
    EXPECT_EQ(last.parameter, 0xD2);

    const MODSample &lead = record.samples[0];
    // The file counts in words and the record in bytes: 50, 10 and 20 become 100, 20 and 40.
    EXPECT_EQ(lead.length, 100u);
    EXPECT_EQ(lead.loopStart, 20u);
    EXPECT_EQ(lead.loopLength, 40u);
    EXPECT_EQ(lead.volume, 40);
    ASSERT_NE(lead.data, nullptr);
    EXPECT_EQ(lead.data[1], 7 - 100);
    EXPECT_EQ(record.samples[1].data[0], -100);  // each sample's data starts where the last ended
    // A sample of length 0 gets no buffer, so code that uses the data has to expect null.
    EXPECT_EQ(record.samples[2].data, nullptr);
}

TEST_F(ModLoader, BoundsHeaderValuesThePlayerIndexesWith) {
    mod_builder::Module m = mod_builder::Basic();
    // The order table has 128 entries, so a longer song would index past it.
    m.songLength = 200;
    // Finetune keeps its low four bits, 0x1F giving 15, and volume stops at 64. The loop would
    // start at byte 120 of 100, so it is dropped.
    m.samples[0] = {"fine", 50, 0x1F, 99, 60, 8, {}};  // loop starts past the end
    // Bytes 40 to 100 of a 60-byte sample: the start stays and the length is cut to the 20 bytes
    // that remain.
    m.samples[1] = {"cut", 30, 0xF8, 64, 20, 30, {}};  // loop runs past the end
    m.samples[2] = {"empty", 0, 0, 10, 0, 4, {}};
    LoadMOD(Write(m.bytes()).c_str(), &record);
    EXPECT_EQ(record.songLength, 128);
    EXPECT_EQ(record.samples[0].finetune, 15);
    EXPECT_EQ(record.samples[0].volume, 64);
    EXPECT_EQ(record.samples[0].loopLength, 0u);
    EXPECT_EQ(record.samples[1].finetune, 8);
    EXPECT_EQ(record.samples[1].loopStart, 40u);
    EXPECT_EQ(record.samples[1].loopLength, 20u);
    EXPECT_EQ(record.samples[2].loopLength, 0u);
}

TEST_F(ModLoader, FreeingTwiceFreesNothingTheSecondTime) {
    LoadMOD(Write(mod_builder::Basic().bytes()).c_str(), &record);
    // TearDown frees the record once more after this test, so the pointers must be null from here
    // on.
    FreeMemoryEGL(&record);
    EXPECT_EQ(record.patterns, nullptr);
    for (const MODSample &s : record.samples) EXPECT_EQ(s.data, nullptr);
    FreeMemoryEGL(&record);  // a double free would end the test under the sanitizers
}

TEST_F(ModLoader, DebugTextsAndDump) {
    std::string path = Write(mod_builder::Basic().bytes());
    auto result = RunInChild([&] {
        // Set inside the child, so the flag does not reach the tests that follow.
        audio_debug = 1;
        LoadMOD(path.c_str(), &record);
        PrintDebug(&record);
        FreeMemoryEGL(&record);
        return 0;
    });
    EXPECT_EQ(result.exitCode, 0);
    const std::string &out = result.output;
    // Position 0 means the output begins with this text. The 87 dashes are as wide as the column
    // titles above them.
    EXPECT_EQ(out.find("Loading now Amiga ProTracker MOD file ...\nEnd-of-file properly reached\n"
                       "LoadMOD() ................................................... [ OK ]\n\n"
                       "=========================================================\n\nFile size: <   3292>\n"
                       "Name: <basic               >\nNumber of channels: <4>\n\n"
                       "Sample N. | Sample name | Sample length | Fine tune | Volume | Loop start | Loop length\n" +
                       std::string(87, '-') + "\n<01> | <lead                  > | <   100> | < 0> | <40> | <    20> | <    40>\n"),
              0u);
    EXPECT_NE(out.find("\n<31> | <                      > | <     0> |"), std::string::npos);
    EXPECT_NE(out.find("\nSong length: <  2>\nNumber of patterns: <  2>\n\nOrder[ <  0> ]: <  0>\n"
                       "Order[ <  1> ]: <  1>\n"),
              std::string::npos);
    // The dump lists all 128 orders, including those past the song length of 2.
    EXPECT_NE(out.find("Order[ <127> ]: <  0>\n\n=========================================================\n\n"
                       "PrintDebug() ................................................ [ OK ]\n"
                       "FreeMemoryEGL() ................................................ [ OK ]\n"),
              std::string::npos);
}

}  // namespace
