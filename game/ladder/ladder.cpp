// The ladder uploader: match documents kept in a spool folder and posted one at a time to the
// ladder service over libcurl's multi interface, driven a little in every server frame.

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "game/common/tls_trust.h"
#include "game/ladder/ladder_local.h"
#include "platform/engine/qcommon.h"
#include "platform/engine/sys.h"

namespace {

ladderState_t ladder;

// The certificates the uploads trust: read at initialisation when reporting is on (or before the
// first upload otherwise), so that no server frame reads the system bundle for a new connection.
X509_STORE *trustStore;

void ReadTrust() {
    if (!trustStore) {
        trustStore = game_tls::ReadTrustStore(Cvar_LookupString("net_caFile"));
    }
}

const char *const kUnknownId = "<unknown>";

// The engine's clock is a signed 32-bit count that wraps after 24.8 days: due times are compared
// by their unsigned difference so that a retry scheduled before the wrap still comes due after it.
int ClockAfter(int now, int delayMs) {
    return static_cast<int>(static_cast<uint32_t>(now) + static_cast<uint32_t>(delayMs));
}

int EntryDue(const ladderEntry_t *entry, int now) {
    if (entry->attempts == 0) {
        return 1;  // submitted or loaded, never tried: due at once whatever the clock shows
    }
    return static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(entry->nextAttemptMs)) >= 0;
}

int WorkOutBatchLimit() {
    cvar_t *var = Cvar_Find("sv_telemetryMaxBatch");
    if (!var) {
        return 8;
    }
    if (var->integer <= 0) {
        return 1;
    }
    return var->integer > 64 ? 64 : var->integer;
}

int LadderEnabled() {
    cvar_t *var = Cvar_Find("sv_ladderEnabled");
    return var && var->integer != 0;
}

const char *ShownId(const char *matchId) { return matchId[0] ? matchId : kUnknownId; }

// Text from outside (the ladder service's answer, libcurl's error text, a match identifier) goes
// into console lines: control bytes are replaced so that nobody can write terminal escapes there.
void ConsoleSafe(char *dest, size_t size, const char *text) {
    size_t i = 0;
    for (; i + 1 < size && text[i]; i++) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        dest[i] = (c < 0x20 || c == 0x7F) ? '?' : static_cast<char>(c);
    }
    dest[i] = 0;
}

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

void Append(ladderEntry_t *entry) {
    entry->next = nullptr;
    if (ladder.queueTail) {
        ladder.queueTail->next = entry;
    } else {
        ladder.queueHead = entry;
    }
    ladder.queueTail = entry;
    ladder.queuedCount++;
}

ladderEntry_t *TakeHead() {
    ladderEntry_t *entry = ladder.queueHead;
    if (!entry) {
        return nullptr;
    }
    ladder.queueHead = entry->next;
    if (!ladder.queueHead) {
        ladder.queueTail = nullptr;
    }
    entry->next = nullptr;
    ladder.queuedCount--;
    return entry;
}

void InitialiseState() {
    memset(&ladder, 0, sizeof(ladder));
    ladder.batchLimit = WorkOutBatchLimit();
    ladder.initialised = 1;
    if (LadderEnabled()) {
        ReadTrust();
    }
    if (Ladder_CreateSpoolDirs()) {
        Ladder_LoadSpool();
    }
}

int EnsureMultiHandle() {
    if (ladder.multiHandle) {
        return 1;
    }
    ladder.multiHandle = curl_multi_init();
    if (!ladder.multiHandle) {
        Com_ConsolePrint("Ladder: failed to initialize curl multi interface\n");
        return 0;
    }
    return 1;
}

void ScheduleRetry(ladderEntry_t *entry) {
    entry->attempts++;
    entry->nextAttemptMs = ClockAfter(Sys_ElapsedMilliseconds(), Ladder_BackoffDelayMs(entry->attempts));
    Append(entry);
}

