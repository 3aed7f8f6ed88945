// The update check: one HTTPS request per client start on libcurl's multi interface, advanced a
// little in every client frame, and published in four status settings for the menus.

#include "game/update/cl_update.h"

#include <cstring>

#include "game/common/curl_protocols.h"
#include "game/common/tls_trust.h"
#include "platform/engine/client_local.h"

namespace {

updateCheck_t update;

const char kLocalVersion[] = "0.7";

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

bool IsAlnum(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

void SetState(const char *name, const char *value) { Cvar_SetString(name, value); }

// The TLS sessions of the process's checks: a check after the first (a client started again)
// resumes its session with the update host instead of paying a full handshake inside its polls.
// Kept for the life of the process.
CURLSH *sessionShare;

CURLSH *SessionShare() {
    if (!sessionShare) {
        sessionShare = curl_share_init();
        if (sessionShare &&
            curl_share_setopt(sessionShare, CURLSHOPT_SHARE, CURL_LOCK_DATA_SSL_SESSION) != CURLSHE_OK) {
            curl_share_cleanup(sessionShare);
            sessionShare = nullptr;
        }
    }
    return sessionShare;
}

// A multi handle exists only together with its easy handle.
void ReleaseHandles() {
    if (update.multiHandle) {
        curl_multi_remove_handle(update.multiHandle, update.easyHandle);
        curl_multi_cleanup(update.multiHandle);
        update.multiHandle = nullptr;
    }
    if (update.easyHandle) {
        curl_easy_cleanup(update.easyHandle);
        update.easyHandle = nullptr;
    }
    update.requestActive = 0;
}

// Trims white space at both ends of [start, end) and returns the new start; *end moves back.
char *Trim(char *start, char **end) {
    while (start < *end && IsSpace(*start)) {
        start++;
    }
    while (*end > start && IsSpace((*end)[-1])) {
        (*end)--;
    }
    **end = '\0';
    return start;
}

}  // namespace

extern "C" {

updateCheck_t *CL_UpdateCheckState(void) { return &update; }

void CL_UpdateRegister(void) {
    update.state = Cvar_Get("cl_updateState", "idle", CVAR_TEMP);
    update.remote = Cvar_Get("cl_updateRemote", "", CVAR_TEMP);
    update.date = Cvar_Get("cl_updateDate", "", CVAR_TEMP);
    update.error = Cvar_Get("cl_updateError", "", CVAR_TEMP);
    // Only the command line may point the check elsewhere; the game modules cannot.
    update.url = Cvar_Get("cl_updateUrl", UPDATE_DEFAULT_URL, CVAR_INIT | CVAR_PROTECTED);
    SetState("cl_updateState", "idle");
    SetState("cl_updateRemote", "");
    SetState("cl_updateDate", "");
    SetState("cl_updateError", "");
    update.responseText[0] = '\0';
    update.errorText[0] = '\0';
    update.responseLength = 0;
    update.requestActive = 0;
    update.requestStarted = 0;
    update.easyHandle = nullptr;
    update.multiHandle = nullptr;
}

void CL_UpdateFail(const char *stateText, const char *errorText) {
    SetState("cl_updateRemote", "");
    SetState("cl_updateDate", "");
    SetState("cl_updateState", stateText && *stateText ? stateText : "failed");
    SetState("cl_updateError", errorText && *errorText ? errorText : "Download failed");
    ReleaseHandles();
}

void CL_UpdateStart(void) {
    if (!update.state) {
        CL_UpdateRegister();
    }
    if (update.requestActive || update.requestStarted) {
        return;
    }
    update.requestStarted = 1;
    if (!CL_cURL_Prepare()) {
        CL_UpdateFail("failed", "cURL initialization failed");
        return;
    }
    const char *url = update.url->string;
    // Only an https address is fetched: the answer decides what the menus tell the player.
    if (!game_curl::IsHttpsAddress(url)) {
        CL_UpdateFail("failed", "The update address is not an https address");
        return;
    }
    update.easyHandle = curl_easy_init();
    if (!update.easyHandle) {
        CL_UpdateFail("failed", "Failed to create cURL easy handle");
        return;
    }
    update.multiHandle = curl_multi_init();
    if (!update.multiHandle) {
        // The failure step releases the easy handle: it is released once.
        CL_UpdateFail("failed", "Failed to create cURL multi handle");
        return;
    }
    update.responseText[0] = '\0';
    update.errorText[0] = '\0';
    update.responseLength = 0;

    CURL *easy = update.easyHandle;
    curl_easy_setopt(easy, CURLOPT_URL, url);
    // Whatever of the connection's set-up can be done ahead is done here, at client start-up, and
    // not in the poll that opens the connection: the certificates (read once per process), the
    // TLS library's start, and a key exchange that costs little.
    const char *caFile = Cvar_LookupString("net_caFile");
    game_tls::SetTrust(easy, game_tls::SharedTrustStore(caFile), caFile);
    game_tls::StartClientLibrary();
    game_tls::PreferCheapKeyExchange(easy);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, CL_UpdateWrite);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &update);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, update.errorText);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 1L);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 4L);
    curl_easy_setopt(easy, CURLOPT_TIMEOUT, 10L);
    // libcurl's signal handling for its time-outs costs a large part of every poll.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    if (CURLSH *share = SessionShare()) {
        curl_easy_setopt(easy, CURLOPT_SHARE, share);
    }
    // An error page is not a version file; and a redirect must not leave https.
    curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
    game_curl::LimitProtocols(easy, true);

    if (curl_multi_add_handle(update.multiHandle, easy) != CURLM_OK) {
        CL_UpdateFail("failed", "Failed to queue version request");
        return;
    }
    update.requestActive = 1;
    SetState("cl_updateState", "checking");
    SetState("cl_updateRemote", "");
    SetState("cl_updateDate", "");
    SetState("cl_updateError", "");
}

