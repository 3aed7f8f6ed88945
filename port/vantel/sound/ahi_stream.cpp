// The sound stream engine: one looping buffer on AHI channel 0 whose play position a mixer
// elsewhere follows. AHI's mixer reports the position through the hook, on its own thread.

#include <cstddef>
#include <cstdio>

#include "platform/amiga/ahi.h"
#include "port/vantel/sound/sound_internal.h"

// Keeps one sound looping over a cleared shared buffer and tells the code that fills it how far
// AHI has played. ahi_stream_init acquires port, request, device, interface, control, buffer and
// sound in that order and notes each in file-level state, so ahi_stream_close can undo a finished
// or a half-done start from what is set there. AHI's side stores the play offset in the hook's
// h_Data, and ahi_stream_read_position turns it into a sample position.
static_assert(offsetof(AHIStreamState, effectType) == offsetof(AHIEffChannelInfo, ahie_Effect));
// AHI_SetEffect is handed ahi_stream_state itself in place of an AHIEffChannelInfo, so its fields
// have to sit at the offsets AHI reads and writes.
static_assert(offsetof(AHIStreamState, hook) == offsetof(AHIEffChannelInfo, ahieci_Func));
static_assert(offsetof(AHIStreamState, channelCount) == offsetof(AHIEffChannelInfo, ahieci_Channels));
static_assert(offsetof(AHIStreamState, pad) == offsetof(AHIEffChannelInfo, ahieci_Pad));
static_assert(offsetof(AHIStreamState, offset0) == offsetof(AHIEffChannelInfo, ahieci_Offset));

namespace {

// The requested rate survives a start with an unlisted rate setting, as the last good one.
void chooseFormat(int32_t *channels, int32_t *bits) {
    // Zero asks for the default. An unlisted setting such as 32000 after a start at 48000 leaves
    // requestedRate at 48000.
    switch (ahi_stream_rate) {
    case 0:
    case 44100:
        ahi_stream_state.requestedRate = 44100;
        break;
    case 11025:
    case 22050:
    case 48000:
        ahi_stream_state.requestedRate = ahi_stream_rate;
        break;
    default:
        // Nothing to keep on the first start: a rate of 0 would size no buffer and play nothing.
        if (ahi_stream_state.requestedRate == 0) ahi_stream_state.requestedRate = 44100;
        break;
    }
    *channels = ahi_stream_channels == 1 ? 1 : 2;
    *bits = ahi_stream_bits == 8 ? 8 : 16;
}

// max play samples x requested rate / mixing rate, in bytes, at least 64 KiB, whole frames.
uint32 bufferSize(uint32 maxSamples, uint32 rate, uint32 mix, uint32 frameBytes) {
    // The product needs 64 bits: 100000 samples x 44100 is already past 32 bits. Divided by a
    // mixing rate of 48000 it gives 91875, which the last line trims to 91872 for 4-byte frames. A
    // mixing rate of 0, left by an unanswered query, cancels out instead of dividing by zero.
    uint64_t size = static_cast<uint64_t>(maxSamples) * rate / (mix != 0 ? mix : rate);
    if (size <= 65535) size = 65536;
    // Capped before the cast, which would otherwise drop the high bits and turn a huge size into a
    // small one.
    if (size > 0xFFFFFFFFu) size = 0xFFFFFFFFu;
    return static_cast<uint32>(size - size % frameBytes);
}

// From a start that succeeded to the close.
bool streamPlaying = false;

// Gives ahi_stream_init its failure result and releases nothing: what was acquired so far stays
// recorded for ahi_stream_close.
int fail(const char *text) {
    puts(text);
    return 0;
}

}  // namespace

