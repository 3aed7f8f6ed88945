// The spool folder: each report's document as one file under the engine's home path, published
// only once it is whole and on disk, and queued again when the uploader starts.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "game/ladder/ladder_local.h"
#include "platform/engine/qcommon.h"
#include "platform/engine/sys.h"

namespace {

const char kTemporarySuffix[] = ".tmp";
const size_t kTemporarySuffixLength = sizeof(kTemporarySuffix) - 1;

// A path that Com_sprintf had to cut is never created, written or removed.
int PathFits(char *dest, int length, int size) {
    if (length < 0 || length >= size) {
        dest[0] = 0;
        return 0;
    }
    return 1;
}

int FormatSpoolPath(char *dest, int size, const char *folder, const char *name) {
    return PathFits(dest, Com_sprintf(dest, size, "%s%c%s", folder, PATH_SEP, name), size);
}

// The temporary a document is written to: the report's path with ".tmp" after it.
int FormatTemporaryPath(char *dest, int size, const char *spoolPath) {
    return PathFits(dest, Com_sprintf(dest, size, "%s%s", spoolPath, kTemporarySuffix), size);
}

int HasSuffix(const char *name, const char *suffix) {
    size_t length = strlen(name);
    size_t suffixLength = strlen(suffix);
    return length >= suffixLength && !Q_stricmp(name + length - suffixLength, suffix);
}

// Makes one folder of the spool; the folder may have been removed while the server runs, and
// that must not become the engine's fatal error.
int MakeSpoolFolder(const char *path) {
    if (Sys_MakeDirectory(path)) {
        return 1;
    }
    int error = errno;
    Com_ConsolePrint("Ladder: failed to create directory '%s' (%s)\n", path, strerror(error));
    errno = error;  // the caller may have to say why as well
    return 0;
}

// Keeps why a spool write failed, for a report that may yet be lost.
void SetWhy(char *why, size_t size, const char *text) { Q_strncpyz(why, text, static_cast<int>(size)); }

// Forms the entry's next spool name and path; 0 when the path would not fit (it is left empty).
int MakeSpoolName(ladderEntry_t *entry) {
    char cleaned[32];
    int n = 0;
    for (const char *p = entry->matchId; *p && n < 31; p++) {
        char c = *p;
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_') {
            cleaned[n++] = c;
        }
    }
    cleaned[n] = 0;
    int sequence = ladder.spoolSequence % 256;
    ladder.spoolSequence++;
    Com_sprintf(entry->spoolName, sizeof(entry->spoolName), "match-%08x-%02d-%s.json",
                static_cast<unsigned>(Sys_ElapsedMilliseconds()), sequence, n ? cleaned : "pending");
    return FormatSpoolPath(entry->spoolPath, sizeof(entry->spoolPath), ladder.outboxPath, entry->spoolName);
}

