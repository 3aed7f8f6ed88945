// Engine stand-in: the file system side the game's extensions meet. The game's data are loose
// files under fs_homepath/basevkn (searched first) and fs_basepath/basevkn; archives are not
// opened, the archives this client has are listed by FS_AddLoadedPak.

#include "platform/engine/engine_stub.h"
#include "platform/engine/files.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "game/engine_ext/engine_ext.h"
#include "platform/engine/sys.h"

namespace {

// Reads game files whole into zone blocks, and works out which archives a server refers to are
// lacking here. A read tries the home folder and then the base folder, and the first one that
// yields the complete file wins. The archive check compares two lists shared by the functions
// below: FS_AddLoadedPak adds to one, and each FS_PureServerSetReferencedPaks call replaces the
// other. Both have to be filled before FS_CompareReferencedPaks can give a useful answer.
struct Pak {
    std::string name;
    int checksum;
};

std::vector<Pak> loadedPaks;
std::vector<Pak> referencedPaks;

// Falls back to "." when getcwd fails, for instance because the folder's path does not fit in
// MAX_OSPATH bytes.
std::string DefaultBasePath() {
    char cwd[MAX_OSPATH];
    return getcwd(cwd, sizeof(cwd)) ? cwd : ".";
}

// A path inside the game's data may not climb out of it.
bool IsSafeQPath(const char *qpath) {
    // The ".." test is a plain substring search, so a name like "a..b.jpg" is refused too.
    return qpath[0] && qpath[0] != '/' && !strstr(qpath, "..") && !strstr(qpath, "::") && !strchr(qpath, '\\');
}

int ReadFrom(const std::string &path, void **buffer) {
    FILE *file = Sys_OpenFile(path.c_str(), "rb");
    if (!file) {
        return -1;
    }
    fseek(file, 0, SEEK_END);
    long length = ftell(file);
    fseek(file, 0, SEEK_SET);
    // ftell gives a negative length on failure; the upper limit keeps length + 1 below within an
    // int.
    if (length < 0 || length > 0x7ffffff0L) {
        fclose(file);
        return -1;
    }
    // The extra byte holds the terminator, so an empty file still gets a block and returns 0,
    // which counts as success.
    char *data = static_cast<char *>(Z_Malloc(static_cast<int>(length) + 1));
    size_t got = fread(data, 1, static_cast<size_t>(length), file);
    fclose(file);
    // On a short read *buffer keeps the null FS_ReadFile put there, and the next folder is tried.
    if (got != static_cast<size_t>(length)) {
        Z_Free(data);
        return -1;
    }
    data[length] = '\0';
    *buffer = data;
    return static_cast<int>(length);
}

std::vector<std::string> SplitWords(const char *text) {
    std::vector<std::string> words;
    std::istringstream stream(text ? text : "");
    std::string word;
    while (stream >> word) {
        words.push_back(word);
    }
    return words;
}

void Append(char *buffer, int size, const char *text) {
    size_t used = strlen(buffer);
    // Passes on only the room that is left: with size 10 and 7 characters used, Q_strncpyz gets 3,
    // terminator included. With 9 used nothing is added.
    if (static_cast<int>(used) < size - 1) {
        Q_strncpyz(buffer + used, text, size - static_cast<int>(used));
    }
}

}  // namespace

