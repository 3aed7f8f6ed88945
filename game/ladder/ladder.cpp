// The ladder uploader's entry points: its settings, initialisation and release, game system call
// 46 and the server frame that drives the queue.

#include <cstring>

#include "game/ladder/ladder_local.h"
#include "platform/engine/qcommon.h"

// Takes finished match records, turns each into a queued JSON payload and sends the queue one
// transfer at a time. A submitted record is checked, serialized, spooled to disk when that is
// possible, appended and started if nothing is in flight; the server frame then advances the
// transfer and starts the next. All of it shares this one state, which is set up on first use if
// Ladder_Init has not run.
ladderState_t ladder;

namespace {

// The module's record, copied out of its data area: a module may hand any address, and the
// record's integers must not be read through one that is not aligned for them (a trap on the
// target processor). Static rather than on the stack: the record is 39,732 bytes.
ladderMatch_t receivedMatch;

// Looked up on each call, so a change takes effect at once; a setting that is not registered
// counts as off.
int LadderEnabled() {
    cvar_t *var = Cvar_Find("sv_ladderEnabled");
    return var && var->integer != 0;
}

// The memset forgets every pointer in the state, so a state in use must go through Ladder_Release
// first. Trust is read only if the uploader is enabled at this moment.
void InitialiseState() {
    memset(&ladder, 0, sizeof(ladder));
    ladder.batchLimit = Ladder_WorkOutBatchLimit();
    ladder.initialised = 1;
    if (LadderEnabled()) {
        Ladder_ReadTrust();
    }
    if (Ladder_CreateSpoolDirs()) {
        Ladder_LoadSpool();
    }
}

// A released report stays on disk for the next start. One living in memory only gets a last try
// at its spool write; when that fails too, its loss is said, never silent.
void KeepReport(ladderEntry_t *entry) {
    char why[LADDER_WHY_SIZE];
    if (!Ladder_StoreEntry(entry, why, sizeof(why))) {
        char shown[64];
        Ladder_ConsoleSafe(shown, sizeof(shown), Ladder_ShownId(entry->matchId));
        Com_ConsolePrint("Ladder: report lost for match %s (could not be stored: %s)\n", shown, why);
    }
    Ladder_FreeEntry(entry, 1);
}

void StartIfIdle() {
    if (!ladder.inFlight && Ladder_EnsureMultiHandle()) {
        Ladder_StartNext();
    }
}

}  // namespace

extern "C" {

const char *Ladder_ShownId(const char *matchId) { return matchId[0] ? matchId : "<unknown>"; }

// size must be at least 1, because the closing NUL is written in any case. Longer text is cut, and
// a line break becomes a question mark, so "a", newline, "b" shows as "a?b".
void Ladder_ConsoleSafe(char *dest, size_t size, const char *text) {
    size_t i = 0;
    for (; i + 1 < size && text[i]; i++) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        dest[i] = (c < 0x20 || c == 0x7F) ? '?' : static_cast<char>(c);
    }
    dest[i] = 0;
}

void Ladder_RegisterSettings(void) {
    Cvar_Get("sv_ladderEnabled", "0", CVAR_ARCHIVE);
    // The key goes wherever this address points, so a game module may change neither.
    Cvar_Get("sv_ladderUrl", "", CVAR_ARCHIVE | CVAR_PROTECTED);
    // Unlike the address, the key is registered without CVAR_ARCHIVE, so this call does not ask
    // for it to be saved with the settings.
    Cvar_Get("sv_ladderApiKey", "", CVAR_TEMP | CVAR_PROTECTED);
    Cvar_Get("sv_telemetryMaxBatch", "8", CVAR_ARCHIVE);
}

void Ladder_Init(void) {
    if (ladder.initialised) {
        Ladder_Release();
    }
    InitialiseState();
}

intptr_t Ladder_SubmitMatchTrap(vm_t *vm, intptr_t moduleAddress) {
    const ladderMatch_t *record = nullptr;
    if (vm && vm->dataBase && moduleAddress > 0) {
        // dataMask is one less than the size of the data area.
        uintptr_t size = static_cast<uintptr_t>(vm->dataMask) + 1;
        uintptr_t start = static_cast<uintptr_t>(moduleAddress);
        // The size test comes first because the unsigned subtraction would wrap in a smaller area.
        // With 65,536 bytes of data, the last accepted start is 65,536 - 39,732 = 25,804.
        if (size >= sizeof(ladderMatch_t) && start <= size - sizeof(ladderMatch_t)) {
            memcpy(&receivedMatch, VM_HostPointer(vm, moduleAddress), sizeof(receivedMatch));
            record = &receivedMatch;
        }
    }
    Ladder_SubmitMatch(record);
    return 0;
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
        // Keeps the message to one per spell without an address; a submission that finds one
        // clears the flag.
        ladder.urlMissingReported = 1;
        return;
    }
    ladder.urlMissingReported = 0;

    char matchId[64];
    // Copies at most 63 bytes and adds the NUL, so an id that fills its field without one still
    // ends.
    memcpy(matchId, match->matchId, sizeof(matchId) - 1);
    matchId[sizeof(matchId) - 1] = 0;

    ladder.batchLimit = Ladder_WorkOutBatchLimit();
    // The transfer in flight counts too: with a limit of 8, seven queued and one in flight drop
    // the new match. Testing before serializing spares the work.
    if (ladder.queuedCount + (ladder.inFlight ? 1 : 0) >= ladder.batchLimit) {
        char shown[64];
        Ladder_ConsoleSafe(shown, sizeof(shown), Ladder_ShownId(matchId));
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
    // A failed spool write only costs the disk copy: the names are cleared and the entry is still
    // queued from memory.
    if (ladder.spoolReady && !Ladder_WriteSpoolFile(entry)) {
        entry->spoolName[0] = 0;
        entry->spoolPath[0] = 0;
    }
    Ladder_Append(entry);
    StartIfIdle();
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
        // Handle and result are passed on as values, since libcurl's message does not survive the
        // removal of its handle.
        while (CURLMsg *message = curl_multi_info_read(ladder.multiHandle, &left)) {
            if (message->msg == CURLMSG_DONE) {
                Ladder_FinishTransfer(message->easy_handle, message->data.result);
            }
        }
    }
    // A transfer that finished above leaves the slot free, so the next entry starts in this frame.
    StartIfIdle();
}

void Ladder_Release(void) {
    if (ladder.inFlight) {
        KeepReport(ladder.inFlight);
    }
    while (ladderEntry_t *entry = Ladder_TakeHead()) {
        KeepReport(entry);
    }
    if (ladder.multiHandle) {
        curl_multi_cleanup(ladder.multiHandle);
        ladder.multiHandle = nullptr;
    }
    ladder.initialised = 0;
    ladder.performErrorReported = 0;
    ladder.urlMissingReported = 0;
    ladder.batchLimit = Ladder_WorkOutBatchLimit();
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
