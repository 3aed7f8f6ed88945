// The player against an independent reference player (libxmp, through its public interface), tick
// by tick: the same ticks play rows, the same rows of the same positions at the same speed, and on
// each channel the same sample, period and volume wherever no effect between rows (which this
// player does not apply) has moved them since the last note.

#include <dirent.h>
#include <xmp.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "port/vantel/sound/sound_internal.h"
#include "tests/common/temp_dir.h"
#include "tests/port/vantel/sound/mod_builder.h"

namespace {

const char kModules[] = "/usr/share/games/tecnoballz/musics";
const int kTickLimit = 30000;  // 10 minutes at 50 Hz; the songs here loop long before

struct ChannelTaint {
    bool period = false;  // a slide, vibrato, arpeggio or delayed note has moved it in the reference
    bool volume = false;
};

// Whether the reference changes the channel's period or volume after the row because of this cell.
void Taint(const MODCell &cell, ChannelTaint *t) {
    const int x = cell.parameter >> 4;
    switch (cell.effect) {
    case 0:
        if (cell.parameter != 0) t->period = true;
        break;
    case 1:
    case 2:
    case 3:
    case 4:
        t->period = true;
        break;
    case 5:
    case 6:
        t->period = t->volume = true;
        break;
    case 7:
    case 10:
        t->volume = true;
        break;
    case 14:
        if (x == 9 || x == 12 || x == 13) t->period = t->volume = true;
        break;
    default:
        break;
    }
}

class Comparison {
public:
    explicit Comparison(const std::string &path) : path_(path) {}
    ~Comparison() {
        if (ctx_ != nullptr) {
            xmp_end_player(ctx_);
            xmp_release_module(ctx_);
            xmp_free_context(ctx_);
        }
        FreeMemoryEGL(&record_);
    }

    // Plays both until the reference loops, this player ends or the limit; returns rows compared.
    int Run() {
        LoadMOD(path_.c_str(), &record_);
        ctx_ = xmp_create_context();
        EXPECT_EQ(xmp_load_module(ctx_, path_.c_str()), 0) << path_;
        EXPECT_EQ(xmp_start_player(ctx_, 44100, 0), 0);
        mod_tick = 6;
        record_.playing = 1;
        ChannelTaint taint[4];
        int rows = 0;
        // One mismatch is enough to tell; the rest of the song would only repeat it.
        const int partsAtStart = Parts();
        for (int tick = 0; tick < kTickLimit && Parts() == partsAtStart; tick++) {
            const int pos = record_.orderPos, row = record_.row, delay = record_.patternDelay;
            const MODCell *cells = record_.patterns[record_.orders[pos]] + row * 4;
            const int ended = mod_playTick(&record_);
            const bool rowTick = mod_tick == 0;
            xmp_play_frame(ctx_);
            xmp_frame_info fi;
            xmp_get_frame_info(ctx_, &fi);
            if (fi.loop_count > 0) {
                // The reference starts over where this player ends or jumps back.
                break;
            }
            SCOPED_TRACE(path_ + " tick " + std::to_string(tick) + " position " + std::to_string(pos) + " row " +
                         std::to_string(row));
            if (delay > 0) {
                // The reference counts a pattern delay's ticks inside the delayed row; the rows
                // after it show whether both waited as long.
                continue;
            }
            EXPECT_EQ(rowTick, fi.frame == 0) << "frame " << fi.frame;
            if (!rowTick) continue;
            rows++;
            EXPECT_EQ(fi.pos, pos);
            EXPECT_EQ(fi.row, row);
            EXPECT_EQ(fi.speed, std::max<int>(record_.speed, 1));
            for (int c = 0; c < 4; c++) {
                CompareChannel(c, cells[c], fi.channel_info[c], &taint[c]);
            }
            if (ended) break;
        }
        return rows;
    }

private:
    static int Parts() {
        return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
    }

    void CompareChannel(int c, const MODCell &cell, const xmp_channel_info &ref, ChannelTaint *t) {
        const MODChannel &ch = record_.channels[c];
        const bool delayed = cell.effect == 14 && (cell.parameter >> 4) == 13;
        if (cell.note && cell.effect != 3 && cell.effect != 5 && !delayed) t->period = false;
        if ((cell.sample >= 1 && !delayed) || cell.effect == 12) t->volume = false;
        SCOPED_TRACE("channel " + std::to_string(c));
        if (cell.note && cell.sample >= 1 && !delayed) {
            EXPECT_EQ(ref.instrument, ch.sample);
        }
        if (!t->period && ch.period > 0) {
            // The reference derives periods from notes and finetune by formula, the table rounds.
            double refPeriod = ref.period / 4096.0;
            EXPECT_LE(std::fabs(refPeriod - ch.period), ch.period * 0.006) << "ref " << refPeriod << " ours " << ch.period;
        }
        // The reference reports a channel that plays nothing (no note yet, or a sample without a
        // loop played out) at volume 0.
        const MODSample &s = record_.samples[ch.sample];
        const bool playedOut = ref.period == 0 || (ref.volume == 0 && ref.position > 0 && s.loopLength <= 2);
        if (!t->volume && !playedOut) {
            EXPECT_EQ(ref.volume, ch.volume);
        }
        Taint(cell, t);
    }