extern "C" {

int FS_ReadFile(const char *qpath, void **buffer) {
    *buffer = nullptr;
    if (!qpath || !IsSafeQPath(qpath)) {
        return -1;
    }
    const char *home = Cvar_Get("fs_homepath", "", CVAR_INIT | CVAR_PROTECTED)->string;
    const char *base = Cvar_Get("fs_basepath", DefaultBasePath().c_str(), CVAR_INIT | CVAR_PROTECTED)->string;
    for (const char *root : {home, base}) {
        // An empty root would turn the path into "/basevkn/...", at the top of the host's file
        // system.
        if (!root[0]) {
            continue;
        }
        std::string path = std::string(root) + PATH_SEP + BASEGAME + PATH_SEP + qpath;
        int length = ReadFrom(path, buffer);
        if (length >= 0) {
            return length;
        }
    }
    return -1;
}

void FS_FreeFile(void *buffer) {
    if (buffer) {
        Z_Free(buffer);
    }
}

int FS_FilenameCompare(const char *s1, const char *s2) {
    for (;;) {
        int c1 = static_cast<unsigned char>(*s1++);
        int c2 = static_cast<unsigned char>(*s2++);
        // Both characters are folded before they are compared, so the order returned is that of
        // the folded names as well.
        if (c1 >= 'a' && c1 <= 'z') c1 -= 'a' - 'A';
        if (c2 >= 'a' && c2 <= 'z') c2 -= 'a' - 'A';
        if (c1 == '\\' || c1 == ':') c1 = '/';
        if (c2 == '\\' || c2 == ':') c2 = '/';
        if (c1 != c2) {
            return c1 < c2 ? -1 : 1;
        }
        if (!c1) {
            return 0;
        }
    }
}

qboolean FS_idPak(const char *pak, const char *base, int numPaks) {
    char path[MAX_OSPATH];
    for (int i = 0; i < numPaks; i++) {
        Com_sprintf(path, sizeof(path), "%s/pak%d", base, i);
        if (!FS_FilenameCompare(pak, path)) {
            return qtrue;
        }
    }
    return qfalse;
}

void FS_PureServerSetReferencedPaks(const char *pakSums, const char *pakNames) {
    referencedPaks.clear();
    std::vector<std::string> sums = SplitWords(pakSums);
    std::vector<std::string> names = SplitWords(pakNames);
    // Names and checksums pair up by position; with three names and two checksums the third name
    // is dropped.
    for (size_t i = 0; i < names.size() && i < sums.size(); i++) {
        referencedPaks.push_back({names[i], atoi(sums[i].c_str())});
    }
}

void FS_AddLoadedPak(const char *name, int checksum) { loadedPaks.push_back({name, checksum}); }

void FS_ClearPaks(void) {
    loadedPaks.clear();
    referencedPaks.clear();
}

qboolean FS_CompareReferencedPaks(char *neededpaks, int len, qboolean dlstring) {
    if (len < 1) {
        return qfalse;
    }
    // Append finds the end with strlen, so the buffer must be a valid string before the first
    // call.
    neededpaks[0] = '\0';
    bool lacking = false;
    for (const Pak &referenced : referencedPaks) {
        const char *name = referenced.name.c_str();
        // The engine's own base archives and the game's come with the game.
        if (FS_idPak(name, BASEGAME, NUM_ID_PAKS)) {
            continue;
        }
        if (FS_IsGameBasePak(name)) {
            continue;
        }
        // A refused name is neither listed nor counted as lacking.
        if (strstr(name, "../") || strstr(name, "..\\")) {
            Com_ConsolePrint("WARNING: Invalid download name %s\n", name);
            continue;
        }
        bool have = false;
        for (const Pak &loaded : loadedPaks) {
            // Name and checksum must both match: an archive of the same name with other contents
            // still counts as lacking.
            if (loaded.checksum == referenced.checksum && !FS_FilenameCompare(loaded.name.c_str(), name)) {
                have = true;
                break;
            }
        }
        if (have) {
            continue;
        }
        // Kept apart from the text, so the result is true even when the buffer is too small for
        // the names.
        lacking = true;
        if (dlstring) {
            Append(neededpaks, len, "@");
            Append(neededpaks, len, name);
            Append(neededpaks, len, ".pk3@");
            Append(neededpaks, len, name);
            Append(neededpaks, len, ".pk3");
        } else {
            Append(neededpaks, len, name);
            Append(neededpaks, len, ".pk3 ");
        }
    }
    return lacking ? qtrue : qfalse;
}

}  // extern "C"
