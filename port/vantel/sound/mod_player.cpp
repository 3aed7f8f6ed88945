// The module player: AHI calls its hook 50 times a second and each call is one tick of the song.
// The hook runs on the mixer's side while the program runs on; the two meet only in the record's
// playing flag (atomic) and the end signal.

#include <cstdlib>

#include "platform/amiga/ahi.h"
#include "platform/amiga/dos.h"
#include "port/gl4es_options/vantel_options.h"
#include "port/vantel/sound/sound_internal.h"

namespace {

// Plays a loaded module by turning its rows into volume, period and sample commands for AHI's
// channels. StartModule loads the file, opens the device and lets AllocAudio install the timed
// hook; each hook call runs mod_playTick, which hands a row to UpdateNote whenever enough ticks
// have passed. Song position, speed and channel state live in the MODRecord, and effects steer the
// song by changing them there. When the last row has played, the tick clears the playing flag and
// the hook signals the task that called AllocAudio. StopModule then releases audio, device and
// module memory in that order.
const uint32 kEndSignal = 0x10;
// 16.16 fixed point: the upper half, 0x32, is 50.
const Fixed kPlayerRate = 0x320000;  // 50 Hz

// The acquire load pairs with the release store in setPlaying, so a hook that sees the flag set
// also sees everything prepared before it.
bool isPlaying(const MODRecord *record) {
    return __atomic_load_n(&record->playing, __ATOMIC_ACQUIRE) != 0;
}

void setPlaying(MODRecord *record, uint8_t playing) {
    __atomic_store_n(&record->playing, playing, __ATOMIC_RELEASE);
}

// A fine slide keeps the period among the notes the table knows: below 113 the rate leaves what
// the hardware played, and repeated slides would reach 0 and below. A channel without a period has
// nothing to slide.
void finePeriodSlide(MODChannel *ch, int delta) {
    if (ch->period <= 0) return;
    int period = ch->period + delta;
    // A smaller period is a higher pitch. Period 115 with a delta of -5 would be 110 and is held
    // at 113.
    ch->period = static_cast<int16_t>(period < 113 ? 113 : period > 856 ? 856 : period);
}

// Row part of the extended effects (14, sub-command x); row is the row being played, which an
// earlier channel's jump, break or loop may already have moved the record's row away from.
void extendedAtRow(MODRecord *record, MODChannel *ch, uint8_t x, uint8_t y, int16_t row) {
    // x is the high and y the low digit of the parameter; sub-commands without a case change
    // nothing here.
    switch (x) {
    case 1:
        finePeriodSlide(ch, -y);
        break;
    case 2:
        finePeriodSlide(ch, y);
        break;
    case 4:
        ch->waveControl = static_cast<uint8_t>((ch->waveControl & 0xF0) | y);
        break;
    case 5:
        // Stored on the sample, not on the channel, so every channel that looks up a note with
        // this sample afterwards gets the new tuning. A nibble always fits the 16 rows of
        // mod_periods.
        record->samples[ch->sample].finetune = y;
        break;
    case 6:
        // A zero marks the loop's first row, separately for each channel; any other value is the
        // number of repeats.
        if (y == 0) {
            ch->loopRow = static_cast<uint8_t>(row);
        } else if (ch->loopCount == 0) {
            // With y = 2 the first pass sets the count to 2 and jumps back, the second lowers it
            // to 1 and jumps again, the third reaches 0 and goes on: the section is heard three
            // times.
            ch->loopCount = y;
            // One row short of the target, because mod_playTick adds one after UpdateNote returns.
            // A loop to row 0 therefore stores -1.
            record->row = static_cast<int16_t>(ch->loopRow - 1);
        } else if (--ch->loopCount > 0) {
            record->row = static_cast<int16_t>(ch->loopRow - 1);
        }
        break;
    case 7:
        ch->waveControl = static_cast<uint8_t>((ch->waveControl & 0x0F) | (y << 4));
        break;
    case 8:
        ch->panning = y;
        break;
    case 10:
        // Volume stays within 0 to 64: 60 + 8 becomes 64.
        ch->volume = static_cast<uint8_t>(ch->volume + y > 64 ? 64 : ch->volume + y);
        break;
    case 11:
        // Compared before subtracting, since 3 - 5 would wrap to a large value in the unsigned
        // field.
        ch->volume = static_cast<uint8_t>(ch->volume < y ? 0 : ch->volume - y);
        break;
    case 14:
        // Counted in row lengths, not ticks; mod_playTick uses it up before it plays the next row.
        record->patternDelay = y;
        break;
    default:
        break;
    }
}

// Row part of an effect; jumped notes a position jump or pattern break earlier in the row.
void effectAtRow(MODRecord *record, MODChannel *ch, const MODCell *cell, int16_t row, bool *jumped) {
    // Many effects pack two values into the parameter: 0x4A gives x = 4 and y = 10.
    const uint8_t p = cell->parameter, x = p >> 4, y = p & 0x0F;
    switch (cell->effect) {
    case 3:
        // A zero parameter keeps the speed of an earlier row, so a slide can continue without
        // repeating it.
        if (p != 0) ch->portaSpeed = p;
        if (cell->note) ch->portaTarget = static_cast<int16_t>(cell->period);
        break;
    case 4:
        // The two nibbles are remembered independently: 0x05 changes the depth and keeps the
        // speed.
        if (x != 0) ch->vibratoSpeed = x;
        if (y != 0) ch->vibratoDepth = y;
        break;
    case 5:
        if (cell->note) ch->portaTarget = static_cast<int16_t>(cell->period);
        break;
    case 7:
        if (x != 0) ch->tremoloSpeed = x;
        if (y != 0) ch->tremoloDepth = y;
        break;
    case 8:
        ch->panning = p;
        break;
    case 9: {
        uint32_t length = record->samples[ch->sample].length;
        // The parameter counts blocks of 256 bytes, so 0x20 starts at byte 8192. The cap at the
        // sample's length keeps the offset from pointing past its data.
        uint32_t offset = p * 256u;
        ch->sampleOffset = offset > length ? length : offset;
        break;
    }
    case 11:
        // A target beyond the song wraps to its start. The row of -1 becomes 0 when mod_playTick
        // adds one.
        record->orderPos = p >= record->songLength ? 0 : p;
        record->row = -1;
        *jumped = true;
        break;
    case 12:
        ch->volume = p > 64 ? 64 : p;
        break;
    case 13: {
        // The digits are read as decimal although they are stored as nibbles: 0x32 means row 32,
        // kept as 31 for the later increment. Row 0 and anything above 63 lead to the top of the
        // pattern.
        unsigned r = x * 10u + y;
        record->row = static_cast<int16_t>(r >= 1 && r <= 63 ? r - 1 : -1);
        // After a jump in the same row the order is already chosen and only the row is set: a jump
        // to order 5 followed by a break to row 10 lands on order 5, row 10. Two breaks in one row
        // likewise advance the order once.
        if (!*jumped) {
            unsigned next = record->orderPos + 1u;
            record->orderPos = static_cast<uint8_t>(next >= record->songLength ? 0 : next);
        }
        *jumped = true;
        break;
    }
    case 14:
        extendedAtRow(record, ch, x, y, row);
        break;
    case 15:
        // Only values up to 31 are taken as ticks per row. Larger ones are ignored, as the hook's
        // rate is fixed.
        if (p <= 31) record->speed = p;
        break;
    default:
        break;
    }
}

}  // namespace

