// Inside the option layer: the 27 gl4es options and the two steps through which they leave the
// program (value files and shell commands), shared by the configuration reader's creation path and
// by the push and clean-up.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "port/gl4es_options/vantel_options.h"

namespace vantel_options {

constexpr int kGl4esOptionCount = 27;
constexpr unsigned kCommandBufferSize = 2048;

struct Gl4esOption {
    const char *name;                      // the key, the value file's name and the variable's name
    int32_t vantel_options_t::*field;
    int32_t onValue, offValue;             // the variable's value when the field holds 1 / anything else
    int32_t fileExtra;                     // the value file holds the variable's value plus this
};

// The options in push order.
extern const Gl4esOption kPushOrder[kGl4esOptionCount];
// The same options in the order of the configuration file's last block (indexes into kPushOrder).
extern const int kFileOrder[kGl4esOptionCount];

// The variable's value and the value file's number for a field value. False for LIBGL_USEVBO
// outside 0 to 2: that option is then left out altogether.
bool OptionValues(int index, int32_t fieldValue, int32_t *variable, int32_t *file);

// Value step: the option's value file in "SYS:Prefs/Env-Archive/Vantel" gets the number and a line
// feed (mode "w"); a file that cannot be opened stays as it was.
void ValueStep(const char *name, int32_t number);
// Command step: "setenv NAME VALUE" or "unsetenv NAME", formatted from the fixed option name and
// an integer only, into the 2048-byte command buffer, then run and waited for.
void SetenvStep(char *buffer, const char *name, int32_t value);
void UnsetenvStep(char *buffer, const char *name);

// The variables this run has set, so that the clean-up removes exactly those.
void NoteVariableSet(int index);
bool TakeVariableSet(int index);
void ForgetVariables();

// The shared file handle of the reader, the writer and the value step.
void ResetConfigurationState();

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
    errno = 0;
    long value = strtol(number, &end, 10);
    if (end == number) {
        return false;
    }
    if (value > INT32_MAX) value = INT32_MAX;
    if (value < INT32_MIN) value = INT32_MIN;
    *valueHolder = static_cast<int32_t>(value);
    return true;
}

// The configuration file's comment and key pairs that both layouts write, as (comment, key,
// field): pairs 1 to 34, then the second "nostereo" pair (35) that the readers leave out,
// then pairs 36 and 37 and the fourteen joypad pairs.
#define VANTEL_PAIRS_HEAD(X) \
    X("Select Bpp", bpp, bpp) \
    X("enable Fullscreen", fullscreen, fullscreen) \
    X("enable joystick support", joystick, joystick) \
    X("activated listmode screen requester", lister, lister) \
    X("disable interleave", vsync, vsync) \
    X("Sound inputrate", inputrate, inputrate) \
    X("Sound buffer", buffer, buffer) \
    X("show fps", fps, fps) \
    X("player1 joypad", player1joy, player1joy) \
    X("player2 joypad", player2joy, player2joy) \
    X("no stereo", nostereo, nostereo) \
    X("PNG image minifying", pngminifying, pngminifying) \
    X("PNG image magnification", pngmagnification, pngmagnification) \
    X("JPEG image minifying", jpegminifying, jpegminifying) \
    X("JPEG image magnification", jpegmagnification, jpegmagnification) \
    X("BMP image minifying", bmpminifying, bmpminifying) \
    X("BMP image magnification", bmpmagnification, bmpmagnification) \
    X("TGA image minifying", tgaminifying, tgaminifying) \
    X("TGA image magnification", tgamagnification, tgamagnification) \
    X("Enable PNG image buffer", pngbuffer, pngbuffer) \
    X("Enable JPEG image buffer", jpegbuffer, jpegbuffer) \
    X("Enable BMP image buffer", bmpbuffer, bmpbuffer) \
    X("Enable TGA image buffer", tgabuffer, tgabuffer) \
    X("Enable PNG image debug", pngdebug, pngdebug) \
    X("Enable JPEG image debug", jpegdebug, jpegdebug) \
    X("Enable BMP image debug", bmpdebug, bmpdebug) \
    X("Enable TGA image debug", tgadebug, tgadebug) \
    X("Enable EGL library debug", egldebug, egldebug) \
    X("Enable GLU library debug", gludebug, gludebug) \
    X("Enable KEYS events debug", keysdebug, keysdebug) \
    X("Enable BenchMark mode on EGL GLUes", benchmark, benchmark) \
    X("AHI inputrate option", sound, inputrate) \
    X("AHI soundbuffer option", soundbuffer, buffer) \
    X("AHI patch ENVY24HT option", envyht, envyht)
