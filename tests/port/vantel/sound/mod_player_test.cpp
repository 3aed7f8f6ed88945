// The module player on a recording ahi.device: the song's timing tick by tick, the AHI calls each
// row makes, the effects between rows, the start and stop, and every failure's texts.

#include <cstdlib>
#include <functional>

#include <gtest/gtest.h>

#include "platform/amiga/exec_stub.h"
#include "port/gl4es_options/vantel_options.h"
#include "port/vantel/sound/sound_internal.h"
#include "tests/common/child_process.h"
#include "tests/common/temp_dir.h"
#include "tests/port/vantel/sound/ahi_fake.h"
#include "tests/port/vantel/sound/mod_builder.h"

using mod_builder::Module;
using velkarn_test::RunInChild;
using Lines = std::vector<std::string>;

namespace {

// Drives the global player state one device tick at a time, so that a test can name the exact tick
// on which something must happen. A module is built in memory, written to a temporary file and
// started; after that ahi_fake::Tick() advances the song, and the tests read the fake's log and
// the record in mod_engine. The engine, mod_tick and the option flags are globals that outlive a
// song, so tests that loop over several songs call SetUp() again and stop the song before the next
// one. Paths that end the process run in a child, where the exit status and the printed text can
// be checked.
class ModPlayer : public ::testing::Test {
protected:
    void SetUp() override {
        ahi_fake::Reset();
        AmigaStub_ResetExecIO();
        // With the default speed of 6, a count already at 6 makes the very first tick play row 0.
        // The count is global, so one left over from an earlier song would shift the tick numbers
        // the tests expect.
        mod_tick = 6;
    }
    // A song that a test left running is stopped first, while the flags it was started with still
    // stand. Both the options and the player's own copies are then cleared, because tests set
    // either kind and a leftover request flag would send the next start through the requester.
    void TearDown() override {
        if (modEngineActive) StopModule(nullptr);
        audio_debug = ahi_requester = ahi_force44100 = 0;
        options.envyht = options.audiodebug = options.ahirequest = 0;
    }
    void Start(const Module &m) {
        std::string path = dir / "song.mod";
        ASSERT_TRUE(velkarn_test::WriteFile(path, m.bytes()));
        StartModule(path.c_str());
        // Drops the calls made by the start, so that the log begins with the first tick. Tests
        // that check the start or a replacement call StartModule() themselves.
        ahi_fake::Fake().log.clear();
    }
    MODRecord &Record() { return mod_engine.module; }
    // Reads the end signal without clearing it, so a test that wants to see whether a second one
    // arrives has to clear bit 0x10 with SetSignal() first.
    bool EndSignalled() { return (AmigaStub_TaskSignals(IExec->FindTask(nullptr)) & 0x10) != 0; }

