// Inside the option layer: the configuration file's pairs, the gl4es options as the push handles
// them, the working storage of a reader and writer, and the two steps through which the gl4es
// options leave the program (value files and shell commands), shared by the configuration
// reader's creation path and by the push and clean-up.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "platform/gl4es/gl4es.h"
#include "port/gl4es_options/vantel_options.h"

#define VANTEL_FOLDER "SYS:Prefs/Env-Archive/Vantel"
#define VANTEL_CFG VANTEL_FOLDER "/vantel.cfg"

namespace vantel_options {

constexpr unsigned kCommandBufferSize = 2048;

// The comment and key pairs that both layouts write first, as (comment, key, field, default):
// pairs 1 to 51 of the file, the joypads' last. Two keys write one field each ("sound" inputrate,
// "soundbuffer" buffer), and "nostereo" stands twice; a reader stops at the first key that
// matches, so it never compares the second "nostereo".
#define VANTEL_PAIRS(X) \
    X("Select Bpp", bpp, bpp, 1) \
    X("enable Fullscreen", fullscreen, fullscreen, 0) \
    X("enable joystick support", joystick, joystick, 0) \
    X("activated listmode screen requester", lister, lister, 0) \
    X("disable interleave", vsync, vsync, 0) \
    X("Sound inputrate", inputrate, inputrate, 1) \
    X("Sound buffer", buffer, buffer, 0) \
    X("show fps", fps, fps, 0) \
    X("player1 joypad", player1joy, player1joy, 0) \
    X("player2 joypad", player2joy, player2joy, 0) \
    X("no stereo", nostereo, nostereo, 0) \
    X("PNG image minifying", pngminifying, pngminifying, 5) \
    X("PNG image magnification", pngmagnification, pngmagnification, 1) \
    X("JPEG image minifying", jpegminifying, jpegminifying, 5) \
    X("JPEG image magnification", jpegmagnification, jpegmagnification, 1) \
    X("BMP image minifying", bmpminifying, bmpminifying, 5) \
    X("BMP image magnification", bmpmagnification, bmpmagnification, 1) \
    X("TGA image minifying", tgaminifying, tgaminifying, 5) \
    X("TGA image magnification", tgamagnification, tgamagnification, 1) \
    X("Enable PNG image buffer", pngbuffer, pngbuffer, 1) \
    X("Enable JPEG image buffer", jpegbuffer, jpegbuffer, 1) \
    X("Enable BMP image buffer", bmpbuffer, bmpbuffer, 1) \
    X("Enable TGA image buffer", tgabuffer, tgabuffer, 1) \
    X("Enable PNG image debug", pngdebug, pngdebug, 0) \
    X("Enable JPEG image debug", jpegdebug, jpegdebug, 0) \
    X("Enable BMP image debug", bmpdebug, bmpdebug, 0) \
    X("Enable TGA image debug", tgadebug, tgadebug, 0) \
    X("Enable EGL library debug", egldebug, egldebug, 0) \
    X("Enable GLU library debug", gludebug, gludebug, 0) \
    X("Enable KEYS events debug", keysdebug, keysdebug, 0) \
    X("Enable BenchMark mode on EGL GLUes", benchmark, benchmark, 0) \
    X("AHI inputrate option", sound, inputrate, 1) \
    X("AHI soundbuffer option", soundbuffer, buffer, 0) \
    X("AHI patch ENVY24HT option", envyht, envyht, 0) \
    X("AHI nostereo option", nostereo, nostereo, 0) \
    X("AUDIO AHI debug option", audiodebug, audiodebug, 0) \
    X("AHI request option", ahirequest, ahirequest, 0) \
    X("j1buttonx", j1buttonx, j1buttonx, 2) \
    X("j1buttona", j1buttona, j1buttona, 0) \
    X("j1buttonb", j1buttonb, j1buttonb, 1) \
    X("j1buttony", j1buttony, j1buttony, 3) \
    X("j1buttonl", j1buttonl, j1buttonl, 5) \
    X("j1buttonr", j1buttonr, j1buttonr, 6) \
    X("j1buttonstart", j1buttonstart, j1buttonstart, 4) \
    X("j2buttonx", j2buttonx, j2buttonx, 2) \
    X("j2buttona", j2buttona, j2buttona, 0) \
    X("j2buttonb", j2buttonb, j2buttonb, 1) \
    X("j2buttony", j2buttony, j2buttony, 3) \
    X("j2buttonl", j2buttonl, j2buttonl, 5) \
    X("j2buttonr", j2buttonr, j2buttonr, 6) \
    X("j2buttonstart", j2buttonstart, j2buttonstart, 4)

// One comment and key pair of the configuration file: the field its number goes to and the
// field's default.
template <typename Record>
struct CfgPair {
    const char *comment;
    const char *key;
    int32_t Record::*field;
    int32_t defaultValue;
};

// A gl4es option as the creation path, the push and the clean-up handle it (the rules are those
// of VANTEL_GL4ES_OPTIONS).
enum class ValueRule { Switch, Framebuffer, Range };

struct Gl4esOption {
    const char *name;                   // the key, the value file's name and the variable's name
    int32_t vantel_options_t::*field;
    size_t position;                    // where the field lies in the record
    ValueRule rule;
    int gl4es_settings_t::*setting;
    int32_t values[3];                  // value-file numbers: on and off, or those of 0, 1 and 2
};

// In the order of the configuration file.
inline constexpr Gl4esOption kGl4esOptions[] = {
#define VANTEL_ONOFF(name, def, rule, setting, on, off)                                         \
    {#name, &vantel_options_t::name, offsetof(vantel_options_t, name), ValueRule::rule,         \
     &gl4es_settings_t::setting, {on, off, 0}},
#define VANTEL_RANGE(name, def, setting, v0, v1, v2)                                            \
    {#name, &vantel_options_t::name, offsetof(vantel_options_t, name), ValueRule::Range,        \
     &gl4es_settings_t::setting, {v0, v1, v2}},
    VANTEL_GL4ES_OPTIONS(VANTEL_ONOFF, VANTEL_RANGE)
#undef VANTEL_ONOFF
#undef VANTEL_RANGE
};
constexpr size_t kGl4esOptionCount = std::size(kGl4esOptions);
static_assert(kGl4esOptionCount == 27);

// The push and the clean-up take the options in the order of the record's fields.
inline constexpr std::array<const Gl4esOption *, kGl4esOptionCount> kPushOrder = [] {
    std::array<const Gl4esOption *, kGl4esOptionCount> order{};
    for (size_t i = 0; i < kGl4esOptionCount; i++) {
        order[i] = &kGl4esOptions[i];
    }
    std::sort(order.begin(), order.end(),
              [](const Gl4esOption *a, const Gl4esOption *b) { return a->position < b->position; });
    return order;
}();

// The value file's number and the variable's value for a field value. False for a range option
// outside its range: that option is then left out altogether.
inline bool OptionValues(const Gl4esOption &option, int32_t fieldValue, int32_t *file, int32_t *variable) {
    if (option.rule == ValueRule::Range) {
        if (fieldValue < 0 || fieldValue > 2) {
            return false;
        }
        *file = *variable = option.values[fieldValue];
        return true;
    }
    *file = fieldValue == 1 ? option.values[0] : option.values[1];
    *variable = option.rule == ValueRule::Framebuffer ? *file - 1 : *file;
    return true;
}

// Value step: the option's value file in "SYS:Prefs/Env-Archive/Vantel" gets the number and a line
// feed (mode "w"); a file that cannot be opened stays as it was.
void ValueStep(const char *name, int32_t number);
// Command step: "setenv NAME VALUE" or "unsetenv NAME", formatted from the fixed option name and
// an integer only, into the 2048-byte command buffer, then run and waited for.
void SetenvStep(char *buffer, const char *name, int32_t value);
void UnsetenvStep(char *buffer, const char *name);

// The variables this run has set, so that the clean-up removes exactly those.
void NoteVariableSet(const Gl4esOption &option);
bool TakeVariableSet(const Gl4esOption &option);
void ForgetVariables();

// The live copy's key and value holders back to program start.
void ResetConfigurationState();

// The working storage of one copy of the reader and writer. The key and value holders keep what
// the last line left in them.
struct CfgStorage {
    FILE *file;
    char formatBuffer[256];
    char lineHolder[256];
    char keyHolder[128];
    int32_t valueHolder;
};

// One line of the configuration file as "%127s %d" reads it: the first word (at most 127
// characters) into the key holder and the integer after it into the value holder. True only when
// both are there; a number beyond 32 bits is held at the nearest limit rather than left to the
// undefined result of an overflowing "%d".
inline bool ParseKeyLine(const char *line, char (&keyHolder)[128], int32_t *valueHolder) {
    int consumed = 0;
    if (sscanf(line, "%127s%n", keyHolder, &consumed) != 1) {
        return false;
    }
    const char *number = line + consumed;
    char *end = nullptr;
    long value = strtol(number, &end, 10);
    if (end == number) {
        return false;
    }
    if (value > INT32_MAX) value = INT32_MAX;
    if (value < INT32_MIN) value = INT32_MIN;
    *valueHolder = static_cast<int32_t>(value);
    return true;
}

template <typename Record, size_t N>
void StoreDefaults(const CfgPair<Record> (&pairs)[N], Record &record) {
    for (const CfgPair<Record> &pair : pairs) {
        record.*pair.field = pair.defaultValue;
    }
}

// Reads the rest of the open configuration file line by line (fgets with the limit 255, so a long
// line comes in pieces) and stores each known key's number into its field; a comment line (first
// word "#"), an unknown key and a line without both a key and a number change nothing, and the
// last of repeated keys wins.
template <typename Record, size_t N>
void ReadKeyLines(CfgStorage &storage, const CfgPair<Record> (&pairs)[N], Record &record) {
    while (fgets(storage.lineHolder, 255, storage.file)) {
        if (!ParseKeyLine(storage.lineHolder, storage.keyHolder, &storage.valueHolder) ||
            strcmp(storage.keyHolder, "#") == 0) {
            continue;
        }
        for (const CfgPair<Record> &pair : pairs) {
            if (strcmp(storage.keyHolder, pair.key) == 0) {
                record.*pair.field = storage.valueHolder;
                break;
            }
        }
    }
}

// Writes the configuration file: the header line, an empty line, each pair as a comment line and
// a key line with the field's value, and a last empty line. Nothing is written when the file
// cannot be opened.
template <typename Record, size_t N>
void WriteFile(CfgStorage &storage, const char *header, const CfgPair<Record> (&pairs)[N], const Record &record) {
    storage.file = fopen(VANTEL_CFG, "w");
    if (!storage.file) {
        return;
    }
    fwrite(header, 1, strlen(header), storage.file);
    fputc('\n', storage.file);
    for (const CfgPair<Record> &pair : pairs) {
        fwrite("# ", 1, 2, storage.file);
        fwrite(pair.comment, 1, strlen(pair.comment), storage.file);
        fwrite("\n", 1, 1, storage.file);
        snprintf(storage.formatBuffer, sizeof storage.formatBuffer, "%s %d\n", pair.key, record.*pair.field);
        fputs(storage.formatBuffer, storage.file);
    }
    fputc('\n', storage.file);
    fclose(storage.file);
    storage.file = nullptr;
}

}  // namespace vantel_options
