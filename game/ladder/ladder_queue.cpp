// The upload queue: reports in first-in first-out order, one in flight at a time, failed ones
// waiting at the tail for their back-off delay.

#include "game/ladder/ladder_local.h"
#include "platform/engine/qcommon.h"
#include "platform/engine/sys.h"

namespace {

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

}  // namespace

extern "C" {

int Ladder_WorkOutBatchLimit(void) {
    cvar_t *var = Cvar_Find("sv_telemetryMaxBatch");
    if (!var) {
        return 8;
    }
    if (var->integer <= 0) {
        return 1;
    }
    return var->integer > 64 ? 64 : var->integer;
}

int Ladder_BackoffDelayMs(int attempts) {
    static const int delays[] = {5000, 10000, 20000, 40000, 80000, 160000};
    if (attempts < 1) {
        attempts = 1;
    }
    return attempts <= 6 ? delays[attempts - 1] : 300000;
}

void Ladder_Append(ladderEntry_t *entry) {
    entry->next = nullptr;
    if (ladder.queueTail) {
        ladder.queueTail->next = entry;
    } else {
        ladder.queueHead = entry;
    }
    ladder.queueTail = entry;
    ladder.queuedCount++;
}

ladderEntry_t *Ladder_TakeHead(void) {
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

int Ladder_Reschedule(ladderEntry_t *entry) {
    Ladder_ReleaseTransfer(entry);
    // Space may have come back since the report arrived; the write says itself why it failed.
    char why[LADDER_WHY_SIZE];
    Ladder_StoreEntry(entry, why, sizeof(why));
    entry->attempts++;
    int delay = Ladder_BackoffDelayMs(entry->attempts);
    entry->nextAttemptMs = ClockAfter(Sys_ElapsedMilliseconds(), delay);
    Ladder_Append(entry);
    return delay;
}

// Called only while nothing is in flight and the multi handle exists.
void Ladder_StartNext(void) {
    int looks = ladder.queuedCount;
    for (int i = 0; i < looks; i++) {
        ladderEntry_t *entry = Ladder_TakeHead();
        if (!EntryDue(entry, Sys_ElapsedMilliseconds())) {
            Ladder_Append(entry);
            continue;
        }
        if (Ladder_StartTransfer(entry)) {
            return;
        }
        Ladder_Reschedule(entry);  // a failed start is silent
    }
}

void Ladder_FreeEntry(ladderEntry_t *entry, int keepFile) {
    Ladder_ReleaseTransfer(entry);
    Z_Free(entry->payload);
    if (entry->spoolPath[0] && !keepFile) {
        Ladder_RemoveSpoolFile(entry->spoolPath);
    }
    Z_Free(entry);
}

}  // extern "C"
