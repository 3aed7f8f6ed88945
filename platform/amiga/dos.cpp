// dos.library stand-in: locks on host folders, one-level CreateDir, and SystemTags interpreting
// the two shell commands the port runs ("setenv NAME VALUE" writes ENV:NAME, "unsetenv NAME"
// removes it). No real shell ever runs; any other command fails.

#include "platform/amiga/dos_stub.h"
#include "platform/amiga/exec_stub.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "platform/amiga/volumes_stub.h"

namespace {

// Carries out lock, folder and command calls on the host paths that AmigaStub_MapPath gives, and
// records them for tests. SystemTags packs its variadic tags into an array for SystemTagList,
// which logs the command, checks the tags and leaves the work to RunCommand, where a variable
// becomes a file under ENV:. Lock and CreateDir get their handles from NewLock, and UnLock checks
// them against the same live set. A failing Lock or CreateDir leaves its code in lastError for
// IoErr; a successful one does not clear it.
DOSIFace dosInterface;
AmigaDosCounters counters;
int failCreateDir;
int32 lastError;
// Handles are plain numbers rising by 4 from 0x1000, so none equals 0, which means no lock. They
// are not reused, which lets UnLock recognise a second unlock of the same handle.
BPTR nextLock = 0x1000;

// Allocated once and never deleted, like the two containers below, so that calls made from static
// destructors at exit still find it intact.
std::set<BPTR> &LiveLocks() {
    static auto *locks = new std::set<BPTR>;
    return *locks;
}

std::vector<TagItem> &LastTags() {
    static auto *tags = new std::vector<TagItem>;
    return *tags;
}

std::vector<std::string> &Commands() {
    static auto *commands = new std::vector<std::string>;
    return *commands;
}

BPTR NewLock() {
    BPTR lock = nextLock;
    nextLock += 4;
    LiveLocks().insert(lock);
    counters.locks++;
    counters.liveLocks++;
    return lock;
}

// Slash and colon are refused, so the text put after ENV: stays a single path component. An empty
// name would address ENV: itself.
bool ValidName(const std::string &name) {
    if (name.empty()) {
        return false;
    }
    for (char c : name) {
        if (!isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '.' && c != '-') {
            return false;
        }
    }
    return true;
}

// Runs of separators make no empty words. Quotes mean nothing here: setenv A "b c" gives four
// words, with the quote marks kept.
std::vector<std::string> Words(const char *line) {
    std::vector<std::string> words;
    std::string current;
    for (const char *c = line; *c; c++) {
        if (*c == ' ' || *c == '\t' || *c == '\n') {
            if (!current.empty()) words.push_back(current);
            current.clear();
        } else {
            current += *c;
        }
    }
    if (!current.empty()) words.push_back(current);
    return words;
}

// AmigaOS's setenv: the global variable is the file ENV:NAME holding the value.
int32 SetGlobalVariable(const std::string &name, const std::string &value) {
    char path[4096];
    // Both variable commands want a result of exactly 1, while Lock and CreateDir accept any that
    // is not negative. The 10 travels back as the command's return code and counts as a failed
    // command.
    if (AmigaStub_MapPath(("ENV:" + name).c_str(), path, sizeof path, 1) != 1 || AmigaStub_WriteProtected()) {
        return 10;
    }
    FILE *file = __real_fopen(path, "w");
    if (!file) {
        return 10;
    }
    size_t written = fwrite(value.data(), 1, value.size(), file);
    // fclose writes out what is still buffered, so a full disk may show only here; the fwrite
    // count alone could report a lost value as stored.
    int closed = fclose(file);
    return (written == value.size() && closed == 0) ? 0 : 10;
}

int32 UnsetGlobalVariable(const std::string &name) {
    char path[4096];
    if (AmigaStub_MapPath(("ENV:" + name).c_str(), path, sizeof path, 1) != 1 || AmigaStub_WriteProtected()) {
        return 10;
    }
    // A variable that is already absent counts as removed, so unsetenv can be repeated without
    // error.
    if (__real_remove(path) != 0 && errno != ENOENT) {
        return 10;
    }
    return 0;
}

int32 RunCommand(const char *command) {
    std::vector<std::string> words = Words(command);
    // Three words are the minimum, so setenv with a name and no value falls through to the -1 at
    // the end.
    if (words.size() >= 3 && words[0] == "setenv" && ValidName(words[1])) {
        // The value is the rest of the line after the name.
        const char *rest = command;
        // Each pass skips blanks and then one word: first setenv, then the name. Joining the split
        // words instead would shrink runs of spaces inside the value.
        for (int word = 0; word < 2; word++) {
            while (*rest == ' ' || *rest == '\t') rest++;
            while (*rest && *rest != ' ' && *rest != '\t') rest++;
        }
        while (*rest == ' ' || *rest == '\t') rest++;
        std::string value = rest;
        while (!value.empty() && (value.back() == '\n' || value.back() == ' ')) value.pop_back();
        return SetGlobalVariable(words[1], value);
    }
    if (words.size() == 2 && words[0] == "unsetenv" && ValidName(words[1])) {
        return UnsetGlobalVariable(words[1]);
    }
    printf("SystemTags: the stand-in runs no such command: %s\n", command);
    return -1;
}

}  // namespace

