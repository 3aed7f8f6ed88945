// The sound stream engine on a recording ahi.device: the format the three settings give, the
// buffer's size, the position the hook reports, and every failing step followed by a close that
// leaves no handle open.

#include <functional>

#include <gtest/gtest.h>

#include "platform/amiga/exec_stub.h"
#include "port/vantel/sound/sound_internal.h"
#include "tests/common/child_process.h"
#include "tests/common/temp_dir.h"
#include "tests/port/vantel/sound/ahi_fake.h"
#include "tests/port/vantel/sound/mod_builder.h"

using Lines = std::vector<std::string>;

namespace {

// The engine's settings and state are globals that outlive a test, so each test starts from known
// values and ends with a close. Tests that loop over cases call SetUp again for each one.
class AhiStream : public ::testing::Test {
protected:
    void SetUp() override {
        ahi_fake::Reset();
        AmigaStub_ResetExecIO();
        // A rate left from an earlier start would otherwise be the fallback for an unsupported
        // setting.
        ahi_stream_state.requestedRate = 0;
        ahi_stream_rate = 0;
        ahi_stream_channels = 2;
        ahi_stream_bits = 16;
        // A baseline, so that Held counts only blocks allocated since and not those the process
        // already had.
        blocks = AmigaStub_ExecCounters()->liveBlocks;
    }
    // Also runs after tests that closed the stream themselves, so a repeated close has to do
    // nothing.
    void TearDown() override { ahi_stream_close(); }
    // What is still held after a close, as one line.
    std::string Held() {
        // One string lets a single comparison name every leaked kind, and lets a child process
        // print the result for its parent to check.
        return "ports=" + std::to_string(AmigaStub_ExecIOCounters()->ports) +
               " requests=" + std::to_string(AmigaStub_ExecIOCounters()->requests) +
               " devices=" + std::to_string(ahi_fake::Fake().devicesOpen) +
               " interfaces=" + std::to_string(ahi_fake::Fake().interfacesOut) +
               " blocks=" + std::to_string(AmigaStub_ExecCounters()->liveBlocks - blocks) +
               " audio=" + std::to_string(ahi_fake::Fake().ctrl != nullptr) + " iahi=" + std::to_string(IAHI != nullptr);
    }
    int blocks = 0;
};

struct Format {
    int32_t rate, channels, bits;
    int32_t previousRate;  // the rate a start before this one asked for (0: none)
    uint32_t expectRate;
    int32_t expectChannels, expectBits;
    unsigned sampleType;
};

// A rate of 0 gives 44100. An unsupported rate such as 12345 falls back to the rate asked for
// before, 22050 in the last case, or to 44100 when there was none. Five channels become 2 and 24
// bits become 16.
TEST_F(AhiStream, SettingsGiveTheFormat) {
    const std::vector<Format> cases = {
        {0, 2, 16, 0, 44100, 2, 16, 3},      {44100, 1, 8, 0, 44100, 1, 8, 0},
        {11025, 1, 16, 0, 11025, 1, 16, 1},  {22050, 2, 8, 0, 22050, 2, 8, 2},
        {48000, 5, 24, 0, 48000, 2, 16, 3},  {12345, 2, 16, 0, 44100, 2, 16, 3},
        {12345, 2, 16, 22050, 22050, 2, 16, 3},
    };
    for (const Format &c : cases) {
        SCOPED_TRACE(std::to_string(c.rate) + "/" + std::to_string(c.channels) + "/" + std::to_string(c.bits) +
                     " after " + std::to_string(c.previousRate));
        SetUp();
        // Has to follow SetUp, which clears it.
        ahi_stream_state.requestedRate = c.previousRate;
        ahi_stream_rate = c.rate;
        ahi_stream_channels = c.channels;
        ahi_stream_bits = c.bits;
        ASSERT_EQ(ahi_stream_init(), 1);
        EXPECT_EQ(ahi_stream_dma.speed, static_cast<int32_t>(c.expectRate));
        EXPECT_EQ(ahi_stream_dma.channels, c.expectChannels);
        EXPECT_EQ(ahi_stream_dma.sampleBits, c.expectBits);
        EXPECT_EQ(ahi_stream_dma.submissionChunk, 1);
        // Counts single samples, not frames: 65536 bytes are 32768 samples at 16 bits and 65536 at
        // 8 bits.
        EXPECT_EQ(ahi_stream_dma.samples, 65536 / (c.expectBits / 8));
        EXPECT_EQ(ahi_stream_dma.buffer, ahi_stream_state.buffer);
        // Bytes in one frame: 2 channels of 16 bits make 4, so the sound is loaded with 16384
        // frames; mono at 8 bits makes 1 and 65536 frames.
        const unsigned frame = static_cast<unsigned>(c.expectChannels * c.expectBits / 8);
        EXPECT_EQ(ahi_fake::Calls("LoadSound"),
                  Lines{"LoadSound 0 type=1 sampletype=" + std::to_string(c.sampleType) +
                        " frames=" + std::to_string(65536 / frame)});
        // The channel count here is that of AHI channels playing sounds. It stays 1 for stereo
        // too, because both sides travel in one stereo sample.
        EXPECT_EQ(ahi_fake::Calls("AllocAudio"),
                  Lines{"AllocAudio mode=0 rate=" + std::to_string(c.expectRate) +
                        " channels=1 sounds=1 hook=0 player=0,0,0"});
        // Without this the next case's start would be refused, as the stream would still be
        // running.
        ahi_stream_close();
    }
}

struct Sizing {
    uint32_t maxSamples, rate, mix;
    int32_t channels, bits;
    uint32_t expectSize;
};

// The size is maxSamples * rate / mix, cut to whole frames and raised to 65536 if smaller. 1024 *
// 22050 / 44100 gives 512 and so becomes 65536; 3000000 * 48000 / 44100 gives 3265306, cut to
// 3265304 for 4-byte frames.
TEST_F(AhiStream, BufferSizeIsWholeFramesOfAtLeast64K) {
    const std::vector<Sizing> cases = {
        {1024, 22050, 44100, 2, 16, 65536},
        {100000, 48000, 44100, 2, 16, 108840},      // 108843 bytes cut to whole 4-byte frames
        {100000, 48000, 0, 2, 16, 100000},          // no mixing rate: the requested rate
        {3000000, 48000, 44100, 2, 16, 3265304},    // the product does not fit 32 bits
        {100001, 44100, 44100, 1, 8, 100001},
        {100001, 44100, 44100, 1, 16, 100000},
    };
    for (const Sizing &c : cases) {
        SCOPED_TRACE(std::to_string(c.maxSamples) + " at " + std::to_string(c.mix));
        SetUp();
        // The device's answers must be in place before the start, which queries them while it
        // works out the buffer.
        ahi_fake::Fake().maxPlaySamples = c.maxSamples;
        ahi_fake::Fake().mixFreq = c.mix;
        ahi_stream_rate = static_cast<int32_t>(c.rate);
        ahi_stream_channels = c.channels;
        ahi_stream_bits = c.bits;
        ASSERT_EQ(ahi_stream_init(), 1);
        EXPECT_EQ(ahi_stream_state.bufferSize, c.expectSize);
        // 108840 bytes at 16 bits are 54420 samples, both channels counted.
        EXPECT_EQ(ahi_stream_dma.samples, static_cast<int32_t>(c.expectSize / (c.bits / 8)));
        ahi_stream_close();
    }
}

TEST_F(AhiStream, StartsTheLoopAndReportsItsPosition) {
    ASSERT_EQ(ahi_stream_init(), 1);
    // Comparing the whole log checks the order as well as the calls: the sound is loaded before
    // playback is switched on, and the effect is installed last, once the sound plays.
    EXPECT_EQ(ahi_fake::Fake().log,
              (Lines{"OpenDevice unit=255 flags=0 version=4", "GetInterface main 1",
                     "AllocAudio mode=0 rate=44100 channels=1 sounds=1 hook=0 player=0,0,0",
                     "GetAudioAttrs 0xffffffff buflen=256", "ControlAudio mixquery",
                     "LoadSound 0 type=1 sampletype=3 frames=16384", "ControlAudio play=1",
                     "Play channels=0-0 rate=44100 vol=0x10000 pan=0x8000 sound=0", "SetEffect 0x5"}));
    auto *info = static_cast<struct AHIEffChannelInfo *>(ahi_fake::Fake().effect);
    // The effect record lies at the very start of the engine's state, so the test writes straight
    // into the engine's own offset below.
    ASSERT_EQ(info, reinterpret_cast<struct AHIEffChannelInfo *>(&ahi_stream_state));
    EXPECT_EQ(info->ahieci_Channels, 1);
    EXPECT_EQ(ahi_stream_read_position(), 0);

    // As the mixer reports the offset of channel 0, in frames.
    info->ahieci_Offset[0] = 1000;
    EXPECT_EQ(info->ahieci_Func->h_Entry(info->ahieci_Func, ahi_fake::Fake().ctrl, info), 0u);
    // The hook turns frames into samples: offset 1000 times 2 channels is 2000.
    EXPECT_EQ(ahi_stream_read_position(), 2000);
    EXPECT_EQ(ahi_stream_position, 2000);
    // A call without a message must return 0 rather than read through the null pointer.
    EXPECT_EQ(ahi_stream_hook(nullptr, nullptr, nullptr), 0u);

    ahi_fake::Fake().log.clear();
    ahi_stream_close();
    // Release runs against the order of the start: the effect is cancelled while its control still
    // exists, playback stops before the sound is unloaded, and the interface goes before the
    // device that supplied it.
    EXPECT_EQ(ahi_fake::Fake().log, (Lines{"SetEffect 0x80000005", "ControlAudio play=0", "UnloadSound 0",
                                           "FreeAudio ok", "DropInterface", "CloseDevice"}));
    EXPECT_EQ(Held(), "ports=0 requests=0 devices=0 interfaces=0 blocks=0 audio=0 iahi=0");
    ahi_fake::Fake().log.clear();
    ahi_stream_close();  // nothing left to release
    EXPECT_TRUE(ahi_fake::Fake().log.empty());
}

// With one channel the factor is 1, so 777 stays 777. The samples are 16 bits wide here, which
// shows that the position does not count bytes.
TEST_F(AhiStream, MonoPositionIsTheFrameOffset) {
    ahi_stream_channels = 1;
    ASSERT_EQ(ahi_stream_init(), 1);
    auto *info = static_cast<struct AHIEffChannelInfo *>(ahi_fake::Fake().effect);
    info->ahieci_Offset[0] = 777;
    ahi_stream_hook(info->ahieci_Func, ahi_fake::Fake().ctrl, info);
    EXPECT_EQ(ahi_stream_read_position(), 777);
}

struct Step {
    const char *name;
    // Runs inside the child, just before the start it is meant to break.
    std::function<void()> arm;
    const char *text;
};

// The cases follow the order of the start's own steps, so each one fails with everything before it
// already obtained. The port and the request are the first and second system objects created,
// hence the numbers 1 and 2.
TEST_F(AhiStream, EachFailingStepThenCloseLeavesNothingOpen) {
    auto &f = ahi_fake::Fake().faults;
    const std::vector<Step> cases = {
        {"port", [] { AmigaStub_FailSysObject(1); }, "ERROR: Can't create AHI message port"},
        {"request", [] { AmigaStub_FailSysObject(2); }, "ERROR:Can't create AHI io request"},
        {"device", [] { AmigaStub_FailOpenDevice(1); }, "ERROR: Can't open ahi.device version 4"},
        {"interface", [&] { f.getInterface = true; }, "ERROR: Can't get AHI interface"},
        {"audio", [&] { f.allocAudio = true; }, "ERROR: Can't allocate audio"},
        {"buffer", [] { AmigaStub_FailAllocation(1); }, "ERROR: Can't allocate AHI dmaegl buffer"},
        {"sound", [&] { f.loadSound = 0; }, "ERROR: Can't load sound"},
        {"playback", [&] { f.playStart = true; }, "ERROR: Can't start playback"},
    };
    for (const Step &c : cases) {
        SCOPED_TRACE(c.name);
        // A child keeps an armed fault from reaching the next case, and its output can be
        // captured.
        auto result = velkarn_test::RunInChild([&] {
            c.arm();
            int started = ahi_stream_init();
            ahi_stream_close();
            // The child reports through text, since a failed expectation in another process would
            // not count in this one.
            printf("started=%d %s\n", started, Held().c_str());
            return 0;
        });
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.output, std::string(c.text) +
                                     "\nstarted=0 ports=0 requests=0 devices=0 interfaces=0 blocks=0 audio=0 iahi=0\n");
    }
}

