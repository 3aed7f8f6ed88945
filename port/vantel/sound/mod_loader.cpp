// The module loader: a module file is whatever a user hands over, so every count it holds is
// bounded before it sizes or indexes anything, and a file that ends early is refused rather than
// read on with made-up bytes.

#include <cstdlib>
#include <cstring>

#include "port/vantel/sound/sound_internal.h"

namespace {

const char kTag[4] = {'M', '.', 'K', '.'};
const char kNotProTracker[] = "Not a valid ProTracker [M.K.] mod with 31 samples and 4 channels";

// One byte as the loader reads every header and pattern byte. Past the end it says so and gives
// 0; *ended tells the caller, which refuses the file instead of taking the 0 as data.
int readByte(FILE *file, uint8_t *byte, int *ended) {
    int c = getc_unlocked(file);
    if (c != EOF) {
        *byte = static_cast<uint8_t>(c);
        return 0;
    }
    if (ferror(file)) return -1;
    puts("ReadByte: fread() end-of-file properly reached");
    *byte = 0;
    *ended = 1;
    return 0;
}

struct Reader {
    FILE *file;
    int ended;
    int failed;
};

uint8_t next(Reader *r) {
    uint8_t b = 0;
    if (readByte(r->file, &b, &r->ended) != 0) r->failed = 1;
    return b;
}

uint16_t nextWord(Reader *r) {
    uint16_t high = next(r);
    return static_cast<uint16_t>((high << 8) | next(r));
}

bool tagMatches(Reader *r) {
    uint8_t tag[4];
    for (uint8_t &b : tag) b = next(r);
    return memcmp(tag, kTag, sizeof tag) == 0;
}

void readSample(Reader *r, MODSample *s) {
    for (char &c : s->name) c = static_cast<char>(next(r));
    s->length = 2u * nextWord(r);
    // Finetune is a signed nibble; the high bits would index past the period table.
    s->finetune = next(r) & 0x0F;
    uint8_t volume = next(r);
    s->volume = volume > 64 ? 64 : volume;
    s->loopStart = 2u * nextWord(r);
    s->loopLength = 2u * nextWord(r);
    // AHI plays a loop as a range of the loaded sound: it must lie inside the sample.
    if (s->loopStart >= s->length) {
        s->loopLength = 0;
    } else if (s->loopLength > s->length - s->loopStart) {
        s->loopLength = s->length - s->loopStart;
    }
}

// Every 12-bit period a cell can hold, to its position among finetune row 0's periods plus 1 (0:
// not a note). The 36 periods differ, so this is the first-to-last search done once.
struct NoteTable {
    uint8_t note[4096];
    NoteTable() : note() {
        for (uint8_t i = 36; i-- > 0;) note[mod_periods[0][i]] = static_cast<uint8_t>(i + 1);
    }
};

void decodeCell(const uint8_t b[4], MODCell *cell) {
    static const NoteTable notes;
    uint8_t sample = static_cast<uint8_t>((b[0] & 0xF0) | (b[2] >> 4));
    cell->sample = sample > MOD_SAMPLES ? 0 : sample;
    cell->period = static_cast<uint16_t>(((b[0] & 0x0F) << 8) | b[1]);
    cell->effect = b[2] & 0x0F;
    cell->parameter = b[3];
    uint8_t note = notes.note[cell->period];
    cell->note = note != 0;
    cell->noteIndex = note != 0 ? static_cast<uint8_t>(note - 1) : 0;
}

int readPatterns(Reader *r, MODRecord *record) {
    record->patterns = static_cast<MODCell **>(calloc(record->patternCount, sizeof(MODCell *)));
    if (record->patterns == nullptr) return MOD_CALLOC_FAILED;
    const size_t cells = static_cast<size_t>(MOD_ROWS) * record->channelCount;
    for (unsigned p = 0; p < record->patternCount; p++) {
        MODCell *pattern = static_cast<MODCell *>(calloc(cells, sizeof(MODCell)));
        if (pattern == nullptr) return MOD_CALLOC_FAILED;
        record->patterns[p] = pattern;
        for (size_t c = 0; c < cells; c++) {
            uint8_t b[4];
            for (uint8_t &byte : b) {
                byte = next(r);
                if (r->failed) return MOD_READ_ERROR;
                if (r->ended) return MOD_DATA_SHORT;
            }
            decodeCell(b, &pattern[c]);
        }
    }
    return MOD_LOADED;
}

int readSamples(FILE *file, MODRecord *record) {
    for (MODSample &s : record->samples) {
        if (s.length == 0) continue;
        s.data = static_cast<int8_t *>(calloc(s.length, 1));
        if (s.data == nullptr) return MOD_CALLOC_FAILED;
        if (fread(s.data, 1, s.length, file) != s.length) return MOD_DATA_SHORT;
    }
    return MOD_LOADED;
}

}  // namespace

