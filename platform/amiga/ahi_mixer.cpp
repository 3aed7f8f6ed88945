// ahi.device stand-in: the mixer (player calls in audio time, channels into 16-bit stereo, the
// channel-information effect) and its outputs: SDL2's audio, an offline WAV render
// (VELKARN_AHI_WAV=FILE) and, when no audio device opens, a silent render paced in real time.

#include <SDL2/SDL.h>
#include <fcntl.h>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/amiga/ahi_internal.h"
#include "platform/amiga/exec_stub.h"

namespace ahi {
namespace {

// Turns the channels' segments into clipped 16-bit stereo and hands it to SDL, a WAV file or a
// silently paced thread. MixStep cuts audio time into passes and runs the hooks; below it, Render
// and RenderChannel add up the samples that ReadFrame decodes. StartOutput picks the output,
// StopOutput raises the stop flag, and ReleaseOutput joins the thread or closes the device.
// Control state is shared with those threads under Lock(), which must be released before a join or
// a device close. The thread-local mixing marks a thread inside a mix, which is how calls made
// from hooks are recognised.
thread_local Ctrl *mixing = nullptr;
// The control whose render owns the WAV file: one at a time.
Ctrl *wavOwner = nullptr;

// How long an offline render waits for the program after a hook signalled it.
constexpr auto kSignalGrace = std::chrono::milliseconds(200);

// Zero length must count as silence: the end-of-sound branch in RenderChannel would otherwise
// subtract nothing and loop forever.
bool Silent(const Segment &segment) { return segment.sound == AHI_NOSOUND || segment.length == 0; }

// Gives the 32.32 advance per output frame: 22050 Hz mixed at 44100 gives 0x80000000, half a
// source frame. Frequency 0 gives step 0, which holds the channel on one frame.
uint64_t Step(const Ctrl *c, uint32 freq) { return (static_cast<uint64_t>(freq) << 32) / c->mixFreq; }

// The current sound has played to its end: queued settings take over, or the sound repeats.
void EndOfSound(Channel &ch) {
    // The three queues are independent: a queued frequency or volume also takes effect when the
    // same sound merely repeats.
    if (ch.freqQueued) {
        ch.freq = ch.nextFreq;
        ch.freqQueued = false;
    }
    if (ch.volumeQueued) {
        ch.volume = ch.nextVolume;
        ch.pan = ch.nextPan;
        ch.volumeQueued = false;
    }
    if (ch.queued) {
        ch.current = ch.next;
        ch.queued = false;
    }
}

// ---- The mix ----
//
// A channel plays runs: the frames up to the end of its current sound (or of the mix), read by one
// loop made for the sound's sample type, direction and the sides the channel reaches, so that no
// frame pays for the choices. Channels add up in 32 bits; each side is then clamped to 16 bits.

// A channel's gain on each side, 16.16 with the master volume in it. Bounded at 128.0, so that the
// sum of the 64 channels a control may have, each a 16-bit value times its gain, stays in 32 bits.
struct Gains {
    int32_t left, right;
};

constexpr int64_t kGainBound = int64_t{128} << 16;

int32_t BoundGain(int64_t gain) { return static_cast<int32_t>(std::clamp(gain, -kGainBound, kGainBound)); }

Gains GainsOf(const Ctrl *c, const Channel &ch) {
    int64_t pan = std::clamp<int64_t>(ch.pan, 0, 0x10000);
    int64_t volume = (static_cast<int64_t>(ch.volume) * c->masterVolume) >> 16;
    return {BoundGain((volume * (0x10000 - pan)) >> 16), BoundGain((volume * pan) >> 16)};
}

enum Sides { kLeft = 1, kRight = 2, kBoth = 3 };

// One frame of a sound as 16-bit values.
template <uint32 Type>
inline void ReadFrame(const uint8_t *d, size_t index, int32_t &left, int32_t &right) {
    if constexpr (Type == AHIST_M8S) {
        left = right = static_cast<int8_t>(d[index]) * 256;
    } else if constexpr (Type == AHIST_S8S) {
        left = static_cast<int8_t>(d[2 * index]) * 256;
        right = static_cast<int8_t>(d[2 * index + 1]) * 256;
    } else if constexpr (Type == AHIST_M16S) {
        int16_t v;
        memcpy(&v, d + 2 * index, 2);
        left = right = v;
    } else {
        int16_t pair[2];
        memcpy(pair, d + 4 * index, 4);
        left = pair[0];
        right = pair[1];
    }
}

inline int32_t Scale(int32_t sample, int32_t gain) {
    return static_cast<int32_t>((static_cast<int64_t>(sample) * gain) >> 16);
}

// count frames of a run into acc; position (32.32 frames into the sound's segment) moves on.
template <uint32 Type, bool Forward, int To>
void Run(const uint8_t *data, uint32 first, uint64_t &position, uint64_t step, Gains gains, int32_t *acc,
         uint32 count) {
    uint64_t pos = position;
    for (uint32 i = 0; i < count; i++) {
        size_t k = static_cast<size_t>(pos >> 32);
        size_t index = Forward ? first + k : first - k;
        int32_t left, right;
        ReadFrame<Type>(data, index, left, right);
        if constexpr ((To & kLeft) != 0) acc[2 * i] += Scale(left, gains.left);
        if constexpr ((To & kRight) != 0) acc[2 * i + 1] += Scale(right, gains.right);
        pos += step;
    }
    position = pos;
}

using RunFunction = void (*)(const uint8_t *, uint32, uint64_t &, uint64_t, Gains, int32_t *, uint32);

template <uint32 Type, bool Forward>
RunFunction RunFor(int to) {
    switch (to) {
    case kLeft: return Run<Type, Forward, kLeft>;
    case kRight: return Run<Type, Forward, kRight>;
    default: return Run<Type, Forward, kBoth>;
    }
}

template <uint32 Type>
RunFunction RunFor(bool forward, int to) {
    return forward ? RunFor<Type, true>(to) : RunFor<Type, false>(to);
}

// The loop for a sound and a channel's gains; none when the channel reaches neither side.
RunFunction RunFor(const Sound &sound, int32 step, Gains gains) {
    int to = (gains.left != 0 ? kLeft : 0) | (gains.right != 0 ? kRight : 0);
    if (to == 0) {
        return nullptr;
    }
    bool forward = step > 0;
    switch (sound.sampleType) {
    case AHIST_M8S: return RunFor<AHIST_M8S>(forward, to);
    case AHIST_S8S: return RunFor<AHIST_S8S>(forward, to);
    case AHIST_M16S: return RunFor<AHIST_M16S>(forward, to);
    default: return RunFor<AHIST_S16S>(forward, to);
    }
}

void RenderChannel(Ctrl *c, size_t number, int32_t *acc, uint32 frames) {
    Channel &ch = c->channels[number];
    uint64_t step = Step(c, ch.freq);
    Gains gains = GainsOf(c, ch);
    for (uint32 i = 0; i < frames;) {
        if (Silent(ch.current)) {
            if (!ch.queued) {
                return;
            }
            // Nothing plays, so the queued sound's turn is now.
            EndOfSound(ch);
            ch.position = 0;
            step = Step(c, ch.freq);
            gains = GainsOf(c, ch);
            continue;
        }
        const uint64_t end = static_cast<uint64_t>(ch.current.length) << 32;
        if (ch.position >= end) {
            ch.position -= end;
            EndOfSound(ch);
            step = Step(c, ch.freq);
            gains = GainsOf(c, ch);
            if (Silent(ch.current)) {
                ch.position = 0;
            }
            continue;
        }
        const Sound &sound = c->sounds[ch.current.sound];
        if (!sound.loaded) {
            Violation("mixer: channel " + std::to_string(number) + " plays sound " +
                      std::to_string(ch.current.sound) + ", which is not loaded");
            ch.current = Segment{};
            ch.queued = false;
            return;
        }
        // The frames before the sound's end: each starts inside it.
        uint64_t toEnd = step == 0 ? UINT64_MAX : (end - ch.position + step - 1) / step;
        uint32 count = static_cast<uint32>(std::min<uint64_t>(toEnd, frames - i));
        if (RunFunction run = RunFor(sound, ch.current.step, gains)) {
            run(sound.data, ch.current.first, ch.position, step, gains, acc + 2 * size_t{i}, count);
        } else {
            ch.position += step * count;
        }
        i += count;
    }
}

// The sums cut to 16 bits; returns how many did not fit.
uint64_t ClampInto(const int32_t *acc, int16_t *out, size_t values) {
    size_t i = 0;
    uint64_t clamped = 0;
#if defined(__SSE2__)
    // Eight at a time: packing to 16 bits saturates, which is the clamp; the lanes count the misfits.
    const __m128i high = _mm_set1_epi32(32767), low = _mm_set1_epi32(-32768);
    __m128i misfits = _mm_setzero_si128();
    for (; i + 8 <= values; i += 8) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i *>(acc + i));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i *>(acc + i + 4));
        _mm_storeu_si128(reinterpret_cast<__m128i *>(out + i), _mm_packs_epi32(a, b));
        misfits = _mm_sub_epi32(misfits, _mm_or_si128(_mm_cmpgt_epi32(a, high), _mm_cmplt_epi32(a, low)));
        misfits = _mm_sub_epi32(misfits, _mm_or_si128(_mm_cmpgt_epi32(b, high), _mm_cmplt_epi32(b, low)));
    }
    uint32_t lanes[4];
    _mm_storeu_si128(reinterpret_cast<__m128i *>(lanes), misfits);
    clamped = uint64_t{lanes[0]} + lanes[1] + lanes[2] + lanes[3];