TEST_F(AhiStream, EachEngineKeepsToTheInterfaceItObtained) {
    velkarn_test::TempDir dir;
    const std::string path = dir / "song.mod";
    ASSERT_TRUE(velkarn_test::WriteFile(path, mod_builder::Basic().bytes()));

    // While the player holds the interface the stream does not start.
    StartModule(path.c_str());
    // Remembered to show later that a refused stream start and its close leave the player's
    // published interface alone.
    struct AHIIFace *players = IAHI;
    // The start's result becomes the exit code, so 0 means refused. The child only captures the
    // message; the same call is repeated below to check its effect on this process.
    auto refused = velkarn_test::RunInChild([] { return ahi_stream_init(); });
    EXPECT_EQ(refused.exitCode, 0);
    // A text of its own: the interface exists, the player holds it.
    EXPECT_EQ(refused.output, "ERROR: AHI interface in use by the module player\n");
    EXPECT_EQ(ahi_stream_init(), 0);
    // Closing after a refused start must not drop an interface that the stream never obtained.
    ahi_stream_close();
    EXPECT_EQ(IAHI, players);
    EXPECT_EQ(ahi_fake::Fake().interfacesOut, 1);
    StopModule(nullptr);
    EXPECT_EQ(ahi_fake::Fake().interfacesOut, 0);

    // A player that comes and goes while the stream plays drops only its own interface.
    ahi_fake::Reset();
    ASSERT_EQ(ahi_stream_init(), 1);
    StartModule(path.c_str());
    // Both engines receive the same pointer, so the count is what proves that each made its own
    // request.
    EXPECT_EQ(ahi_fake::Fake().interfacesOut, 2);
    StopModule(nullptr);
    EXPECT_EQ(ahi_fake::Fake().interfacesOut, 1);
    ahi_stream_close();
    EXPECT_EQ(ahi_fake::Fake().interfacesOut, 0);
}

