// The mixer of ahi.device, driven frame by frame on the test's thread: the queued-sound rules the
// module player relies on, the volume and panning of each sample type, the player calls in audio
// time and the channel-information effect the stream engine reads its position from.

#include <gtest/gtest.h>

#include <variant>

#include "tests/platform/amiga/ahi/ahi_fixture.h"

namespace ahi_test {
namespace {

// Left output values of the mono channel 0, in units of one 8-bit sample step (256).
std::vector<int> MixLeft(uint32 frames) {
    // The output is interleaved stereo, so frame i has its left value at 2 * i. The numbers match
    // the sample bytes only for a single allocated channel panned fully left: at full volume 50 is
    // mixed as 12800, and 12800 / 256 is 50 again.
    std::vector<int16_t> out(2 * frames);
    EXPECT_EQ(AHIStub_MixFrames(1, out.data(), frames), frames);
    std::vector<int> left;
    for (uint32 i = 0; i < frames; i++) {
        left.push_back(out[2 * i] / 256);
    }
    return left;
}

// One AHI_SetSound call. A negative length plays backwards from the offset, and AHI_NOSOUND stands
// for silence.
struct SetSound {
    uint16 sound;
    uint32 offset;
    int32 length;
    uint32 flags;
};
struct SetFreq {
    uint32 freq;
    uint32 flags;
};
struct SetVol {
    Fixed volume;
    uint32 flags;
};
// Advances audio time by this many frames. Placed between two other steps, it makes the second one
// arrive in the middle of a sound.
struct Mix {
    uint32 frames;
};
using Step = std::variant<SetSound, SetFreq, SetVol, Mix>;

// The steps run in order on channel 0, after its rate and volume have been set.
struct QueueCase {
    const char *what;
    std::vector<Step> steps;
    std::vector<int> expected;  // all the frames the Mix steps produced, in order
};

// With AHISF_IMM a change applies at the next mixed frame. Without it, the change waits until the
// current sound reaches its end.
constexpr uint32 kImm = AHISF_IMM;
constexpr uint32 kQueued = AHISF_NONE;
constexpr uint16 kA = 0, kB = 1, kC = 2;

TEST_F(AhiTest, QueuedSoundsFollowThePlayersRules) {
    // Sound A plays 10 20 30 40, B 50 60 70, C 80 90 (one sample frame per mixed frame at 44100).
    static const int8_t a[] = {10, 20, 30, 40}, b[] = {50, 60, 70}, c[] = {80, 90};
    // A channel holds one waiting sound, so a later one replaces it: A, then B and C queued, gives
    // A and then C over and over. A sound with nothing queued behind it repeats. In the queued
    // rate row, B plays once at 44100 and then moves half a sample per frame at 22050, which
    // yields 50 50 60 60 without interpolation.
    const QueueCase cases[] = {
        {"the last sound keeps repeating", {SetSound{kA, 0, 4, kImm}, Mix{10}}, {10, 20, 30, 40, 10, 20, 30, 40, 10, 20}},
        {"queued silence ends the sound",
         {SetSound{kA, 0, 4, kImm}, SetSound{AHI_NOSOUND, 0, 0, kQueued}, Mix{7}},
         {10, 20, 30, 40, 0, 0, 0}},
        {"a queued sound replaces the queued silence and repeats",
         {SetSound{kA, 0, 4, kImm}, SetSound{AHI_NOSOUND, 0, 0, kQueued}, SetSound{kB, 0, 3, kQueued}, Mix{11}},
         {10, 20, 30, 40, 50, 60, 70, 50, 60, 70, 50}},
        {"the later of two queued sounds wins",
         {SetSound{kA, 0, 4, kImm}, SetSound{kB, 0, 3, kQueued}, SetSound{kC, 0, 2, kQueued}, Mix{8}},
         {10, 20, 30, 40, 80, 90, 80, 90}},
        {"queued while the current one plays starts at its end",
         {SetSound{kA, 0, 4, kImm}, Mix{2}, SetSound{kB, 0, 3, kQueued}, Mix{6}},
         {10, 20, 30, 40, 50, 60, 70, 50}},
        {"at once cuts the current sound",
         {SetSound{kA, 0, 4, kImm}, Mix{2}, SetSound{kB, 0, 3, kImm}, Mix{4}},
         {10, 20, 50, 60, 70, 50}},
        {"a silent channel starts a queued sound at once", {SetSound{kB, 0, 3, kQueued}, Mix{4}}, {50, 60, 70, 50}},
        {"offset and length pick a part of the sound", {SetSound{kA, 1, 2, kImm}, Mix{5}}, {20, 30, 20, 30, 20}},
        {"a negative length plays backwards", {SetSound{kA, 3, -4, kImm}, Mix{6}}, {40, 30, 20, 10, 40, 30}},
        {"a queued rate takes effect when the sound ends",
         {SetSound{kB, 0, 3, kImm}, SetFreq{22050, kQueued}, Mix{7}},
         {50, 60, 70, 50, 50, 60, 60}},
        {"a queued volume takes effect when the sound ends",
         {SetSound{kB, 0, 3, kImm}, SetVol{0x8000, kQueued}, Mix{5}},
         {50, 60, 70, 25, 30}},
        {"silence set at once",
         {SetSound{kA, 0, 4, kImm}, Mix{1}, SetSound{AHI_NOSOUND, 0, 0, kImm}, Mix{3}},
         {10, 0, 0, 0}},
    };
    for (const QueueCase &q : cases) {
        SCOPED_TRACE(q.what);
        // Each row starts from an empty device, so neither a queued change nor a violation carries
        // over from the row before.
        AHIStub_Reset();
        AHIAudioCtrl *ctrl = Alloc(1, 3);
        ASSERT_NE(ctrl, nullptr);
        ASSERT_EQ(Load(ctrl, kA, a, 4), AHIE_OK);
        ASSERT_EQ(Load(ctrl, kB, b, 3), AHIE_OK);
        ASSERT_EQ(Load(ctrl, kC, c, 2), AHIE_OK);
        // The sound rate equals the mixing rate, which gives one sample per output frame. Volume
        // 0x10000 is 1.0 in 16.16 fixed point, and pan 0 is fully left, the side MixLeft reads.
        AHI->AHI_SetFreq(0, 44100, ctrl, kImm);
        AHI->AHI_SetVol(0, 0x10000, 0, ctrl, kImm);
        std::vector<int> got;
        for (const Step &step : q.steps) {
            if (auto *s = std::get_if<SetSound>(&step)) {
                AHI->AHI_SetSound(0, s->sound, s->offset, s->length, ctrl, s->flags);
            } else if (auto *f = std::get_if<SetFreq>(&step)) {
                AHI->AHI_SetFreq(0, f->freq, ctrl, f->flags);
            } else if (auto *v = std::get_if<SetVol>(&step)) {
                AHI->AHI_SetVol(0, v->volume, 0, ctrl, v->flags);
            } else {
                // This branch takes whatever the three tests above did not match. A new kind of
                // step needs its own branch, or std::get throws here.
                std::vector<int> part = MixLeft(std::get<Mix>(step).frames);
                got.insert(got.end(), part.begin(), part.end());
            }
        }
        EXPECT_EQ(got, q.expected);
        ExpectNoViolations();
        AHI->AHI_FreeAudio(ctrl);
    }
}

// Pan runs from 0 (left) over 0x8000 (centre) to 0x10000 (right).
struct AmplitudeCase {
    const char *what;
    uint32 sampleType;
    int16_t frame[2];  // the sample frame (8-bit types use the low byte of each)
    Fixed volume;
    sposition pan;
    int16_t left, right;
};

// An 8-bit value is first scaled by 256, then by the volume and by the share of each side. For the
// centre row with volume 32 of 64 that is 64 * 256 = 16384, halved by the volume to 8192 and
// halved by the pan to 4096 a side. Stereo frames keep their sides apart: at the centre 10 and -20
// become 1280 and -2560, each half of its own scaled value.
TEST_F(AhiTest, VolumeAndPanningPerSampleType) {
    const AmplitudeCase cases[] = {
        {"8-bit full volume, left", AHIST_M8S, {64, 0}, 0x10000, 0, 16384, 0},
        {"8-bit full volume, right", AHIST_M8S, {64, 0}, 0x10000, 0x10000, 0, 16384},
        {"8-bit volume 32 of 64, centre", AHIST_M8S, {64, 0}, 32 * 1024, 0x8000, 4096, 4096},
        {"8-bit lowest value", AHIST_M8S, {-128, 0}, 0x10000, 0, -32768, 0},
        {"16-bit centre", AHIST_M16S, {1000, 0}, 0x10000, 0x8000, 500, 500},
        {"8-bit stereo centre", AHIST_S8S, {10, -20}, 0x10000, 0x8000, 1280, -2560},
        {"16-bit stereo, double volume", AHIST_S16S, {1000, -2000}, 0x20000, 0x8000, 1000, -2000},
        {"volume 0", AHIST_M16S, {1000, 0}, 0, 0x8000, 0, 0},
    };
    for (const AmplitudeCase &c : cases) {
        SCOPED_TRACE(c.what);
        AHIStub_Reset();
        AHIAudioCtrl *ctrl = Alloc(1, 1);
        uint8_t bytes[4];
        // The cast keeps the low byte, so -128 is stored as the signed 8-bit minimum. The 16-bit
        // types need the whole four bytes.
        if (c.sampleType == AHIST_M8S || c.sampleType == AHIST_S8S) {
            bytes[0] = static_cast<uint8_t>(c.frame[0]);
            bytes[1] = static_cast<uint8_t>(c.frame[1]);
        } else {
            memcpy(bytes, c.frame, 4);
        }
        ASSERT_EQ(Load(ctrl, 0, bytes, 1, c.sampleType), AHIE_OK);
        AHI->AHI_SetSound(0, 0, 0, 1, ctrl, kImm);
        AHI->AHI_SetFreq(0, 44100, ctrl, kImm);
        AHI->AHI_SetVol(0, c.volume, c.pan, ctrl, kImm);
        int16_t out[4];
        // Two stereo frames fill the four values of out; the second one shows the repeat.
        ASSERT_EQ(AHIStub_MixFrames(1, out, 2), 2u);
        EXPECT_EQ(out[0], c.left);
        EXPECT_EQ(out[1], c.right);
        EXPECT_EQ(out[2], c.left);  // the one-frame sound repeats
        AHI->AHI_FreeAudio(ctrl);
    }
}

struct ShareCase {
    const char *what;
    // The share depends on this number, not on how many channels play. One voice on eight
    // allocated channels is still divided by four.
    int allocated;
    struct Voice {
        int16_t sample;
        Fixed volume;
        sposition pan;
    };
    std::vector<Voice> voices;  // on channels 0, 1, ...
    int16_t left, right;
    // Clamped output values per mixed frame, both sides together.
    int64_t clamped;
};

// The channels a program allocates share the output: each side holds half of them at full volume.
TEST_F(AhiTest, AllocatedChannelsShareTheOutputAndOnlyAnOverflowIsClamped) {
    const int16_t low = -32768, high = 32767;
    // Each side has room for half the allocated channels, rounded up, and a voice is divided by
    // that number. With three channels the room is two, so 20000 gives 10000. Three voices of
    // 30000 on four channels add up to 45000 and are cut to 32767. The exact fit ends at 32766
    // because half of 32767 is 16383 in whole numbers, and two of those are added.
    const ShareCase cases[] = {
        {"one channel keeps the full scale", 1, {{low, 0x10000, 0}}, low, 0, 0},
        {"two channels, one a side, keep it too", 2, {{low, 0x10000, 0}, {high, 0x10000, 0x10000}}, low, high, 0},
        {"four channels, two a side at full volume, fit exactly", 4,
         {{low, 0x10000, 0}, {low, 0x10000, 0}, {high, 0x10000, 0x10000}, {high, 0x10000, 0x10000}}, low, 32766, 0},
        {"three channels: room for two a side", 3, {{low, 0x10000, 0}, {low, 0x10000, 0}, {20000, 0x10000, 0x10000}},
         low, 10000, 0},
        {"eight channels: room for four a side", 8, {{20000, 0x10000, 0x8000}}, 2500, 2500, 0},
        {"beyond the room the sum is clamped and counted", 4,
         {{30000, 0x10000, 0}, {30000, 0x10000, 0}, {30000, 0x10000, 0}, {-20000, 0x10000, 0x10000}}, high, -10000, 1},
        {"and below it", 4, {{-30000, 0x10000, 0}, {-30000, 0x10000, 0}, {-30000, 0x10000, 0}}, low, 0, 1},
        {"a volume above 1.0 can overflow alone", 2, {{20000, 0x20000, 0}}, high, 0, 1},
    };
    for (const ShareCase &c : cases) {
        SCOPED_TRACE(c.what);
        AHIStub_Reset();
        AHIAudioCtrl *ctrl = Alloc(c.allocated, static_cast<int>(c.voices.size()));
        for (uint16 ch = 0; ch < c.voices.size(); ch++) {
            // Every voice is a one-frame sound of its own, with the same index as its channel.
            ASSERT_EQ(Load(ctrl, ch, &c.voices[ch].sample, 1, AHIST_M16S), AHIE_OK);
            AHI->AHI_SetSound(ch, ch, 0, 1, ctrl, kImm);
            AHI->AHI_SetFreq(ch, 44100, ctrl, kImm);
            AHI->AHI_SetVol(ch, c.voices[ch].volume, c.voices[ch].pan, ctrl, kImm);
        }
        // Nine frames of the repeating one-frame sounds: the mix cuts several values at a time and
        // the odd rest one by one.
        const uint32 frames = 9;
        int16_t out[2 * frames];
        AHIStub_MixFrames(1, out, frames);
        for (uint32 f = 0; f < frames; f++) {
            EXPECT_EQ(out[2 * f], c.left) << "frame " << f;
            EXPECT_EQ(out[2 * f + 1], c.right) << "frame " << f;
        }
        // The counter adds up over the whole mix, so a side that overflows in every frame counts
        // nine times.
        EXPECT_EQ(AHIStub_Counters().clampedSamples, c.clamped * frames);
        AHI->AHI_FreeAudio(ctrl);
        ExpectNoViolations();
    }
}

// ---- Player calls in audio time ----

struct HookRecord {
    // The audio time at which each call came, counted in mixed frames.
    std::vector<uint64_t> frames;
    AHIAudioCtrl *object = nullptr;
    // Stays false once a call has brought a message, so one check after the mix covers all the
    // calls.
    bool messageNull = true;
    AHIIFace *ahi = nullptr;
    // Counts from 0. The default of -1 matches no call, so the hook then only records and ahi may
    // stay null.
    int startSoundAt = -1;  // the call that starts sound 0 on channel 0
};

uint32 RecordingHook(Hook *hook, APTR object, APTR message) {
    auto *record = static_cast<HookRecord *>(hook->h_Data);
    auto *ctrl = static_cast<AHIAudioCtrl *>(object);
    // The size is compared before this call is added, so it is the index of the current call.
    if (static_cast<int>(record->frames.size()) == record->startSoundAt) {
        record->ahi->AHI_SetSound(0, 0, 0, 1, ctrl, AHISF_IMM);
    }
    record->frames.push_back(AHIStub_FramesMixed(1));
    record->object = ctrl;
    record->messageNull = record->messageNull && message == nullptr;
    return 0;
}

struct TimingCase {
    const char *what;
    uint32 mixFreq;
    // Rates in 16.16 fixed point: 0x320000 is 50 Hz and 0x640000 is 100 Hz.
    Fixed playerFreq, minFreq, maxFreq;
    uint32 frames;
    // An empty list selects the computed times of the 51 Hz row instead.
    std::vector<uint64_t> expected;  // the audio time of every call
};

// The first call comes before any frame is mixed. The extra frame in each length lets the call on
// the last boundary happen too: 882 * 4 + 1 frames include the one at 3528.
TEST_F(AhiTest, PlayerCallsKeepTheirRateInAudioTime) {
    const TimingCase cases[] = {
        {"50 Hz at 44100: 882 frames a call", 44100, 0x320000, 0x320000, 0x320000, 882 * 4 + 1, {0, 882, 1764, 2646, 3528}},
        {"50 Hz at 48000", 48000, 0x320000, 0, 0, 960 * 2 + 1, {0, 960, 1920}},
        {"51 Hz at 44100 keeps no remainder", 44100, 0x330000, 0, 0, 44100 + 1, {}},
        {"a rate above the maximum is held to it", 44100, 0x640000, 0, 0x320000, 882 + 1, {0, 882}},
    };
    for (const TimingCase &c : cases) {
        SCOPED_TRACE(c.what);
        AHIStub_Reset();
        HookRecord record;
        Hook hook = {};
        hook.h_Entry = RecordingHook;
        hook.h_Data = &record;
        // Allocates directly because Alloc has no parameters for the lowest and highest player
        // rate.
        AHIAudioCtrl *ctrl = AHI->AHI_AllocAudio(
            AHIA_MixFreq, uintptr_t{c.mixFreq}, AHIA_Channels, uintptr_t{4}, AHIA_Sounds, uintptr_t{31},
            AHIA_PlayerFunc, reinterpret_cast<uintptr_t>(&hook), AHIA_PlayerFreq, static_cast<uintptr_t>(c.playerFreq),
            AHIA_MinPlayerFreq, static_cast<uintptr_t>(c.minFreq), AHIA_MaxPlayerFreq,
            static_cast<uintptr_t>(c.maxFreq), TAG_END);
        ASSERT_NE(ctrl, nullptr);
        std::vector<int16_t> out(2 * c.frames);
        AHIStub_MixFrames(1, out.data(), c.frames);
        if (c.expected.empty()) {
            // 44100 / 51 is about 864.7 frames, so the times must be counted from the start and
            // not by adding a rounded step. Call 2 comes at 1729, where two steps of 864 would
            // give 1728. Call 51 lands exactly on 44100, which makes 52 calls with the one at 0.
            ASSERT_EQ(record.frames.size(), 52u);
            for (size_t k = 0; k < record.frames.size(); k++) {
                EXPECT_EQ(record.frames[k], k * 44100 / 51) << "call " << k;
            }
        } else {
            EXPECT_EQ(record.frames, c.expected);
        }
        EXPECT_EQ(record.object, ctrl);
        EXPECT_TRUE(record.messageNull);
        AHI->AHI_FreeAudio(ctrl);
    }
}

// A sound started inside the player call must be heard from the very frame of that call. The
// second call comes at frame 882, so 881 is the last silent one.
TEST_F(AhiTest, WhatTheHookSetsSoundsFromItsCall) {
    HookRecord record;
    record.ahi = AHI;
    record.startSoundAt = 1;
    Hook hook = {};
    hook.h_Entry = RecordingHook;
    hook.h_Data = &record;
    AHIAudioCtrl *ctrl = Alloc(1, 1, &hook, 0x320000);
    const int8_t level = 100;
    ASSERT_EQ(Load(ctrl, 0, &level, 1), AHIE_OK);
    // Rate and volume are set beforehand, so the hook's single AHI_SetSound is enough to make the
    // channel audible.
    AHI->AHI_SetFreq(0, 44100, ctrl, kImm);
    AHI->AHI_SetVol(0, 0x10000, 0, ctrl, kImm);
    // 1764 frames hold the calls at 0 and 882. The next would come at 1764, just after the end,
    // hence the count of two below.
    std::vector<int> left = MixLeft(882 * 2);
    EXPECT_EQ(left[881], 0);
    EXPECT_EQ(left[882], 100);
    EXPECT_EQ(left[1763], 100);

    std::vector<std::string> sets = Calls(AHISTUB_SETSOUND);
    ASSERT_EQ(sets.size(), 1u);
    AHIStubEvent event{};
    // Leaves the loop with event holding the AHI_SetSound entry; the ASSERT above makes sure there
    // is one.
    for (int i = 0; i < AHIStub_EventCount(); i++) {
        AHIStub_Event(i, &event);
        if (event.call == AHISTUB_SETSOUND) {
            break;
        }
    }
    EXPECT_EQ(event.frame, 882u);
    // The log marks the call as made from the mixer, since it came out of the hook.
    EXPECT_EQ(event.onMixer, 1);
    EXPECT_EQ(AHIStub_CountCalls(AHISTUB_PLAYERHOOK), 2);
    AHI->AHI_FreeAudio(ctrl);
    ExpectNoViolations();
}

// ---- The channel-information effect ----

struct Offsets {
    std::vector<uint32> seen;
};

// Unlike the player hook, this one gets its data in the message: the channel information, with the
// offset of channel 0 first.
uint32 OffsetHook(Hook *hook, APTR, APTR message) {
    auto *info = static_cast<AHIEffChannelInfo *>(message);
    static_cast<Offsets *>(hook->h_Data)->seen.push_back(info->ahieci_Offset[0]);
    return 0;
}

TEST_F(AhiTest, ChannelInformationReportsThePlayOffsetAfterEachPass) {
    AHIAudioCtrl *ctrl = Alloc(1, 1);
    std::vector<int16_t> buffer(2 * 4096, 0);  // a looping 16-bit stereo buffer, as the stream engine plays
    ASSERT_EQ(Load(ctrl, 0, buffer.data(), 4096, AHIST_S16S, AHIST_DYNAMICSAMPLE), AHIE_OK);
    AHI->AHI_Play(ctrl, AHIP_BeginChannel, uintptr_t{0}, AHIP_Freq, uintptr_t{22050}, AHIP_Vol, uintptr_t{0x10000},
                  AHIP_Pan, uintptr_t{0x8000}, AHIP_Sound, uintptr_t{0}, AHIP_EndChannel, uintptr_t{0}, TAG_END);
    Offsets offsets;
    Hook hook = {};
    hook.h_Entry = OffsetHook;
    hook.h_Data = &offsets;
    // The device keeps writing into this structure after AHI_SetEffect returns, as the check of
    // info after the mix shows. It and the hook therefore have to stay alive until the effect is
    // cancelled.
    AHIEffChannelInfo info = {AHIET_CHANNELINFO, &hook, 1, 0, {0}};
    ASSERT_EQ(AHI->AHI_SetEffect(&info, ctrl), AHIE_OK);

    std::vector<int16_t> out(2 * 1024 * 9);
    AHIStub_MixFrames(1, out.data(), 1024 * 9);  // 9 passes of 1024 frames at half rate: 512 a pass
    // After eight passes the offset has moved 8 * 512 = 4096 frames, the length of the buffer. It
    // is then reported as 0 and not as 4096, and the ninth pass gives 512 again.
    EXPECT_EQ(offsets.seen, (std::vector<uint32>{512, 1024, 1536, 2048, 2560, 3072, 3584, 0, 512}));
    EXPECT_EQ(info.ahieci_Offset[0], 512u);

    // The effect is cancelled through the same structure, with the cancel bit added to its type.
    // Two more passes must then leave the list at nine entries.
    info.ahie_Effect = AHIET_CANCEL | AHIET_CHANNELINFO;
    ASSERT_EQ(AHI->AHI_SetEffect(&info, ctrl), AHIE_OK);
    AHIStub_MixFrames(1, out.data(), 2048);
    EXPECT_EQ(offsets.seen.size(), 9u);
    // 2147483653 is 2147483648 + 5, the cancel bit together with the effect type of the first
    // call.
    EXPECT_EQ(Calls(AHISTUB_SETEFFECT),
              (std::vector<std::string>{"AHI_SetEffect 5 1 0", "AHI_SetEffect 2147483653 -1 0"}));
    // The log has the decoded values first and then the tags as they were passed, so 0x10000
    // appears as 65536 and 0x8000 as 32768 in both parts.
    EXPECT_EQ(Calls(AHISTUB_PLAY)[0],
              "AHI_Play 0 0 22050 65536 32768 0 0x80000028=0 0x80000032=22050 0x80000033=65536 0x80000034=32768 "
              "0x80000035=0 0x80000029=0");
    AHI->AHI_UnloadSound(0, ctrl);
    AHI->AHI_FreeAudio(ctrl);
    // Checked after unloading and freeing, so that a violation in either of them fails the test
    // too.
    ExpectNoViolations();
}

}  // namespace
}  // namespace ahi_test
