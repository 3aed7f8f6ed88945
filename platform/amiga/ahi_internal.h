// Shared between the ahi.device stand-in's calls (ahi.cpp) and its mixer and outputs
// (ahi_mixer.cpp). Nothing outside those two files includes it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/amiga/ahi_stub.h"

namespace ahi {

struct Sound {
    bool loaded = false;
    uint32 type = 0;        // AHIST_SAMPLE or AHIST_DYNAMICSAMPLE
    uint32 sampleType = 0;  // AHIST_M8S ...
    const uint8_t *data = nullptr;
    uint32 frames = 0;
};

// What a channel plays: frames first, first+step, ... for length frames (step -1 plays backwards).
struct Segment {
    uint16 sound = AHI_NOSOUND;
    uint32 first = 0;
    uint32 length = 0;
    int32 step = 1;
};

struct Channel {
    Segment current;
    bool queued = false;  // next replaces current when current ends; otherwise current repeats
    Segment next;
    uint64_t position = 0;  // 32.32 frames into current
    uint32 freq = 0;
    bool freqQueued = false;
    uint32 nextFreq = 0;
    Fixed volume = 0;
    sposition pan = 0x8000;
    bool volumeQueued = false;
    Fixed nextVolume = 0;
    sposition nextPan = 0x8000;
};

enum class Output { None, Sdl, Wav, Silent };

struct Ctrl {
    AHIAudioCtrl pub{};  // first: the handle programs hold is this record's address
    int index = 0;
    bool freed = false;
    uint32 mode = 0;
    uint32 mixFreq = 44100;
    uint32 passFrames = 1024;
    // 16.16, on every channel: the allocated channels' share of the output.
    Fixed masterVolume = 0x10000;
    std::vector<Sound> sounds;
    std::vector<Channel> channels;
    struct Hook *player = nullptr;
    uint32 playerFreq = 0;  // 16.16 Hz; 0: no player calls
    struct AHIEffChannelInfo *channelInfo = nullptr;

    // Audio time and the passes through it; only touched under the stand-in's lock.
    uint64_t frames = 0;
    uint64_t hookCalls = 0;
    uint64_t nextHookFrame = 0;
    uint32 passLeft = 0;

    // Output.
    bool playing = false;
    Output output = Output::None;
    std::thread thread;
    std::atomic<bool> stop{false};
    uint32_t sdlDevice = 0;
    int wavFd = -1;
    uint64_t wavBytes = 0;
    // Where the offline render ends, in bytes of the WAV file's data, and who hears of it: the task
    // that started playback gets the break signal, as from a Ctrl-C.
    uint64_t wavEndBytes = 0;
    bool wavEndIsLimit = false;
    struct Task *starter = nullptr;
    // The offline render waits after a pass in which a hook signalled a task, until the program
    // next calls the device (or a moment passes), so that the program reacts at that audio time.
    std::atomic<uint64_t> programCalls{0};
    std::mutex paceLock;
    std::condition_variable paceChanged;
};

// The one lock of the stand-in. Recursive: the mixer holds it while it runs the hooks, and the
// hooks call the device.
std::recursive_mutex &Lock();
// Under the lock.
void Violation(const std::string &text);
void LogHookEvent(Ctrl *ctrl, int call, int64_t arg);
void NoteSdlOpen();
void NoteWavFinished();
void NoteClamped(uint64_t samples);
// The most data bytes a WAV file holds (AHIStub_SetWavLimit lowers it).
uint64_t WavLimit();
const AHIStubConfig &Config();
// The audio controls not yet freed.
std::vector<Ctrl *> LiveCtrls();

// The mixer, under the lock: frames of interleaved 16-bit stereo, calling the hooks on the way.
void Mix(Ctrl *ctrl, int16_t *out, uint32 frames);
// True on a thread that is inside Mix (a hook calling the device).
bool OnMixer();

// Outputs; called without the lock held. Start returns AHIE_OK or an error code.
uint32 StartOutput(Ctrl *ctrl);
uint32 StopOutput(Ctrl *ctrl);
// Joins what is left of the output and finishes the WAV file; the control is not playing.
void FinishOutput(Ctrl *ctrl);

}  // namespace ahi