// A second start while the stream plays is refused with its own text and leaves the stream as it
// plays; one close then gives everything back, and the program's buffer word no longer points
// into the freed buffer. A start that failed half-way does not stand in the way of the next one.
TEST_F(AhiStream, SecondStartIsRefusedAndOneCloseGivesAllBack) {
    ASSERT_EQ(ahi_stream_init(), 1);
    // Saved along with the control to show that the refused start replaces neither.
    const APTR buffer = ahi_stream_dma.buffer;
    struct AHIAudioCtrl *ctrl = ahi_stream_state.ctrl;
    auto refused = velkarn_test::RunInChild([] { return ahi_stream_init(); });
    EXPECT_EQ(refused.exitCode, 0);
    EXPECT_EQ(refused.output, "ERROR: AHI sound stream already started\n");
    ahi_fake::Fake().log.clear();
    EXPECT_EQ(ahi_stream_init(), 0);
    // An empty log means that the refusal comes before any call to the device.
    EXPECT_TRUE(ahi_fake::Fake().log.empty());
    EXPECT_EQ(ahi_stream_dma.buffer, buffer);
    EXPECT_EQ(ahi_stream_state.ctrl, ctrl);
    EXPECT_EQ(ahi_fake::Fake().effect, static_cast<APTR>(&ahi_stream_state));
    ahi_stream_close();
    EXPECT_EQ(Held(), "ports=0 requests=0 devices=0 interfaces=0 blocks=0 audio=0 iahi=0");
    EXPECT_EQ(ahi_stream_dma.buffer, nullptr);

    // Loading the sound comes late in the start, so the device, interface, control and buffer are
    // already held when it fails.
    ahi_fake::Fake().faults.loadSound = 0;
    EXPECT_EQ(ahi_stream_init(), 0);
    ahi_fake::Fake().faults.loadSound = -1;
    ASSERT_EQ(ahi_stream_init(), 1);
    // One and not two: whatever the failed start had opened was given back, though no close was
    // called in between.
    EXPECT_EQ(ahi_fake::Fake().devicesOpen, 1);
    EXPECT_EQ(ahi_fake::Fake().interfacesOut, 1);
    ahi_stream_close();
    EXPECT_EQ(Held(), "ports=0 requests=0 devices=0 interfaces=0 blocks=0 audio=0 iahi=0");
}