extern "C" {

// The published interface word that both sound engines set; each engine also keeps its own
// pointer, so closing one can hand the word back to the other.
struct AHIIFace *IAHI = nullptr;
int16_t audio_debug = 0;
int16_t ahi_requester = 0;
// Overrides just the rate picked in the requester; the chosen audio mode is still used.
int16_t ahi_force44100 = 0;
// Stays set after a song has ended by itself, until StopModule releases its resources.
int16_t modEngineActive = 0;
// The rate AHI really mixes at, as AllocAudio reads it back.
uint32_t ahi_mixfreq = 0;
// Starts at the loader's default speed of 6, so the first tick counts to 7 and plays row 0 without
// waiting.
uint8_t mod_tick = 6;

// Static storage for the hook, the module and the task to signal, since AHI keeps using the hook
// after AllocAudio has returned.
struct ModEngine mod_engine;
struct MsgPort *mod_ahiPort = nullptr;
struct AHIRequest *mod_ahiRequest = nullptr;
struct Device *mod_ahiDevice = nullptr;
struct AHIIFace *mod_ahi = nullptr;
struct AHIAudioCtrl *mod_ahiCtrl = nullptr;

// One row per finetune nibble; rows 8 to 15 are the negative tunings, so row 8 begins lower in
// pitch at 907. The columns are three octaves of twelve notes, each octave about half the period
// of the one before: 856, 428, 214. The loader finds a cell's note by its period in row 0, so that
// row's values must stay distinct.
const uint16_t mod_periods[16][36] = {
    {856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453, 428, 404, 381, 360, 339, 320,
     302, 285, 269, 254, 240, 226, 214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113},
    {850, 802, 757, 715, 674, 637, 601, 567, 535, 505, 477, 450, 425, 401, 379, 357, 337, 318,
     300, 284, 268, 253, 239, 225, 213, 201, 189, 179, 169, 159, 150, 142, 134, 126, 119, 113},
    {844, 796, 752, 709, 670, 632, 597, 563, 532, 502, 474, 447, 422, 398, 376, 355, 335, 316,
     298, 282, 266, 251, 237, 224, 211, 199, 188, 177, 167, 158, 149, 141, 133, 125, 118, 112},
    {838, 791, 746, 704, 665, 628, 592, 559, 528, 498, 470, 444, 419, 395, 373, 352, 332, 314,
     296, 280, 264, 249, 235, 222, 209, 198, 187, 176, 166, 157, 148, 140, 132, 125, 118, 111},
    {832, 785, 741, 699, 660, 623, 588, 555, 524, 495, 467, 441, 416, 392, 370, 350, 330, 312,
     294, 278, 262, 247, 233, 220, 208, 196, 185, 175, 165, 156, 147, 139, 131, 124, 117, 110},
    {826, 779, 736, 694, 655, 619, 584, 551, 520, 491, 463, 437, 413, 390, 368, 347, 328, 309,
     292, 276, 260, 245, 232, 219, 206, 195, 184, 174, 164, 155, 146, 138, 130, 123, 116, 109},
    {820, 774, 730, 689, 651, 614, 580, 547, 516, 487, 460, 434, 410, 387, 365, 345, 325, 307,
     290, 274, 258, 244, 230, 217, 205, 193, 183, 172, 163, 154, 145, 137, 129, 122, 115, 109},
    {814, 768, 725, 684, 646, 610, 575, 543, 513, 484, 457, 431, 407, 384, 363, 342, 323, 305,
     288, 272, 256, 242, 228, 216, 204, 192, 181, 171, 161, 152, 144, 136, 128, 121, 114, 108},
    {907, 856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453, 428, 404, 381, 360, 339,
     320, 302, 285, 269, 254, 240, 226, 214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120},
    {900, 850, 802, 757, 715, 675, 636, 601, 567, 535, 505, 477, 450, 425, 401, 379, 357, 337,
     318, 300, 284, 268, 253, 238, 225, 212, 200, 189, 179, 169, 159, 150, 142, 134, 126, 119},
    {894, 844, 796, 752, 709, 670, 632, 597, 563, 532, 502, 474, 447, 422, 398, 376, 355, 335,
     316, 298, 282, 266, 251, 237, 223, 211, 199, 188, 177, 167, 158, 149, 141, 133, 125, 118},
    {887, 838, 791, 746, 704, 665, 628, 592, 559, 528, 498, 470, 444, 419, 395, 373, 352, 332,
     314, 296, 280, 264, 249, 235, 222, 209, 198, 187, 176, 166, 157, 148, 140, 132, 125, 118},
    {881, 832, 785, 741, 699, 660, 623, 588, 555, 524, 494, 467, 441, 416, 392, 370, 350, 330,
     312, 294, 278, 262, 247, 233, 220, 208, 196, 185, 175, 165, 156, 147, 139, 131, 123, 117},
    {875, 826, 779, 736, 694, 655, 619, 584, 551, 520, 491, 463, 437, 413, 390, 368, 347, 328,
     309, 292, 276, 260, 245, 232, 219, 206, 195, 184, 174, 164, 155, 146, 138, 130, 123, 116},
    {868, 820, 774, 730, 689, 651, 614, 580, 547, 516, 487, 460, 434, 410, 387, 365, 345, 325,
     307, 290, 274, 258, 244, 230, 217, 205, 193, 183, 172, 163, 154, 145, 137, 129, 122, 115},
    {862, 814, 768, 725, 684, 646, 610, 575, 543, 513, 484, 457, 431, 407, 384, 363, 342, 323,
     305, 288, 272, 256, 242, 228, 216, 203, 192, 181, 171, 161, 152, 144, 136, 128, 121, 114},
};

// Half a sine wave, from 0 up to 255 at index 16 and down again.
const uint8_t mod_sine[32] = {0,   24,  49,  74,  97,  120, 141, 161, 180, 197, 212,
                              224, 235, 244, 250, 253, 255, 253, 250, 244, 235, 224,
                              212, 197, 180, 161, 141, 120, 97,  74,  49,  24};

// Plays one row: cells must point to the row's first cell, with one cell per channel after it.
// Each channel first takes over sample and note, then the effect, and only then is the result
// sent, so an effect such as a set volume already counts for the note it stands beside.
void UpdateNote(MODRecord *record, MODCell *cells) {
    if (record == nullptr || cells == nullptr) mod_fail("UpdateNote() failed", nullptr);
    bool jumped = false;
    // Kept aside because an effect on one channel may move record->row before the next channel has
    // been handled.
    const int16_t row = record->row;
    for (uint8_t c = 0; c < record->channelCount && c < MOD_CHANNELS; c++) {
        const MODCell *cell = &cells[c];
        MODChannel *ch = &record->channels[c];
        const bool noteDelay = cell->effect == 14 && (cell->parameter >> 4) == 13;
        // These effects glide towards the note, so it neither replaces the current period nor
        // restarts the sample.
        const bool toPorta = cell->effect == 3 || cell->effect == 5;
        // A sample offset holds for its own row only.
        ch->sampleOffset = 0;
        // Sample 0 means the cell names none and the channel keeps its last one. Numbers count
        // from 1 in the file and from 0 in the record.
        if (cell->sample >= 1) {
            ch->sample = static_cast<uint8_t>(cell->sample - 1);
            if (!noteDelay) ch->volume = record->samples[ch->sample].volume;
        }
        if (cell->note) {
            // The low nibble of waveControl is the vibrato's and the high one the tremolo's; a
            // value above 3 lets the wave run on across notes. With 0x40 a new note restarts the
            // vibrato but not the tremolo.
            if ((ch->waveControl & 0x0F) <= 3) ch->vibratoPos = 0;
            if (ch->waveControl <= 0x3F) ch->tremoloPos = 0;
            if (!toPorta) {
                // Note index 12 gives 428 at finetune 0 and 453 at finetune 8. The mask keeps the
                // row inside the table.
                ch->period = static_cast<int16_t>(mod_periods[record->samples[ch->sample].finetune & 0x0F][cell->noteIndex]);
            }
            ch->sampleOffset = 0;
        }
        if (cell->effect != 0 || cell->parameter != 0) {
            effectAtRow(record, ch, cell, row, &jumped);
            if (noteDelay) continue;
        }
        if (cell->effect != 7) mod_setVolume(c, ch->volume);
        mod_sendPeriod(c, ch->period);
        if (cell->note && !toPorta) mod_playChannelSample(record, c);
    }
}

// Advances the song by one tick and returns 1 only on the tick that ends it, which the hook turns
// into the signal.
int mod_playTick(MODRecord *record) {
    // Past the song's end (or a row a caller set by hand) there is no row to read, and after
    // FreeMemoryEGL no pattern.
    if (record->patterns == nullptr || record->orderPos >= MOD_ORDERS || record->row < 0 || record->row >= MOD_ROWS) {
        return 0;
    }
    mod_tick++;
    record->pattern = record->orders[record->orderPos];
    // At speed 6 and 50 ticks a second a row lasts 120 ms.
    if (mod_tick < record->speed) return 0;
    mod_tick = 0;
    // The row number has already moved on when a delay is set. A delay of 2 on row 4 lets two row
    // lengths pass here before row 5 is played.
    if (record->patternDelay > 0) {
        record->patternDelay--;
    } else {
        // The loader counts patterns up to the highest number in the whole order table, so any
        // order names a pattern that exists.
        MODCell *pattern = record->patterns[record->pattern];
        UpdateNote(record, pattern + record->row * record->channelCount);
        record->row++;
    }
    // Reached only by running off a pattern's end, since jumps and breaks set a lower row. They
    // also wrap within the song, so a module that jumps back to its start plays until it is
    // stopped.
    if (record->row > 63) {
        record->orderPos++;
        if (record->orderPos >= record->songLength) {
            // Cleared before returning, so later hook calls stop at the flag and the end is
            // reported once.
            setPlaying(record, 0);
            return 1;
        }
        record->pattern = record->orders[record->orderPos];
        record->row = 0;
    }
    return 0;
}

// Plays a single tick for a caller that does its own timing. It sends no signal, so such a caller
// learns of the end from the playing flag.
void PlayMOD(MODRecord *record) {
    if (record == nullptr) mod_fail("PlayMOD() failed", nullptr);
    mod_playTick(record);
}

uint32 mod_player_hook(struct Hook *hook, APTR control, APTR message) {
    (void)message;
    if (hook == nullptr || control == nullptr) return 0;
    MODRecord *record = static_cast<MODRecord *>(static_cast<struct AHIAudioCtrl *>(control)->ahiac_UserData);
    // AHI can call the hook before AllocAudio has attached the record.
    if (record == nullptr) return 0;
    mod_engine.record = record;
    mod_engine.task = static_cast<struct Task *>(hook->h_Data);
    if (!isPlaying(record)) return 0;
    // Sent only when the song ends by itself; StopModule clears the flag without a signal.
    if (mod_playTick(record) && mod_engine.task != nullptr) IExec->Signal(mod_engine.task, kEndSignal);
    return 0;
}

// Each failure here ends the program through exit, so a return means that device and interface are
// both usable.
void OpenSoundDevice(void) {
    mod_ahiPort = IExec->CreateMsgPort();
    if (mod_ahiPort == nullptr) mod_fail("CreateMsgPort() failed", "OpenSoundDevice() failed");
    mod_ahiRequest = reinterpret_cast<struct AHIRequest *>(IExec->CreateIORequest(mod_ahiPort, sizeof(struct AHIRequest)));
    if (mod_ahiRequest == nullptr) mod_fail("CreateIORequest() failed", "OpenSoundDevice() failed");
    mod_ahiRequest->ahir_Version = 4;
    if (IExec->OpenDevice(AHINAME, AHI_NO_UNIT, reinterpret_cast<struct IORequest *>(mod_ahiRequest), 0) != 0) {
        fprintf(stderr, "Unable to open %s version 4.x\n", AHINAME);
        mod_fail("OpenDevice() failed", "OpenSoundDevice() failed");
    }
    // Doubles as the mark that the device was opened, which CloseSoundDevice tests.
    mod_ahiDevice = mod_ahiRequest->ahir_Std.io_Device;
    mod_ahi = reinterpret_cast<struct AHIIFace *>(
        IExec->GetInterface(reinterpret_cast<struct Library *>(mod_ahiDevice), "main", 1, nullptr));
    if (mod_ahi == nullptr) {
        fputs("Unable to obtain AHI's main interface\n", stderr);
        exit(1);
    }
    IAHI = mod_ahi;
    if (audio_debug) puts("OpenSoundDevice() ........................................... [ OK ]");
}

void CloseSoundDevice(void) {
    if (mod_ahiDevice != nullptr) IExec->CloseDevice(reinterpret_cast<struct IORequest *>(mod_ahiRequest));
    if (mod_ahiRequest != nullptr) IExec->DeleteIORequest(reinterpret_cast<struct IORequest *>(mod_ahiRequest));
    if (mod_ahiPort != nullptr) IExec->DeleteMsgPort(mod_ahiPort);
    if (mod_ahi != nullptr) IExec->DropInterface(mod_ahi);
    // The stream engine may hold the published word too (the device may hand both engines the
    // same interface); the stream that still plays keeps its own in it.
    if (IAHI == mod_ahi) IAHI = ahi_stream_ahi;
    mod_ahi = nullptr;
    mod_ahiDevice = nullptr;
    mod_ahiRequest = nullptr;
    mod_ahiPort = nullptr;
    if (audio_debug) puts("CloseSoundDevice() .......................................... [ OK ]");
}

// Expects an open sound device and a loaded record. The calling task is the one that will get the
// end signal, so it should be the task that waits for it.
void AllocAudio(MODRecord *record) {
    if (record == nullptr) mod_fail("AllocAudio() failed", nullptr);
    struct AHIAudioModeRequester *requester = nullptr;
    if (ahi_requester) {
        if (audio_debug) puts("AHI audio Requester ACTIVATED................................ [ OK ]");
        requester = IAHI->AHI_AllocAudioRequest(
            AHIR_PubScreenName, (uintptr_t) nullptr, AHIR_InitialLeftEdge, (uintptr_t)50, AHIR_InitialTopEdge,
            (uintptr_t)400, AHIR_InitialHeight, (uintptr_t)400, AHIR_TitleText,
            (uintptr_t) "Please select AHI audio driver and mixing rate", AHIR_DoMixFreq, (uintptr_t)1, TAG_END);
        if (requester == nullptr) mod_fail("AHI_AllocAudioRequest() failed", "AllocAudio() failed");
        // Limits the choice to modes that can play in real time.
        struct TagItem filter[] = {{AHIDB_Realtime, 1}, {TAG_END, 0}};
        if (!IAHI->AHI_AudioRequest(requester, AHIR_FilterTags, (uintptr_t)filter, TAG_END)) {
            // A false result covers both errors and a cancelled requester, and only the DOS error
            // code tells them apart. Any code not listed counts as a cancel.
            int32 error = IDOS->IoErr();
            const char *why = error == ERROR_NO_FREE_STORE     ? "AHI ran out of memory!"
                              : error == ERROR_NO_MORE_ENTRIES ? "No available modes!"
                                                               : "User selected [ Cancel ]";
            fprintf(stderr, "%s\n", why);
            // Released by hand before mod_fail, which exits and does not come back.
            IAHI->AHI_FreeAudioRequest(requester);
            CloseSoundDevice();
            FreeMemoryEGL(record);
            mod_fail("AHI_AudioRequest() failed", "AllocAudio() failed");
        }
    } else if (audio_debug) {
        puts("AHI audio Requester DISABLED................................. [ OK ]");
    }

    mod_engine.hook.h_MinNode.mln_Succ = nullptr;
    mod_engine.hook.h_MinNode.mln_Pred = nullptr;
    mod_engine.hook.h_Entry = mod_player_hook;
    mod_engine.hook.h_SubEntry = nullptr;
    // FindTask with null returns the calling task; the hook reads it back from h_Data as the task
    // to signal.
    mod_engine.hook.h_Data = IExec->FindTask(nullptr);

    uint32 mode = requester != nullptr ? requester->ahiam_AudioID : AHI_DEFAULT_ID;
    uint32 rate = requester != nullptr && !ahi_force44100 ? requester->ahiam_MixFreq : 44100;
    // Asking for the same player rate as minimum and maximum fixes the tick at 50 Hz, on which the
    // song's tempo rests.
    mod_ahiCtrl = IAHI->AHI_AllocAudio(AHIA_AudioID, (uintptr_t)mode, AHIA_MixFreq, (uintptr_t)rate, AHIA_Channels,
                                       (uintptr_t)record->channelCount, AHIA_Sounds, (uintptr_t)MOD_SAMPLES,
                                       AHIA_PlayerFunc, (uintptr_t)&mod_engine.hook, AHIA_PlayerFreq,
                                       (uintptr_t)kPlayerRate, AHIA_MinPlayerFreq, (uintptr_t)kPlayerRate,
                                       AHIA_MaxPlayerFreq, (uintptr_t)kPlayerRate, TAG_END);
    if (mod_ahiCtrl == nullptr) mod_fail("AHI_AllocAudio() failed", "AllocAudio() failed");
    if (requester != nullptr) IAHI->AHI_FreeAudioRequest(requester);
    // Must be set before playback starts, because the hook finds its record here.
    mod_ahiCtrl->ahiac_UserData = record;

    if (IAHI->AHI_ControlAudio(mod_ahiCtrl, AHIC_MixFreq_Query, (uintptr_t)&ahi_mixfreq, TAG_END) != AHIE_OK) {
        mod_fail("AHI_ControlAudio() failed", "AllocAudio() failed");
    }
    uint32 frame = IAHI->AHI_SampleFrameSize(AHIST_M8S);
    // Sound numbers equal sample indexes, so a channel's sample number can be used directly. Empty
    // samples leave their number without a sound.
    for (uint16 i = 0; i < MOD_SAMPLES; i++) {
        MODSample *s = &record->samples[i];
        if (s->length == 0) continue;
        // AHI plays from the record's own sample memory, which therefore has to outlive the audio
        // control.
        struct AHISampleInfo info = {AHIST_M8S, s->data, frame == 0 ? s->length : s->length / frame};
        if (IAHI->AHI_LoadSound(i, AHIST_SAMPLE, &info, mod_ahiCtrl) != AHIE_OK) {
            mod_fail("AHI_LoadSound() failed", "AllocAudio() failed");
        }
    }
    if (IAHI->AHI_ControlAudio(mod_ahiCtrl, AHIC_Play, (uintptr_t)1, TAG_END) != AHIE_OK) {
        mod_fail("AHI_ControlAudio() failed", "AllocAudio() failed");
    }
    // Raised last, so hook calls that arrive during the setup return without touching the song.
    setPlaying(record, 1);
    if (audio_debug) puts("AllocAudio() ................................................ [ OK ]");
}

// Stops playback before unloading. The record must still hold the sample lengths AllocAudio saw,
// because they decide which sounds were loaded.
void FreeAudio(MODRecord *record) {
    if (record == nullptr) mod_fail("FreeAudio() failed", nullptr);
    if (mod_ahiCtrl != nullptr && IAHI != nullptr) {
        if (IAHI->AHI_ControlAudio(mod_ahiCtrl, AHIC_Play, (uintptr_t)0, TAG_END) != AHIE_OK) {
            mod_fail("AHI_ControlAudio() failed", "FreeAudio() failed");
        }
        for (uint16 i = 0; i < MOD_SAMPLES; i++) {
            if (record->samples[i].length > 0) IAHI->AHI_UnloadSound(i, mod_ahiCtrl);
        }
        IAHI->AHI_FreeAudio(mod_ahiCtrl);
    }
    mod_ahiCtrl = nullptr;
    if (audio_debug) puts("FreeAudio() ................................................. [ OK ]");
}

void StartModule(const char *path) {
    // The options only switch these flags on; a flag set earlier stays set when its option is off.
    if (options.envyht == 1) ahi_force44100 = 1;
    if (options.audiodebug == 1) audio_debug = 1;
    if (options.ahirequest == 1) ahi_requester = 1;
    // A new song replaces the one that plays (or has ended and not been stopped): two controls
    // would drive the one record, and the first control, device and patterns would be lost.
    if (modEngineActive) StopModule(nullptr);
    if (audio_debug) puts("*********Starting AHI Internal Engine for VANTEL --DEBUG--*********\n\n");
    modEngineActive = 1;
    // LoadMOD clears the whole record first, pointers included, so an earlier song's memory must
    // have been freed by now.
    LoadMOD(path, &mod_engine.module);
    if (audio_debug) printf("VANTEL AHI engine loading a sound MODULE named : ==> %s <==\n\n\n", path);
    OpenSoundDevice();
    // Each song's first row plays on its first tick, as the first song's does, whatever tick the
    // song before it ended on.
    mod_tick = 6;
    // Clears an end signal left from an earlier song, which would make a wait for this one return
    // at once.
    IExec->SetSignal(0, kEndSignal);
    AllocAudio(&mod_engine.module);
}

// The order matters: the control is freed while the interface is still held, and the sample memory
// goes last because AHI plays from it. With no song started the handles are null and the steps
// have nothing to release.
int32_t StopModule(void *unused) {
    (void)unused;
    setPlaying(&mod_engine.module, 0);
    FreeAudio(&mod_engine.module);
    if (audio_debug) puts("MOD finished to play......................................... [ OK ]");
    CloseSoundDevice();
    FreeMemoryEGL(&mod_engine.module);
    modEngineActive = 0;
    if (audio_debug) puts("\n\n*********END AHI Internal Engine for VANTEL --DEBUG--*********\n\n\n\n");
    return 0;
}

}  // extern "C"