void ReleaseTransfer(ladderEntry_t *entry) {
    // The easy handle leaves the multi handle before anything it points to is freed.
    if (entry->easyHandle) {
        if (ladder.multiHandle) {
            curl_multi_remove_handle(ladder.multiHandle, entry->easyHandle);
        }
        curl_easy_cleanup(entry->easyHandle);
        entry->easyHandle = nullptr;
    }
    if (entry->headers) {
        curl_slist_free_all(entry->headers);
        entry->headers = nullptr;
    }
}

// Makes one folder of the spool; the folder may have been removed while the server runs, and
// that must not become the engine's fatal error.
int MakeSpoolFolder(const char *path) {
    if (Sys_MakeDirectory(path)) {
        return 1;
    }
    Com_ConsolePrint("Ladder: failed to create directory '%s' (%s)\n", path, strerror(errno));
    return 0;
}

// Forms a spool name that no file in the folder has yet; names repeat across runs, since the
// clock and the sequence start again at each start.
int MakeFreshSpoolName(ladderEntry_t *entry) {
    char cleaned[32];
    int n = 0;
    for (const char *p = entry->matchId; *p && n < 31; p++) {
        char c = *p;
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_') {
            cleaned[n++] = c;
        }
    }
    cleaned[n] = 0;
    const char *id = n ? cleaned : "pending";
    for (int tries = 0; tries < 256; tries++) {
        int sequence = ladder.spoolSequence % 256;
        ladder.spoolSequence++;
        Com_sprintf(entry->spoolName, sizeof(entry->spoolName), "match-%08x-%02d-%s.json",
                    static_cast<unsigned>(Sys_ElapsedMilliseconds()), sequence, id);
        if (!FormatSpoolPath(entry->spoolPath, sizeof(entry->spoolPath), ladder.outboxPath, entry->spoolName)) {
            Com_ConsolePrint("Ladder: failed to prepare spool path '%s%c%s'\n", ladder.outboxPath, PATH_SEP,
                             entry->spoolName);
            return 0;
        }
        FILE *existing = fopen(entry->spoolPath, "rb");
        if (!existing && errno == ENOENT) {
            return 1;
        }
        if (!existing) {
            // Whether the name is taken cannot be told; it is not written over blindly.
            Com_ConsolePrint("Ladder: failed to open spool file '%s' (%s)\n", entry->spoolPath, strerror(errno));
            return 0;
        }
        fclose(existing);
    }
    Com_ConsolePrint("Ladder: failed to open spool file '%s' (%s)\n", entry->spoolPath, strerror(EEXIST));
    return 0;
}

}  // namespace

