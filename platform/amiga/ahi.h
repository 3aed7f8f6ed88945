// ahi.device as the port layer uses it: audio allocation, sounds, channels, effects and the mode
// requester, reached through the device's "main" interface (IAHI->AHI_SetVol(...)). The methods
// receive the interface itself as their hidden first argument, as the other interfaces do.
// Tag data is pointer-wide on the host: callers pass each data as (uintptr_t).
#pragma once

#include "platform/amiga/exec.h"

// 16.16 fixed-point numbers: volumes (0x10000 is full), pans (0 left, 0x8000 centre, 0x10000
// right) and player rates (0x320000 is 50 Hz).
typedef int32 Fixed;
typedef int32 sposition;

#define AHINAME "ahi.device"
#define AHI_NO_UNIT 255
#define AHI_DEFAULT_UNIT 0

// Mode and rate words.
#define AHI_DEFAULT_ID 0x00000000u
#define AHI_INVALID_ID 0xFFFFFFFFu
#define AHI_DEFAULT_FREQ 0u
#define AHI_NOSOUND 0xFFFFu

// The I/O request. Its size on the host is sizeof(struct AHIRequest); the device refuses a
// request that is too small to hold ahir_Version.
struct AHIRequest {
    struct IOStdReq ahir_Std;
    uint16 ahir_Version;  // the lowest device version the opener accepts
    uint16 ahir_Pad1;
    uint32 ahir_Private[2];
    uint32 ahir_Type;
    uint32 ahir_Frequency;
    Fixed ahir_Volume;
    Fixed ahir_Position;
    struct AHIRequest *ahir_Link;
};

// The handle AHI_AllocAudio returns; everything past the user data is the device's own.
struct AHIAudioCtrl {
    APTR ahiac_UserData;
};

// Sample description for AHI_LoadSound.
struct AHISampleInfo {
    uint32 ahisi_Type;
    APTR ahisi_Address;
    uint32 ahisi_Length;  // in sample frames
};

// Sample types (also AHI_SampleFrameSize's argument).
#define AHIST_M8S 0u   // 8-bit signed mono
#define AHIST_M16S 1u  // 16-bit signed mono
#define AHIST_S8S 2u   // 8-bit signed stereo
#define AHIST_S16S 3u  // 16-bit signed stereo
#define AHIST_NOTYPE 0xFFFFFFFFu
// Sound types for AHI_LoadSound.
#define AHIST_SAMPLE 0u         // fixed sample: the device may keep its own copy
#define AHIST_DYNAMICSAMPLE 1u  // played from the caller's memory, which may change while playing

// Effects for AHI_SetEffect: the first word of every effect record is its type; with AHIET_CANCEL
// set the effect of that type is removed.
#define AHIET_CANCEL 0x80000000u
#define AHIET_CHANNELINFO 5u

struct AHIEffect {
    uint32 ahie_Effect;
};

// While installed, the mixer writes each channel's play offset (in sample frames) into
// ahieci_Offset and calls ahieci_Func with (hook, audio control, this record).
struct AHIEffChannelInfo {
    uint32 ahie_Effect;
    struct Hook *ahieci_Func;
    uint16 ahieci_Channels;
    uint16 ahieci_Pad;
    uint32 ahieci_Offset[1];  // ahieci_Channels entries
};

// The mode requester and the answer it holds after AHI_AudioRequest.
struct AHIAudioModeRequester {
    uint32 ahiam_AudioID;
    uint32 ahiam_MixFreq;
    int16 ahiam_LeftEdge;
    int16 ahiam_TopEdge;
    int16 ahiam_Width;
    int16 ahiam_Height;
    BOOL ahiam_InfoOpened;
    int16 ahiam_InfoLeftEdge;
    int16 ahiam_InfoTopEdge;
    int16 ahiam_InfoWidth;
    int16 ahiam_InfoHeight;
    APTR ahiam_UserData;
};

// Flags of AHI_SetSound, AHI_SetFreq and AHI_SetVol: immediate, or queued until the sound playing
// on the channel ends.
#define AHISF_NONE 0u
#define AHISF_IMM 1u

// Error codes.
#define AHIE_OK 0u
#define AHIE_NOMEM 1u
#define AHIE_BADSOUNDTYPE 2u
#define AHIE_BADSAMPLETYPE 3u
#define AHIE_ABORTED 4u
#define AHIE_UNKNOWN 5u
#define AHIE_HALFDUPLEX 6u

#define AHI_TagBase TAG_USER
#define AHI_TagBaseR (AHI_TagBase | 0x8000u)

// AHI_AllocAudio tags.
#define AHIA_AudioID (AHI_TagBase + 1)        // mode, AHI_DEFAULT_ID for the user's default
#define AHIA_MixFreq (AHI_TagBase + 2)        // Hz, AHI_DEFAULT_FREQ for the mode's default
#define AHIA_Channels (AHI_TagBase + 3)
#define AHIA_Sounds (AHI_TagBase + 4)
#define AHIA_PlayerFunc (AHI_TagBase + 6)     // struct Hook *, called at the player rate
#define AHIA_PlayerFreq (AHI_TagBase + 7)     // Fixed, Hz
#define AHIA_MinPlayerFreq (AHI_TagBase + 8)  // Fixed, Hz
#define AHIA_MaxPlayerFreq (AHI_TagBase + 9)  // Fixed, Hz

