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

// A key of the configuration file and the field of a record layout that it sets.
template <typename Record>
struct KeyFieldOf {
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