#endif
    for (; i < values; i++) {
        int32_t v = acc[i];
        int32_t fit = v < -32768 ? -32768 : (v > 32767 ? 32767 : v);
        clamped += fit != v;
        out[i] = static_cast<int16_t>(fit);
    }
    return clamped;
}

void Render(Ctrl *c, int16_t *out, uint32 frames) {
    thread_local std::vector<int32_t> acc;
    const size_t values = 2 * size_t{frames};
    if (acc.size() < values) {
        acc.resize(values);
    }
    memset(acc.data(), 0, values * sizeof(int32_t));
    for (size_t n = 0; n < c->channels.size(); n++) {
        RenderChannel(c, n, acc.data(), frames);
    }
    uint64_t clamped = ClampInto(acc.data(), out, values);
    if (clamped) {
        NoteClamped(clamped);
    }
}

// The frame a channel plays next, as the channel-information effect reports it.
uint32 PlayOffset(const Channel &ch) {
    if (Silent(ch.current)) {
        return 0;
    }
    uint64_t played = ch.position >> 32;
    // RenderChannel wraps a position only when it needs another frame, so a pass can end with the
    // position past the segment. What follows is then the queued segment or a repeat.
    if (played >= ch.current.length) {
        const Segment &next = ch.queued ? ch.next : ch.current;
        return next.first;
    }
    return ch.current.first + static_cast<uint32>(ch.current.step * static_cast<int64_t>(played));
}