size_t CL_UpdateWrite(char *bytes, size_t size, size_t count, void *state) {
    updateCheck_t *check = static_cast<updateCheck_t *>(state);
    size_t n = size * count;
    size_t room = static_cast<size_t>(UPDATE_RESPONSE_SIZE - 1 - check->responseLength);
    size_t keep = n < room ? n : room;
    if (keep > 0) {
        memcpy(check->responseText + check->responseLength, bytes, keep);
        check->responseLength += static_cast<int>(keep);
    }
    check->responseText[check->responseLength] = '\0';
    return n;
}

const char *CL_UpdateResultState(CURLcode result) {
    switch (result) {
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
    case CURLE_OPERATION_TIMEDOUT:
        return "offline";
    default:
        return "failed";
    }
}

void CL_UpdateReadVersionFile(char *text) {
    // Lines: line 1 ends at the first CR or LF; blank lines before line 2 are skipped.
    char *line1 = text;
    char *line2 = nullptr;
    char *cut = strpbrk(text, "\r\n");
    if (cut) {
        *cut = '\0';
        char *next = cut + 1;
        while (*next == '\r' || *next == '\n') {
            next++;
        }
        if (*next) {
            line2 = next;
            char *end2 = strpbrk(line2, "\r\n");
            if (end2) {
                *end2 = '\0';
            }
        }
    }

    char *version = line1;
    if (static_cast<unsigned char>(version[0]) == 0xEF && static_cast<unsigned char>(version[1]) == 0xBB &&
        static_cast<unsigned char>(version[2]) == 0xBF) {
        version += 3;
    }
    while (IsSpace(*version)) {
        version++;
    }
    if (!*version) {
        CL_UpdateFail("failed", "Invalid version file");
        return;
    }
    char *end = version + strlen(version);
    while (end > version && IsSpace(end[-1])) {
        end--;
    }
    *end = '\0';
    size_t length = static_cast<size_t>(end - version);
    if (length >= 2 && (version[0] == '"' || version[0] == '\'') && end[-1] == version[0]) {
        end--;
        *end = '\0';
        version++;
        version = Trim(version, &end);
        if (!*version) {
            CL_UpdateFail("failed", "Invalid version file");
            return;
        }
    }

    char *date = const_cast<char *>("");
    if (line2) {
        char *dateEnd = line2 + strlen(line2);
        date = Trim(line2, &dateEnd);
    }

    SetState("cl_updateRemote", version);
    SetState("cl_updateDate", date);
    SetState("cl_updateError", "");

    const char *compared = version;
    if ((compared[0] == 'v' || compared[0] == 'V') && IsAlnum(compared[1])) {
        compared++;
    }
    SetState("cl_updateState", Q_strcasecmp(compared, kLocalVersion) == 0 ? "current" : "outdated");
}

void CL_UpdatePoll(void) {
    if (!update.requestActive) {
        return;
    }
    int running = 0;
    CURLMcode code;
    do {
        code = curl_multi_perform(update.multiHandle, &running);
    } while (code == CURLM_CALL_MULTI_PERFORM);
    if (code != CURLM_OK) {
        CL_UpdateFail("failed", curl_multi_strerror(code));
        return;
    }
    if (running > 0) {
        return;
    }
    int queued = 0;
    while (CURLMsg *message = curl_multi_info_read(update.multiHandle, &queued)) {
        if (message->msg != CURLMSG_DONE || message->easy_handle != update.easyHandle) {
            continue;
        }
        CURLcode result = message->data.result;
        if (result != CURLE_OK) {
            const char *errorText = update.errorText[0] ? update.errorText : curl_easy_strerror(result);
            CL_UpdateFail(CL_UpdateResultState(result), errorText);
            return;
        }
        CL_UpdateReadVersionFile(update.responseText);
        ReleaseHandles();
        return;
    }
    // Nothing runs any more and no result came: without this the menus would show "checking"
    // for as long as the client runs.
    CL_UpdateFail("failed", "The version request ended without a result");
}

void CL_UpdateCancel(void) { ReleaseHandles(); }

}  // extern "C"