extern "C" {

void mod_fail(const char *first, const char *second) {
    // Whatever the loader said on standard output comes before the reason it stops.
    fflush(stdout);
    if (first != nullptr) fprintf(stderr, "%s\n", first);
    if (second != nullptr) fprintf(stderr, "%s\n", second);
    exit(1);
}

void mod_readFailed(void) {
    mod_fail("fread() failed", "ReadByte() failed");
}

uint8_t ReadByte(FILE *file) {
    if (file == nullptr) mod_fail("ReadByte() failed", nullptr);
    uint8_t b = 0;
    int ended = 0;
    if (readByte(file, &b, &ended) != 0) mod_readFailed();
    return b;
}

int mod_loadFile(FILE *file, MODRecord *record, uint32_t *reached) {
    *reached = 0;
    if (fseek(file, 0, SEEK_END) != 0) return MOD_SEEK_FAILED;
    long size = ftell(file);
    if (size < 0 || fseek(file, 0, SEEK_SET) != 0 || fseek(file, 1080, SEEK_SET) != 0) return MOD_SEEK_FAILED;
    // No module is anywhere near 4 GiB; a larger file cannot end where its counts say it does.
    record->fileSize = size > 0xFFFFFFFFL ? 0xFFFFFFFFu : static_cast<uint32_t>(size);

    Reader r{file, 0, 0};
    bool tagged = tagMatches(&r);
    if (r.failed) return MOD_READ_ERROR;
    if (!tagged) return MOD_NOT_PROTRACKER;

    record->channelCount = MOD_CHANNELS;
    if (fseek(file, 0, SEEK_SET) != 0) return MOD_SEEK_FAILED;
    for (char &c : record->name) c = static_cast<char>(next(&r));
    for (MODSample &s : record->samples) readSample(&r, &s);
    uint8_t songLength = next(&r);
    record->songLength = songLength > MOD_ORDERS ? MOD_ORDERS : songLength;
    next(&r);
    uint8_t highest = 0;
    for (uint8_t &order : record->orders) {
        order = next(&r);
        if (order > highest) highest = order;
    }
    tagged = tagMatches(&r);
    if (r.failed) return MOD_READ_ERROR;
    // Pattern 255 would make the 8-bit pattern count 0 while the order table still names patterns.
    if (!tagged || highest == 255) return MOD_NOT_PROTRACKER;
    record->patternCount = static_cast<uint8_t>(highest + 1);

    int result = readPatterns(&r, record);
    if (result == MOD_LOADED) result = readSamples(file, record);
    long position = ftell(file);
    *reached = position < 0 ? 0 : static_cast<uint32_t>(position);
    if (result != MOD_LOADED) return result;
    if (position != size) return MOD_BYTES_LEFT;

    record->speed = 6;
    record->orderPos = 0;
    record->row = 0;
    __atomic_store_n(&record->playing, 0, __ATOMIC_RELEASE);
    return MOD_LOADED;
}

void LoadMOD(const char *path, MODRecord *record) {
    if (record == nullptr) mod_fail("LoadMOD() failed", nullptr);
    memset(record, 0, sizeof *record);
    if (audio_debug) puts("Loading now Amiga ProTracker MOD file ...");
    FILE *file = fopen(path, "rb");
    if (file == nullptr) mod_fail("fopen() failed", "LoadMOD() failed");

    uint32_t reached = 0;
    switch (mod_loadFile(file, record, &reached)) {
    case MOD_LOADED:
        break;
    case MOD_NOT_PROTRACKER:
        mod_fail(kNotProTracker, nullptr);
    case MOD_SEEK_FAILED:
        mod_fail("fseek() failed", "LoadMOD() failed");
    case MOD_CALLOC_FAILED:
        mod_fail("calloc() failed", "LoadMOD() failed");
    case MOD_DATA_SHORT:
        mod_fail("fread() failed", "LoadMOD() failed");
    case MOD_BYTES_LEFT:
        fprintf(stderr, "File size: <%7u>, read bytes <%7u>\n", record->fileSize, reached);
        mod_fail("End-of-file expected but not found", "LoadMOD() failed");
    default:
        mod_readFailed();
    }
    if (audio_debug) puts("End-of-file properly reached");
    fclose(file);
    if (audio_debug) puts("LoadMOD() ................................................... [ OK ]");
}

void FreeMemoryEGL(MODRecord *record) {
    if (record == nullptr) mod_fail("FreeMemoryEGL() failed", nullptr);
    if (record->patterns != nullptr) {
        for (unsigned p = 0; p < record->patternCount; p++) {
            free(record->patterns[p]);
            record->patterns[p] = nullptr;
        }
        free(record->patterns);
        record->patterns = nullptr;
    }
    for (MODSample &s : record->samples) {
        free(s.data);
        s.data = nullptr;
    }
    if (audio_debug) puts("FreeMemoryEGL() ................................................ [ OK ]");
}

void PrintDebug(MODRecord *record) {
    if (record == nullptr) mod_fail("PrintDebug() failed", nullptr);
    static const char kEquals[] = "=========================================================";
    printf("\n%s\n\n", kEquals);
    printf("File size: <%7u>\n", record->fileSize);
    printf("Name: <%-*.*s>\n", 20, 20, record->name);
    printf("Number of channels: <%1u>\n", record->channelCount);
    printf("\nSample N. | Sample name | Sample length | Fine tune | Volume | Loop start | Loop length\n");
    printf("%.87s\n", "---------------------------------------------------------------------------------------"
                      "----------------------------------------");
    for (unsigned i = 0; i < MOD_SAMPLES; i++) {
        const MODSample &s = record->samples[i];
        printf("<%.2u> |", i + 1);
        printf(" <%-*.*s> |", 22, 22, s.name);
        printf(" <%6u> |", s.length);
        printf(" <%2u> |", s.finetune);
        printf(" <%2u> |", s.volume);
        printf(" <%6u> |", s.loopStart);
        printf(" <%6u>\n", s.loopLength);
    }
    printf("\nSong length: <%3u>\n", record->songLength);
    printf("Number of patterns: <%3u>\n\n", record->patternCount);
    for (unsigned i = 0; i < MOD_ORDERS; i++) printf("Order[ <%3u> ]: <%3u>\n", i, record->orders[i]);
    printf("\n%s\n\n", kEquals);
    puts("PrintDebug() ................................................ [ OK ]");
}

}  // extern "C"
