// The sound engines' own records and steps, shared by the module loader, the player, its effects
// and the stream engine. Not part of the public header: programs reach them through vantel.h.
#pragma once

#include <cstdio>

#include "platform/amiga/exec.h"
#include "port/vantel/include/vantel.h"

extern "C" {

// How a load ended; LoadMOD prints the texts of each refusal and ends the program.
enum ModLoadResult {
    MOD_LOADED = 0,
    MOD_NOT_PROTRACKER, // tag is not "M.K.", or the order table names pattern 255
    MOD_SEEK_FAILED,
    MOD_CALLOC_FAILED,
    MOD_DATA_SHORT,     // the file ends inside the patterns or a sample
    MOD_BYTES_LEFT,     // bytes remain after the sample data
    MOD_READ_ERROR,
};

// Reads an open module file into a cleared record. Refusals return their result and leave what
// was allocated in the record, for FreeMemoryEGL; *reached is the file position at the end.
int mod_loadFile(FILE *file, MODRecord *record, uint32_t *reached);

uint8_t ReadByte(FILE *file);
void mod_readFailed(void);

// One tick; 1 when this tick ended the song.
int mod_playTick(MODRecord *record);

// The stand-alone forms of the steps UpdateNote and UpdateEffect perform.
void mod_playSample(uint16_t channel, uint16_t sound, uint32_t offset, uint32_t length, uint32_t loopStart,
                    uint32_t loopLength);
void mod_setFrequency(uint16_t channel, uint16_t rate);
void mod_setVolume(uint16_t channel, uint32_t volume);
void mod_vibrato(MODRecord *record, uint8_t channel);
void mod_tremolo(MODRecord *record, uint8_t channel);
void mod_tonePortamento(MODRecord *record, uint8_t channel);
// The rate of a period sent at once; a period of 0 or below has no rate and sends nothing.
void mod_sendPeriod(uint16_t channel, int32_t period);
// Plays the channel's current sample from its sample offset.
void mod_playChannelSample(MODRecord *record, uint8_t channel);

// Prints each text followed by a line end to standard error and ends the program with status 1.
[[noreturn]] void mod_fail(const char *first, const char *second);

}  // extern "C"

struct AHIAudioCtrl;

extern "C" {

// The engine StartModule fills: the record the hook last saw, the task to wake at the song's end,
// the player hook AHI calls and the module itself.
struct ModEngine {
    MODRecord *record;
    struct Task *task;
    struct Hook hook;
    MODRecord module;
};
extern struct ModEngine mod_engine;

// The player's AHI handles; IAHI is published for both engines, mod_ahi is what the player holds.
extern struct MsgPort *mod_ahiPort;
extern struct AHIRequest *mod_ahiRequest;
extern struct Device *mod_ahiDevice;
extern struct AHIIFace *mod_ahi;
extern struct AHIAudioCtrl *mod_ahiCtrl;

void OpenSoundDevice(void);
void CloseSoundDevice(void);
void AllocAudio(MODRecord *record);
void FreeAudio(MODRecord *record);
uint32 mod_player_hook(struct Hook *hook, APTR control, APTR message);

}  // extern "C"

extern "C" {

// The stream engine's AHI channel-information record (its first five words, as AHI reads them)
// followed by the engine's handles.
struct AHIStreamState {
    uint32 effectType;
    struct Hook *hook;
    uint16 channelCount;
    uint16 pad;
    uint32 offset0;  // written by AHI while the effect is installed
    int32 requestedRate;
    struct MsgPort *port;
    struct AHIRequest *request;
    struct AHIAudioCtrl *ctrl;
    uint32 bufferSize;
    APTR buffer;
};
extern struct AHIStreamState ahi_stream_state;

// The hook AHI calls with the channel information; its data is the last offset, in frames.
struct AHIStreamHookData {
    struct Hook hook;
    int8 deviceOpen;    // -1 until the device is open, 0 while it is
    uint32 soundLoaded; // 1 until the buffer is loaded as a sound, 0 while it is
};
extern struct AHIStreamHookData ahi_stream_hookdata;
extern struct AHIIFace *ahi_stream_ahi;  // the interface the stream engine obtained

uint32 ahi_stream_hook(struct Hook *hook, APTR control, APTR info);

}  // extern "C"
