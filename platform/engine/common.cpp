// Engine stand-in: settings, console output, zone memory, string helpers and errors.

#include <malloc.h>

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "platform/engine/engine_stub.h"
#include "platform/engine/qcommon.h"

namespace {

// Keeps the settings in one linked list and supplies printing, error handling, counted memory and
// string helpers. Changes from the console or a game module pass a check of the setting's flags
// and then reach Cvar_SetString, which stores the value at once or holds it as latched until the
// next Cvar_Get. Printed text goes through one function, so an installed hook receives errors and
// developer messages too. Com_Error does not return for a fatal error, and callers rely on this by
// using their results without a further check.
cvar_t *cvarList;
printHook_t printHook;
dropHandler_t dropHandler;

int zoneLive;
int zoneTotal;
// Zero means that no failure is planned; otherwise the Z_Malloc call that brings it to zero fails.
int zoneFailCountdown;
qboolean zoneFailFatal;

char *CopyString(const char *text) {
    size_t length = strlen(text);
    char *copy = static_cast<char *>(malloc(length + 1));
    if (!copy) {
        Com_Error(ERR_FATAL, "CopyString: out of memory");
    }
    memcpy(copy, text, length + 1);
    return copy;
}

void AssignValue(cvar_t *var, const char *value) {
    // The old text is freed before the new one is copied, so value must not point into
    // var->string. On a new setting the pointer is still null, which free accepts.
    free(var->string);
    var->string = CopyString(value);
    // Both numbers come from the leading part of the text: "2.7x" gives 2.7 and 2, and text
    // without a number gives 0.
    var->value = static_cast<float>(atof(value));
    var->integer = atoi(value);
    var->modified = qtrue;
    var->modificationCount++;
}

void Print(const char *text) {
    // A hook replaces standard output; the text does not go to both.
    if (printHook) {
        printHook(text);
        return;
    }
    fputs(text, stdout);
    fflush(stdout);
}

void VPrint(const char *fmt, va_list args) {
    char text[32000];
    // Longer output is cut to 31999 characters and the terminator.
    vsnprintf(text, sizeof(text), fmt, args);
    Print(text);
}

}  // namespace