extern "C" {

int Ladder_BackoffDelayMs(int attempts) {
    static const int delays[] = {5000, 10000, 20000, 40000, 80000, 160000};
    if (attempts < 1) {
        attempts = 1;
    }
    return attempts <= 6 ? delays[attempts - 1] : 300000;
}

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

int Ladder_WriteSpoolFile(ladderEntry_t *entry) {
    if (!ladder.spoolReady || !entry->payload || entry->payloadLength <= 0) {
        return 0;
    }
    // The folders are made again here, by hand: someone may have removed them since start-up.
    if (strstr(ladder.outboxPath, "..") || strstr(ladder.outboxPath, "::")) {
        Com_ConsolePrint("Ladder: failed to prepare spool path '%s'\n", ladder.outboxPath);
        return 0;
    }
    if (!MakeSpoolFolder(ladder.telemetryPath) || !MakeSpoolFolder(ladder.outboxPath)) {
        return 0;
    }
    if (!entry->spoolName[0] && !MakeFreshSpoolName(entry)) {
        return 0;
    }
    if (!entry->spoolPath[0] &&
        !FormatSpoolPath(entry->spoolPath, sizeof(entry->spoolPath), ladder.outboxPath, entry->spoolName)) {
        return 0;
    }

    // The document is written under a name the loader never takes and renamed into place only
    // once it is whole, so that a later start never posts a cut or empty document.
    char temporary[LADDER_PATH_SIZE];
    int length = Com_sprintf(temporary, sizeof(temporary), "%s.tmp", entry->spoolPath);
    if (length < 0 || length >= static_cast<int>(sizeof(temporary))) {
        Com_ConsolePrint("Ladder: failed to prepare spool path '%s'\n", entry->spoolPath);
        return 0;
    }
    FILE *file = Sys_OpenFile(temporary, "wb");
    if (!file) {
        Com_ConsolePrint("Ladder: failed to open spool file '%s' (%s)\n", entry->spoolPath, strerror(errno));
        return 0;
    }
    size_t size = static_cast<size_t>(entry->payloadLength);
    errno = 0;
    int ok = fwrite(entry->payload, 1, size, file) == size;
    ok = ok && fflush(file) == 0;
    int error = errno;
    if (fclose(file) != 0 && ok) {
        ok = 0;
        error = errno;
    }
    if (ok && rename(temporary, entry->spoolPath) != 0) {
        ok = 0;
        error = errno;
    }
    if (!ok) {
        remove(temporary);
        Com_ConsolePrint("Ladder: failed to write spool file '%s' (%s)\n", entry->spoolPath,
                         strerror(error ? error : EIO));
        return 0;
    }
    return 1;
}

void Ladder_LoadSpool(void) {
    if (!ladder.spoolReady) {
        return;
    }
    ladder.batchLimit = WorkOutBatchLimit();
    int count = 0;
    char **names = Sys_ListDirectory(ladder.outboxPath, ".json", &count);
    if (!names || count <= 0) {
        Sys_FreeDirectoryList(names);
        return;
    }
    qsort(names, static_cast<size_t>(count), sizeof(char *),
          [](const void *a, const void *b) { return strcmp(*static_cast<char *const *>(a), *static_cast<char *const *>(b)); });

    int loaded = 0;
    for (int i = 0; i < count; i++) {
        const char *name = names[i];
        if (!name[0]) {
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
        FILE *file = Sys_OpenFile(path, "rb");
        if (!file) {
            // Not ours to delete: the file may be fine and only out of reach for now.
            Com_ConsolePrint("Ladder: unable to open spool file '%s' (%s)\n", path, strerror(errno));
            continue;
        }
        if (fseek(file, 0, SEEK_END) != 0) {
            fclose(file);
            continue;
        }
        long size = ftell(file);
        if (size < 1 || size > LADDER_MAX_SPOOL_FILE_SIZE) {
            fclose(file);
            Com_ConsolePrint("Ladder: skipping spool file '%s' (invalid size)\n", path);
            if (remove(path) != 0 && errno != ENOENT) {
                Com_DeveloperPrint("Ladder: failed to remove spool file '%s' (%s)\n", path, strerror(errno));
            }
            continue;
        }
        if (fseek(file, 0, SEEK_SET) != 0) {
            fclose(file);
            continue;
        }
        char *payload = static_cast<char *>(Z_Malloc(static_cast<int>(size) + 1));
        size_t got = fread(payload, 1, static_cast<size_t>(size), file);
        fclose(file);
        if (got != static_cast<size_t>(size)) {
            Z_Free(payload);
            continue;
        }
        payload[size] = 0;

        ladderEntry_t *entry = static_cast<ladderEntry_t *>(Z_Malloc(sizeof(ladderEntry_t)));
        entry->payload = payload;
        entry->payloadLength = static_cast<int>(size);
        Q_strncpyz(entry->spoolName, name, sizeof(entry->spoolName));
        Q_strncpyz(entry->spoolPath, path, sizeof(entry->spoolPath));
        static const char kIdKey[] = "\"matchId\":\"";
        if (const char *found = strstr(payload, kIdKey)) {
            const char *id = found + sizeof(kIdKey) - 1;
            size_t n = 0;
            while (id[n] && id[n] != '"' && n < sizeof(entry->matchId) - 1) {
                n++;
            }
            memcpy(entry->matchId, id, n);
            entry->matchId[n] = 0;
        }
        Append(entry);
        loaded++;
    }
    Sys_FreeDirectoryList(names);
    ladder.spoolSequence += loaded;
    if (loaded > 0) {
        Com_ConsolePrint("Ladder: queued %d stored match%s from spool\n", loaded, loaded == 1 ? "" : "es");
    }
}

void Ladder_Init(void) {
    if (ladder.initialised) {
        Ladder_Release();
    }
    InitialiseState();
}

void Ladder_SubmitMatch(const ladderMatch_t *match) {
    if (!ladder.initialised) {
        InitialiseState();
    }
    if (!LadderEnabled()) {
        return;
    }
    if (!match || !match->valid) {
        return;
    }
    const char *url = Cvar_LookupString("sv_ladderUrl");
    if (!url || !url[0]) {
        if (!ladder.urlMissingReported) {
            Com_ConsolePrint("Ladder: sv_ladderUrl is not set, dropping payload\n");
        }
        ladder.urlMissingReported = 1;
        return;
    }
    ladder.urlMissingReported = 0;

    char matchId[64];
    memcpy(matchId, match->matchId, sizeof(matchId) - 1);
    matchId[sizeof(matchId) - 1] = 0;

    ladder.batchLimit = WorkOutBatchLimit();
    if (ladder.queuedCount + (ladder.inFlight ? 1 : 0) >= ladder.batchLimit) {
        char shown[64];
        ConsoleSafe(shown, sizeof(shown), ShownId(matchId));
        Com_ConsolePrint("Ladder: queue full, dropping match %s\n", shown);
        return;
    }
    char *payload = nullptr;
    int length = 0;
    if (!Ladder_SerializeMatch(match, &payload, &length)) {
        return;
    }
    ladderEntry_t *entry = static_cast<ladderEntry_t *>(Z_Malloc(sizeof(ladderEntry_t)));
    entry->payload = payload;
    entry->payloadLength = length;
    Q_strncpyz(entry->matchId, matchId, sizeof(entry->matchId));
    if (ladder.spoolReady && !Ladder_WriteSpoolFile(entry)) {
        entry->spoolName[0] = 0;
        entry->spoolPath[0] = 0;
    }
    Append(entry);
    if (ladder.inFlight) {
        return;
    }
    if (!EnsureMultiHandle()) {
        return;
    }
    Ladder_StartNext();
}

size_t Ladder_WriteResponse(char *bytes, size_t size, size_t count, void *userData) {
    size_t n = size * count;
    ladderEntry_t *entry = static_cast<ladderEntry_t *>(userData);
    if (!entry || entry->responseLength >= LADDER_RESPONSE_KEEP) {
        return n;
    }
    size_t room = static_cast<size_t>(LADDER_RESPONSE_KEEP - entry->responseLength);
    size_t keep = n < room ? n : room;
    memcpy(entry->responseText + entry->responseLength, bytes, keep);
    entry->responseLength += static_cast<int>(keep);
    entry->responseText[entry->responseLength] = 0;
    return n;
}

}  // extern "C"

namespace {

// Sets up one transfer; 0 when any step fails (the caller releases what was made).
int StartTransfer(ladderEntry_t *entry) {
    const char *url = Cvar_LookupString("sv_ladderUrl");
    const char *key = Cvar_LookupString("sv_ladderApiKey");
    const char *caFile = Cvar_LookupString("net_caFile");
    if (!key) {
        key = "";
    }
    if (!url || !url[0]) {
        return 0;
    }
    if (!EnsureMultiHandle()) {
        return 0;
    }
    CURL *easy = curl_easy_init();
    if (!easy) {
        return 0;
    }
    entry->easyHandle = easy;
    entry->errorText[0] = 0;
    entry->responseText[0] = 0;
    entry->responseLength = 0;

    ReadTrust();
    int ok = curl_easy_setopt(easy, CURLOPT_URL, url) == CURLE_OK;
    ok = ok && game_tls::SetTrust(easy, trustStore, caFile) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_POST, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_POSTFIELDS, entry->payload) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(entry->payloadLength)) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, entry->errorText) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Ladder_WriteResponse) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_WRITEDATA, entry) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L) == CURLE_OK;
    // A redirect keeps the POST and its document, and neither the address nor a redirect may lead
    // anywhere but to an HTTP(S) server.
    ok = ok && curl_easy_setopt(easy, CURLOPT_POSTREDIR, static_cast<long>(CURL_REDIR_POST_ALL)) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https") == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https") == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, 10L) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_TIMEOUT, 30L) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_USERAGENT, GAME_VERSION_STRING) == CURLE_OK;
    if (!ok) {
        return 0;
    }

    struct curl_slist *headers = curl_slist_append(nullptr, "Content-Type: application/json");
    if (headers) {
        struct curl_slist *more = curl_slist_append(headers, "Accept: application/json");
        headers = more ? more : headers;
        ok = more != nullptr;
    }
    if (ok && headers && key[0]) {
        // Built at the key's full length: a cut key would only be refused by the service.
        int size = static_cast<int>(strlen(key)) + 32;
        char *line = static_cast<char *>(Z_Malloc(size));
        if (!line) {
            ok = 0;
        } else {
            Com_sprintf(line, size, "Authorization: Bearer %s", key);
            struct curl_slist *more = curl_slist_append(headers, line);
            Z_Free(line);
            ok = more != nullptr;
        }
    }
    if (headers) {
        if (!ok || curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers) != CURLE_OK) {
            curl_slist_free_all(headers);
            return 0;
        }
        entry->headers = headers;
    } else {
        return 0;
    }
    if (curl_easy_setopt(easy, CURLOPT_PRIVATE, entry) != CURLE_OK) {
        return 0;
    }
    if (curl_multi_add_handle(ladder.multiHandle, easy) != CURLM_OK) {
        return 0;
    }
    ladder.inFlight = entry;
    return 1;
}

