// The effects between rows and the AHI channel steps the player is made of. Every AHI call goes
// through IAHI with the player's audio control; without them (no audio allocated) a step changes
// only the record.

#include "platform/amiga/ahi.h"
#include "port/vantel/sound/sound_internal.h"

namespace {

// The sum arrives as an int so that a negative or too large result is still visible here: 60 + 15
// gives 75 and is held at 64, while 3 - 5 gives 0 rather than wrapping to 254.
uint8_t clampVolume(int volume) {
    return static_cast<uint8_t>(volume < 0 ? 0 : volume > 64 ? 64 : volume);
}

// Gives a magnitude from 0 to 255. The modulo keeps the table index within 0..31 whatever the
// position holds, and waveform 3 shares the sine with 0.
uint8_t waveValue(uint8_t pos, uint8_t waveform) {
    switch (waveform) {
    case 1:
        return static_cast<uint8_t>((pos % 32) * 8);
    case 2:
        return 255;
    default:
        return mod_sine[pos % 32];
    }
}

// Positions run 0..31 and wrap to the negative half as the wave tables expect.
uint8_t nextPosition(uint8_t pos, uint8_t speed) {
    uint8_t next = static_cast<uint8_t>(pos + speed);
    return next > 31 ? static_cast<uint8_t>(next - 64) : next;
}

// The upper nibble raises and the lower one lowers, and both count when both are set: 0x52 adds 3.
// The result is stored, so the next tick slides on from it.
void volumeSlide(MODRecord *record, uint8_t c, uint8_t parameter) {
    MODChannel *ch = &record->channels[c];
    ch->volume = clampVolume(ch->volume + (parameter >> 4) - (parameter & 0x0F));
    mod_setVolume(c, ch->volume);
}

bool audioReady() {
    return IAHI != nullptr && mod_ahiCtrl != nullptr;
}

}  // namespace