extern "C" {

cvar_t *Cvar_Find(const char *name) {
    if (!name) {
        return nullptr;
    }
    for (cvar_t *var = cvarList; var; var = var->next) {
        if (!Q_stricmp(var->name, name)) {
            return var;
        }
    }
    return nullptr;
}

cvar_t *Cvar_Get(const char *name, const char *defaultValue, int flags) {
    if (!name || !defaultValue) {
        Com_Error(ERR_FATAL, "Cvar_Get: NULL parameter");
    }
    cvar_t *var = Cvar_Find(name);
    if (var) {
        // A setting first made on the command line takes the flags and default of its owner.
        if ((var->flags & CVAR_USER_CREATED) && !(flags & CVAR_USER_CREATED)) {
            // The current value survives: after "+set sv_fps 40", registering sv_fps with default
            // "20" leaves the value at 40 and makes 20 the reset value.
            var->flags &= ~CVAR_USER_CREATED;
            free(var->resetString);
            var->resetString = CopyString(defaultValue);
        }
        var->flags |= flags;
        // This is where a latched change takes effect, when its owner asks for the setting again.
        // The text is detached first and freed only after AssignValue has copied it.
        if (var->latchedString) {
            char *latched = var->latchedString;
            var->latchedString = nullptr;
            AssignValue(var, latched);
            free(latched);
        }
        return var;
    }
    // Zeroed memory matters here: AssignValue frees the old string and counts up from the old
    // modification count.
    var = static_cast<cvar_t *>(calloc(1, sizeof(cvar_t)));
    if (!var) {
        Com_Error(ERR_FATAL, "Cvar_Get: out of memory");
    }
    var->name = CopyString(name);
    var->resetString = CopyString(defaultValue);
    var->flags = flags;
    AssignValue(var, defaultValue);
    var->next = cvarList;
    cvarList = var;
    return var;
}

const char *Cvar_LookupString(const char *name) {
    cvar_t *var = Cvar_Find(name);
    return var ? var->string : nullptr;
}

int Cvar_VariableIntegerValue(const char *name) {
    cvar_t *var = Cvar_Find(name);
    return var ? var->integer : 0;
}

cvar_t *Cvar_SetString(const char *name, const char *value) {
    cvar_t *var = Cvar_Find(name);
    if (!var) {
        return Cvar_Get(name, value, CVAR_USER_CREATED);
    }
    if (var->flags & CVAR_LATCH) {
        // Setting the value already in force cancels a pending change.
        if (!strcmp(var->string, value)) {
            free(var->latchedString);
            var->latchedString = nullptr;
            return var;
        }
        // The same pending value again is ignored, so the notice is not repeated.
        if (var->latchedString && !strcmp(var->latchedString, value)) {
            return var;
        }
        free(var->latchedString);
        var->latchedString = CopyString(value);
        Com_ConsolePrint("%s will be changed upon restarting.\n", var->name);
        return var;
    }
    // An equal value leaves the modified flag and the modification count alone, so they show real
    // changes only.
    if (strcmp(var->string, value) != 0) {
        AssignValue(var, value);
    }
    return var;
}

qboolean Cvar_SetFromModule(const char *name, const char *value) {
    cvar_t *var = Cvar_Find(name);
    // Only this path looks at CVAR_PROTECTED: the console may still change a protected setting
    // unless it is also read-only or start-up only.
    if (var && (var->flags & CVAR_PROTECTED)) {
        Com_ConsolePrint("%s is protected and cannot be changed by a game module.\n", var->name);
        return qfalse;
    }
    if (var && (var->flags & (CVAR_ROM | CVAR_INIT))) {
        Com_ConsolePrint("%s is read only.\n", var->name);
        return qfalse;
    }
    if (!var) {
        Cvar_Get(name, value, CVAR_VM_CREATED);
        return qtrue;
    }
    Cvar_SetString(name, value);
    return qtrue;
}

void Cvar_SetFromConsole(const char *name, const char *value) {
    cvar_t *var = Cvar_Find(name);
    if (var && (var->flags & (CVAR_ROM | CVAR_INIT))) {
        Com_ConsolePrint("%s is read only.\n", var->name);
        return;
    }
    Cvar_SetString(name, value);
}

void Cvar_CheckRange(cvar_t *var, float minimum, float maximum, qboolean integral) {
    float value = var->value;
    float fixed = value;
    if (!(value >= minimum)) {  // also a value that is not a number
        fixed = minimum;
    } else if (value > maximum) {
        fixed = maximum;
    } else if (integral && static_cast<float>(static_cast<int>(value)) != value) {
        fixed = static_cast<float>(static_cast<int>(value));
    }
    // A whole-number setting is also rewritten when its text has a point: "3.0" becomes "3"
    // although the value is the same. "2.7" within 1 to 8 is cut to 2, not rounded.
    if (fixed == value && !(integral && strchr(var->string, '.'))) {
        return;
    }
    char text[32];
    if (integral) {
        snprintf(text, sizeof(text), "%d", static_cast<int>(fixed));
        Com_ConsolePrint("WARNING: cvar '%s' must be a whole number between %d and %d, set to %s\n", var->name,
                         static_cast<int>(minimum), static_cast<int>(maximum), text);
    } else {
        snprintf(text, sizeof(text), "%g", fixed);
        Com_ConsolePrint("WARNING: cvar '%s' must be between %g and %g, set to %s\n", var->name, minimum, maximum,
                         text);
    }
    // Goes around Cvar_SetString, so the corrected value applies at once even to a latched
    // setting.
    AssignValue(var, text);
}

void Cvar_Shutdown(void) {
    // Every cvar_t pointer handed out before is invalid after this.
    while (cvarList) {
        cvar_t *next = cvarList->next;
        free(cvarList->name);
        free(cvarList->string);
        free(cvarList->resetString);
        free(cvarList->latchedString);
        free(cvarList);
        cvarList = next;
    }
}

void Com_SetPrintHook(printHook_t hook) { printHook = hook; }

void Com_ConsolePrint(const char *fmt, ...) {
    va_list args;
    va_start(args, fmt);
    VPrint(fmt, args);
    va_end(args);
}

void Com_DeveloperPrint(const char *fmt, ...) {
    // A setting not yet registered reads as 0, so developer messages stay silent until then.
    if (!Cvar_VariableIntegerValue("developer")) {
        return;
    }
    va_list args;
    va_start(args, fmt);
    VPrint(fmt, args);
    va_end(args);
}

void Com_SetDropHandler(dropHandler_t handler) { dropHandler = handler; }

void Com_Error(int level, const char *fmt, ...) {
    char message[4096];
    va_list args;
    va_start(args, fmt);
    vsnprintf(message, sizeof(message), fmt, args);
    va_end(args);
    // Without a handler, or when the handler returns, a drop goes on to end the process like a
    // fatal error.
    if (level == ERR_DROP && dropHandler) {
        Com_ConsolePrint("********************\nERROR: %s\n********************\n", message);
        dropHandler(message);  // does not return when it resumes the frame loop
    }
    Com_ConsolePrint("Error: %s\n", message);
    // _Exit flushes no streams and runs no static destructors, so pending output has to be written
    // here.
    fflush(stdout);
    _Exit(1);
}

int Com_sprintf(char *dest, int size, const char *fmt, ...) {
    va_list args;
    va_start(args, fmt);
    int length = vsnprintf(dest, size > 0 ? static_cast<size_t>(size) : 0, fmt, args);
    va_end(args);
    // The length excludes the terminator, so equal to size already means cut: 8 characters into 8
    // bytes store 7 and report that 9 are needed.
    if (length >= size) {
        Com_ConsolePrint("Com_sprintf: Output length %d too short, require %d bytes.\n", size, length + 1);
    }
    return length;
}

void Q_strncpyz(char *dest, const char *src, int destsize) {
    if (!dest || !src || destsize < 1) {
        Com_Error(ERR_FATAL, "Q_strncpyz: bad arguments");
    }
    strncpy(dest, src, static_cast<size_t>(destsize - 1));
    // strncpy leaves no terminator when the source fills the space, so the last byte is always
    // set.
    dest[destsize - 1] = 0;
}

int Q_stricmpn(const char *a, const char *b, int n) {
    if (!a || !b) {
        // A null string sorts before any other, and two nulls are equal; lookups by a null name
        // therefore match nothing instead of crashing.
        return a == b ? 0 : (a ? 1 : -1);
    }
    for (int i = 0; i < n; i++) {
        int ca = static_cast<unsigned char>(a[i]);
        int cb = static_cast<unsigned char>(b[i]);
        // Folds only the ASCII letters, so the result does not depend on the locale.
        if (ca >= 'A' && ca <= 'Z') ca += 'a' - 'A';
        if (cb >= 'A' && cb <= 'Z') cb += 'a' - 'A';
        if (ca != cb) {
            return ca < cb ? -1 : 1;
        }
        // Both characters are equal here, so a zero means that both strings ended together.
        if (!ca) {
            return 0;
        }
    }
    return 0;
}

int Q_stricmp(const char *a, const char *b) { return Q_stricmpn(a, b, 0x7fffffff); }
int Q_strcasecmp(const char *a, const char *b) { return Q_stricmp(a, b); }

void *Z_Malloc(int size) {
    // The engine's zone is one block taken at start-up; keep freed zone memory in the process
    // instead of mapping fresh pages for every large block, so that zone use costs what it does there.
    static const bool zoneResident = [] {
        mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
        mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
        return true;
    }();
    (void)zoneResident;
    // With 3 planned, two calls succeed and the third fails, after which the countdown rests at
    // zero and allocation works again. A failed call is not counted as a block.
    if (zoneFailCountdown > 0 && --zoneFailCountdown == 0) {
        if (zoneFailFatal) {
            Com_Error(ERR_FATAL, "Z_Malloc: failed on allocation of %i bytes from the %s zone", size, "main");
        }
        return nullptr;
    }
    // Blocks come zeroed, and a size of zero or less still gets one byte, so success is never
    // null.
    void *block = calloc(1, size > 0 ? static_cast<size_t>(size) : 1);
    if (!block) {
        Com_Error(ERR_FATAL, "Z_Malloc: failed on allocation of %i bytes from the %s zone", size, "main");
    }
    zoneLive++;
    zoneTotal++;
    return block;
}

void Z_Free(void *ptr) {
    // Unlike free, this treats null as a fatal error.
    if (!ptr) {
        Com_Error(ERR_FATAL, "Z_Free: NULL pointer");
    }
    zoneLive--;
    free(ptr);
}

int Z_LiveBlocks(void) { return zoneLive; }
int Z_TotalAllocations(void) { return zoneTotal; }

void Z_InjectFailure(int nth, qboolean fatal) {
    // A value of 1 fails the very next allocation; 0 cancels a planned failure.
    zoneFailCountdown = nth;
    zoneFailFatal = fatal;
}

}  // extern "C"