// The device hands both engines the same interface. Whichever engine closes first, the other goes
// on through the published word: the song's notes still reach AHI and its stop frees its control,
// and once both have stopped nothing is held.
TEST_F(AhiStream, ClosingOneEngineLeavesTheOtherItsInterface) {
    velkarn_test::TempDir dir;
    const std::string path = dir / "song.mod";
    ASSERT_TRUE(velkarn_test::WriteFile(path, mod_builder::Basic().bytes()));
    // Both closing orders are needed, as each engine must in turn be the one that keeps the
    // interface alive.
    for (bool streamFirst : {true, false}) {
        SCOPED_TRACE(streamFirst ? "stream closed first" : "player stopped first");
        SetUp();
        ASSERT_EQ(ahi_stream_init(), 1);
        StartModule(path.c_str());
        ASSERT_EQ(IAHI, mod_ahi);
        if (streamFirst) {
            ahi_stream_close();
            EXPECT_EQ(IAHI, mod_ahi);
            // Drops the stream's own lines, so the FreeAudio line checked below can only come from
            // the player.
            ahi_fake::Fake().log.clear();
            // With the stream's control freed, the player's is the one left, and Tick reaches its
            // hook.
            for (int t = 0; t < 7; t++) ahi_fake::Tick();
            EXPECT_FALSE(ahi_fake::Calls("SetSound").empty()) << "the song's notes went nowhere";
            StopModule(nullptr);
            EXPECT_EQ(ahi_fake::Calls("FreeAudio"), Lines{"FreeAudio ok"});
        } else {
            StopModule(nullptr);
            EXPECT_EQ(IAHI, ahi_stream_ahi);
            // The comparison above would also hold if both words were null.
            EXPECT_NE(IAHI, nullptr);
            ahi_stream_close();
        }
        EXPECT_EQ(Held(), "ports=0 requests=0 devices=0 interfaces=0 blocks=0 audio=0 iahi=0");
        // Checked apart because Held does not include loaded sounds.
        EXPECT_EQ(ahi_fake::Fake().liveSounds, 0);
    }
}

// The debug switch is set in the child alone, so other tests keep their output. The mode's name
// and number come from the fake's attribute answers, and the format lines from the defaults in
// SetUp, with rate 0 shown as 44100.
TEST_F(AhiStream, DebugTexts) {
    auto result = velkarn_test::RunInChild([] {
        audio_debug = 1;
        int started = ahi_stream_init();
        ahi_stream_close();
        return started;
    });
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.output,
              "AHI sound initialisation\n...Frequency: 44100 Hz\n...Channels: 2\n...Bits: 16\n"
              "AHI audio initialized\nAHI mode: Fake:HiFi (00230001)\nOutput: 16bit stereo\n"
              "AHI sound stream engine of the Vantel library\n");
}

}  // namespace
