// Where the game's HTTP requests may go: only to HTTP(S) servers, and from an https address never
// on to plain http. Header-only: shared by the update check and the ladder uploader.
#pragma once

#include <curl/curl.h>

#include "platform/engine/qcommon.h"

namespace game_curl {

inline bool IsHttpsAddress(const char *url) { return url && !Q_stricmpn(url, "https://", 8) && url[8]; }

// The protocols of the address itself and of every redirect. CURLE_OK unless libcurl refused.
inline CURLcode LimitProtocols(CURL *easy, bool httpsOnly) {
#if LIBCURL_VERSION_NUM >= 0x075500
    const char *allowed = httpsOnly ? "https" : "http,https";
    CURLcode result = curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, allowed);
    return result == CURLE_OK ? curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, allowed) : result;
#else
    long allowed = httpsOnly ? CURLPROTO_HTTPS : (CURLPROTO_HTTP | CURLPROTO_HTTPS);
    CURLcode result = curl_easy_setopt(easy, CURLOPT_PROTOCOLS, allowed);
    return result == CURLE_OK ? curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS, allowed) : result;
#endif
}

}  // namespace game_curl
