// A module file as a user hands it over: the loader either refuses it with one of its reasons or
// loads a record whose every count and index is bounded; then a bounded run of the player, rows and
// effects between rows, must keep each AHI call inside the sounds it loaded. The AHI interface
// below checks every call instead of playing it; Exec and DOS are never reached (nothing opens the
// device), so their entry points end the run if they are.
//
// Built from the player's sources alone:
//   clang++ -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
//     -I. fuzz/fuzz_mod_loader.cpp port/vantel/sound/mod_loader.cpp port/vantel/sound/mod_player.cpp \
//     port/vantel/sound/mod_effects.cpp -o build-fuzz/fuzz_mod_loader
//   VELKARN_FUZZ_SEEDS=corpus build-fuzz/fuzz_mod_loader     (writes the seeds and exits)
//   build-fuzz/fuzz_mod_loader corpus -max_len=20000 -runs=10000000

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/amiga/ahi.h"
#include "platform/amiga/dos.h"
#include "port/gl4es_options/vantel_options.h"
#include "port/vantel/sound/sound_internal.h"
#include "tests/port/vantel/sound/mod_builder.h"

struct vantel_options_t options = {};
struct ExecIFace *IExec = nullptr;
struct DOSIFace *IDOS = nullptr;
// The stream engine is not built in: it never holds an interface here.
struct AHIIFace *ahi_stream_ahi = nullptr;