    std::string path_;
    MODRecord record_{};
    xmp_context ctx_ = nullptr;
};

std::vector<std::string> RealModules() {
    std::vector<std::string> out;
    DIR *dir = opendir(kModules);
    if (dir == nullptr) return out;
    while (dirent *e = readdir(dir)) {
        std::string name = e->d_name;
        if (name.size() <= 4 || name.substr(name.size() - 4) != ".mod") continue;
        std::string path = std::string(kModules) + "/" + name;
        std::string bytes;
        FILE *f = fopen(path.c_str(), "rb");
        char tag[4] = {};
        if (f != nullptr && fseek(f, 1080, SEEK_SET) == 0 && fread(tag, 1, 4, f) == 4 && memcmp(tag, "M.K.", 4) == 0) {
            out.push_back(path);
        }
        if (f != nullptr) fclose(f);
    }
    closedir(dir);
    std::sort(out.begin(), out.end());
    return out;
}

TEST(ModOracle, RealModulesPlayAsTheReferencePlays) {
    std::vector<std::string> modules = RealModules();
    if (modules.empty()) GTEST_SKIP() << "no modules in " << kModules;
    for (const std::string &path : modules) {
        Comparison comparison(path);
        int rows = comparison.Run();
        EXPECT_GT(rows, 64) << path;
        if (::testing::Test::HasFailure()) break;
    }
}

TEST(ModOracle, BuiltModulesPlayAsTheReferencePlays) {
    using mod_builder::Module;
    auto song = [](int positions) {
        Module m;
        m.samples[0] = {"a", 400, 0, 50, 0, 1, {}};
        m.samples[1] = {"b", 200, 3, 30, 10, 100, {}};
        m.samples[2] = {"c", 100, 13, 64, 0, 1, {}};
        m.songLength = static_cast<uint8_t>(positions);
        for (int i = 0; i < positions; i++) m.orders[i] = static_cast<uint8_t>(i);
        m.patterns.resize(positions);
        for (int p = 0; p < positions; p++) {
            for (int r = 0; r < 64; r += 4) m.cell(p, r, r / 4 % 4, 1 + r / 4 % 3, mod_periods[0][(r + p * 5) % 36], 0, 0);
        }
        return m;
    };
    std::vector<std::pair<const char *, Module>> cases;
    cases.emplace_back("notes and finetunes", song(2));
    Module speeds = song(2);
    speeds.cell(0, 3, 1, 0, 0, 15, 3);
    speeds.cell(0, 20, 2, 0, 0, 15, 0x7D);  // a tempo: ticks stay ticks
    speeds.cell(1, 8, 3, 0, 0, 15, 1);
    cases.emplace_back("speeds", speeds);
    Module breaks = song(4);
    breaks.cell(0, 10, 0, 0, 0, 13, 0x32);
    breaks.cell(1, 40, 1, 0, 0, 11, 3);
    breaks.cell(1, 40, 2, 0, 0, 13, 0x05);
    breaks.cell(3, 20, 3, 0, 0, 13, 0x00);
    cases.emplace_back("breaks and jumps", breaks);
    Module volumes = song(1);
    volumes.cell(0, 5, 0, 0, 0, 12, 0x50);
    volumes.cell(0, 6, 1, 2, 428, 14, 0xAF);
    volumes.cell(0, 7, 2, 0, 0, 14, 0xB3);
    volumes.cell(0, 9, 3, 3, 0, 9, 0x01);
    cases.emplace_back("volumes", volumes);
    Module loops = song(1);
    loops.cell(0, 8, 0, 0, 0, 14, 0x60);
    loops.cell(0, 11, 0, 0, 0, 14, 0x62);
    loops.cell(0, 30, 1, 0, 0, 14, 0xE3);
    cases.emplace_back("loops and delays", loops);

    velkarn_test::TempDir dir;
    for (auto &[name, m] : cases) {
        SCOPED_TRACE(name);
        std::string path = dir / (std::string(name) + ".mod");
        ASSERT_TRUE(velkarn_test::WriteFile(path, m.bytes()));
        Comparison comparison(path);
        EXPECT_GT(comparison.Run(), 32);
    }
}

}  // namespace