extern "C" {
struct DOSIFace *IDOS = &dosInterface;
}

// The mode is not enforced: several locks on one object can be live at once, exclusive ones
// included. The object must exist on the host when the call is made.
BPTR DOSIFace::Lock(CONST_STRPTR name, int32 mode) {
    AmigaStub_LogCall((std::string("Lock ") + (name ? name : "")).c_str());
    char path[4096];
    if (!name || AmigaStub_MapPath(name, path, sizeof path, 1) < 0) {
        lastError = ERROR_OBJECT_NOT_FOUND;
        return 0;
    }
    struct stat st;
    if (stat(path, &st) != 0) {
        lastError = ERROR_OBJECT_NOT_FOUND;
        return 0;
    }
    (void)mode;
    return NewLock();
}

// Handle 0 succeeds without a log line or a count, so callers may pass on the result of a failed
// Lock. An unknown handle returns 0 and is counted, but lastError stays as it was.
int32 DOSIFace::UnLock(BPTR lock) {
    if (!lock) {
        return 1;
    }
    AmigaStub_LogCall("UnLock");
    auto it = LiveLocks().find(lock);
    if (it == LiveLocks().end()) {
        counters.badUnlocks++;
        return 0;
    }
    LiveLocks().erase(it);
    counters.unlocks++;
    counters.liveLocks--;
    return 1;
}

// On success the new folder comes back locked, and the caller has to UnLock it. Injected failure
// and write protection are tested before the name, so under either even a null name reports
// ERROR_DISK_WRITE_PROTECTED.
BPTR DOSIFace::CreateDir(CONST_STRPTR name) {
    AmigaStub_LogCall((std::string("CreateDir ") + (name ? name : "")).c_str());
    char path[4096];
    if (failCreateDir || AmigaStub_WriteProtected()) {
        counters.createDirFailures++;
        lastError = ERROR_DISK_WRITE_PROTECTED;
        return 0;
    }
    if (!name || AmigaStub_MapPath(name, path, sizeof path, 1) < 0) {
        counters.createDirFailures++;
        lastError = ERROR_OBJECT_NOT_FOUND;
        return 0;
    }
    // One level only: a missing parent is an error, as on AmigaOS.
    if (__real_mkdir(path, 0777) != 0) {
        counters.createDirFailures++;
        lastError = errno == EEXIST ? ERROR_OBJECT_EXISTS : ERROR_OBJECT_NOT_FOUND;
        return 0;
    }
    counters.dirsCreated++;
    return NewLock();
}