void ReportChannels(Ctrl *c) {
    AHIEffChannelInfo *info = c->channelInfo;
    uint32 *offsets = info->ahieci_Offset;
    // The caller's offset array may be shorter or longer than the channel list; entries past the
    // smaller count stay untouched.
    size_t count = std::min<size_t>(info->ahieci_Channels, c->channels.size());
    for (size_t i = 0; i < count; i++) {
        offsets[i] = PlayOffset(c->channels[i]);
    }
    LogHookEvent(c, AHISTUB_EFFECTHOOK, count ? offsets[0] : 0);
    info->ahieci_Func->h_Entry(info->ahieci_Func, &c->pub, info);
}

// Mixes up to the end of the current pass (starting one, with its player call, when none is
// open) and at most frames; returns the frames mixed.
uint32 MixStep(Ctrl *c, int16_t *out, uint32 frames) {
    bool player = c->player && c->playerFreq;
    if (c->passLeft == 0) {
        if (player && c->frames >= c->nextHookFrame) {
            LogHookEvent(c, AHISTUB_PLAYERHOOK, static_cast<int64_t>(c->hookCalls));
            c->hookCalls++;
            // The due frame is computed from the call count, so rounding does not build up. At
            // 44100 Hz and 64 calls a second the interval is 689.0625 frames: call 16 falls due at
            // 11025, where adding 689 each time would reach 11024.
            c->nextHookFrame = static_cast<uint64_t>(
                (static_cast<unsigned __int128>(c->hookCalls) * c->mixFreq << 16) / c->playerFreq);
            c->player->h_Entry(c->player, &c->pub, nullptr);
        }
        uint64_t left = c->passFrames;
        if (player) {
            // A pass ends early where the next player call is due: at 50 calls a second and 44100
            // Hz that is 882 frames, not 1024.
            left = std::min<uint64_t>(left, c->nextHookFrame - c->frames);
        }
        c->passLeft = static_cast<uint32>(left);
    }
    // A pass may span several requests. With 882-frame passes, a request for 1024 takes one whole
    // pass and 142 frames of the next, leaving 740 in passLeft.
    uint32 n = std::min(c->passLeft, frames);
    Render(c, out, n);
    c->frames += n;
    c->passLeft -= n;
    if (c->passLeft == 0 && c->channelInfo) {
        ReportChannels(c);
    }
    return n;
}

