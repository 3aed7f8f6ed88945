// Engine stand-in: the system layer (clock, folders, files) on the host's real file system.

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/engine/engine_stub.h"
#include "platform/engine/sys.h"

namespace {

// Serves time, folder and file requests from the host, with two test overrides held in this file's
// variables: a hand-set clock and a simulated full disk. Each call consults its override first, so
// a change applies from the next call on. Failed folder and file calls leave the reason in errno,
// while directory listings live in zone memory and go back through Sys_FreeDirectoryList.
constexpr int kMaxFoundFiles = 4095;

bool clockManual;
int manualNow;
bool clockStarted;
std::chrono::steady_clock::time_point clockBase;
sysDiskFault_t diskFault = SYS_DISK_OK;

bool OpensForWriting(const char *mode) { return strchr(mode, 'w') || strchr(mode, 'a') || strchr(mode, '+'); }

bool Exists(const char *path) {
    struct stat st;
    return stat(path, &st) == 0;
}

}  // namespace

extern "C" {

int Sys_ElapsedMilliseconds(void) {
    if (clockManual) {
        return manualNow;
    }
    auto now = std::chrono::steady_clock::now();
    // The first real reading becomes the zero point and returns 0. Manual periods leave that base
    // alone, so real time resumes from it and not from the manual value.
    if (!clockStarted) {
        clockBase = now;
        clockStarted = true;
    }
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now - clockBase).count();
    // The engine's count is 32 bits wide and wraps.
    return static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(ms)));
}

void Sys_SetManualClock(qboolean manual, int now) {
    clockManual = manual != 0;
    manualNow = now;
}

void Sys_AdvanceClock(int ms) {
    // Added as unsigned so the manual clock wraps like the real one: 2147483647 plus 1 gives
    // -2147483648, where signed addition would be undefined.
    manualNow = static_cast<int>(static_cast<uint32_t>(manualNow) + static_cast<uint32_t>(ms));
}

void Sys_Sleep(int ms) {
    if (ms > 0) {
        usleep(static_cast<useconds_t>(ms) * 1000u);
    }
}

void Sys_SetDiskFault(sysDiskFault_t fault) { diskFault = fault; }

qboolean Sys_MakeDirectory(const char *path) {
    if (diskFault == SYS_DISK_NO_INODES && !Exists(path)) {
        errno = ENOSPC;
        return qfalse;
    }
    if (mkdir(path, 0750) == 0) {
        return qtrue;
    }
    // An existing folder counts as success, which lets FS_CreatePath walk through folders already
    // present.
    if (errno == EEXIST) {
        struct stat st;
        if (stat(path, &st) == 0 && S_ISDIR(st.st_mode)) {
            return qtrue;
        }
        // The stat above may have replaced errno, so the cause from mkdir is put back.
        errno = EEXIST;
    }
    return qfalse;
}

FILE *Sys_OpenFile(const char *path, const char *mode) {
    struct stat st;
    // Checked first because fopen can open a directory for reading on Linux, and the failure would
    // then surface only at the first read.
    if (stat(path, &st) == 0 && S_ISDIR(st.st_mode)) {
        errno = EISDIR;
        return nullptr;
    }
    if (diskFault != SYS_DISK_OK && OpensForWriting(mode)) {
        if (diskFault == SYS_DISK_NO_INODES && !Exists(path)) {
            errno = ENOSPC;
            return nullptr;
        }
        // The file is there (a directory entry costs no block), its contents find no room.
        int fd = open(path, O_WRONLY | O_CREAT | (strchr(mode, 'w') ? O_TRUNC : 0), 0644);
        if (fd < 0) {
            return nullptr;
        }
        close(fd);
        // Writes to /dev/full fail with ENOSPC, but stdio buffers them, so a small write may
        // report the failure only at fflush or fclose.
        return fopen("/dev/full", mode);
    }
    return fopen(path, mode);
}

char **Sys_ListDirectory(const char *directory, const char *extension, int *numfiles) {
    *numfiles = 0;
    DIR *dir = opendir(directory);
    if (!dir) {
        return nullptr;
    }
    const char *ext = extension ? extension : "";
    size_t extLength = strlen(ext);
    std::vector<std::string> names;
    while (struct dirent *entry = readdir(dir)) {
        if (static_cast<int>(names.size()) >= kMaxFoundFiles) {
            break;
        }
        std::string full = std::string(directory) + PATH_SEP + entry->d_name;
        struct stat st;
        // Skipping directories also drops "." and "..".
        if (stat(full.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) {
            continue;
        }
        size_t length = strlen(entry->d_name);
        // Compares the name's tail, ignoring case: "a.PK3" with ".pk3" compares from offset 1 and
        // matches. The length test keeps that offset from going negative.
        if (extLength && (length < extLength || Q_stricmp(entry->d_name + length - extLength, ext) != 0)) {
            continue;
        }
        names.emplace_back(entry->d_name);
    }
    closedir(dir);
    if (names.empty()) {
        // An empty result is null, just like an unreadable directory.
        return nullptr;
    }
    // The extra slot stays null because zone blocks are zero-filled; Sys_FreeDirectoryList stops
    // there.
    char **list = static_cast<char **>(Z_Malloc(static_cast<int>((names.size() + 1) * sizeof(char *))));
    for (size_t i = 0; i < names.size(); i++) {
        list[i] = static_cast<char *>(Z_Malloc(static_cast<int>(names[i].size() + 1)));
        memcpy(list[i], names[i].c_str(), names[i].size() + 1);
    }
    *numfiles = static_cast<int>(names.size());
    return list;
}

void Sys_FreeDirectoryList(char **list) {
    if (!list) {
        return;
    }
    for (char **p = list; *p; p++) {
        Z_Free(*p);
    }
    Z_Free(list);
}

// Returns qtrue when the path is refused and qfalse on success. Only folders followed by a
// separator are made: "/a/b/c.txt" creates "/a" and "/a/b", leaving the last part to the caller.
qboolean FS_CreatePath(const char *OSPath) {
    if (strstr(OSPath, "..") || strstr(OSPath, "::")) {
        Com_ConsolePrint("WARNING: refusing to create relative path \"%s\"\n", OSPath);
        return qtrue;
    }
    std::string path = OSPath;
    // The root itself always exists; make each folder below it in turn.
    for (size_t i = 1; i < path.size(); i++) {
        if (path[i] != PATH_SEP) {
            continue;
        }
        std::string folder = path.substr(0, i);
        if (!Sys_MakeDirectory(folder.c_str())) {
            Com_Error(ERR_FATAL, "FS_CreatePath: failed to create path \"%s\"", folder.c_str());
        }
    }
    return qfalse;
}

}  // extern "C"
