// AmigaOS volumes mapped to host folders, and the C library's file calls on AmigaOS paths.

#include "platform/amiga/volumes_stub.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int writeProtected;

const char *const kVolumes[] = {"SYS", "ENV", "PROGDIR"};

std::string &RootStorage() {
    static auto *root = new std::string;
    return *root;
}

std::string CurrentRoot() {
    const char *root = __real_getenv("VELKARN_AMIGA_ROOT");
    if (root && *root) {
        return root;
    }
    const char *home = __real_getenv("HOME");
    return std::string(home && *home ? home : ".") + "/.velkarn/amiga";
}

// mkdir -p without complaint: a folder that cannot be made shows up when the caller uses it.
void MakeFolders(const std::string &path) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0) {
        return;
    }
    for (size_t i = 1; i <= path.size(); i++) {
        if (i == path.size() || path[i] == '/') {
            std::string part = path.substr(0, i);
            if (stat(part.c_str(), &st) != 0) {
                __real_mkdir(part.c_str(), 0777);
            }
        }
    }
}

// The volume part of an AmigaOS path: letters and digits up to the first ':', no '/' before it.
// Returns its length, 0 when the path is not an AmigaOS path.
size_t VolumeLength(const char *path) {
    size_t i = 0;
    while (path[i] && isalnum(static_cast<unsigned char>(path[i]))) {
        i++;
    }
    return (i > 0 && path[i] == ':') ? i : 0;
}

bool WritingMode(const char *mode) { return mode && (strchr(mode, 'w') || strchr(mode, 'a') || strchr(mode, '+')); }

// Maps a path for one of the C library's calls: false (with errno set) for an unknown volume, or
// for a write to a volume while the root is write-protected.
bool MapForCall(const char *path, char (&mapped)[4096], bool writing) {
    int kind = AmigaStub_MapPath(path, mapped, sizeof mapped, 1);
    if (kind < 0) {
        errno = ENOENT;
        return false;
    }
    if (kind > 0 && writeProtected && writing) {
        errno = EROFS;
        return false;
    }
    return true;
}

}  // namespace

extern "C" {

int AmigaStub_MapPath(const char *path, char *out, size_t outSize, int create) {
    if (!out || outSize == 0) {
        return -1;
    }
    out[0] = '\0';
    if (!path) {
        return -1;
    }
    size_t length = VolumeLength(path);
    if (length == 0) {
        snprintf(out, outSize, "%s", path);
        return 0;
    }
    const char *volume = nullptr;
    for (const char *known : kVolumes) {
        if (strlen(known) == length && strncasecmp(known, path, length) == 0) {
            volume = known;
        }
    }
    if (!volume) {
        return -1;
    }
    std::string root = CurrentRoot();
    std::string base = root + "/" + volume;
    if (create) {
        for (const char *known : kVolumes) {
            MakeFolders(root + "/" + known);
        }
        MakeFolders(root + "/SYS/Prefs/Env-Archive");
    }
    const char *rest = path + length + 1;
    std::string mapped = *rest ? base + "/" + rest : base;
    if (mapped.size() + 1 > outSize) {
        return -1;
    }
    memcpy(out, mapped.c_str(), mapped.size() + 1);
    return 1;
}

const char *AmigaStub_Root(void) {
    RootStorage() = CurrentRoot();
    return RootStorage().c_str();
}

void AmigaStub_WriteProtect(int on) { writeProtected = on; }

int AmigaStub_WriteProtected(void) { return writeProtected; }

FILE *__wrap_fopen(const char *path, const char *mode) {
    char mapped[4096];
    return MapForCall(path, mapped, WritingMode(mode)) ? __real_fopen(mapped, mode) : nullptr;
}

int __wrap_remove(const char *path) {
    char mapped[4096];
    return MapForCall(path, mapped, true) ? __real_remove(mapped) : -1;
}

int __wrap_mkdir(const char *path, mode_t mode) {
    char mapped[4096];
    return MapForCall(path, mapped, true) ? __real_mkdir(mapped, mode) : -1;
}

// Local variables (the process environment) first, then the global variable in ENV:. The value of
// a global variable lives in one buffer until the next call, as the C library allows.
char *__wrap_getenv(const char *name) {
    char *local = __real_getenv(name);
    if (local || !name || !*name) {
        return local;
    }
    for (const char *c = name; *c; c++) {
        if (*c == '/' || *c == ':') {
            return nullptr;
        }
    }
    std::string amigaPath = std::string("ENV:") + name;
    char mapped[4096];
    // Reading creates nothing: a missing ENV: folder is an empty volume.
    if (AmigaStub_MapPath(amigaPath.c_str(), mapped, sizeof mapped, 0) != 1) {
        return nullptr;
    }
    struct stat st;
    if (stat(mapped, &st) != 0 || !S_ISREG(st.st_mode)) {
        return nullptr;
    }
    FILE *file = __real_fopen(mapped, "r");
    if (!file) {
        return nullptr;
    }
    // Immortal: getenv may be called from static destructors, after exit has torn statics down.
    static auto *storage = new std::string;
    std::string &value = *storage;
    value.clear();
    char chunk[512];
    size_t n;
    while ((n = fread(chunk, 1, sizeof chunk, file)) > 0 && value.size() < 65536) {
        value.append(chunk, n);
    }
    fclose(file);
    // A variable's value ends at its first line feed, as AmigaOS's GetVar reads it.
    size_t lineEnd = value.find('\n');
    if (lineEnd != std::string::npos) {
        value.resize(lineEnd);
    }
    value.resize(strlen(value.c_str()));
    return value.data();
}

}  // extern "C"