extern "C" {

// The three settings are read when a stream starts, so a change takes effect at the next
// ahi_stream_init.
int32_t ahi_stream_rate = 0;
int32_t ahi_stream_channels = 2;
int32_t ahi_stream_bits = 16;
// Describes the running buffer to the mixer. After a close only its buffer pointer is cleared; the
// format fields keep their last values.
AHIStreamDMA ahi_stream_dma;
int32_t ahi_stream_position = 0;
struct AHIStreamState ahi_stream_state;
// Both status words start nonzero because 0 is the success result that ahi_stream_close looks for
// before it closes the device or unloads the sound.
struct AHIStreamHookData ahi_stream_hookdata = {{{nullptr, nullptr}, ahi_stream_hook, nullptr, nullptr}, -1, 1};
// The stream's own hold on the interface, kept apart from IAHI because the module player can
// publish its interface there.
struct AHIIFace *ahi_stream_ahi = nullptr;

uint32 ahi_stream_hook(struct Hook *hook, APTR control, APTR info) {
    (void)control;
    if (hook == nullptr || info == nullptr) return 0;
    uintptr_t offset = static_cast<struct AHIEffChannelInfo *>(info)->ahieci_Offset[0];
    // The offset travels in the pointer-sized data word itself, not as an address to follow. The
    // release store pairs with the acquire load in ahi_stream_read_position.
    __atomic_store_n(&hook->h_Data, reinterpret_cast<APTR>(offset), __ATOMIC_RELEASE);
    return 0;
}

// AHI counts frames, the mixer counts single samples: frame 1000 of a stereo stream is position
// 2000.
int32_t ahi_stream_read_position(void) {
    uintptr_t frames = reinterpret_cast<uintptr_t>(__atomic_load_n(&ahi_stream_hookdata.hook.h_Data, __ATOMIC_ACQUIRE));
    ahi_stream_position = static_cast<int32_t>(frames * static_cast<uint32_t>(ahi_stream_dma.channels));
    return ahi_stream_position;
}

int32_t ahi_stream_init(void) {
    // A second start would take a second device, control and buffer and lose the first ones: the
    // stream that plays goes on instead. What a failed start left is given back before a new one.
    if (streamPlaying) return fail("ERROR: AHI sound stream already started");
    // Both engines would drive one interface word; the player's is not the stream's to use.
    if (mod_ahi != nullptr) return fail("ERROR: AHI interface in use by the module player");
    AHIStreamState *st = &ahi_stream_state;
    // The port is the first thing acquired and the last released, so a port without a playing
    // stream marks a start that failed part way.
    if (st->port != nullptr) ahi_stream_close();
    // Set on each start, because a close leaves the cancel flag in this field.
    st->effectType = AHIET_CHANNELINFO;
    st->hook = &ahi_stream_hookdata.hook;
    st->channelCount = 1;
    // Until the hook first reports, the position reads 0 and not where an earlier stream stopped.
    __atomic_store_n(&ahi_stream_hookdata.hook.h_Data, nullptr, __ATOMIC_RELEASE);

    int32_t channels = 2, bits = 16;
    chooseFormat(&channels, &bits);
    const uint32 rate = static_cast<uint32>(st->requestedRate);
    if (audio_debug) {
        puts("AHI sound initialisation");
        printf("...Frequency: %d Hz\n", static_cast<int>(rate));
        printf("...Channels: %d\n", static_cast<int>(channels));
        printf("...Bits: %d\n", static_cast<int>(bits));
    }
    const uint32 type = bits == 8 ? (channels == 1 ? AHIST_M8S : AHIST_S8S) : (channels == 1 ? AHIST_M16S : AHIST_S16S);

    st->port = IExec->CreateMsgPort();
    if (st->port == nullptr) return fail("ERROR: Can't create AHI message port");
    st->request = reinterpret_cast<struct AHIRequest *>(IExec->CreateIORequest(st->port, sizeof(struct AHIRequest)));
    if (st->request == nullptr) return fail("ERROR:Can't create AHI io request");
    st->request->ahir_Version = 4;
    ahi_stream_hookdata.deviceOpen =
        IExec->OpenDevice(AHINAME, AHI_NO_UNIT, reinterpret_cast<struct IORequest *>(st->request), 0);
    if (ahi_stream_hookdata.deviceOpen != 0) return fail("ERROR: Can't open ahi.device version 4");
    ahi_stream_ahi = reinterpret_cast<struct AHIIFace *>(IExec->GetInterface(
        reinterpret_cast<struct Library *>(st->request->ahir_Std.io_Device), "main", 1, nullptr));
    if (ahi_stream_ahi == nullptr) return fail("ERROR: Can't get AHI interface");
    IAHI = ahi_stream_ahi;
    struct AHIIFace *ahi = ahi_stream_ahi;

    // One AHI channel is enough for stereo too, since both sides are interleaved in the one sound.
    st->ctrl = ahi->AHI_AllocAudio(AHIA_AudioID, (uintptr_t)AHI_DEFAULT_ID, AHIA_MixFreq, (uintptr_t)rate, AHIA_Channels,
                                   (uintptr_t)1, AHIA_Sounds, (uintptr_t)1, TAG_END);
    if (st->ctrl == nullptr) return fail("ERROR: Can't allocate audio");

    // Zero is what stays if a query goes unanswered; bufferSize then falls back to its minimum
    // size or to a ratio of one.
    uint32 maxSamples = 0, id = 0, mix = 0;
    char modeName[256] = "";
    ahi->AHI_GetAudioAttrs(AHI_INVALID_ID, st->ctrl, AHIDB_MaxPlaySamples, (uintptr_t)&maxSamples, AHIDB_BufferLen,
                           (uintptr_t)sizeof modeName, AHIDB_Name, (uintptr_t)modeName, AHIDB_AudioID, (uintptr_t)&id,
                           TAG_END);
    modeName[sizeof modeName - 1] = '\0';
    // The mode may mix at another rate than the one asked for, and the buffer is sized by the real
    // one.
    ahi->AHI_ControlAudio(st->ctrl, AHIC_MixFreq_Query, (uintptr_t)&mix, TAG_END);

    const uint32 frameBytes = static_cast<uint32>(channels * bits / 8);
    st->bufferSize = bufferSize(maxSamples, rate, mix, frameBytes);
    // The memory is shared because AHI's mixer reads it outside this task, and cleared because
    // zero is silence for signed samples.
    st->buffer = IExec->AllocVecTags(st->bufferSize, AVT_Type, (uintptr_t)MEMF_SHARED, AVT_ClearWithValue,
                                     (uintptr_t)0, TAG_END);
    if (st->buffer == nullptr) return fail("ERROR: Can't allocate AHI dmaegl buffer");

    ahi_stream_dma.speed = static_cast<int32_t>(rate);
    ahi_stream_dma.channels = channels;
    ahi_stream_dma.sampleBits = bits;
    ahi_stream_dma.submissionChunk = 1;
    // Counts single samples, not frames: 65536 bytes of 16-bit stereo are 32768 samples, or 16384
    // frames.
    ahi_stream_dma.samples = static_cast<int32_t>(st->bufferSize / static_cast<uint32>(bits / 8));
    ahi_stream_dma.buffer = st->buffer;
    ahi_stream_position = 0;

    uint32 frameSize = ahi->AHI_SampleFrameSize(type);
    // AHI wants the length in frames; the computed frame size steps in if AHI reports 0.
    struct AHISampleInfo info = {type, st->buffer, st->bufferSize / (frameSize != 0 ? frameSize : frameBytes)};
    // A dynamic sample may be rewritten while it plays, which is what lets the mixer keep filling
    // this buffer.
    ahi_stream_hookdata.soundLoaded = ahi->AHI_LoadSound(0, AHIST_DYNAMICSAMPLE, &info, st->ctrl);
    if (ahi_stream_hookdata.soundLoaded != AHIE_OK) return fail("ERROR: Can't load sound");
    if (ahi->AHI_ControlAudio(st->ctrl, AHIC_Play, (uintptr_t)1, TAG_END) != AHIE_OK) {
        return fail("ERROR: Can't start playback");
    }
    if (audio_debug) {
        puts("AHI audio initialized");
        printf("AHI mode: %s (%08x)\n", modeName, static_cast<unsigned>(id));
        printf("Output: %ibit %s\n", static_cast<int>(bits), channels == 2 ? "stereo" : "mono");
        puts("AHI sound stream engine of the Vantel library");
    }
    // Volume and panning are 16.16 fixed point: 0x10000 is full volume and 0x8000 is the centre.
    ahi->AHI_Play(st->ctrl, AHIP_BeginChannel, (uintptr_t)0, AHIP_Freq, (uintptr_t)rate, AHIP_Vol, (uintptr_t)0x10000,
                  AHIP_Pan, (uintptr_t)0x8000, AHIP_Sound, (uintptr_t)0, AHIP_EndChannel, (uintptr_t)0, TAG_END);
    ahi->AHI_SetEffect(st, st->ctrl);
    // Set last, so that after any earlier failure the next start cleans up instead of refusing.
    streamPlaying = true;
    return 1;
}

// Each handle is tested before use and cleared after it, so a partial start or a repeated close
// passes through.
void ahi_stream_close(void) {
    streamPlaying = false;
    AHIStreamState *st = &ahi_stream_state;
    struct AHIIFace *ahi = ahi_stream_ahi;
    if (st->ctrl != nullptr && ahi != nullptr) {
        // The position reports are cancelled before anything they depend on goes away.
        st->effectType = AHIET_CANCEL | AHIET_CHANNELINFO;
        ahi->AHI_SetEffect(st, st->ctrl);
        ahi->AHI_ControlAudio(st->ctrl, AHIC_Play, (uintptr_t)0, TAG_END);
        if (ahi_stream_hookdata.soundLoaded == 0) {
            ahi->AHI_UnloadSound(0, st->ctrl);
            ahi_stream_hookdata.soundLoaded = 1;
        }
    }
    // Freed only after playback has stopped and the sound is unloaded, since the mixer reads
    // straight from it.
    if (st->buffer != nullptr) {
        IExec->FreeVec(st->buffer);
        st->buffer = nullptr;
        ahi_stream_dma.buffer = nullptr;
    }
    // Has to come before the interface is dropped, because the call goes through it.
    if (st->ctrl != nullptr && ahi != nullptr) ahi->AHI_FreeAudio(st->ctrl);
    st->ctrl = nullptr;
    if (ahi != nullptr) {
        IExec->DropInterface(ahi);
        // A player started since holds the published word too (the device may hand both engines
        // the same interface): it keeps playing through its own.
        if (IAHI == ahi) IAHI = mod_ahi;
        ahi_stream_ahi = nullptr;
    }
    // CloseDevice still needs the request, and the request refers to the port, which fixes the
    // order of these last three steps.
    if (ahi_stream_hookdata.deviceOpen == 0) {
        IExec->CloseDevice(reinterpret_cast<struct IORequest *>(st->request));
        ahi_stream_hookdata.deviceOpen = -1;
    }
    if (st->request != nullptr) {
        IExec->DeleteIORequest(reinterpret_cast<struct IORequest *>(st->request));
        st->request = nullptr;
    }
    if (st->port != nullptr) {
        IExec->DeleteMsgPort(st->port);
        st->port = nullptr;
    }
}

void ahi_stream_stub1(void) {}
void ahi_stream_stub2(void) {}

}  // extern "C"