// Flushes what was written to a file or folder out to the disk; best effort, as the report is
// queued either way.
void SyncPath(const char *path) {
    int fd = open(path, O_RDONLY);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

int SameFile(const char *a, const char *b) {
    struct stat first, second;
    return stat(a, &first) == 0 && stat(b, &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

enum PublishResult { kPublishFailed, kPublished, kAlreadyPublished };

// Gives a finished temporary the entry's spool name without ever replacing a file: another
// server sharing the home folder may have taken the name since, so a hard link (which fails on an
// existing name) takes the place of a rename, and a taken name moves on to the next. On failure
// errno tells why.
PublishResult Publish(const char *temporary, ladderEntry_t *entry) {
    for (int tries = 0; tries < 256; tries++) {
        if (link(temporary, entry->spoolPath) == 0) {
            unlink(temporary);
            SyncPath(ladder.outboxPath);
            return kPublished;
        }
        if (errno != EEXIST) {
            return kPublishFailed;
        }
        if (SameFile(temporary, entry->spoolPath)) {
            // Published before, and interrupted before the temporary went.
            unlink(temporary);
            SyncPath(ladder.outboxPath);
            return kAlreadyPublished;
        }
        if (!MakeSpoolName(entry)) {
            errno = ENAMETOOLONG;
            return kPublishFailed;
        }
    }
    errno = EEXIST;
    return kPublishFailed;
}

enum ReadResult { kRead, kOpenFailed, kSeekFailed, kInvalidSize, kShortRead };

// Reads a stored file whole into a zone block (NUL-terminated); on kOpenFailed errno tells why.
ReadResult ReadSpoolFile(const char *path, char **payload, int *size) {
    FILE *file = Sys_OpenFile(path, "rb");
    if (!file) {
        return kOpenFailed;
    }
    if (fseek(file, 0, SEEK_END) != 0) {
        fclose(file);
        return kSeekFailed;
    }
    long length = ftell(file);
    if (length < 1 || length > LADDER_MAX_SPOOL_FILE_SIZE) {
        fclose(file);
        return kInvalidSize;
    }
    if (fseek(file, 0, SEEK_SET) != 0) {
        fclose(file);
        return kSeekFailed;
    }
    char *block = static_cast<char *>(Z_Malloc(static_cast<int>(length) + 1));
    size_t got = fread(block, 1, static_cast<size_t>(length), file);
    fclose(file);
    if (got != static_cast<size_t>(length)) {
        // The file may be fine and only out of reach for now: it stays for a later start.
        Z_Free(block);
        return kShortRead;
    }
    block[length] = 0;
    *payload = block;
    *size = static_cast<int>(length);
    return kRead;
}

// The identifier right after the document's first "matchId" member, taken as it stands.
void ReadMatchId(const char *payload, char *matchId, size_t size) {
    static const char kIdKey[] = "\"matchId\":\"";
    matchId[0] = 0;
    if (const char *found = strstr(payload, kIdKey)) {
        const char *id = found + sizeof(kIdKey) - 1;
        size_t n = 0;
        while (id[n] && id[n] != '"' && n < size - 1) {
            n++;
        }
        memcpy(matchId, id, n);
        matchId[n] = 0;
    }
}

// A temporary left by a crash between writing and publishing: one that holds a whole document
// is published as a report (the load that follows queues it), any other is removed. Returns 1
// when a report was published.
int RecoverTemporary(const char *name) {
    char temporary[LADDER_PATH_SIZE];
    if (!FormatSpoolPath(temporary, sizeof(temporary), ladder.outboxPath, name)) {
        return 0;
    }
    char *payload = nullptr;
    int size = 0;
    ReadResult read = ReadSpoolFile(temporary, &payload, &size);
    if (read != kRead && read != kInvalidSize) {
        return 0;  // cannot be told now; looked at again at the next start
    }
    if (read == kInvalidSize || !Ladder_IsWholeDocument(payload, size)) {
        if (payload) {
            Z_Free(payload);
        }
        if (Ladder_RemoveSpoolFile(temporary)) {
            Com_ConsolePrint("Ladder: removed incomplete spool file '%s'\n", temporary);
        }
        return 0;
    }
    ladderEntry_t *entry = static_cast<ladderEntry_t *>(Z_Malloc(sizeof(ladderEntry_t)));
    ReadMatchId(payload, entry->matchId, sizeof(entry->matchId));
    Z_Free(payload);
    size_t reportLength = strlen(name) - kTemporarySuffixLength;
    int named = reportLength < sizeof(entry->spoolName);
    if (named) {
        memcpy(entry->spoolName, name, reportLength);
        named = FormatSpoolPath(entry->spoolPath, sizeof(entry->spoolPath), ladder.outboxPath, entry->spoolName);
    }
    int published = 0;
    if (named || MakeSpoolName(entry)) {
        SyncPath(temporary);
        published = Publish(temporary, entry) == kPublished;
        if (published) {
            Com_ConsolePrint("Ladder: recovered spool file '%s' left by an interrupted write\n", entry->spoolPath);
        }
    }
    Z_Free(entry);
    return published;
}

// Every file of the spool folder (reports and temporaries: the folder is the uploader's own), in
// ascending byte order of the names.
char **ListSpool(int *count) {
    char **names = Sys_ListDirectory(ladder.outboxPath, "", count);
    if (names) {
        qsort(names, static_cast<size_t>(*count), sizeof(char *), [](const void *a, const void *b) {
            return strcmp(*static_cast<char *const *>(a), *static_cast<char *const *>(b));
        });
    }
    return names;
}

int RecoverTemporaries(char **names, int count) {
    int published = 0;
    for (int i = 0; i < count; i++) {
        if (names[i][0] != '.' && HasSuffix(names[i], ".json.tmp")) {
            published += RecoverTemporary(names[i]);
        }
    }
    return published;
}

}  // namespace

extern "C" {

int Ladder_CreateSpoolDirs(void) {
    ladder.spoolReady = 0;
    ladder.outboxPath[0] = 0;
    ladder.telemetryPath[0] = 0;
    const char *home = Cvar_LookupString("fs_homepath");
    if (!home || !home[0]) {
        return 0;
    }
    char telemetry[LADDER_PATH_SIZE];
    char outbox[LADDER_PATH_SIZE];
    if (!PathFits(telemetry, Com_sprintf(telemetry, sizeof(telemetry), "%s%ctelemetry", home, PATH_SEP),
                  sizeof(telemetry)) ||
        !PathFits(outbox, Com_sprintf(outbox, sizeof(outbox), "%s%ctelemetry%coutbox", home, PATH_SEP, PATH_SEP),
                  sizeof(outbox))) {
        Com_ConsolePrint("Ladder: failed to create directory '%s%ctelemetry' (%s)\n", home, PATH_SEP,
                         strerror(ENAMETOOLONG));
        errno = ENAMETOOLONG;
        return 0;
    }
    if (!MakeSpoolFolder(telemetry) || !MakeSpoolFolder(outbox)) {
        return 0;
    }
    Q_strncpyz(ladder.telemetryPath, telemetry, sizeof(ladder.telemetryPath));
    Q_strncpyz(ladder.outboxPath, outbox, sizeof(ladder.outboxPath));
    ladder.spoolReady = 1;
    return 1;
}

// Called for a report while the spool is ready; on failure why holds the reason.
static int WriteSpool(ladderEntry_t *entry, char *why, size_t whySize) {
    // The folders are made again here, by hand: someone may have removed them since start-up.
    if (strstr(ladder.outboxPath, "..") || strstr(ladder.outboxPath, "::")) {
        Com_ConsolePrint("Ladder: failed to prepare spool path '%s'\n", ladder.outboxPath);
        SetWhy(why, whySize, "spool path refused");
        return 0;
    }
    if (!MakeSpoolFolder(ladder.telemetryPath) || !MakeSpoolFolder(ladder.outboxPath)) {
        SetWhy(why, whySize, strerror(errno));
        return 0;
    }
    if (!MakeSpoolName(entry)) {
        Com_ConsolePrint("Ladder: failed to prepare spool path '%s%c%s'\n", ladder.outboxPath, PATH_SEP,
                         entry->spoolName);
        SetWhy(why, whySize, strerror(ENAMETOOLONG));
        return 0;
    }
    // The document goes to a temporary that the loader never takes, reaches the disk, and only
    // then is published under the report's name: a later start never posts a cut or empty
    // document, not even after a power cut.
    char temporary[LADDER_PATH_SIZE];
    if (!FormatTemporaryPath(temporary, sizeof(temporary), entry->spoolPath)) {
        Com_ConsolePrint("Ladder: failed to prepare spool path '%s'\n", entry->spoolPath);
        SetWhy(why, whySize, strerror(ENAMETOOLONG));
        return 0;
    }
    FILE *file = Sys_OpenFile(temporary, "wb");
    if (!file) {
        SetWhy(why, whySize, strerror(errno));
        Com_ConsolePrint("Ladder: failed to open spool file '%s' (%s)\n", entry->spoolPath, why);
        return 0;
    }
    size_t size = static_cast<size_t>(entry->payloadLength);
    errno = 0;
    int ok = fwrite(entry->payload, 1, size, file) == size;
    // EINVAL: a file that has nothing to synchronise.
    ok = ok && fflush(file) == 0 && (fsync(fileno(file)) == 0 || errno == EINVAL);
    int error = errno;
    if (fclose(file) != 0 && ok) {
        ok = 0;
        error = errno;
    }
    if (ok && Publish(temporary, entry) == kPublishFailed) {
        ok = 0;
        error = errno;
    }
    if (!ok) {
        remove(temporary);
        SetWhy(why, whySize, strerror(error ? error : EIO));
        Com_ConsolePrint("Ladder: failed to write spool file '%s' (%s)\n", entry->spoolPath, why);
        return 0;
    }
    return 1;
}

int Ladder_WriteSpoolFile(ladderEntry_t *entry) {
    char why[LADDER_WHY_SIZE];
    return WriteSpool(entry, why, sizeof(why));
}

int Ladder_StoreEntry(ladderEntry_t *entry, char *why, size_t whySize) {
    if (entry->spoolPath[0]) {
        return 1;
    }
    // The folders may have been out of reach at start-up (no free inodes, say) and be back now.
    errno = 0;
    if (!ladder.spoolReady && !Ladder_CreateSpoolDirs()) {
        SetWhy(why, whySize, errno ? strerror(errno) : "no spool folder");
        return 0;
    }
    if (WriteSpool(entry, why, whySize)) {
        return 1;
    }
    entry->spoolName[0] = 0;
    entry->spoolPath[0] = 0;
    return 0;
}

int Ladder_RemoveSpoolFile(const char *path) {
    if (remove(path) == 0 || errno == ENOENT) {
        return 1;
    }
    // Said always: a delivered report that stays is posted again at every start.
    Com_ConsolePrint("Ladder: failed to remove spool file '%s' (%s)\n", path, strerror(errno));
    return 0;
}

// Called at initialisation once the spool folders exist.
void Ladder_LoadSpool(void) {
    ladder.batchLimit = Ladder_WorkOutBatchLimit();
    int count = 0;
    char **names = ListSpool(&count);
    if (RecoverTemporaries(names, count)) {
        Sys_FreeDirectoryList(names);
        names = ListSpool(&count);
    }
    if (!names) {
        return;
    }
    int loaded = 0;
    for (int i = 0; i < count; i++) {
        const char *name = names[i];
        if (!HasSuffix(name, ".json")) {
            continue;
        }
        if (ladder.queuedCount + (ladder.inFlight ? 1 : 0) >= ladder.batchLimit) {
            break;  // the rest stays on disk for a later start
        }
        if (name[0] == '.') {
            continue;
        }
        char path[LADDER_PATH_SIZE];
        if (!FormatSpoolPath(path, sizeof(path), ladder.outboxPath, name)) {
            continue;
        }
        char *payload = nullptr;
        int size = 0;
        ReadResult read = ReadSpoolFile(path, &payload, &size);
        if (read == kOpenFailed) {
            // Not ours to delete: the file may be fine and only out of reach for now.
            Com_ConsolePrint("Ladder: unable to open spool file '%s' (%s)\n", path, strerror(errno));
        } else if (read == kInvalidSize) {
            Com_ConsolePrint("Ladder: skipping spool file '%s' (invalid size)\n", path);
            Ladder_RemoveSpoolFile(path);
        }
        if (read != kRead) {
            continue;
        }
        ladderEntry_t *entry = static_cast<ladderEntry_t *>(Z_Malloc(sizeof(ladderEntry_t)));
        entry->payload = payload;
        entry->payloadLength = size;
        Q_strncpyz(entry->spoolName, name, sizeof(entry->spoolName));
        Q_strncpyz(entry->spoolPath, path, sizeof(entry->spoolPath));
        ReadMatchId(payload, entry->matchId, sizeof(entry->matchId));
        Ladder_Append(entry);
        loaded++;
    }
    Sys_FreeDirectoryList(names);
    ladder.spoolSequence += loaded;
    if (loaded > 0) {
        Com_ConsolePrint("Ladder: queued %d stored match%s from spool\n", loaded, loaded == 1 ? "" : "es");
    }
}

}  // extern "C"