    // Ticks until the song ends (or the limit) and returns "tick:position:row" for every row the
    // player played.
    std::string PlayedRows(int ticks, int *endTick = nullptr) {
        // Ticks are counted from 1 in each call, not from the start of the song. endTick is
        // written only when playing drops to 0 during this call, so callers set it to 0 beforehand
        // and read 0 as "did not end".
        std::string out;
        for (int t = 1; t <= ticks; t++) {
            MODRecord &r = Record();
            // Copied before the tick, because playing a row already moves the record on to the
            // next one; read afterwards, these would name the row still to come.
            int pos = r.orderPos, row = r.row, delay = r.patternDelay;
            bool wasPlaying = r.playing;
            ahi_fake::Tick();
            // mod_tick is 0 after a tick that fell on a row boundary. A boundary reached with a
            // delay pending plays no new row and is left out: after EE2 on row 0 the boundaries at
            // ticks 7 and 13 are skipped and row 1 is listed at tick 19.
            if (wasPlaying && mod_tick == 0 && delay == 0) {
                out += (out.empty() ? "" : " ") + std::to_string(t) + ":" + std::to_string(pos) + ":" + std::to_string(row);
            }
            if (wasPlaying && !r.playing) {
                if (endTick) *endTick = t;
                break;
            }
        }
        return out;
    }
    Lines Channel(int c) {
        Lines out;
        for (const std::string &line : ahi_fake::Fake().log) {
            // Keeps the SetVol, SetFreq and SetSound lines whose first argument is the channel.
            // One character is compared, which is enough for channels 0 to 3. A line without a
            // space would wrap npos + 1 to index 0, where the 'S' matches no digit.
            if (line.compare(0, 3, "Set") == 0 && line[line.find(' ') + 1] == '0' + c) out.push_back(line);
        }
        return out;
    }
    velkarn_test::TempDir dir;
};

TEST_F(ModPlayer, StartsAndStopsThroughAhi) {
    // Raises the end signal before the start, so that the later check for a lowered signal proves
    // that StartModule() clears a stale one. Otherwise a task waiting for the end would wake at
    // once.
    IExec->SetSignal(0x10, 0x10);
    Module m = mod_builder::Basic();
    std::string path = dir / "song.mod";
    ASSERT_TRUE(velkarn_test::WriteFile(path, m.bytes()));
    StartModule(path.c_str());
    // Lengths become frames at two per word, so 50 and 30 words load as 100 and 60. The 29 empty
    // samples load nothing, though all 31 sound slots are reserved. The player frequency is 16.16
    // fixed point: 0x320000 is 50 ticks a second, given alike as frequency, minimum and maximum.
    EXPECT_EQ(ahi_fake::Fake().log,
              (Lines{"OpenDevice unit=255 flags=0 version=4", "GetInterface main 1",
                     "AllocAudio mode=0 rate=44100 channels=4 sounds=31 hook=1 player=0x320000,0x320000,0x320000",
                     "ControlAudio mixquery", "LoadSound 0 type=0 sampletype=0 frames=100",
                     "LoadSound 1 type=0 sampletype=0 frames=60", "ControlAudio play=1"}));
    EXPECT_EQ(modEngineActive, 1);
    EXPECT_EQ(Record().playing, 1);
    EXPECT_EQ(ahi_mixfreq, 44100u);
    EXPECT_FALSE(EndSignalled());
    EXPECT_NE(IAHI, nullptr);

    ahi_fake::Fake().log.clear();
    EXPECT_EQ(StopModule(nullptr), 0);
    // The order matters as much as the calls: playback stops before the sounds are unloaded, and
    // the audio is freed before the device and its interface go, so nothing is released while a
    // later step still uses it.
    EXPECT_EQ(ahi_fake::Fake().log, (Lines{"ControlAudio play=0", "UnloadSound 0", "UnloadSound 1", "FreeAudio ok",
                                           "CloseDevice", "DropInterface"}));
    EXPECT_EQ(modEngineActive, 0);
    EXPECT_EQ(IAHI, nullptr);
    EXPECT_EQ(Record().patterns, nullptr);
    EXPECT_EQ(AmigaStub_ExecIOCounters()->ports, 0);
    EXPECT_EQ(AmigaStub_ExecIOCounters()->requests, 0);
    EXPECT_EQ(ahi_fake::Fake().devicesOpen, 0);
    EXPECT_EQ(ahi_fake::Fake().liveSounds, 0);
}

TEST_F(ModPlayer, RequesterChoosesModeAndRate) {
    options.ahirequest = 1;
    Module m = mod_builder::Basic();
    std::string path = dir / "song.mod";
    ASSERT_TRUE(velkarn_test::WriteFile(path, m.bytes()));
    StartModule(path.c_str());
    Lines calls = ahi_fake::Fake().log;
    // Guards the iterator range below, which skips OpenDevice and GetInterface and takes the next
    // four calls.
    ASSERT_GE(calls.size(), 6u);
    EXPECT_EQ(Lines(calls.begin() + 2, calls.begin() + 6),
              (Lines{"AllocAudioRequest left=50 top=400 height=400 mixfreq=1 title=Please select AHI audio driver and mixing rate",
                     "AudioRequest filter=0x8000007d:1",
                     "AllocAudio mode=0x230001 rate=22050 channels=4 sounds=31 hook=1 player=0x320000,0x320000,0x320000",
                     "FreeAudioRequest"}));
    StopModule(nullptr);

    // The request option is still set, since only the fake is reset here. The mode therefore still
    // comes from the requester, while envyht replaces its rate of 22050 with 44100. TearDown()
    // stops this second song.
    options.envyht = 1;
    ahi_fake::Reset();
    StartModule(path.c_str());
    EXPECT_EQ(ahi_fake::Calls("AllocAudio mode"),
              Lines{"AllocAudio mode=0x230001 rate=44100 channels=4 sounds=31 hook=1 player=0x320000,0x320000,0x320000"});
}

// One song and the rows it must play. The expected rows are compared as a prefix of what was
// played, and an empty string skips that comparison for cases that are about the end tick alone.
struct Timing {
    const char *name;
    std::function<void(Module &)> build;
    std::string rows;  // the first rows played, "tick:position:row"
    int endTick;       // 0: the song is still playing after the rows
};

TEST_F(ModPlayer, RowsFollowSpeedBreaksJumpsLoopsAndDelays) {
    auto song = [](int positions) {
        Module m;
        m.songLength = static_cast<uint8_t>(positions);
        for (int i = 0; i < positions; i++) m.orders[i] = static_cast<uint8_t>(i);
        m.patterns.resize(positions);
        return m;
    };
    // At speed 6 row n plays on tick 1 + 6n. In the end case F01 sits on row 62, which plays on
    // tick 373; row 63 follows one tick later and the song ends on that same tick, 374. The
    // parameter of a break is read as two decimal digits, so 0x32 means row 32 and not 50. E62
    // repeats twice more, which makes three passes over rows 1 and 2.
    const std::vector<Timing> cases = {
        {"speed 6: a row every 6 ticks, the first at once", [&](Module &m) { m = song(1); }, "1:0:0 7:0:1 13:0:2", 0},
        {"F03", [&](Module &m) { m = song(1); m.cell(0, 0, 0, 0, 0, 15, 3); }, "1:0:0 4:0:1 7:0:2", 0},
        {"F00: every tick is a row tick", [&](Module &m) { m = song(1); m.cell(0, 0, 2, 0, 0, 15, 0); },
         "1:0:0 2:0:1 3:0:2", 0},
        {"F20 is ignored", [&](Module &m) { m = song(1); m.cell(0, 0, 0, 0, 0, 15, 0x20); }, "1:0:0 7:0:1", 0},
        {"D32 at the last position goes back to position 0", [&](Module &m) { m = song(1); m.cell(0, 0, 0, 0, 0, 13, 0x32); },
         "1:0:0 7:0:32 13:0:33", 0},
        {"B02 then D10 plays position 2 from row 10",
         [&](Module &m) { m = song(3); m.cell(0, 0, 0, 0, 0, 11, 2); m.cell(0, 0, 1, 0, 0, 13, 0x10); },
         "1:0:0 7:2:10 13:2:11", 0},
        {"D10 then B02 plays position 2 from row 0",
         [&](Module &m) { m = song(3); m.cell(0, 0, 0, 0, 0, 13, 0x10); m.cell(0, 0, 1, 0, 0, 11, 2); },
         "1:0:0 7:2:0", 0},
        {"B past the song length goes to position 0", [&](Module &m) { m = song(2); m.cell(0, 1, 0, 0, 0, 11, 9); },
         "1:0:0 7:0:1 13:0:0 19:0:1", 0},
        {"E6x loops rows 1-2 twice more",
         [&](Module &m) { m = song(1); m.cell(0, 1, 0, 0, 0, 14, 0x60); m.cell(0, 2, 0, 0, 0, 14, 0x62); },
         "1:0:0 7:0:1 13:0:2 19:0:1 25:0:2 31:0:1 37:0:2 43:0:3", 0},
        {"EE2 holds the next row for two rows", [&](Module &m) { m = song(1); m.cell(0, 0, 0, 0, 0, 14, 0xE2); },
         "1:0:0 19:0:1 25:0:2", 0},
        {"the song ends after its last row", [&](Module &m) { m = song(1); m.cell(0, 62, 0, 0, 0, 15, 1); },
         "", 1 + 61 * 6 + 6 + 1},
        {"song length 0 still plays position 0 once", [&](Module &m) { m = song(1); m.songLength = 0; m.cell(0, 0, 0, 0, 0, 15, 1); },
         "", 64},
    };
    for (const Timing &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Module m;
        c.build(m);
        Start(m);
        int endTick = 0;
        // 60 ticks reach past the last listed row, at tick 43, yet stay below the 64 ticks that a
        // one-pattern song needs even at a row a tick. The F00 case is therefore still playing
        // when the loop stops, and its endTick stays 0.
        std::string rows = PlayedRows(c.endTick ? 100000 : 60, &endTick);
        if (!c.rows.empty()) {
            EXPECT_EQ(rows.substr(0, c.rows.size()), c.rows);
        }
        EXPECT_EQ(endTick, c.endTick);
        StopModule(nullptr);
    }
}

// A loop start set in a row where an earlier channel has already moved the record's row (a break
// or a jump to another position) is still the row the E60 sits on. Position 1 loops its row 0 once
// back to that start and then jumps to position 0: a song that never ends.
TEST_F(ModPlayer, LoopStartIsTheE60sRowWhateverAnEarlierChannelMoved) {
    // Each number packs an effect and its parameter: 0xB01 splits into effect 11 and parameter 1.
    // Both movers lead to position 1, row 0, so one expected row list serves the two.
    const std::vector<std::pair<const char *, int>> movers = {{"D00", 0xD00}, {"B01", 0xB01}};
    for (auto [name, mover] : movers) {
        SCOPED_TRACE(name);
        SetUp();
        Module m;
        m.songLength = 2;
        m.orders[1] = 1;
        m.cell(0, 0, 0, 0, 0, mover >> 8, mover & 0xFF);
        m.cell(0, 0, 1, 0, 0, 14, 0x60);
        m.cell(1, 0, 1, 0, 0, 14, 0x61);
        m.cell(1, 1, 0, 0, 0, 11, 0);
        Start(m);
        int endTick = 0;
        // Tick 1 moves to position 1 and stores row 0 as the loop start. E61 on tick 7 goes back
        // there once, giving tick 13; row 1 on tick 19 then jumps to position 0, and the cycle
        // starts again on tick 25.
        EXPECT_EQ(PlayedRows(31), "1:0:0 7:1:0 13:1:0 19:1:1 25:0:0 31:1:0");
        PlayedRows(100000, &endTick);
        EXPECT_EQ(endTick, 0);
        EXPECT_EQ(Record().playing, 1);
        StopModule(nullptr);
    }
}

// After FreeMemoryEGL the record has no patterns: a tick, even of a record still marked playing,
// reads nothing and changes nothing.
TEST_F(ModPlayer, ATickAfterTheModuleIsFreedDoesNothing) {
    Start(mod_builder::Basic());
    ahi_fake::Tick();
    FreeMemoryEGL(&Record());
    ahi_fake::Fake().log.clear();
    // Taken after one played tick, so the record is in mid-song and still marked playing. At speed
    // 6, the 20 rounds below would move both the count and the row if the missing patterns did not
    // stop them.
    const uint8_t tick = mod_tick;
    const int16_t row = Record().row;
    for (int t = 0; t < 20; t++) {
        PlayMOD(&Record());
        ahi_fake::Tick();
    }
    EXPECT_EQ(mod_tick, tick);
    EXPECT_EQ(Record().row, row);
    EXPECT_EQ(Record().playing, 1);
    EXPECT_TRUE(ahi_fake::Fake().log.empty());
}

TEST_F(ModPlayer, EndSignalArrivesOnceAndLaterHookCallsDoNothing) {
    Module m;
    m.cell(0, 0, 0, 0, 0, 15, 0);  // a row a tick: the song ends on tick 64
    Start(m);
    // 63 ticks play rows 0 to 62. The signal must still be down here and come up on the tick that
    // plays row 63.
    for (int t = 1; t < 64; t++) ahi_fake::Tick();
    EXPECT_FALSE(EndSignalled());
    ahi_fake::Tick();
    EXPECT_TRUE(EndSignalled());
    EXPECT_EQ(Record().playing, 0);
    // Clears the signal by hand, because it would otherwise stay up and hide whether the later
    // ticks send it again.
    IExec->SetSignal(0, 0x10);
    uint8_t tick = mod_tick;
    for (int t = 0; t < 10; t++) ahi_fake::Tick();
    EXPECT_FALSE(EndSignalled());
    EXPECT_EQ(mod_tick, tick);
    // PlayMOD past the end reads no row beyond the pattern.
    PlayMOD(&Record());
    // Rows run from 0 to 63, so 64 is the resting value one past the end; the extra call must
    // neither read a cell there nor step further.
    EXPECT_EQ(Record().row, 64);
}

// A start while a song plays, or after it ended unstopped, replaces that song: the old one stops
// and gives its control and device back first, so one control drives the one record and the new
// song lasts its own length; after the stop nothing is held.
TEST_F(ModPlayer, AStartWhileASongPlaysReplacesIt) {
    Module shortSong;
    shortSong.cell(0, 0, 0, 0, 0, 15, 1);  // a row a tick: 64 ticks
    for (bool endedFirst : {false, true}) {
        SCOPED_TRACE(endedFirst ? "after the first song ended" : "while the first song plays");
        SetUp();
        Start(mod_builder::Basic());
        for (int t = 0; t < 30; t++) ahi_fake::Tick();
        // In this variant a second song runs out without being stopped: playing is 0, but its
        // control and device are still held. The log is cleared so that the one FreeAudio and one
        // CloseDevice expected below can come only from the start that replaces it.
        if (endedFirst) {
            StopModule(nullptr);
            Start(shortSong);
            PlayedRows(100);
            ASSERT_EQ(Record().playing, 0);
            ahi_fake::Fake().log.clear();
        }
        std::string path = dir / "next.mod";
        ASSERT_TRUE(velkarn_test::WriteFile(path, shortSong.bytes()));
        // Called directly rather than through Start(), which would wipe the log that shows the old
        // song being released.
        StartModule(path.c_str());
        EXPECT_EQ(ahi_fake::Calls("FreeAudio"), Lines{"FreeAudio ok"});
        EXPECT_EQ(ahi_fake::Calls("CloseDevice"), Lines{"CloseDevice"});
        EXPECT_EQ(ahi_fake::Fake().liveCtrls, 1);
        EXPECT_EQ(ahi_fake::Fake().devicesOpen, 1);
        EXPECT_EQ(ahi_fake::Fake().interfacesOut, 1);
        EXPECT_EQ(Record().songLength, 1);
        int endTick = 0;
        PlayedRows(1000, &endTick);
        // 64 rows at a row a tick end on tick 64 only if the new song plays row 0 on its first
        // tick, whatever count and speed the replaced song left behind. A second control still
        // driving the record would end it sooner.
        EXPECT_EQ(endTick, 64);
        StopModule(nullptr);
        EXPECT_EQ(ahi_fake::Fake().liveCtrls, 0);
        EXPECT_EQ(ahi_fake::Fake().devicesOpen, 0);
        EXPECT_EQ(ahi_fake::Fake().interfacesOut, 0);
        EXPECT_EQ(ahi_fake::Fake().liveSounds, 0);
        EXPECT_EQ(AmigaStub_ExecIOCounters()->ports, 0);
        EXPECT_EQ(AmigaStub_ExecIOCounters()->requests, 0);
        EXPECT_EQ(IAHI, nullptr);
    }
}

TEST_F(ModPlayer, HookReturnsAtOnceWithoutHookControlOrRecord) {
    Start(mod_builder::Basic());
    // A control whose user data is null, so the hook has no record to reach through it.
    struct AHIAudioCtrl empty = {nullptr};
    EXPECT_EQ(mod_player_hook(nullptr, ahi_fake::Fake().ctrl, nullptr), 0u);
    EXPECT_EQ(mod_player_hook(&mod_engine.hook, nullptr, nullptr), 0u);
    EXPECT_EQ(mod_player_hook(&mod_engine.hook, &empty, nullptr), 0u);
    // The hook's return value is 0 here and tells nothing by itself. The empty log and the
    // untouched count are what show that it left before doing any work.
    EXPECT_TRUE(ahi_fake::Fake().log.empty());
    EXPECT_EQ(mod_tick, 6);
}

TEST_F(ModPlayer, RowCallsForNotesLoopsAndEmptyCells) {
    Start(mod_builder::Basic());
    ahi_fake::Tick();
    // Volume is sent as 1024 per step, so 40 becomes 40960 and 64 becomes 65536. A trailing 1
    // applies the call at once and a 0 queues it behind the playing sound. The note starts at
    // once, then 65535, which is AHI's "no sound", is queued as what follows. For a looping sample
    // the loop is queued after that: 10 and 20 words become offset 20 and length 40.
    EXPECT_EQ(ahi_fake::Fake().log,
              (Lines{"SetVol 0 40960 65536 1", "SetFreq 0 8287 1", "SetSound 0 0 0 100 1", "SetSound 0 65535 0 0 0",
                     "SetSound 0 0 20 40 0",
                     // one-word loop: plays once, then silence
                     "SetVol 1 65536 0 1", "SetFreq 1 16574 1", "SetSound 1 1 0 60 1", "SetSound 1 65535 0 0 0",
                     // no sample, no period: the volume only, with each channel's fixed pan
                     "SetVol 2 0 0 1", "SetVol 3 0 65536 1"}));
}

// Describes what one channel must send at row 1. Row 0 is there to bring the channel into the
// state that the effect starts from.
struct RowCase {
    const char *name;
    std::function<void(Module &)> build;  // rows 0 and 1 of pattern 0
    int channel;
    Lines row1;  // the channel's calls at row 1
};

TEST_F(ModPlayer, RowEffectsReachAhiAsSpecified) {
    auto base = [] {
        Module m;
        m.samples[0] = {"a", 400, 0, 60, 0, 1, {}};
        m.samples[1] = {"b", 50, 1, 64, 0, 1, {}};
        return m;
    };
    // The numbers follow from the two samples. 902 skips 2 * 256 = 512 of 800 frames and leaves
    // 288; 9FF would skip 65280 of 100, so no sound call is made. C50 asks for volume 80 and is
    // held to 64. E5x changes the sample itself, which is why a later note on channel 1 is retuned
    // from 8287 to 8404. E1F would take period 113 to 98, below the lowest allowed, so it stays at
    // 113.
    const std::vector<RowCase> cases = {
        {"finetune row of the sample", [](Module &m) { m.cell(0, 1, 0, 2, 428, 0, 0); }, 0,
         {"SetVol 0 65536 65536 1", "SetFreq 0 8345 1", "SetSound 0 1 0 100 1", "SetSound 0 65535 0 0 0"}},
        {"E5x keeps the new finetune for later notes on any channel",
         [](Module &m) { m.cell(0, 0, 0, 1, 428, 14, 0x52); m.cell(0, 1, 1, 1, 428, 0, 0); }, 1,
         {"SetVol 1 61440 0 1", "SetFreq 1 8404 1", "SetSound 1 0 0 800 1", "SetSound 1 65535 0 0 0"}},
        {"902 starts 512 bytes in", [](Module &m) { m.cell(0, 1, 0, 1, 428, 9, 2); }, 0,
         {"SetVol 0 61440 65536 1", "SetFreq 0 8287 1", "SetSound 0 0 512 288 1", "SetSound 0 65535 0 0 0"}},
        {"9xx past the sample's end plays nothing", [](Module &m) { m.cell(0, 1, 0, 2, 428, 9, 0xFF); }, 0,
         {"SetVol 0 65536 65536 1", "SetFreq 0 8345 1"}},
        {"C50 is at most 64", [](Module &m) { m.cell(0, 1, 0, 0, 0, 12, 0x50); }, 0, {"SetVol 0 65536 65536 1"}},
        {"C20", [](Module &m) { m.cell(0, 1, 0, 0, 0, 12, 0x20); }, 0, {"SetVol 0 32768 65536 1"}},
        {"EAF on 60 gives 64", [](Module &m) { m.cell(0, 0, 0, 0, 0, 12, 60); m.cell(0, 1, 0, 0, 0, 14, 0xAF); }, 0,
         {"SetVol 0 65536 65536 1"}},
        {"EBF on 5 gives 0", [](Module &m) { m.cell(0, 0, 0, 0, 0, 12, 5); m.cell(0, 1, 0, 0, 0, 14, 0xBF); }, 0,
         {"SetVol 0 0 65536 1"}},
        {"tremolo sets no volume at its row", [](Module &m) { m.cell(0, 1, 0, 1, 428, 7, 0x48); }, 0,
         {"SetFreq 0 8287 1", "SetSound 0 0 0 800 1", "SetSound 0 65535 0 0 0"}},
        {"a period off the table sets the volume only", [](Module &m) { m.cell(0, 1, 0, 1, 300, 0, 0); }, 0,
         {"SetVol 0 61440 65536 1"}},
        {"tone portamento keeps the period and starts no sound",
         [](Module &m) { m.cell(0, 0, 0, 1, 428, 0, 0); m.cell(0, 1, 0, 1, 214, 3, 5); }, 0,
         {"SetVol 0 61440 65536 1", "SetFreq 0 8287 1"}},
        {"a delayed note never sounds", [](Module &m) { m.cell(0, 1, 0, 1, 428, 14, 0xD3); }, 0, {}},
        {"8xx changes no pan", [](Module &m) { m.cell(0, 0, 0, 1, 428, 0, 0); m.cell(0, 1, 0, 0, 0, 8, 0x00 + 1); }, 0,
         {"SetVol 0 61440 65536 1", "SetFreq 0 8287 1"}},
        {"E1F stops at 113", [](Module &m) { m.cell(0, 0, 0, 1, 113, 0, 0); m.cell(0, 1, 0, 0, 0, 14, 0x1F); }, 0,
         {"SetVol 0 61440 65536 1", "SetFreq 0 31388 1"}},
        {"E2F stops at 856", [](Module &m) { m.cell(0, 0, 0, 1, 856, 0, 0); m.cell(0, 1, 0, 0, 0, 14, 0x2F); }, 0,
         {"SetVol 0 61440 65536 1", "SetFreq 0 4143 1"}},
        {"E1x on a channel without a period sends none", [](Module &m) { m.cell(0, 1, 0, 0, 0, 14, 0x15); }, 0,
         {"SetVol 0 0 65536 1"}},
    };
    for (const RowCase &c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Module m = base();
        c.build(m);
        Start(m);
        ahi_fake::Tick();
        for (int t = 0; t < 5; t++) ahi_fake::Tick();
        // One tick has played row 0 and five more have run its effects. Clearing here leaves the
        // seventh tick, which plays row 1, alone in the log.
        ahi_fake::Fake().log.clear();
        ahi_fake::Tick();
        EXPECT_EQ(Channel(c.channel), c.row1);
        StopModule(nullptr);
    }
    EXPECT_EQ(Record().channels[0].panning, 0);
}

TEST_F(ModPlayer, PeriodsBecomeRates) {
    // The rate is the PAL Paula clock, about 3546895 Hz, divided by the period and rounded down:
    // 3546895 / 428 gives 8287. Period 1 is held to 65535, and zero or a negative period gives 0
    // instead of a division.
    const std::vector<std::pair<int, int>> rates = {{113, 31388}, {428, 8287}, {856, 4143}, {1, 65535}, {108, 32841},
                                                    {0, 0},       {-5, 0}};
    for (auto [period, rate] : rates) EXPECT_EQ(mod_periodToRate(period), rate) << period;
}

// One direct call of UpdateEffect(): state prepares a cleared channel, tick is the tick within the
// row, calls is what channel 0 must send, and after checks what stays in the channel.
struct EffectCase {
    const char *name;
    uint8_t effect, parameter, tick;
    std::function<void(MODChannel &)> state;
    Lines calls;
    std::function<void(const MODChannel &)> after;
};

TEST_F(ModPlayer, EffectsBetweenRows) {
    Module m;
    m.samples[0] = {"a", 400, 0, 50, 0, 1, {}};
    Start(m);
    auto at = [](int period, int volume) {
        return [=](MODChannel &ch) {
            ch.period = static_cast<int16_t>(period);
            ch.volume = static_cast<uint8_t>(volume);
        };
    };
    auto none = [](const MODChannel &) {};
    // Slides change the stored value and stop at a limit: 120 - 32 is held at 113, 850 + 16 at
    // 856, and 428 - 10 would pass its target and stops at 420. Vibrato and tremolo change only
    // what is sent: the rate 7514 belongs to period 472 and 55296 to volume 54, while the channel
    // keeps 428 and 32. Vibrato still moves its position by its speed, from 8 to 12.
    const std::vector<EffectCase> cases = {
        {"arpeggio tick 1", 0, 0x47, 1, at(428, 10), {"SetFreq 0 8210 1"}, none},
        {"arpeggio tick 2", 0, 0x47, 2, at(428, 10), {"SetFreq 0 8153 1"}, none},
        {"arpeggio tick 3", 0, 0x47, 3, at(428, 10), {"SetFreq 0 8287 1"}, none},
        {"portamento up stops at 113", 1, 0x20, 1, at(120, 10), {"SetFreq 0 31388 1"},
         [](const MODChannel &ch) { EXPECT_EQ(ch.period, 113); }},
        {"portamento down stops at 856", 2, 0x10, 1, at(850, 10), {"SetFreq 0 4143 1"},
         [](const MODChannel &ch) { EXPECT_EQ(ch.period, 856); }},
        {"tone portamento", 3, 0, 1,
         [](MODChannel &ch) { ch.period = 428; ch.portaTarget = 420; ch.portaSpeed = 10; },
         {"SetFreq 0 8444 1"}, [](const MODChannel &ch) { EXPECT_EQ(ch.period, 420); }},
        {"vibrato", 4, 0, 1, [](MODChannel &ch) { ch.period = 428; ch.vibratoPos = 8; ch.vibratoDepth = 8; ch.vibratoSpeed = 4; },
         {"SetFreq 0 7514 1"},
         [](const MODChannel &ch) {
             EXPECT_EQ(ch.period, 428);
             EXPECT_EQ(ch.vibratoPos, 12);
         }},
        {"tremolo", 7, 0, 1, [](MODChannel &ch) { ch.volume = 32; ch.tremoloPos = 8; ch.tremoloDepth = 8; },
         {"SetVol 0 55296 65536 1"}, [](const MODChannel &ch) { EXPECT_EQ(ch.volume, 32); }},
        {"A0F on 5 gives 0", 10, 0x0F, 1, at(0, 5), {"SetVol 0 0 65536 1"}, none},
        {"A50 on 62 gives 64", 10, 0x50, 1, at(0, 62), {"SetVol 0 65536 65536 1"}, none},
        {"E93 retriggers on tick 3", 14, 0x93, 3, at(428, 10), {"SetSound 0 0 0 800 1", "SetSound 0 65535 0 0 0"}, none},
        {"E93 waits on tick 2", 14, 0x93, 2, at(428, 10), {}, none},
        {"EC2 cuts on tick 2", 14, 0xC2, 2, at(428, 10), {"SetVol 0 0 65536 1"}, none},
        {"ED2 plays on tick 2", 14, 0xD2, 2, at(428, 10),
         {"SetFreq 0 8287 1", "SetVol 0 51200 65536 1", "SetSound 0 0 0 800 1", "SetSound 0 65535 0 0 0"}, none},
        {"arpeggio on a channel without a period sends no rate", 0, 0x47, 3, at(0, 0), {}, none},
    };
    for (const EffectCase &c : cases) {
        SCOPED_TRACE(c.name);
        MODChannel &ch = Record().channels[0];
        // The cases share one started song, so the channel is cleared each time; a period or
        // vibrato position from the case before would change the calls.
        ch = MODChannel{};
        c.state(ch);
        // The first field is set for the delayed note, ED2, and is 0 for the other effects. The
        // remaining three cells are zero, and their channels are filtered out of the comparison.
        MODCell cells[4] = {{static_cast<uint8_t>(c.effect == 14 && c.parameter >> 4 == 13 ? 1 : 0), 0, c.effect,
                             c.parameter, 0, 0}};
        ahi_fake::Fake().log.clear();
        UpdateEffect(&Record(), cells, c.tick);
        EXPECT_EQ(Channel(0), c.calls);
        c.after(ch);
    }
}

TEST_F(ModPlayer, NoRecordFailsWithItsText) {
    const std::vector<std::pair<std::function<void()>, std::string>> cases = {
        {[] { PrintDebug(nullptr); }, "PrintDebug() failed\n"},
        {[] { FreeMemoryEGL(nullptr); }, "FreeMemoryEGL() failed\n"},
        {[] { UpdateNote(nullptr, nullptr); }, "UpdateNote() failed\n"},
        {[] { UpdateEffect(nullptr, nullptr, 1); }, "UpdateEffect() failed\n"},
        {[] { PlayMOD(nullptr); }, "PlayMOD() failed\n"},
        {[] { FreeAudio(nullptr); }, "FreeAudio() failed\n"},
        {[] { AllocAudio(nullptr); }, "AllocAudio() failed\n"},
    };
    for (const auto &c : cases) {
        // Plain references rather than a structured binding, because before C++20 a lambda cannot
        // capture the names that a structured binding introduces.
        const auto &run = c.first;
        const auto &text = c.second;
        // Each call ends its process with status 1, which would take the test program with it. The
        // return 0 is reached only if the call comes back, and then fails the check of the exit
        // code.
        auto result = RunInChild([&] {
            run();
            return 0;
        });
        EXPECT_EQ(result.exitCode, 1) << text;
        EXPECT_EQ(result.output, text);
    }
}

struct StartFailure {
    const char *name;
    std::function<void()> arm;
    std::string output;  // texts, then what the fake still holds at the exit
};

TEST_F(ModPlayer, StartFailuresPrintTheirTextsAndExitWithStatusOne) {
    std::string path = dir / "song.mod";
    ASSERT_TRUE(velkarn_test::WriteFile(path, mod_builder::Basic().bytes()));
    auto &f = ahi_fake::Fake().faults;
    auto request = [&](int error) {
        // error is captured by value because it is a parameter that is gone by the time the
        // returned function runs; the fake's faults are captured by reference because they live
        // on.
        return [&f, error] {
            ahi_requester = 1;
            f.requestError = error;
        };
    };
    // A failed or cancelled requester closes the device and frees the module before the exit,
    // while the other failures after the device is open leave it to the exit. The first three
    // cases print neither line: no device is open, but the module is already loaded, so its
    // patterns are not null.
    const std::string held = "devices=1\n";
    const std::string closed = "devices=0 patterns=0\n";
    const std::vector<StartFailure> cases = {
        {"no port", [] { AmigaStub_FailSysObject(1); }, "CreateMsgPort() failed\nOpenSoundDevice() failed\n"},
        {"no request", [] { AmigaStub_FailSysObject(2); }, "CreateIORequest() failed\nOpenSoundDevice() failed\n"},
        {"no device", [] { AmigaStub_FailOpenDevice(1); },
         "Unable to open ahi.device version 4.x\nOpenDevice() failed\nOpenSoundDevice() failed\n"},
        {"no interface", [&] { f.getInterface = true; }, "Unable to obtain AHI's main interface\n" + held},
        {"no requester", [&] { ahi_requester = 1; f.allocRequest = true; },
         "AHI_AllocAudioRequest() failed\nAllocAudio() failed\n" + held},
        {"requester out of memory", request(103), "AHI ran out of memory!\nAHI_AudioRequest() failed\nAllocAudio() failed\n" + closed},
        {"requester without modes", request(232), "No available modes!\nAHI_AudioRequest() failed\nAllocAudio() failed\n" + closed},
        {"requester cancelled", request(0), "User selected [ Cancel ]\nAHI_AudioRequest() failed\nAllocAudio() failed\n" + closed},
        {"no audio", [&] { f.allocAudio = true; }, "AHI_AllocAudio() failed\nAllocAudio() failed\n" + held},
        {"no rate", [&] { f.mixQuery = true; }, "AHI_ControlAudio() failed\nAllocAudio() failed\n" + held},
        {"a sound does not load", [&] { f.loadSound = 1; }, "AHI_LoadSound() failed\nAllocAudio() failed\n" + held},
        {"playback does not start", [&] { f.playStart = true; }, "AHI_ControlAudio() failed\nAllocAudio() failed\n" + held},
    };
    for (const StartFailure &c : cases) {
        SCOPED_TRACE(c.name);
        auto result = RunInChild([&] {
            c.arm();
            // Has to be registered before StartModule(), which exits from inside on these
            // failures. Its line therefore comes after the player's own texts. atexit() takes a
            // plain function pointer, so the lambda captures nothing and reads globals.
            atexit([] {
                if (ahi_fake::Fake().devicesOpen == 0 && mod_engine.module.patterns == nullptr) {
                    fprintf(stderr, "devices=0 patterns=0\n");
                } else if (ahi_fake::Fake().devicesOpen) {
                    fprintf(stderr, "devices=%d\n", ahi_fake::Fake().devicesOpen);
                }
            });
            StartModule(path.c_str());
            return 0;
        });
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.output, c.output);
    }
}

