// Test hooks of the ahi.device stand-in: registration, the event log, contract violations,
// counters, fault injection, the requester's answers and the mode it describes. Only stand-ins,
// tests and host set-up include this; the system's code never does.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/amiga/ahi.h"

extern "C" {

// Makes "ahi.device" openable (programs get this from their start-up code). Idempotent.
void AHIStub_Register(void);
// Frees every audio control still allocated (stopping its output), then clears the event log,
// violations, counters, fault injection, the requester's answer and the configuration.
void AHIStub_Reset(void);

// ---- Event log: every call, in order, with its arguments ----
enum AHIStubCall {
    AHISTUB_OPENDEVICE,         // args: unit, ahir_Version, result
    AHISTUB_CLOSEDEVICE,        // no args
    AHISTUB_ALLOCAUDIO,         // args: mode, mixing rate asked, channels, sounds, player rate, player hook set
    AHISTUB_FREEAUDIO,          // no args
    AHISTUB_CONTROLAUDIO,       // args: play (-1 when absent), rate query asked (0/1), result
    AHISTUB_GETAUDIOATTRS,      // args: mode id, result
    AHISTUB_SAMPLEFRAMESIZE,    // args: sample type, result
    AHISTUB_LOADSOUND,          // args: sound, sound type, sample type, length in frames, result
    AHISTUB_UNLOADSOUND,        // args: sound
    AHISTUB_SETSOUND,           // args: channel, sound, offset, length, flags
    AHISTUB_SETFREQ,            // args: channel, rate, flags
    AHISTUB_SETVOL,             // args: channel, volume, pan, flags
    AHISTUB_PLAY,               // args: begin channel, end channel, rate, volume, pan, sound (-1 absent)
    AHISTUB_SETEFFECT,          // args: effect type, channel count (channel information), result
    AHISTUB_ALLOCAUDIOREQUEST,  // args: result (0/1)
    AHISTUB_AUDIOREQUEST,       // args: result, mode, rate, IoErr
    AHISTUB_FREEAUDIOREQUEST,   // no args
    AHISTUB_PLAYERHOOK,         // the mixer called the player hook; args: call number (0 first)
    AHISTUB_EFFECTHOOK,         // the mixer called the channel-information hook; args: offset of channel 0
};

struct AHIStubEvent {
    int call;           // enum AHIStubCall
    int ctrl;           // which audio control: 1 for the first AHI_AllocAudio since the reset, 0 none
    int onMixer;        // 1 when made on the mixer's thread (from a hook)
    uint64_t frame;     // the audio control's audio time when the call was made, in frames mixed
    int64_t args[6];
    // The call's tag list as text ("0x80000001=0 0x800000de="Title" 0x8000010e={0x8000007d=1}");
    // empty for calls without tags; cut to the buffer (AHIStub_EventText gives it whole).
    char tags[480];
};

int AHIStub_EventCount(void);
// Copies event index into *event; 0 when there is no such event.
int AHIStub_Event(int index, struct AHIStubEvent *event);
// One line per event: "AHI_SetSound 0 3 0 1024 1" (the name, then the args in order), with the
// tags appended after a space for calls that take tags.
int AHIStub_EventText(int index, char *buffer, size_t size);
// Events of one call kind only, for tests that compare what a player asked for.
int AHIStub_CountCalls(int call);
void AHIStub_ClearEvents(void);
// The log keeps the first 1000000 events after a clear; later ones are counted here.
int AHIStub_DroppedEvents(void);

// ---- Contract: calls outside what the device allows ----
// Each violation counts once and keeps a text ("AHI_SetSound: sound 40 was never loaded").
// Checked: calls through a null, foreign or dropped interface; any use of an audio control after
// AHI_FreeAudio or that AHI_AllocAudio never returned; channels and sounds beyond the allocation;
// SetSound on a sound that is not loaded or beyond its length; a sound unloaded while a playing
// channel uses it; an I/O request too small for struct AHIRequest; AHI_FreeAudio from a hook.
int AHIStub_ViolationCount(void);
const char *AHIStub_ViolationText(int index);

struct AHIStubCounters {
    int devicesOpen;        // OpenDevice successes minus CloseDevice calls
    int liveCtrls;          // audio controls allocated and not freed
    int liveSounds;         // sounds loaded and not unloaded, all controls
    int liveRequesters;
    int playing;            // audio controls whose output runs
    int sdlOpens;           // SDL audio devices opened
    int wavFiles;           // WAV files finished (header written with the final sizes)
    int64_t hookCalls;      // player hook calls, all controls
    int64_t effectCalls;    // channel-information hook calls
    int64_t clampedSamples; // mixed values (one side of one frame) beyond 16 bits, cut to fit
};
// A snapshot (the mixer may be running).
struct AHIStubCounters AHIStub_Counters(void);

// ---- Fault injection: the n-th call of that step from now fails (1 = the next); 0 turns it off ----
enum AHIStubStep {
    AHISTUB_FAIL_OPEN,        // OpenDevice returns IOERR_OPENFAIL
    AHISTUB_FAIL_INTERFACE,   // GetInterface(..., "main", ...) returns null
    AHISTUB_FAIL_ALLOCAUDIO,  // AHI_AllocAudio returns null
    AHISTUB_FAIL_RATEQUERY,   // AHI_ControlAudio with AHIC_MixFreq_Query returns AHIE_UNKNOWN
    AHISTUB_FAIL_PLAY,        // AHI_ControlAudio with AHIC_Play = 1 returns AHIE_UNKNOWN
    AHISTUB_FAIL_STOP,        // AHI_ControlAudio with AHIC_Play = 0 returns AHIE_UNKNOWN
    AHISTUB_FAIL_LOADSOUND,   // AHI_LoadSound returns AHIE_NOMEM
    AHISTUB_FAIL_REQUESTER,   // AHI_AllocAudioRequest returns null
    AHISTUB_STEP_COUNT
};
void AHIStub_Fail(int step, int nth);

// ---- The mode requester's answer to AHI_AudioRequest ----
// chosen 1: TRUE with ahiam_AudioID = mode and ahiam_MixFreq = rate. chosen 0: FALSE with IoErr()
// = ioErr (0 cancel, ERROR_NO_FREE_STORE, ERROR_NO_MORE_ENTRIES). Default: chosen, the stand-in's
// mode, 44100 Hz.
struct AHIStubRequesterAnswer {
    int chosen;
    uint32 mode;
    uint32 rate;
    int32 ioErr;
};
void AHIStub_SetRequesterAnswer(const struct AHIStubRequesterAnswer *answer);

// ---- The device's one mode and how it answers ----
struct AHIStubConfig {
    uint32 modeID;          // what AHI_DEFAULT_ID resolves to; the only mode AHI_AllocAudio accepts
    const char *modeName;   // AHIDB_Name (kept by the caller)
    uint32 maxPlaySamples;  // AHIDB_MaxPlaySamples, also the longest mixing pass in frames
    uint32 defaultMixFreq;  // the rate for AHI_DEFAULT_FREQ
    int64_t queryMixFreq;   // -1: the rate query answers the real mixing rate; else this value
};
// The default: mode 0x00020004 "Host: 16 bit stereo", 1024 frames, 44100 Hz, the real rate.
struct AHIStubConfig AHIStub_DefaultConfig(void);
void AHIStub_Configure(const struct AHIStubConfig *config);

// ---- The offline render (VELKARN_AHI_WAV) ----
// Lowers the most data bytes the WAV file may hold, the format's 4 GiB less its header, to bytes
// (whole frames of it); 0 gives the format's limit back. Reaching it ends the render as the
// format's limit does.
void AHIStub_SetWavLimit(uint64_t bytes);

// ---- Inside the mixer ----
// The audio time of an audio control (1 = first since the reset), in frames mixed; 0 when unknown.
uint64_t AHIStub_FramesMixed(int ctrl);
// Mixes frames of a control that is allocated but not playing into out (interleaved 16-bit stereo)
// on the calling thread, hooks included, as the output would: for tests of the mix itself.
// Returns the frames mixed (0 when the control is unknown, freed or playing).
uint32 AHIStub_MixFrames(int ctrl, int16_t *out, uint32 frames);

}  // extern "C"