// ---- WAV file ----

void Put32(uint8_t *p, uint32 v) {
    // Writes the low byte first on any host, as WAV requires.
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

// Continues after short writes; an error or a zero-byte write ends it with false. The explicit
// offset lets the header be rewritten without disturbing where data goes.
bool WriteAll(int fd, const void *data, size_t size, off_t at) {
    const auto *p = static_cast<const uint8_t *>(data);
    while (size > 0) {
        ssize_t n = pwrite(fd, p, size, at);
        if (n <= 0) {
            return false;
        }
        p += n;
        size -= static_cast<size_t>(n);
        at += n;
    }
    return true;
}

// Written first with zero sizes, then again from wavBytes when output stops or finishes. One
// 1024-frame pass is 4096 data bytes, so the RIFF size is 4132. Needs an open wavFd.
void WriteHeader(const Ctrl *c) {
    uint8_t h[44];
    uint32 data = static_cast<uint32>(c->wavBytes);
    memcpy(h, "RIFF", 4);
    Put32(h + 4, 36 + data);
    memcpy(h + 8, "WAVEfmt ", 8);
    Put32(h + 16, 16);
    h[20] = 1;  // PCM
    h[21] = 0;
    h[22] = 2;  // channels
    h[23] = 0;
    Put32(h + 24, c->mixFreq);
    Put32(h + 28, c->mixFreq * 4);
    h[32] = 4;  // bytes per frame
    h[33] = 0;
    h[34] = 16;  // bits
    h[35] = 0;
    memcpy(h + 36, "data", 4);
    Put32(h + 40, data);
    WriteAll(c->wavFd, h, sizeof h, 0);
}

// ---- Renders on a thread of the stand-in's own ----

// The render has written all the WAV file may hold: the program hears of it as of a Ctrl-C.
void EndOfRender(Ctrl *c) {
    if (c->wavEndIsLimit) {
        fprintf(stderr, "ahi.device: the WAV file reached its format's limit of 4 GiB; the render ends\n");
    }
    if (c->starter) {
        IExec->Signal(c->starter, SIGBREAKF_CTRL_C);
    }
}

void RenderLoop(Ctrl *c, bool realTime) {
    std::vector<int16_t> buffer;
    auto start = std::chrono::steady_clock::now();
    uint64_t startFrames;
    uint32 mixFreq;
    {
        std::lock_guard<std::recursive_mutex> hold(Lock());
        startFrames = c->frames;
        mixFreq = c->mixFreq;
        buffer.resize(2 * size_t{c->passFrames});
    }
    while (!c->stop) {
        uint64_t signalsBefore = AmigaStub_SignalsSentByThread();
        uint64_t callsBefore = c->programCalls;
        uint64_t frames;
        bool ended = false;
        {
            std::lock_guard<std::recursive_mutex> hold(Lock());
            if (c->stop) {
                break;
            }
            uint64_t room = buffer.size() / 2;
            if (c->wavFd >= 0) {
                room = std::min(room, (c->wavEndBytes - std::min(c->wavBytes, c->wavEndBytes)) / 4);
            }
            if (room == 0) {
                WriteHeader(c);
                ended = true;
            } else {
                mixing = c;
                uint32 n = MixStep(c, buffer.data(), static_cast<uint32>(room));
                mixing = nullptr;
                if (c->wavFd >= 0 &&
                    WriteAll(c->wavFd, buffer.data(), 4 * size_t{n}, static_cast<off_t>(44 + c->wavBytes))) {
                    c->wavBytes += 4 * uint64_t{n};
                }
            }
            frames = c->frames;
        }
        if (ended) {
            EndOfRender(c);
            break;
        }
        std::unique_lock<std::mutex> pace(c->paceLock);
        if (realTime) {
            auto due = start + std::chrono::microseconds((frames - startFrames) * 1000000 / mixFreq);
            c->paceChanged.wait_until(pace, due, [c] { return c->stop.load(); });
        } else if (AmigaStub_SignalsSentByThread() != signalsBefore) {
            c->paceChanged.wait_for(pace, kSignalGrace,
                                    [c, callsBefore] { return c->stop.load() || c->programCalls != callsBefore; });
        }
    }
}

// Where VELKARN_AHI_WAV_SECONDS=N ends the render: N seconds of audio in the file, or the format's
// limit when that comes first.
void ChooseWavEnd(Ctrl *c) {
    const uint64_t limit = WavLimit();
    c->wavEndBytes = limit;
    c->wavEndIsLimit = true;
    const char *text = getenv("VELKARN_AHI_WAV_SECONDS");
    if (!text || !*text) {
        return;
    }
    char *end = nullptr;
    errno = 0;
    unsigned long long seconds = strtoull(text, &end, 10);
    if (errno != 0 || *end != '\0' || seconds == 0 || text[0] == '-' || text[0] == '+') {
        fprintf(stderr, "ahi.device: VELKARN_AHI_WAV_SECONDS=%s is not a whole number of seconds; ignored\n", text);
        return;
    }
    const uint64_t bytesPerSecond = 4 * uint64_t{c->mixFreq};
    if (seconds <= limit / bytesPerSecond) {
        c->wavEndBytes = seconds * bytesPerSecond;
        c->wavEndIsLimit = c->wavEndBytes == limit;
    }
}

void SdlCallback(void *userdata, Uint8 *stream, int length) {
    auto *c = static_cast<Ctrl *>(userdata);
    std::lock_guard<std::recursive_mutex> hold(Lock());
    if (c->stop || !c->playing) {
        memset(stream, 0, static_cast<size_t>(length));
        return;
    }
    mixing = c;
    auto *out = reinterpret_cast<int16_t *>(stream);
    uint32 frames = static_cast<uint32>(length) / 4;
    for (uint32 done = 0; done < frames;) {
        done += MixStep(c, out + 2 * size_t{done}, frames - done);
    }
    mixing = nullptr;
}

// Ends what a stop left running: the render thread, the SDL device. Not on the mixer.
void ReleaseOutput(Ctrl *c) {
    std::thread thread;
    uint32_t device;
    {
        std::lock_guard<std::recursive_mutex> hold(Lock());
        // Moving the handles out under the lock means a second caller finds nothing to release.
        // The stop flag must already be set, or the join would not return.
        thread = std::move(c->thread);
        device = c->sdlDevice;
        c->sdlDevice = 0;
    }
    if (thread.joinable()) {
        thread.join();
    }
    if (device) {
        // The close waits for a running callback, which itself needs Lock(); holding the lock here
        // would deadlock.
        SDL_CloseAudioDevice(device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

// Call after setting stop. Taking paceLock briefly means a render that has just tested the old
// flag is already waiting when the notification comes, so the wake-up is not lost.
void WakeRender(Ctrl *c) {
    { std::lock_guard<std::mutex> pace(c->paceLock); }
    c->paceChanged.notify_all();
}

// A program that ends without AHI_FreeAudio still leaves a WAV file whose sizes are right.
void FinishWavsAtExit() {
    if (mixing) {
        return;  // exit from a hook: the render cannot wait for itself
    }
    for (Ctrl *c : LiveCtrls()) {
        bool writing;
        {
            std::lock_guard<std::recursive_mutex> hold(Lock());
            writing = c->wavFd >= 0;
        }
        if (writing) {
            StopOutput(c);
            FinishOutput(c);
        }
    }
}

}  // namespace

bool OnMixer() { return mixing != nullptr; }

void Mix(Ctrl *ctrl, int16_t *out, uint32 frames) {
    // Restoring the previous value keeps OnMixer true for a hook that itself ran a mix.
    Ctrl *previous = mixing;
    mixing = ctrl;
    for (uint32 done = 0; done < frames;) {
        done += MixStep(ctrl, out + 2 * size_t{done}, frames - done);
    }
    mixing = previous;
}

uint32 StartOutput(Ctrl *c) {
    {
        std::lock_guard<std::recursive_mutex> hold(Lock());
        if (c->playing) {
            return AHIE_OK;
        }
        if (OnMixer()) {
            Violation("AHI_ControlAudio: playback started from a hook");
            return AHIE_UNKNOWN;
        }
    }
    ReleaseOutput(c);
    const char *wav = getenv("VELKARN_AHI_WAV");
    if (wav && *wav) {
        std::lock_guard<std::recursive_mutex> hold(Lock());
        if (!wavOwner || wavOwner == c) {
            if (c->wavFd < 0) {
                c->wavFd = open(wav, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
                if (c->wavFd < 0) {
                    fprintf(stderr, "ahi.device: cannot write %s\n", wav);
                    return AHIE_UNKNOWN;
                }
                c->wavBytes = 0;
                WriteHeader(c);
                ChooseWavEnd(c);
                static bool finishAtExit = (atexit(FinishWavsAtExit), true);
                (void)finishAtExit;
            }
            wavOwner = c;
        }
        c->stop = false;
        c->playing = true;
        c->output = Output::Wav;
        c->starter = IExec->FindTask(nullptr);
        c->thread = std::thread(RenderLoop, c, false);
        return AHIE_OK;
    }
    {
        std::lock_guard<std::recursive_mutex> hold(Lock());
        c->stop = false;
        c->playing = true;
    }
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) == 0) {
        SDL_AudioSpec want{}, have{};
        want.freq = static_cast<int>(c->mixFreq);
        want.format = AUDIO_S16SYS;
        want.channels = 2;
        want.samples = 1024;
        want.callback = SdlCallback;
        want.userdata = c;
        SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
        if (device) {
            {
                std::lock_guard<std::recursive_mutex> hold(Lock());
                c->sdlDevice = device;
                c->output = Output::Sdl;
                NoteSdlOpen();
            }
            SDL_PauseAudioDevice(device, 0);
            return AHIE_OK;
        }
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    // A host without sound still runs the program: the hooks keep their pace, nobody hears it.
    fprintf(stderr, "ahi.device: no audio output (%s), playing silently\n", SDL_GetError());
    std::lock_guard<std::recursive_mutex> hold(Lock());
    c->output = Output::Silent;
    c->thread = std::thread(RenderLoop, c, true);
    return AHIE_OK;
}

uint32 StopOutput(Ctrl *c) {
    Output output;
    {
        std::lock_guard<std::recursive_mutex> hold(Lock());
        if (!c->playing) {
            return AHIE_OK;
        }
        c->playing = false;
        c->stop = true;
        output = c->output;
        c->output = Output::None;
    }
    WakeRender(c);
    if (OnMixer()) {
        return AHIE_OK;  // a hook stopped its own output: the rest ends at the next call from the program
    }
    ReleaseOutput(c);
    std::lock_guard<std::recursive_mutex> hold(Lock());
    if (output == Output::Wav && c->wavFd >= 0) {
        // The file gets correct sizes at each stop but stays open for a later start.
        WriteHeader(c);
    }
    return AHIE_OK;
}

void FinishOutput(Ctrl *c) {
    // The render thread must be gone before its file is closed. The header is rewritten below
    // because a stop from a hook returns before doing so.
    ReleaseOutput(c);
    std::lock_guard<std::recursive_mutex> hold(Lock());
    if (c->wavFd >= 0) {
        WriteHeader(c);
        close(c->wavFd);
        c->wavFd = -1;
        NoteWavFinished();
    }
    if (wavOwner == c) {
        wavOwner = nullptr;
    }
}

}  // namespace ahi