TEST_F(ModPlayer, StopFailsWhenPlaybackDoesNotStop) {
    Start(mod_builder::Basic());
    auto result = RunInChild([] {
        // The fault is armed inside the child, so the song started by the parent can still be
        // stopped normally in TearDown().
        ahi_fake::Fake().faults.playStop = true;
        StopModule(nullptr);
        return 0;
    });
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.output, "AHI_ControlAudio() failed\nFreeAudio() failed\n");
}

TEST_F(ModPlayer, DebugTextsOfAStartAndStop) {
    std::string path = dir / "song.mod";
    ASSERT_TRUE(velkarn_test::WriteFile(path, mod_builder::Basic().bytes()));
    auto result = RunInChild([&] {
        // Sets the option and not audio_debug, so the texts also show that StartModule() takes the
        // flag over from the options.
        options.audiodebug = 1;
        StartModule(path.c_str());
        StopModule(nullptr);
        return 0;
    });
    EXPECT_EQ(result.exitCode, 0);
    const std::string dots = "..........................................";
    // The whole output is compared, so spacing, dot counts and order are all part of the check.
    // The module is loaded before the device is opened, and on the way out its memory is freed
    // after the device is closed.
    EXPECT_EQ(result.output,
              "*********Starting AHI Internal Engine for VANTEL --DEBUG--*********\n\n\n"
              "Loading now Amiga ProTracker MOD file ...\nEnd-of-file properly reached\n"
              "LoadMOD() ................................................... [ OK ]\n"
              "VANTEL AHI engine loading a sound MODULE named : ==> " + path + " <==\n\n\n"
              "OpenSoundDevice() ........................................... [ OK ]\n"
              "AHI audio Requester DISABLED................................. [ OK ]\n"
              "AllocAudio() ................................................ [ OK ]\n"
              "FreeAudio() ................................................. [ OK ]\n"
              "MOD finished to play......................................... [ OK ]\n"
              "CloseSoundDevice() .......................................... [ OK ]\n"
              "FreeMemoryEGL() ................................................ [ OK ]\n"
              "\n\n*********END AHI Internal Engine for VANTEL --DEBUG--*********\n\n\n\n\n");
}

}  // namespace
