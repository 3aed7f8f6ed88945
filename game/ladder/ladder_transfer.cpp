// One upload: the POST of a report's document on libcurl's multi interface, and the answer that
// decides whether the report is done or tried again.

#include <cstring>

#include "game/common/curl_protocols.h"
#include "game/common/tls_trust.h"
#include "game/ladder/ladder_local.h"
#include "platform/engine/qcommon.h"

namespace {

// The header lines of one upload; null when a line could not be added.
struct curl_slist *BuildHeaders(const char *key) {
    struct curl_slist *headers = curl_slist_append(nullptr, "Content-Type: application/json");
    if (!headers) {
        return nullptr;
    }
    struct curl_slist *more = curl_slist_append(headers, "Accept: application/json");
    if (more && key[0]) {
        // Built at the key's full length: a cut key would only be refused by the service.
        int size = static_cast<int>(strlen(key)) + 32;
        char *line = static_cast<char *>(Z_Malloc(size));
        more = nullptr;
        if (line) {
            Com_sprintf(line, size, "Authorization: Bearer %s", key);
            more = curl_slist_append(headers, line);
            Z_Free(line);
        }
    }
    if (!more) {
        curl_slist_free_all(headers);
        return nullptr;
    }
    return headers;
}

}  // namespace

extern "C" {

// At initialisation when reporting is on (or before the first upload otherwise), so that no
// server frame reads the system bundle or starts the TLS library for a new connection.
void Ladder_ReadTrust(void) {
    game_tls::SharedTrustStore(Cvar_LookupString("net_caFile"));
    game_tls::StartClientLibrary();
}

int Ladder_EnsureMultiHandle(void) {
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

// Sets up one transfer; 0 when any step fails (the caller releases what was made). The multi
// handle exists: the queue starts entries only through a caller that made it.
int Ladder_StartTransfer(ladderEntry_t *entry) {
    const char *url = Cvar_LookupString("sv_ladderUrl");
    const char *key = Cvar_LookupString("sv_ladderApiKey");
    const char *caFile = Cvar_LookupString("net_caFile");
    if (!key) {
        key = "";
    }
    if (!url || !url[0]) {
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

    Ladder_ReadTrust();
    int ok = curl_easy_setopt(easy, CURLOPT_URL, url) == CURLE_OK;
    ok = ok && game_tls::SetTrust(easy, game_tls::SharedTrustStore(caFile), caFile) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_POST, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_POSTFIELDS, entry->payload) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(entry->payloadLength)) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, entry->errorText) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, Ladder_WriteResponse) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_WRITEDATA, entry) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 5L) == CURLE_OK;
    // A redirect keeps the POST and its document. Neither the address nor a redirect may lead
    // anywhere but to an HTTP(S) server, and a redirect of an https address never to plain http,
    // which would send the document (and the key) in clear.
    ok = ok && curl_easy_setopt(easy, CURLOPT_POSTREDIR, static_cast<long>(CURL_REDIR_POST_ALL)) == CURLE_OK;
    ok = ok && game_curl::LimitProtocols(easy, game_curl::IsHttpsAddress(url)) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, 10L) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_TIMEOUT, 30L) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK;
    ok = ok && curl_easy_setopt(easy, CURLOPT_USERAGENT, GAME_VERSION_STRING) == CURLE_OK;
    game_tls::PreferCheapKeyExchange(easy);
    if (!ok) {
        return 0;
    }
    entry->headers = BuildHeaders(key);
    if (!entry->headers || curl_easy_setopt(easy, CURLOPT_HTTPHEADER, entry->headers) != CURLE_OK ||
        curl_easy_setopt(easy, CURLOPT_PRIVATE, entry) != CURLE_OK ||
        curl_multi_add_handle(ladder.multiHandle, easy) != CURLM_OK) {
        return 0;
    }
    ladder.inFlight = entry;
    return 1;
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

void Ladder_ReleaseTransfer(ladderEntry_t *entry) {
    if (ladder.inFlight == entry) {
        ladder.inFlight = nullptr;
    }
    if (entry->easyHandle) {
        // Easy handles are made only while the multi handle exists, and it goes only after every
        // entry has been released.
        curl_multi_remove_handle(ladder.multiHandle, entry->easyHandle);
        curl_easy_cleanup(entry->easyHandle);
        entry->easyHandle = nullptr;
    }
    if (entry->headers) {
        curl_slist_free_all(entry->headers);
        entry->headers = nullptr;
    }
}

// Every easy handle in the multi handle is an upload's, with its entry given as its private data.
void Ladder_FinishTransfer(CURL *easy, CURLcode result) {
    ladderEntry_t *entry = nullptr;
    long code = 0;
    curl_easy_getinfo(easy, CURLINFO_PRIVATE, reinterpret_cast<char **>(&entry));
    curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);

    char id[64];
    Ladder_ConsoleSafe(id, sizeof(id), Ladder_ShownId(entry->matchId));
    char reason[LADDER_RESPONSE_KEEP + 1];
    if (result == CURLE_OK && code >= 200 && code <= 299) {
        Com_ConsolePrint("Ladder: uploaded match %s (HTTP %ld)\n", id, code);
        Ladder_FreeEntry(entry, 0);
        return;
    }
    // 408, 425 and 429 ask the client to come back later; they refuse nothing.
    int tryLater = code == 408 || code == 425 || code == 429;
    if (result == CURLE_OK && code >= 1 && code <= 499 && !tryLater) {
        Ladder_ConsoleSafe(reason, sizeof(reason), entry->responseText[0] ? entry->responseText : "client error");
        Com_ConsolePrint("Ladder: upload dropped for match %s (%s, HTTP %ld)\n", id, reason, code);
        Ladder_FreeEntry(entry, 0);
        return;
    }
    if (result == CURLE_OK) {
        Ladder_ConsoleSafe(reason, sizeof(reason), entry->responseText[0] ? entry->responseText : "server error");
    } else {
        Ladder_ConsoleSafe(reason, sizeof(reason), entry->errorText[0] ? entry->errorText : curl_easy_strerror(result));
    }
    int delay = Ladder_Reschedule(entry);
    Com_ConsolePrint("Ladder: upload failed for match %s (%s, HTTP %ld), retrying in %.1f s\n", id, reason, code,
                     delay / 1000.0);
}

}  // extern "C"
