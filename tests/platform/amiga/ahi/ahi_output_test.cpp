// ahi.device's outputs with the mixer on a thread of its own: the offline WAV render (what a
// program's signals and the file look like) and SDL2's audio through its dummy driver.

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "tests/common/child_process.h"
#include "tests/common/temp_dir.h"
#include "tests/platform/amiga/ahi/ahi_fixture.h"

namespace ahi_test {
namespace {

// The tests play through ahi.device with a mixer running on another thread, then judge the result
// from outside: the bytes of the WAV file, the stub's counters and violations, and the calls that
// reached a player hook. The fixture points a Hook at a Signaller, the hook counts on the mixer's
// thread and signals the test's task, and the test sleeps in Wait until then. Playback has to be
// stopped or freed before a test ends, because the hook works on fixture members. Two tests that
// end a program or its render early run in a child process and report through its exit code.
uint32 Get32(const std::string &s, size_t at) {
    // Each byte goes through uint8_t first: where char is signed, a byte of 0x80 or more would
    // otherwise sign-extend and set all the higher bits. The caller must make sure that at + 3
    // lies inside the string.
    return static_cast<uint32>(static_cast<uint8_t>(s[at])) | static_cast<uint32>(static_cast<uint8_t>(s[at + 1])) << 8 |
           static_cast<uint32>(static_cast<uint8_t>(s[at + 2])) << 16 |
           static_cast<uint32>(static_cast<uint8_t>(s[at + 3])) << 24;
}

// The player hook of these tests: counts its calls and signals the task at the call it is told.
struct Signaller {
    // These plain fields are read by the hook on the mixer's thread, so they may only be written
    // while nothing plays.
    Task *task = nullptr;
    uint32 signal = 0;
    // Zero-based index of the call that signals: 50 means the 51st call, after 50 whole periods
    // have passed.
    uint64_t signalAt = 0;
    // Atomic because the hook writes it on the mixer's thread while a test may be polling it.
    std::atomic<uint64_t> calls{0};
    std::atomic<bool> otherThread{false};
    std::thread::id testThread;
};

uint32 SignallingHook(Hook *hook, APTR, APTR) {
    auto *s = static_cast<Signaller *>(hook->h_Data);
    // Rewritten at every call, so it tells about the latest call and not about whether some
    // earlier one ran elsewhere.
    s->otherThread = std::this_thread::get_id() != s->testThread;
    // The old count is compared, and the count is not reset when playback restarts, so one value
    // of signalAt signals once over all the runs of a test.
    if (s->calls++ == s->signalAt) {
        IExec->Signal(s->task, s->signal);
    }
    return 0;
}

// Owns the hook, its Signaller and the signal bit. The tests pass &hook to Alloc, so these members
// must outlive playback.
class AhiOutputTest : public AhiTest {
protected:
    void SetUp() override {
        AhiTest::SetUp();
        // The task is looked up here, on the test's own thread, because that is the one that will
        // call Wait.
        signaller.task = IExec->FindTask(nullptr);
        int8 bit = IExec->AllocSignal(-1);
        ASSERT_GE(bit, 0);
        // Stored only after the check, so signalBit is still -1 if no signal could be allocated.
        signalBit = bit;
        signaller.signal = 1u << bit;
        signaller.testThread = std::this_thread::get_id();
        hook.h_Entry = SignallingHook;
        hook.h_Data = &signaller;
    }
    void TearDown() override {
        // The bit is freed after the test body has ended playback; a hook still running could
        // signal a bit that is no longer allocated.
        IExec->FreeSignal(signalBit);
        AhiTest::TearDown();
    }

