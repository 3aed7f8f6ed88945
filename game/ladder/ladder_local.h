// The ladder uploader's internals: the JSON text builder, the queue and its state. Shared by the
// uploader's own files and by its tests.
#pragma once

#include <curl/curl.h>

#include <cstdint>

#include "game/ladder/ladder.h"

extern "C" {

#define LADDER_JSON_INITIAL_CAPACITY 16384
#define LADDER_MAX_SPOOL_FILE_SIZE 524288
#define LADDER_RESPONSE_KEEP 511
#define LADDER_PATH_SIZE 1024
#define LADDER_NAME_SIZE 64
#define LADDER_WHY_SIZE 128

// A growable text in one zone block; a null text makes every append fail.
typedef struct jsonBuffer_s {
    char *text;
    uint32_t length;    // text bytes, without the NUL
    uint32_t capacity;  // block size, at least length + 1
} jsonBuffer_t;

int Json_Init(jsonBuffer_t *buffer);
int Json_AppendRaw(jsonBuffer_t *buffer, const char *bytes, uint32_t count);
int Json_AppendChar(jsonBuffer_t *buffer, char c);
int Json_AppendComma(jsonBuffer_t *buffer);
int Json_AppendInt(jsonBuffer_t *buffer, int value);
int Json_AppendBool(jsonBuffer_t *buffer, int value);
int Json_AppendFloat(jsonBuffer_t *buffer, float value);
// A quoted, escaped string; null gives "".
int Json_AppendString(jsonBuffer_t *buffer, const char *text);
// The same for a record's fixed-width field: ends at its NUL or at the end of the field.
int Json_AppendStringField(jsonBuffer_t *buffer, const char *field, uint32_t width);
int Json_AppendKey(jsonBuffer_t *buffer, const char *key, int *first);
int Json_AppendIntArray(jsonBuffer_t *buffer, const int32_t values[6]);

// Writes the document of one accepted record. On success the caller owns *text (a zone block,
// NUL-terminated); on failure the message is printed and nothing is left to free.
int Ladder_SerializeMatch(const ladderMatch_t *match, char **text, int *length);

// True when the text is one complete document as the builder writes it: an object that closes
// at the last byte, with no byte below 0x20 anywhere. A write cut short by a crash never is.
int Ladder_IsWholeDocument(const char *text, int length);

typedef struct ladderEntry_s {
    struct ladderEntry_s *next;
    char *payload;
    int payloadLength;
    char matchId[64];
    char spoolPath[LADDER_PATH_SIZE];  // empty: the entry lives in memory only
    char spoolName[LADDER_NAME_SIZE];
    int attempts;
    int nextAttemptMs;  // clock value from which a failed entry may start again
    CURL *easyHandle;
    struct curl_slist *headers;
    char errorText[CURL_ERROR_SIZE];
    char responseText[LADDER_RESPONSE_KEEP + 1];
    int responseLength;
} ladderEntry_t;

typedef struct ladderState_s {
    int initialised;
    int spoolReady;
    int performErrorReported;
    int urlMissingReported;
    int batchLimit;
    int queuedCount;
    int spoolSequence;
    char telemetryPath[LADDER_PATH_SIZE];
    char outboxPath[LADDER_PATH_SIZE];
    ladderEntry_t *queueHead;
    ladderEntry_t *queueTail;
    ladderEntry_t *inFlight;
    CURLM *multiHandle;
} ladderState_t;

// Spool (ladder_spool.cpp).
int Ladder_CreateSpoolDirs(void);
void Ladder_LoadSpool(void);
int Ladder_WriteSpoolFile(ladderEntry_t *entry);
// Stores a report that lives in memory only (its earlier spool write failed, or the spool folders
// could not be made): 1 when it has its file now, or had one already; on 0, why says why, in
// LADDER_WHY_SIZE bytes at most, and the entry still lives in memory only.
int Ladder_StoreEntry(ladderEntry_t *entry, char *why, size_t whySize);
// Deletes a spool file; 1 when it is gone. A failure other than a missing file is printed with the
// file's path.
int Ladder_RemoveSpoolFile(const char *path);

// Queue (ladder_queue.cpp).
void Ladder_Append(ladderEntry_t *entry);
ladderEntry_t *Ladder_TakeHead(void);
void Ladder_StartNext(void);
// The one way out of a transfer that did not deliver (a failed start or a retried answer): its
// handles are released, a report living in memory only tries its spool write again, and it waits
// at the tail for its back-off delay, which is returned.
int Ladder_Reschedule(ladderEntry_t *entry);
void Ladder_FreeEntry(ladderEntry_t *entry, int keepFile);
// Delay before the next try after the given number of failed attempts.
int Ladder_BackoffDelayMs(int attempts);
int Ladder_WorkOutBatchLimit(void);

// Transfer (ladder_transfer.cpp).
int Ladder_EnsureMultiHandle(void);
int Ladder_StartTransfer(ladderEntry_t *entry);
size_t Ladder_WriteResponse(char *bytes, size_t size, size_t count, void *entry);
void Ladder_FinishTransfer(CURL *easy, CURLcode result);
// Takes the entry's transfer apart: its easy handle leaves the multi handle before the header list
// it points to is freed. The entry is no longer in flight.
void Ladder_ReleaseTransfer(ladderEntry_t *entry);
// The certificates the uploads trust, read once per process (not inside the frame that opens a
// connection), and the TLS library started.
void Ladder_ReadTrust(void);

void Ladder_Release(void);

// Tests: the uploader's state, and a return to the state before the first initialisation
// (transfers released, spool files kept).
const ladderState_t *Ladder_GetState(void);
void Ladder_ResetForTests(void);

// The uploader's one state, shared by its files.
extern ladderState_t ladder;

// Console lines show "<unknown>" for an empty identifier, and never a control byte that text from
// outside (the service's answer, libcurl's error text, a match identifier) could carry.
const char *Ladder_ShownId(const char *matchId);
void Ladder_ConsoleSafe(char *dest, size_t size, const char *text);

}  // extern "C"
