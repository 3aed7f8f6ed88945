// The engine's common services as the game's extensions and the port layer see them: settings,
// console output, commands, zone memory, bounded string helpers and the fatal-error path.
// This is the host build's stand-in for the engine; the names are the engine's.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>

extern "C" {

typedef int qboolean;
enum { qfalse = 0, qtrue = 1 };

#define GAME_VERSION_STRING "Velkarn v0.7"
#define BASEGAME "basevkn"
#define PATH_SEP '/'
#define MAX_STRING_CHARS 1024
#define MAX_OSPATH 256

// Setting flags.
#define CVAR_ARCHIVE 0x0001
#define CVAR_USERINFO 0x0002
#define CVAR_SERVERINFO 0x0004
#define CVAR_SYSTEMINFO 0x0008
#define CVAR_INIT 0x0010
#define CVAR_LATCH 0x0020
#define CVAR_ROM 0x0040
#define CVAR_USER_CREATED 0x0080
#define CVAR_TEMP 0x0100
#define CVAR_CHEAT 0x0200
#define CVAR_NORESTART 0x0400
#define CVAR_SERVER_CREATED 0x0800
#define CVAR_VM_CREATED 0x1000
#define CVAR_PROTECTED 0x2000

typedef struct cvar_s {
    char *name;
    char *string;
    char *resetString;    // the default given at registration
    char *latchedString;  // a change of a latched setting waiting for the next registration
    int flags;
    qboolean modified;
    int modificationCount;
    float value;
    int integer;
    struct cvar_s *next;
} cvar_t;

// Registers a setting (or returns the existing one, adding flags and applying a latched value).
cvar_t *Cvar_Get(const char *name, const char *defaultValue, int flags);
// Finds a setting by name; null when it does not exist.
cvar_t *Cvar_Find(const char *name);
// The string value of a setting, or null when it does not exist.
const char *Cvar_LookupString(const char *name);
// Integer value of a setting, 0 when it does not exist.
int Cvar_VariableIntegerValue(const char *name);
// Set by the engine itself (command line, console, engine code). Latched settings keep the new
// value waiting until they are registered again. Returns the setting (created when missing).
cvar_t *Cvar_SetString(const char *name, const char *value);
// Set on behalf of a game module: protected and read-only settings are refused (returns qfalse).
qboolean Cvar_SetFromModule(const char *name, const char *value);
// Set from the console or command line: read-only settings are refused with a message.
void Cvar_SetFromConsole(const char *name, const char *value);
// Keeps a setting inside a range (and whole when integral), with a warning when it had to change.
void Cvar_CheckRange(cvar_t *var, float minimum, float maximum, qboolean integral);
// Forgets every setting (tests and engine restart).
void Cvar_Shutdown(void);

// Console output: one message, exactly as given.
void Com_ConsolePrint(const char *fmt, ...) __attribute__((format(printf, 1, 2)));
// Shown only while the setting "developer" is non-zero.
void Com_DeveloperPrint(const char *fmt, ...) __attribute__((format(printf, 1, 2)));

#define ERR_FATAL 0  // ends the program
#define ERR_DROP 1   // ends the current game, the program goes on
[[noreturn]] void Com_Error(int level, const char *fmt, ...) __attribute__((format(printf, 2, 3)));

// Bounded formatting; returns the length the whole text needs and warns when it was cut.
int Com_sprintf(char *dest, int size, const char *fmt, ...) __attribute__((format(printf, 3, 4)));
void Q_strncpyz(char *dest, const char *src, int destsize);
int Q_stricmp(const char *a, const char *b);
int Q_strcasecmp(const char *a, const char *b);
int Q_stricmpn(const char *a, const char *b, int n);

// Zone memory: zero-filled blocks; exhaustion is a fatal error.
void *Z_Malloc(int size);
void Z_Free(void *ptr);

// Commands.
typedef void (*xcommand_t)(void);
void Cmd_AddCommand(const char *name, xcommand_t function);
void Cmd_RemoveCommand(const char *name);
qboolean Cmd_Exists(const char *name);
// Number of words of the command being run, the command's own name included.
int Cmd_ArgumentCount(void);
// Word n of the command being run ("" past the end); 0 is the command's name.
const char *Cmd_Argument(int n);
// Everything after the command's name, as typed.
const char *Cmd_ArgumentsFrom(int n);
// Splits text into words the way the console does (quotes group, "//" ends the line).
void Cmd_TokenizeString(const char *text);
// Runs one command line (no ';' splitting): a command, or a setting's name to show or set it.
void Cmd_ExecuteString(const char *text);
void Cmd_Shutdown(void);

// Command buffer: text is split at ';' and line breaks outside quotes; "wait N" delays the rest
// by N frames.
void Cbuf_AddText(const char *text);
void Cbuf_Execute(void);
void Cbuf_Clear(void);

}  // extern "C"