    Signaller signaller;
    Hook hook = {};
    int signalBit = -1;
};

// A square wave of 32 frames (16 up, 16 down) played at 11025 Hz flips every 64 frames at 44100.
TEST_F(AhiOutputTest, OfflineRenderWritesTheMixAndSignalsInAudioTime) {
    velkarn_test::TempDir dir;
    std::string wav = dir / "out.wav";
    setenv("VELKARN_AHI_WAV", wav.c_str(), 1);
    signaller.signalAt = 50;  // one second of audio
    // 0x320000 is 50 in 16.16 fixed point: 50 hook calls a second, which is 44100 / 50 = 882
    // frames between calls.
    AHIAudioCtrl *ctrl = Alloc(4, 1, &hook, 0x320000);
    ASSERT_NE(ctrl, nullptr);
    int8_t square[32];
    for (int i = 0; i < 32; i++) {
        square[i] = i < 16 ? 64 : -64;
    }
    ASSERT_EQ(Load(ctrl, 0, square, 32), AHIE_OK);
    AHI->AHI_SetSound(3, 0, 0, 32, ctrl, AHISF_IMM);
    // 11025 Hz is a quarter of 44100, so each sample lasts 4 output frames and each half of the
    // wave 16 * 4 = 64.
    AHI->AHI_SetFreq(3, 11025, ctrl, AHISF_IMM);
    AHI->AHI_SetVol(3, 32 * 1024, 0x10000, ctrl, AHISF_IMM);

    ASSERT_EQ(AHI->AHI_ControlAudio(ctrl, AHIC_Play, uintptr_t{1}, TAG_END), AHIE_OK);
    EXPECT_EQ(IExec->Wait(signaller.signal), signaller.signal);
    // The render waits for the program after the call that signalled: the program sees the audio
    // time of its signal, as it would in real time.
    uint64_t atSignal = AHIStub_FramesMixed(1);
    // Call index 50 comes once 50 periods are mixed, 44100 frames; the upper bound leaves room for
    // the one period that follows the call.
    EXPECT_GE(atSignal, 50u * 882);
    EXPECT_LE(atSignal, 51u * 882);
    ASSERT_EQ(AHI->AHI_ControlAudio(ctrl, AHIC_Play, uintptr_t{0}, TAG_END), AHIE_OK);
    // Read again after the stop, when the count no longer moves, so that it can be compared with
    // the file's size.
    uint64_t frames = AHIStub_FramesMixed(1);
    EXPECT_TRUE(signaller.otherThread);
    // The sound may go now because the stop came first; unloading it while a channel plays it
    // counts as a violation.
    AHI->AHI_UnloadSound(0, ctrl);
    ASSERT_EQ(AHI->AHI_FreeAudio(ctrl), AHIE_OK);
    EXPECT_EQ(AHIStub_Counters().wavFiles, 1);

    std::string file;
    ASSERT_TRUE(velkarn_test::ReadFile(wav, &file));
    // A 44-byte header, then 4 bytes a frame. This is an ASSERT because the fixed offsets and the
    // memcpy below rely on the size.
    ASSERT_EQ(file.size(), 44 + 4 * frames);
    EXPECT_EQ(file.compare(0, 4, "RIFF"), 0);
    // The RIFF size leaves out the first 8 bytes, the tag and the size field itself.
    EXPECT_EQ(Get32(file, 4), file.size() - 8);
    EXPECT_EQ(file.compare(8, 8, "WAVEfmt "), 0);
    EXPECT_EQ(Get32(file, 20), 0x00020001u);  // PCM, 2 channels
    EXPECT_EQ(Get32(file, 24), 44100u);
    EXPECT_EQ(Get32(file, 28), 44100u * 4);
    EXPECT_EQ(Get32(file, 32), 0x00100004u);  // 4 bytes a frame, 16 bits
    EXPECT_EQ(file.compare(36, 4, "data"), 0);
    EXPECT_EQ(Get32(file, 40), 4 * frames);

    // Volume 32 of 64 on a channel panned right, one of four allocated (a master volume of one
    // half): 64 * 256 / 4 on the right, nothing on the left.
    std::vector<int16_t> pcm(2 * frames);
    memcpy(pcm.data(), file.data() + 44, 4 * frames);
    int flips = 0, firstFlip = -1;
    // The signal came after 50 * 882 = 44100 frames, so the first second is in the buffer whatever
    // was mixed after it.
    for (uint32 i = 0; i < 44100; i++) {
        ASSERT_EQ(pcm[2 * i], 0) << "frame " << i;
        ASSERT_EQ(std::abs(pcm[2 * i + 1]), 4096) << "frame " << i;
        // Index 2 * i - 1 is the right sample of the frame before; frame 0 has none, hence the
        // test on i.
        if (i > 0 && pcm[2 * i + 1] != pcm[2 * i - 1]) {
            flips++;
            firstFlip = firstFlip < 0 ? static_cast<int>(i) : firstFlip;
        }
    }
    EXPECT_EQ(firstFlip, 64);
    // Flips fall on frames 64, 128 and so on up to 44096, which makes 689 within the last index
    // 44099.
    EXPECT_EQ(flips, 44099 / 64);
    ExpectNoViolations();
}

TEST_F(AhiOutputTest, PlayingAgainAppendsAndUnloadingWhilePlayingIsABreach) {
    velkarn_test::TempDir dir;
    std::string wav = dir / "twice.wav";
    setenv("VELKARN_AHI_WAV", wav.c_str(), 1);
    signaller.signalAt = 2;
    AHIAudioCtrl *ctrl = Alloc(1, 1, &hook, 0x320000);
    // A sound of a single frame is enough, since it goes on repeating and keeps channel 0 busy
    // until playback ends.
    const int8_t level = 1;
    ASSERT_EQ(Load(ctrl, 0, &level, 1), AHIE_OK);
    AHI->AHI_SetSound(0, 0, 0, 1, ctrl, AHISF_IMM);
    ASSERT_EQ(AHI->AHI_ControlAudio(ctrl, AHIC_Play, uintptr_t{1}, TAG_END), AHIE_OK);
    IExec->Wait(signaller.signal);
    AHI->AHI_ControlAudio(ctrl, AHIC_Play, uintptr_t{0}, TAG_END);
    uint64_t first = AHIStub_FramesMixed(1);
    std::string file;
    // Read while the audio is still allocated: a stop alone must leave a header that matches the
    // data.
    ASSERT_TRUE(velkarn_test::ReadFile(wav, &file));
    EXPECT_EQ(Get32(file, 40), 4 * first);  // sizes are right after each stop

    // The call count runs on from the first playback, so this is the sixth call in total, not the
    // sixth of this run.
    signaller.signalAt = 5;
    ASSERT_EQ(AHI->AHI_ControlAudio(ctrl, AHIC_Play, uintptr_t{1}, TAG_END), AHIE_OK);
    IExec->Wait(signaller.signal);
    // Deliberately no stop before this, to provoke the one violation expected below.
    AHI->AHI_UnloadSound(0, ctrl);
    ASSERT_EQ(AHIStub_ViolationCount(), 1);
    EXPECT_NE(std::string(AHIStub_ViolationText(0)).find("unloaded while channel 0 plays it"), std::string::npos);
    // Freed while still playing: the free has to end playback itself, as the playing counter shows
    // at the end.
    AHI->AHI_FreeAudio(ctrl);
    uint64_t total = AHIStub_FramesMixed(1);
    EXPECT_GT(total, first);
    ASSERT_TRUE(velkarn_test::ReadFile(wav, &file));
    // One header for both runs: the second start added its frames to the file and did not begin it
    // anew.
    EXPECT_EQ(file.size(), 44 + 4 * total);
    EXPECT_EQ(AHIStub_Counters().playing, 0);
}

TEST_F(AhiOutputTest, AProgramEndingWithoutFreeAudioLeavesAWholeWav) {
    velkarn_test::TempDir dir;
    std::string wav = dir / "exit.wav";
    velkarn_test::ChildResult child = velkarn_test::RunInChild([&] {
        setenv("VELKARN_AHI_WAV", wav.c_str(), 1);
        signaller.signalAt = 10;
        AHIAudioCtrl *ctrl = Alloc(1, 0, &hook, 0x320000);
        // Failures inside the child become exit codes, which the parent checks.
        if (!ctrl || AHI->AHI_ControlAudio(ctrl, AHIC_Play, uintptr_t{1}, TAG_END) != AHIE_OK) {
            return 2;
        }
        IExec->Wait(signaller.signal);
        // Leaves with playback running and nothing freed, so the file's sizes must be put right on
        // the way out of the process.
        exit(0);
    });
    ASSERT_EQ(child.exitCode, 0) << child.output;
    std::string file;
    ASSERT_TRUE(velkarn_test::ReadFile(wav, &file));
    // The signal comes at the eleventh call, and the period after that call must be in the file
    // too: 11 * 882 * 4 = 38808 bytes of audio.
    EXPECT_GE(file.size(), 44u + 4 * 11 * 882);
    EXPECT_EQ(Get32(file, 4), file.size() - 8);
    EXPECT_EQ(Get32(file, 40), file.size() - 44);
}

// One way for the render to end, with the settings that cause it and the file and text it must
// leave.
struct EndCase {
    const char *what;
    const char *seconds;  // VELKARN_AHI_WAV_SECONDS, nullptr unset
    // Counts bytes of audio without the header: a limit of 1000 gives 1000 data bytes in a file of
    // 1044.
    uint64_t limit;       // AHIStub_SetWavLimit, 0 the format's
    uint32 dataBytes;
    const char *output;
};

// The offline render ends after the seconds asked, or at the file's limit with a line saying so;
// either way the program that started playback receives the break signal, as from a Ctrl-C, and
// the file holds exactly that much audio.
TEST_F(AhiOutputTest, OfflineRenderEndsAfterTheSecondsAskedOrAtTheLimitAsACtrlC) {
    const char *limitLine = "ahi.device: the WAV file reached its format's limit of 4 GiB; the render ends\n";
    // The second limit, 176403, is 3 bytes past a whole frame, so the data stops at 176400. In the
    // third case 5 seconds would need 882000 bytes and the limit comes first. In the last one the
    // bad seconds are dropped, so only the limit can end the render.
    const EndCase cases[] = {
        {"two seconds", "2", 0, 2 * 44100 * 4, ""},
        {"the limit, in whole frames", nullptr, 44100 * 4 + 3, 44100 * 4, limitLine},
        {"the limit before the seconds", "5", 44100 * 4, 44100 * 4, limitLine},
        {"seconds that are no number are ignored", "2s", 1000, 1000,
         "ahi.device: VELKARN_AHI_WAV_SECONDS=2s is not a whole number of seconds; ignored\n"
         "ahi.device: the WAV file reached its format's limit of 4 GiB; the render ends\n"},
    };
    for (const EndCase &c : cases) {
        SCOPED_TRACE(c.what);
        velkarn_test::TempDir dir;
        std::string wav = dir / "end.wav";
        velkarn_test::ChildResult child = velkarn_test::RunInChild([&] {
            setenv("VELKARN_AHI_WAV", wav.c_str(), 1);
            // Set in the child, so the value does not carry over to the next case, where nullptr
            // has to mean unset.
            if (c.seconds) setenv("VELKARN_AHI_WAV_SECONDS", c.seconds, 1);
            AHIStub_SetWavLimit(c.limit);
            // An index the count will not reach: the hook never signals, and only the break signal
            // can end the Wait.
            signaller.signalAt = UINT64_MAX;
            AHIAudioCtrl *ctrl = Alloc(1, 0, &hook, 0x320000);
            if (!ctrl || AHI->AHI_ControlAudio(ctrl, AHIC_Play, uintptr_t{1}, TAG_END) != AHIE_OK) return 2;
            if (IExec->Wait(SIGBREAKF_CTRL_C) != SIGBREAKF_CTRL_C) return 3;
            // The render has already ended by itself, yet the usual stop and free must still work
            // without a violation.
            AHI->AHI_ControlAudio(ctrl, AHIC_Play, uintptr_t{0}, TAG_END);
            AHI->AHI_FreeAudio(ctrl);
            return AHIStub_ViolationCount() == 0 ? 0 : 4;
        });
        ASSERT_EQ(child.exitCode, 0) << child.output;
        EXPECT_EQ(child.output, c.output);
        std::string file;
        ASSERT_TRUE(velkarn_test::ReadFile(wav, &file));
        EXPECT_EQ(file.size(), 44u + c.dataBytes);
        EXPECT_EQ(Get32(file, 40), c.dataBytes);
        EXPECT_EQ(Get32(file, 4), 36 + c.dataBytes);
    }
}

TEST_F(AhiOutputTest, WithoutAnAudioDeviceThePlayerStillKeepsItsPace) {
    // No driver has this name, so SDL cannot open a device; starting must succeed all the same,
    // with the hook called from another thread.
    setenv("SDL_AUDIODRIVER", "no-such-driver", 1);
    signaller.signalAt = 2;
    AHIAudioCtrl *ctrl = Alloc(1, 0, &hook, 0x320000);
    ASSERT_EQ(AHI->AHI_ControlAudio(ctrl, AHIC_Play, uintptr_t{1}, TAG_END), AHIE_OK);
    IExec->Wait(signaller.signal);
    EXPECT_EQ(AHIStub_Counters().sdlOpens, 0);
    EXPECT_EQ(AHIStub_Counters().playing, 1);
    EXPECT_TRUE(signaller.otherThread);
    AHI->AHI_FreeAudio(ctrl);
    unsetenv("SDL_AUDIODRIVER");
    ExpectNoViolations();
}

TEST_F(AhiOutputTest, AnUnwritableWavFailsTheStart) {
    setenv("VELKARN_AHI_WAV", "/nonexistent-folder/x.wav", 1);
    AHIAudioCtrl *ctrl = Alloc(1, 1);
    // The file is opened at the start of playback, not by Alloc, so the error shows here and the
    // control structure still has to be freed.
    EXPECT_EQ(AHI->AHI_ControlAudio(ctrl, AHIC_Play, uintptr_t{1}, TAG_END), AHIE_UNKNOWN);
    EXPECT_EQ(AHIStub_Counters().playing, 0);
    AHI->AHI_FreeAudio(ctrl);
}

TEST_F(AhiOutputTest, SdlAudioRunsTheHookOnItsOwnThread) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    AHIAudioCtrl *ctrl = Alloc(4, 1, &hook, 0x320000);
    const int8_t level = 1;
    ASSERT_EQ(Load(ctrl, 0, &level, 1), AHIE_OK);
    AHI->AHI_SetSound(0, 0, 0, 1, ctrl, AHISF_IMM);
    ASSERT_EQ(AHI->AHI_ControlAudio(ctrl, AHIC_Play, uintptr_t{1}, TAG_END), AHIE_OK);
    EXPECT_EQ(AHIStub_Counters().sdlOpens, 1);
    EXPECT_EQ(AHIStub_Counters().playing, 1);
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Polls the count against a deadline, so a hook that is never called fails the test instead of
    // hanging it.
    while (signaller.calls < 3 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GE(signaller.calls.load(), 3u);
    EXPECT_TRUE(signaller.otherThread);
    ASSERT_EQ(AHI->AHI_ControlAudio(ctrl, AHIC_Play, uintptr_t{0}, TAG_END), AHIE_OK);
    uint64_t calls = signaller.calls;
    // At 50 calls a second a period is 20 ms, so a hook still running would have been due at least
    // twice in this time.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(signaller.calls.load(), calls);  // stopped means no more calls
    AHI->AHI_UnloadSound(0, ctrl);
    AHI->AHI_FreeAudio(ctrl);
    unsetenv("SDL_AUDIODRIVER");
    ExpectNoViolations();
}

}  // namespace
}  // namespace ahi_test
