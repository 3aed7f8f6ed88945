// The client's update check against the game's update host and the openURL console command.
#pragma once

#include <curl/curl.h>

#include <cstddef>

#include "platform/engine/qcommon.h"

extern "C" {

// The address fetched when nothing else is given on the command line.
#define UPDATE_DEFAULT_URL "https://updates.velkarn.net/version.txt"
#define UPDATE_RESPONSE_SIZE 1024

typedef struct {
    cvar_t *state;   // cl_updateState
    cvar_t *remote;  // cl_updateRemote
    cvar_t *date;    // cl_updateDate
    cvar_t *error;   // cl_updateError
    cvar_t *url;     // cl_updateUrl
    int requestActive;
    int requestStarted;
    CURL *easyHandle;
    CURLM *multiHandle;
    char errorText[CURL_ERROR_SIZE];
    int responseLength;
    char responseText[UPDATE_RESPONSE_SIZE];
} updateCheck_t;

void CL_UpdateRegister(void);
void CL_UpdateStart(void);
void CL_UpdatePoll(void);
void CL_UpdateCancel(void);
size_t CL_UpdateWrite(char *bytes, size_t size, size_t count, void *state);
void CL_UpdateFail(const char *stateText, const char *errorText);

// Reads a delivered version file (changed in place) and publishes the outcome in the settings.
void CL_UpdateReadVersionFile(char *text);
// The state a failed transfer ends in: "offline" when the host could not be reached.
const char *CL_UpdateResultState(CURLcode result);

// The openURL console command.
void CL_OpenURL_f(void);

// The check's one state (tests look into it).
updateCheck_t *CL_UpdateCheckState(void);

}  // extern "C"