namespace {

// At the starting speed of 6 ticks a row this is 100 rows, over one and a half patterns. The bound
// also ends songs that loop forever.
const int kTicks = 600;  // twelve seconds of song: jumps, loops and delays recur within it

[[noreturn]] void Broken(const char *rule, const std::string &detail = "") {
    fprintf(stderr, "rule broken: %s %s\n", rule, detail.c_str());
    abort();
}

// The do-while makes the macro one statement, so it can stand in an unbraced if or for. The detail
// is evaluated only on failure, and ## drops the comma when none is given.
#define CHECK(condition, ...)                              \
    do {                                                   \
        if (!(condition)) Broken(#condition, ##__VA_ARGS__); \
    } while (0)

// AHI_SetSound reads the sample lengths through this pointer, so it must be set before the first
// tick.
const MODRecord *current = nullptr;
struct AHIIFace checkedAhi;
struct AHIAudioCtrl checkedCtrl = {nullptr};

// Being noreturn, it lets the stubs below that have a result end without a return statement.
[[noreturn]] void Unreached(const char *what) { Broken("not reached without a device", what); }

void CheckRecord(const MODRecord &r, const uint8_t *data, size_t size) {
    CHECK(r.fileSize == size);
    CHECK(r.channelCount == 4);
    CHECK(r.songLength <= 128);
    CHECK(r.speed == 6 && r.orderPos == 0 && r.row == 0 && r.playing == 0);
    uint8_t highest = 0;
    // Looks at all 128 orders, not just the first songLength ones. An order of 255 must have been
    // refused, so patternCount is at most 255.
    for (int i = 0; i < 128; i++) highest = r.orders[i] > highest ? r.orders[i] : highest;
    CHECK(highest != 255 && r.patternCount == highest + 1);
    CHECK(memcmp(data + 1080, "M.K.", 4) == 0);
    // The header is 20 bytes of title, 31 samples of 30, 2 single bytes, 128 orders and the 4-byte
    // tag: 1084. A pattern is 64 rows of 4 channels of 4 bytes. One pattern and 2000 bytes of
    // samples thus need exactly 4108 bytes, and neither a cut-off file nor trailing bytes may
    // load.
    size_t expected = 1084 + 1024u * r.patternCount;
    for (const MODSample &s : r.samples) {
        CHECK(s.finetune <= 15 && s.volume <= 64);
        // A loopLength of 0 means no loop, and loopStart is then not checked.
        CHECK(s.loopLength == 0 || s.loopStart + s.loopLength <= s.length);
        CHECK((s.length > 0) == (s.data != nullptr));
        expected += s.length;
    }
    CHECK(expected == size, std::to_string(expected) + " != " + std::to_string(size));
    for (unsigned p = 0; p < r.patternCount; p++) {
        for (int c = 0; c < 64 * 4; c++) {
            const MODCell &cell = r.patterns[p][c];
            CHECK(cell.sample <= 31 && cell.effect <= 15 && cell.period <= 0x0FFF);
            // A cell marked as a note must match one of the 36 periods of the finetune 0 row
            // exactly. Other 12-bit periods may occur, but only in cells without the mark.
            CHECK(!cell.note || (cell.noteIndex < 36 && mod_periods[0][cell.noteIndex] == cell.period));
        }
    }
}

}  // namespace

// ---- ahi.device, checking each call against the module the run loaded ----

void AHIIFace::AHI_SetSound(uint16 channel, uint16 sound, uint32 offset, int32 length, struct AHIAudioCtrl *ctrl,
                            uint32 flags) {
    // Flags may be 0 here, which in AHI queues the sound behind the one playing; frequency and
    // volume changes must be immediate.
    CHECK(ctrl == &checkedCtrl && channel < 4 && flags <= AHISF_IMM);
    // Has to come before the range check, as this value stops the channel and is no index into the
    // samples.
    if (sound == AHI_NOSOUND) return;
    CHECK(sound < 31);
    const MODSample &s = current->samples[sound];
    CHECK(s.length > 0, "a sound that was never loaded");
    // The length is signed, so it is tested first; the sum is made in 64 bits so that it cannot
    // wrap. In a 30-byte sample, offset 20 with length 10 is allowed and length 11 is not.
    CHECK(length > 0 && offset < s.length && static_cast<uint64_t>(offset) + length <= s.length,
          std::to_string(offset) + "+" + std::to_string(length) + " of " + std::to_string(s.length));
}

void AHIIFace::AHI_SetFreq(uint16 channel, uint32 freq, struct AHIAudioCtrl *ctrl, uint32 flags) {
    CHECK(ctrl == &checkedCtrl && channel < 4 && flags == AHISF_IMM);
    CHECK(freq > 0 && freq <= 65535);
}

void AHIIFace::AHI_SetVol(uint16 channel, Fixed volume, sposition pan, struct AHIAudioCtrl *ctrl, uint32 flags) {
    CHECK(ctrl == &checkedCtrl && channel < 4 && flags == AHISF_IMM);
    CHECK(volume >= 0 && volume <= 0x10000);
    // Channels 0 and 3 go fully right and 1 and 2 fully left, as AHI counts panning from 0 at the
    // left to 0x10000 at the right.
    CHECK(pan == ((channel == 0 || channel == 3) ? 0x10000 : 0));
}

struct AHIAudioCtrl *AHIIFace::AHI_AllocAudio(Tag, ...) { Unreached("AHI_AllocAudio"); }
uint32 AHIIFace::AHI_FreeAudio(struct AHIAudioCtrl *) { Unreached("AHI_FreeAudio"); }
uint32 AHIIFace::AHI_ControlAudio(struct AHIAudioCtrl *, Tag, ...) { Unreached("AHI_ControlAudio"); }
uint32 AHIIFace::AHI_SampleFrameSize(uint32) { Unreached("AHI_SampleFrameSize"); }
uint32 AHIIFace::AHI_LoadSound(uint16, uint32, APTR, struct AHIAudioCtrl *) { Unreached("AHI_LoadSound"); }
void AHIIFace::AHI_UnloadSound(uint16, struct AHIAudioCtrl *) { Unreached("AHI_UnloadSound"); }
struct AHIAudioModeRequester *AHIIFace::AHI_AllocAudioRequest(Tag, ...) { Unreached("AHI_AllocAudioRequest"); }
BOOL AHIIFace::AHI_AudioRequest(struct AHIAudioModeRequester *, Tag, ...) { Unreached("AHI_AudioRequest"); }
void AHIIFace::AHI_FreeAudioRequest(struct AHIAudioModeRequester *) { Unreached("AHI_FreeAudioRequest"); }

struct MsgPort *ExecIFace::CreateMsgPort() { Unreached("CreateMsgPort"); }
void ExecIFace::DeleteMsgPort(struct MsgPort *) { Unreached("DeleteMsgPort"); }
struct IORequest *ExecIFace::CreateIORequest(struct MsgPort *, uint32) { Unreached("CreateIORequest"); }
void ExecIFace::DeleteIORequest(struct IORequest *) { Unreached("DeleteIORequest"); }
int8 ExecIFace::OpenDevice(CONST_STRPTR, uint32, struct IORequest *, uint32) { Unreached("OpenDevice"); }
void ExecIFace::CloseDevice(struct IORequest *) { Unreached("CloseDevice"); }
struct Interface *ExecIFace::GetInterface(struct Library *, CONST_STRPTR, uint32, struct TagItem *) {
    Unreached("GetInterface");
}
void ExecIFace::DropInterface(struct Interface *) { Unreached("DropInterface"); }
struct Task *ExecIFace::FindTask(CONST_STRPTR) { Unreached("FindTask"); }
void ExecIFace::Signal(struct Task *, uint32) { Unreached("Signal"); }
uint32 ExecIFace::SetSignal(uint32, uint32) { Unreached("SetSignal"); }
int32 DOSIFace::IoErr() { Unreached("IoErr"); }

namespace {

mod_builder::Module SeedModule(int variant) {
    mod_builder::Module m = mod_builder::Basic();
    m.samples[2] = {"loop", 20, 5, 30, 4, 10, {}};
    m.samples[30] = {"last", 8, 0xF, 64, 7, 4, {}};
    m.songLength = static_cast<uint8_t>(2 + variant % 3);
    m.orders[2] = 1;
    m.orders[3] = 0;
    // Every effect and sub-command on some channel, with notes and without.
    for (int e = 0; e < 16; e++) {
        for (int x = 0; x < 16; x++) {
            // For e = 14, x = 1 and variant 0 this gives row 33 and channel 3, in pattern 1, with
            // note index 27, sample 1 and parameter 0x11.
            int row = (e * 16 + x) % 64, channel = (e + x + variant) % 4;
            int note = (e + x) % 3 == 0 ? mod_periods[0][(e * 7 + x) % 36] : 0;
            int sample = (x + variant) % 4 == 0 ? 0 : 1 + (x + e) % 3;
            // Effect 14 carries its sub-command in the high four bits, so x goes there. For the
            // others, x * 17 repeats x in both halves, shifted by the variant.
            int parameter = e == 14 ? x << 4 | ((x + variant) % 16) : (x * 17 + variant * 5) % 256;
            // Effects 11 and 13 are the position jump and pattern break; small parameters keep
            // their targets among the first orders and rows.
            if (e == 11 || e == 13) parameter %= 8;
            m.cell((e + x) % 2, row, channel, sample, note, e, parameter);
        }
    }
    return m;
}

// The effects that move the row or hold it, in one row on every channel at once: jumps, breaks,
// loop starts and loop ends, pattern delays and note delays, in every order over the channels,
// row by row, with parameters that reach back, forward and past the song.
mod_builder::Module RowMoverModule(int variant) {
    static const int kMovers[][2] = {{11, 0}, {11, 1}, {11, 0x7F}, {13, 0x00}, {13, 0x32}, {13, 0x63}, {14, 0x60},
                                     {14, 0x61}, {14, 0x63}, {14, 0xE1}, {14, 0xD2}, {15, 1}};
    const int kinds = sizeof kMovers / sizeof kMovers[0];
    mod_builder::Module m = mod_builder::Basic();
    const int patterns = 2 + variant % 2;
    m.songLength = static_cast<uint8_t>(patterns + variant % 3);
    for (int i = 0; i < m.songLength; i++) m.orders[i] = static_cast<uint8_t>((i + variant) % patterns);
    int combination = variant * 131;
    for (int p = 0; p < patterns; p++) {
        for (int row = 0; row < 64; row++, combination++) {
            int rest = combination;
            for (int channel = 0; channel < 4; channel++, rest /= kinds) {
                const int *mover = kMovers[(rest + channel * variant) % kinds];
                int note = (row + channel) % 4 == 0 ? mod_periods[0][(row * 5 + channel) % 36] : 0;
                m.cell(p, row, channel, note ? 1 + channel % 2 : 0, note, mover[0], mover[1]);
            }
        }
    }
    return m;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    const char *dir = getenv("VELKARN_FUZZ_SEEDS");
    if (dir == nullptr || *dir == '\0') return 0;
    mkdir(dir, 0755);
    std::vector<std::string> seeds = {mod_builder::Basic().bytes()};
    for (int v = 0; v < 4; v++) seeds.push_back(SeedModule(v).bytes());
    for (int v = 0; v < 12; v++) seeds.push_back(RowMoverModule(v).bytes());
    mod_builder::Module wide = SeedModule(1);
    wide.songLength = 128;
    for (int i = 0; i < 128; i++) wide.orders[i] = static_cast<uint8_t>(i % 3);
    seeds.push_back(wide.bytes());
    for (size_t i = 0; i < seeds.size(); i++) {
        std::string path = std::string(dir) + "/seed-" + std::to_string(i);
        FILE *f = fopen(path.c_str(), "wb");
        if (f == nullptr || fwrite(seeds[i].data(), 1, seeds[i].size(), f) != seeds[i].size()) exit(1);
        fclose(f);
    }
    exit(0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static bool quiet = freopen("/dev/null", "w", stdout) != nullptr;
    (void)quiet;
    if (size == 0) return 0;
    std::string bytes(reinterpret_cast<const char *>(data), size);
    FILE *file = fmemopen(bytes.data(), size, "rb");
    if (file == nullptr) return 0;
    static MODRecord record;
    memset(&record, 0, sizeof record);
    uint32_t reached = 0;
    int result = mod_loadFile(file, &record, &reached);
    fclose(file);
    CHECK(reached <= size);
    const bool tagged = size >= 1084 && memcmp(data + 1080, "M.K.", 4) == 0;
    // A memory stream, unlike a file, cannot seek past its end to the tag.
    if (!tagged) CHECK(result == MOD_NOT_PROTRACKER || (size < 1080 && result == MOD_SEEK_FAILED), std::to_string(result));
    if (result == MOD_LOADED) {
        CheckRecord(record, data, size);
        current = &record;
        IAHI = &checkedAhi;
        mod_ahiCtrl = &checkedCtrl;
        mod_tick = 6;
        record.playing = 1;
        MODCell *last = nullptr;
        uint8_t tickInRow = 0;
        for (int t = 0; t < kTicks && record.playing; t++) {
            const int pos = record.orderPos, row = record.row;
            mod_playTick(&record);
            // Only the tick that ends the song leaves the position past the order table's last.
            CHECK((record.orderPos < 128 || !record.playing) && record.row >= 0 && record.row <= 64);
            if (mod_tick == 0) {
                last = record.patterns[record.orders[pos]] + row * 4;
                tickInRow = 0;
            } else if (last != nullptr) {
                UpdateEffect(&record, last, ++tickInRow);
            }
            // A loop start is a row of a pattern, whatever moved the record's row before it.
            for (const MODChannel &ch : record.channels) CHECK(ch.volume <= 64 && ch.sample < 31 && ch.loopRow < 64);
        }
        IAHI = nullptr;
        mod_ahiCtrl = nullptr;
        current = nullptr;
    }
    FreeMemoryEGL(&record);
    return 0;
}