int32 DOSIFace::SystemTags(CONST_STRPTR command, ...) {
    std::vector<TagItem> tags;
    va_list args;
    va_start(args, command);
    for (;;) {
        Tag tag = va_arg(args, uint32);
        if (tag == TAG_END) {
            break;
        }
        uintptr_t data = va_arg(args, uintptr_t);
        tags.push_back(TagItem{tag, data});
        // Stopping after the 65th pair gives SystemTagList one tag more than its limit of 64, so
        // it refuses the list; exactly 64 pairs still pass.
        if (tags.size() > 64) {
            break;  // a list without TAG_END; the check below refuses it
        }
    }
    va_end(args);
    tags.push_back(TagItem{TAG_END, 0});
    return SystemTagList(command, tags.data());
}

int32 DOSIFace::SystemTagList(CONST_STRPTR command, const struct TagItem *tags) {
    counters.commands++;
    std::string line = command ? command : "";
    Commands().push_back(line);
    AmigaStub_LogCall(("SystemTags " + line).c_str());
    // The tags argument must not point into this vector, which is what AmigaStub_LastCommandTags
    // returns: clearing it would end the items before they are read.
    LastTags().clear();
    bool tagsOk = true;
    bool asynch = false;
    int n = 0;
    // A null list counts as an empty one. An unknown tag spoils the list but does not stop the
    // loop, so the tags after it are still recorded for tests.
    for (const TagItem *t = tags; t && t->ti_Tag != TAG_END; t++) {
        if (++n > 64) {
            tagsOk = false;
            break;
        }
        LastTags().push_back(*t);
        switch (t->ti_Tag) {
            case SYS_Input:
            case SYS_Output:
            case NP_Priority:
                break;
            case SYS_Asynch:
                asynch = t->ti_Data != 0;
                break;
            default:
                tagsOk = false;
        }
    }
    int32 result;
    if (!command || !tagsOk) {
        printf("SystemTags: bad command or tag list\n");
        lastError = ERROR_REQUIRED_ARG_MISSING;
        result = -1;
    } else if (asynch) {
        // Without input and output handles an asynchronous command has nowhere to run.
        printf("SystemTags: the stand-in runs no asynchronous command: %s\n", command);
        result = -1;
    } else {
        result = RunCommand(command);
    }
    if (result != 0) {
        counters.failedCommands++;
    }
    return result;
}

int32 DOSIFace::IoErr() { return lastError; }

int32 DOSIFace::SetIoErr(int32 code) {
    int32 previous = lastError;
    lastError = code;
    return previous;
}

int32 DOSIFace::PutStr(CONST_STRPTR text) {
    if (!text) {
        return 0;
    }
    fputs(text, stdout);
    return 0;
}

int32 DOSIFace::Printf(CONST_STRPTR format, ...) {
    if (!format) {
        return 0;
    }
    va_list args;
    va_start(args, format);
    int written = vprintf(format, args);
    va_end(args);
    return written;
}

extern "C" {

const struct AmigaDosCounters *AmigaStub_DosCounters(void) { return &counters; }

int AmigaStub_CommandCount(void) { return static_cast<int>(Commands().size()); }

// The text belongs to the command list. Copy it before the next SystemTags call, which may move
// the strings, or before a reset.
const char *AmigaStub_Command(int index) {
    if (index < 0 || index >= static_cast<int>(Commands().size())) {
        return nullptr;
    }
    return Commands()[static_cast<size_t>(index)].c_str();
}

// No TAG_END is stored after the last tag, so a reader has to stop at count. The pointer holds
// until the next command or reset.
const struct TagItem *AmigaStub_LastCommandTags(int *count) {
    if (count) {
        *count = static_cast<int>(LastTags().size());
    }
    return LastTags().data();
}

void AmigaStub_FailCreateDir(int on) { failCreateDir = on; }

// The live count is carried over because the set of live locks is kept too; starting again from 0,
// unlocking an older lock would take it to -1.
void AmigaStub_ResetDos(void) {
    int live = counters.liveLocks;
    counters = AmigaDosCounters{};
    counters.liveLocks = live;
    Commands().clear();
    LastTags().clear();
    failCreateDir = 0;
    lastError = 0;
}

}  // extern "C"