// AHI_Play tags.
#define AHIP_BeginChannel (AHI_TagBase + 40)
#define AHIP_EndChannel (AHI_TagBase + 41)
#define AHIP_Freq (AHI_TagBase + 50)
#define AHIP_Vol (AHI_TagBase + 51)
#define AHIP_Pan (AHI_TagBase + 52)
#define AHIP_Sound (AHI_TagBase + 53)

// AHI_ControlAudio tags.
#define AHIC_Play (AHI_TagBase + 80)           // 1 starts the mixer and the player hook, 0 stops
#define AHIC_MixFreq_Query (AHI_TagBase + 84)  // data: uint32 * for the mixing rate

// AHI_GetAudioAttrs tags; each data points at a uint32 of the caller (AHIDB_Name: a text buffer of
// AHIDB_BufferLen bytes).
#define AHIDB_AudioID (AHI_TagBase + 100)
#define AHIDB_BufferLen (AHI_TagBase + 122)
#define AHIDB_Realtime (AHI_TagBase + 125)
#define AHIDB_MaxPlaySamples (AHI_TagBase + 126)
#define AHIDB_Name (AHI_TagBaseR + 109)

// AHI_AllocAudioRequest / AHI_AudioRequest tags.
#define AHIR_PubScreenName (AHI_TagBase + 202)
#define AHIR_TitleText (AHI_TagBase + 222)
#define AHIR_InitialLeftEdge (AHI_TagBase + 240)
#define AHIR_InitialTopEdge (AHI_TagBase + 241)
#define AHIR_InitialHeight (AHI_TagBase + 243)
#define AHIR_DoMixFreq (AHI_TagBase + 260)
#define AHIR_FilterTags (AHI_TagBase + 270)  // struct TagItem *: AHIDB_* a mode must match

struct AHIIFace : Interface {
    // Audio allocation. Tag/data pairs end with TAG_END; null when the mode, rate or hardware is
    // not available.
    struct AHIAudioCtrl *AHI_AllocAudioA(const struct TagItem *tags);
    struct AHIAudioCtrl *AHI_AllocAudio(Tag tag, ...);
    uint32 AHI_FreeAudio(struct AHIAudioCtrl *audioCtrl);
    // AHIE_OK, or an error code.
    uint32 AHI_ControlAudioA(struct AHIAudioCtrl *audioCtrl, const struct TagItem *tags);
    uint32 AHI_ControlAudio(struct AHIAudioCtrl *audioCtrl, Tag tag, ...);
    // Mode AHI_INVALID_ID asks about the mode of audioCtrl. TRUE when the mode exists.
    BOOL AHI_GetAudioAttrsA(uint32 id, struct AHIAudioCtrl *audioCtrl, const struct TagItem *tags);
    BOOL AHI_GetAudioAttrs(uint32 id, struct AHIAudioCtrl *audioCtrl, Tag tag, ...);
    uint32 AHI_SampleFrameSize(uint32 sampleType);  // bytes per frame, 0 for an unknown type

    // Sounds: info is a struct AHISampleInfo * for AHIST_SAMPLE and AHIST_DYNAMICSAMPLE.
    uint32 AHI_LoadSound(uint16 sound, uint32 type, APTR info, struct AHIAudioCtrl *audioCtrl);
    void AHI_UnloadSound(uint16 sound, struct AHIAudioCtrl *audioCtrl);

    // Channels. sound AHI_NOSOUND silences the channel; length in frames, negative plays backwards.
    void AHI_SetSound(uint16 channel, uint16 sound, uint32 offset, int32 length,
                      struct AHIAudioCtrl *audioCtrl, uint32 flags);
    void AHI_SetFreq(uint16 channel, uint32 freq, struct AHIAudioCtrl *audioCtrl, uint32 flags);
    void AHI_SetVol(uint16 channel, Fixed volume, sposition pan, struct AHIAudioCtrl *audioCtrl,
                    uint32 flags);
    void AHI_PlayA(struct AHIAudioCtrl *audioCtrl, const struct TagItem *tags);
    void AHI_Play(struct AHIAudioCtrl *audioCtrl, Tag tag, ...);
    // effect points at a record whose first word is its AHIET_* type.
    uint32 AHI_SetEffect(APTR effect, struct AHIAudioCtrl *audioCtrl);

    // The mode requester. AHI_AudioRequest returns TRUE when the user chose a mode; otherwise
    // IoErr() tells why (0 cancelled, ERROR_NO_FREE_STORE, ERROR_NO_MORE_ENTRIES).
    struct AHIAudioModeRequester *AHI_AllocAudioRequestA(const struct TagItem *tags);
    struct AHIAudioModeRequester *AHI_AllocAudioRequest(Tag tag, ...);
    BOOL AHI_AudioRequestA(struct AHIAudioModeRequester *requester, const struct TagItem *tags);
    BOOL AHI_AudioRequest(struct AHIAudioModeRequester *requester, Tag tag, ...);
    void AHI_FreeAudioRequest(struct AHIAudioModeRequester *requester);
};

// DOS error codes the requester leaves in IoErr.
#ifndef ERROR_NO_FREE_STORE
#define ERROR_NO_FREE_STORE 103
#endif
#ifndef ERROR_NO_MORE_ENTRIES
#define ERROR_NO_MORE_ENTRIES 232
#endif