void FinishTransfer(CURL *easy, CURLcode result) {
    ladderEntry_t *entry = nullptr;
    long code = 0;
    curl_easy_getinfo(easy, CURLINFO_PRIVATE, reinterpret_cast<char **>(&entry));
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
    curl_multi_remove_handle(ladder.multiHandle, easy);
    curl_easy_cleanup(easy);
    if (!entry) {
        return;
    }
    if (ladder.inFlight == entry) {
        ladder.inFlight = nullptr;
    }
    entry->easyHandle = nullptr;
    if (entry->headers) {
        curl_slist_free_all(entry->headers);
        entry->headers = nullptr;
    }

    char id[64];
    ConsoleSafe(id, sizeof(id), ShownId(entry->matchId));
    char reason[LADDER_RESPONSE_KEEP + 1];
    if (result == CURLE_OK && code >= 200 && code <= 299) {
        Com_ConsolePrint("Ladder: uploaded match %s (HTTP %ld)\n", id, code);
        Ladder_FreeEntry(entry, 0);
        return;
    }
    // 408, 425 and 429 ask the client to come back later; they refuse nothing.
    int tryLater = code == 408 || code == 425 || code == 429;
    if (result == CURLE_OK && code >= 1 && code <= 499 && !tryLater) {
        ConsoleSafe(reason, sizeof(reason), entry->responseText[0] ? entry->responseText : "client error");
        Com_ConsolePrint("Ladder: upload dropped for match %s (%s, HTTP %ld)\n", id, reason, code);
        Ladder_FreeEntry(entry, 0);
        return;
    }
    if (result == CURLE_OK) {
        ConsoleSafe(reason, sizeof(reason), entry->responseText[0] ? entry->responseText : "server error");
    } else {
        ConsoleSafe(reason, sizeof(reason), entry->errorText[0] ? entry->errorText : curl_easy_strerror(result));
    }
    entry->attempts++;
    int delay = Ladder_BackoffDelayMs(entry->attempts);
    entry->nextAttemptMs = ClockAfter(Sys_ElapsedMilliseconds(), delay);
    Com_ConsolePrint("Ladder: upload failed for match %s (%s, HTTP %ld), retrying in %.1f s\n", id, reason, code,
                     delay / 1000.0);
    Append(entry);
}