#define VANTEL_PAIR_SECOND_NOSTEREO(X) \
    X("AHI nostereo option", nostereo, nostereo)
#define VANTEL_PAIRS_TAIL(X) \
    X("AUDIO AHI debug option", audiodebug, audiodebug) \
    X("AHI request option", ahirequest, ahirequest) \
    X("j1buttonx", j1buttonx, j1buttonx) \
    X("j1buttona", j1buttona, j1buttona) \
    X("j1buttonb", j1buttonb, j1buttonb) \
    X("j1buttony", j1buttony, j1buttony) \
    X("j1buttonl", j1buttonl, j1buttonl) \
    X("j1buttonr", j1buttonr, j1buttonr) \
    X("j1buttonstart", j1buttonstart, j1buttonstart) \
    X("j2buttonx", j2buttonx, j2buttonx) \
    X("j2buttona", j2buttona, j2buttona) \
    X("j2buttonb", j2buttonb, j2buttonb) \
    X("j2buttony", j2buttony, j2buttony) \
    X("j2buttonl", j2buttonl, j2buttonl) \
    X("j2buttonr", j2buttonr, j2buttonr) \
    X("j2buttonstart", j2buttonstart, j2buttonstart)

// The gl4es options both layouts keep at positions 40 to 60, in the file's order; their key is
// also their comment.
#define VANTEL_SHARED_GL4ES_KEYS(X) \
    X(LIBGL_FORCENPOT) \
    X(LIBGL_FPS) \
    X(LIBGL_GL) \
    X(LIBGL_LOGSHADERERROR) \
    X(LIBGL_MIPMAP) \
    X(LIBGL_NODOWNSAMPLING) \
    X(LIBGL_NOLUMALPHA) \
    X(LIBGL_NOVAOCACHE) \
    X(LIBGL_RECYCLEFBO) \
    X(LIBGL_SILENTSTUB) \
    X(LIBGL_STACKTRACE) \
    X(LIBGL_TEXCOPY) \
    X(LIBGL_FBOFORCETEX) \
    X(LIBGL_VABGRA) \
    X(LIBGL_VSYNC) \
    X(LIBGL_BLENDCOLOR) \
    X(LIBGL_BLENDHACK) \
    X(LIBGL_NOBANNER) \
    X(LIBGL_NOHIGHP) \
    X(LIBGL_NOPSA) \
    X(LIBGL_USEVBO)

// A key of the configuration file and the field of a record layout that it sets.
template <typename Record>
struct KeyFieldOf {
    const char *key;
    int32_t Record::*field;
};

// A comment and key pair of the file as a writer puts it out, with the field that gives the value.
template <typename Record>
struct PairOf {
    const char *comment;
    const char *key;
    int32_t Record::*field;
};

// Reads the rest of an open configuration file line by line (fgets with the limit 255, so a long
// line comes in pieces) and stores each known key's number into its field; a comment line (first
// word "#"), an unknown key and a line without both a key and a number change nothing, and the
// last of repeated keys wins. Both copies of the reader, each with its own working storage, use it.
template <typename Record, size_t N>
void ReadKeyLines(FILE *file, char (&lineHolder)[256], char (&keyHolder)[128], int32_t *valueHolder,
                  const KeyFieldOf<Record> (&keys)[N], Record &record) {
    while (fgets(lineHolder, 255, file)) {
        if (!ParseKeyLine(lineHolder, keyHolder, valueHolder) || strcmp(keyHolder, "#") == 0) {
            continue;
        }
        for (const KeyFieldOf<Record> &known : keys) {
            if (strcmp(keyHolder, known.key) == 0) {
                record.*known.field = *valueHolder;
                break;
            }
        }
    }
}

}  // namespace vantel_options