extern "C" {

// Period 428 gives 7093789 / 856, or 8287. Zero and negative periods are caught before the
// division, and periods of 54 and below would pass 65535, so they are capped.
uint16_t mod_periodToRate(int32_t period) {
    if (period <= 0) return 0;
    float rate = 7093789.0f / (2.0f * static_cast<float>(period));
    return rate >= 65535.0f ? 65535 : static_cast<uint16_t>(rate);
}

void mod_setFrequency(uint16_t channel, uint16_t rate) {
    if (audioReady()) IAHI->AHI_SetFreq(channel, rate, mod_ahiCtrl, AHISF_IMM);
}

// A channel that has had no note yet has period 0; it is skipped rather than set to a rate of 0.
void mod_sendPeriod(uint16_t channel, int32_t period) {
    if (period > 0) mod_setFrequency(channel, mod_periodToRate(period));
}

// Full volume 64 times 1024 is 0x10000, which is 1.0 in AHI's 16.16 format. Channels 0 and 3 go to
// one side, 1 and 2 to the other.
void mod_setVolume(uint16_t channel, uint32_t volume) {
    if (channel > 3 || !audioReady()) return;
    Fixed pan = channel == 0 || channel == 3 ? 0x10000 : 0;
    IAHI->AHI_SetVol(channel, static_cast<Fixed>(volume * 1024), pan, mod_ahiCtrl, AHISF_IMM);
}

void mod_playSample(uint16_t channel, uint16_t sound, uint32_t offset, uint32_t length, uint32_t loopStart,
                    uint32_t loopLength) {
    // This also catches empty samples and an offset clipped to the sample's length; the channel's
    // current sound is then left alone.
    if (offset >= length || !audioReady()) return;
    IAHI->AHI_SetSound(channel, sound, offset, static_cast<int32>(length - offset), mod_ahiCtrl, AHISF_IMM);
    // Without AHISF_IMM the change waits for the current sound to end, so a sample without a loop
    // falls silent instead of repeating. A loop longer than 2 bytes takes the place of this
    // silence.
    IAHI->AHI_SetSound(channel, AHI_NOSOUND, 0, 0, mod_ahiCtrl, AHISF_NONE);
    if (loopLength > 2) {
        IAHI->AHI_SetSound(channel, sound, loopStart, static_cast<int32>(loopLength), mod_ahiCtrl, AHISF_NONE);
    }
}

void mod_playChannelSample(MODRecord *record, uint8_t c) {
    const MODChannel *ch = &record->channels[c];
    const MODSample *s = &record->samples[ch->sample];
    mod_playSample(c, ch->sample, ch->sampleOffset, s->length, s->loopStart, s->loopLength);
}

// The swing goes into the period that is sent, not into ch->period, so it does not build up. Wave
// 255 at depth 8 gives 2040 >> 7 = 15, times 4 = 60 period units.
void mod_vibrato(MODRecord *record, uint8_t c) {
    MODChannel *ch = &record->channels[c];
    uint8_t wave = waveValue(ch->vibratoPos, ch->waveControl & 3);
    mod_sendPeriod(c, ch->period + 4 * ((wave * ch->vibratoDepth) >> 7));
    ch->vibratoPos = nextPosition(ch->vibratoPos, ch->vibratoSpeed);
}

// Uses the high nibble of waveControl, and leaves ch->volume as it was: volume 40, wave 255 and
// depth 4 send 40 + 15 = 55.
void mod_tremolo(MODRecord *record, uint8_t c) {
    MODChannel *ch = &record->channels[c];
    uint8_t wave = waveValue(ch->tremoloPos, (ch->waveControl >> 4) & 3);
    mod_setVolume(c, clampVolume(ch->volume + ((wave * ch->tremoloDepth) >> 6)));
    ch->tremoloPos = nextPosition(ch->tremoloPos, ch->tremoloSpeed);
}

// Steps towards the target without passing it: from 428 to 404 at speed 10 it gives 418, 408, 404.
void mod_tonePortamento(MODRecord *record, uint8_t c) {
    MODChannel *ch = &record->channels[c];
    if (ch->period < ch->portaTarget) {
        int period = ch->period + ch->portaSpeed;
        ch->period = static_cast<int16_t>(period > ch->portaTarget ? ch->portaTarget : period);
    } else if (ch->period > ch->portaTarget) {
        int period = ch->period - ch->portaSpeed;
        ch->period = static_cast<int16_t>(period < ch->portaTarget ? ch->portaTarget : period);
    }
    mod_sendPeriod(c, ch->period);
}

// Does the part of an effect that repeats between rows, working from the speeds, depths and slide
// target that UpdateNote stored in the channel.
void UpdateEffect(MODRecord *record, MODCell *cells, uint8_t tick) {
    if (record == nullptr || cells == nullptr) mod_fail("UpdateEffect() failed", nullptr);
    for (uint8_t c = 0; c < record->channelCount && c < MOD_CHANNELS; c++) {
        const MODCell *cell = &cells[c];
        MODChannel *ch = &record->channels[c];
        const uint8_t p = cell->parameter, x = p >> 4, y = p & 0x0F;
        switch (cell->effect) {
        case 0:
            // Effect 0 with parameter 0 is a cell without an effect.
            if (p == 0) break;
            mod_sendPeriod(c, ch->period + (tick % 3 == 0 ? 0 : tick % 3 == 1 ? x : y));
            break;
        case 1: {
            int period = ch->period - p;
            // A smaller period is a higher pitch; 120 - 10 = 110 is held at 113, the shortest
            // period of finetune row 0.
            ch->period = static_cast<int16_t>(period <= 112 ? 113 : period);
            mod_sendPeriod(c, ch->period);
            break;
        }
        case 2: {
            int period = ch->period + p;
            ch->period = static_cast<int16_t>(period > 856 ? 856 : period);
            mod_sendPeriod(c, ch->period);
            break;
        }
        case 3:
            mod_tonePortamento(record, c);
            break;
        case 4:
            mod_vibrato(record, c);
            break;
        case 5:
            // The parameter belongs to the volume slide here, so the portamento runs on its stored
            // speed; effect 6 treats vibrato the same way.
            mod_tonePortamento(record, c);
            volumeSlide(record, c, p);
            break;
        case 6:
            mod_vibrato(record, c);
            volumeSlide(record, c, p);
            break;
        case 7:
            mod_tremolo(record, c);
            break;
        case 10:
            volumeSlide(record, c, p);
            break;
        case 14:
            // The test for y != 0 must come before the modulo, which would otherwise divide by
            // zero. With y = 3 the sample restarts on ticks 0, 3 and 6.
            if (x == 9 && y != 0 && tick % y == 0) {
                mod_playChannelSample(record, c);
            } else if (x == 12 && tick == y) {
                ch->volume = 0;
                mod_setVolume(c, 0);
            } else if (x == 13 && tick == y) {
                // UpdateNote left this note unsent, so its volume, period and sample start are all
                // made up for here on tick y. Cells number samples from 1.
                if (cell->sample >= 1) ch->volume = record->samples[cell->sample - 1].volume;
                mod_sendPeriod(c, ch->period);
                mod_setVolume(c, ch->volume);
                mod_playChannelSample(record, c);
            }
            break;
        default:
            break;
        }
    }
}

}  // extern "C"