void StartIfIdle() {
    if (ladder.inFlight) {
        return;
    }
    if (EnsureMultiHandle()) {
        Ladder_StartNext();
    }
}

}  // namespace

extern "C" {

void Ladder_StartNext(void) {
    int looks = ladder.queuedCount;
    for (int i = 0; i < looks && !ladder.inFlight; i++) {
        ladderEntry_t *entry = TakeHead();
        if (!entry) {
            return;
        }
        if (!EntryDue(entry, Sys_ElapsedMilliseconds())) {
            Append(entry);
            continue;
        }
        if (StartTransfer(entry)) {
            return;
        }
        ReleaseTransfer(entry);
        ScheduleRetry(entry);
    }
}

void Ladder_Frame(void) {
    if (!LadderEnabled()) {
        return;
    }
    if (!ladder.initialised) {
        InitialiseState();
    }
    StartIfIdle();
    if (ladder.multiHandle) {
        if (ladder.inFlight) {
            int running = 0;
            CURLMcode code = curl_multi_perform(ladder.multiHandle, &running);
            if (code != CURLM_OK && !ladder.performErrorReported) {
                Com_ConsolePrint("Ladder: curl_multi_perform failed: %s\n", curl_multi_strerror(code));
                ladder.performErrorReported = 1;
            }
        }
        int left = 0;
        while (CURLMsg *message = curl_multi_info_read(ladder.multiHandle, &left)) {
            if (message->msg == CURLMSG_DONE) {
                FinishTransfer(message->easy_handle, message->data.result);
            }
        }
    }
    StartIfIdle();
}

void Ladder_FreeEntry(ladderEntry_t *entry, int keepFile) {
    if (!entry) {
        return;
    }
    if (ladder.inFlight == entry) {
        ladder.inFlight = nullptr;
    }
    ReleaseTransfer(entry);
    if (entry->payload) {
        Z_Free(entry->payload);
        entry->payload = nullptr;
    }
    if (entry->spoolPath[0] && !keepFile) {
        if (remove(entry->spoolPath) != 0 && errno != ENOENT) {
            Com_DeveloperPrint("Ladder: failed to remove spool file '%s' (%s)\n", entry->spoolPath, strerror(errno));
        }
    }
    Z_Free(entry);
}

void Ladder_Release(void) {
    if (ladder.inFlight) {
        Ladder_FreeEntry(ladder.inFlight, 1);
        ladder.inFlight = nullptr;
    }
    while (ladderEntry_t *entry = TakeHead()) {
        Ladder_FreeEntry(entry, 1);
    }
    if (ladder.multiHandle) {
        curl_multi_cleanup(ladder.multiHandle);
        ladder.multiHandle = nullptr;
    }
    game_tls::FreeTrustStore(&trustStore);
    ladder.initialised = 0;
    ladder.queuedCount = 0;
    ladder.queueHead = nullptr;
    ladder.queueTail = nullptr;
    ladder.performErrorReported = 0;
    ladder.urlMissingReported = 0;
    ladder.batchLimit = WorkOutBatchLimit();
}

void Ladder_Shutdown(void) {
    if (ladder.initialised) {
        Ladder_Release();
    }
}

const ladderState_t *Ladder_GetState(void) { return &ladder; }

void Ladder_ResetForTests(void) {
    Ladder_Release();
    memset(&ladder, 0, sizeof(ladder));
}

}  // extern "C"
