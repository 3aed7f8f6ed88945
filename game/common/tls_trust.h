// The certificates that the game's HTTPS requests trust, read once when a service starts instead of
// inside the frame that opens a connection: libcurl would otherwise read the whole system bundle in
// that frame (tens of milliseconds) for every new connection. Header-only: shared by the update
// check and the ladder uploader.
#pragma once

#include <curl/curl.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

namespace game_tls {

// The system's default certificate paths, and net_caFile besides them when it names a file; null
// on failure (a net_caFile that cannot be read included).
inline X509_STORE *ReadTrustStore(const char *caFile) {
    X509_STORE *store = X509_STORE_new();
    if (!store) {
        return nullptr;
    }
    int ok = X509_STORE_set_default_paths(store);
    if (ok && caFile && *caFile) {
        ok = X509_STORE_load_file(store, caFile);
    }
    if (!ok) {
        X509_STORE_free(store);
        return nullptr;
    }
    return store;
}

inline void FreeTrustStore(X509_STORE **store) {
    if (*store) {
        X509_STORE_free(*store);
        *store = nullptr;
    }
}

// libcurl's hook into each new TLS context: the context verifies with the store read at start.
inline CURLcode InstallTrustStore(CURL *, void *sslContext, void *store) {
    if (!X509_STORE_up_ref(static_cast<X509_STORE *>(store))) {
        return CURLE_OUT_OF_MEMORY;
    }
    SSL_CTX_set_cert_store(static_cast<SSL_CTX *>(sslContext), static_cast<X509_STORE *>(store));
    return CURLE_OK;
}

// Sets the transfer's trust. Verification stays on either way: with the store handed over through
// the hook, libcurl reads no certificates of its own; without a store, or with a TLS back-end that
// refuses the hook, libcurl reads them itself: net_caFile in place of its default bundle, beside
// its default certificate folder. CURLE_OK unless an option that must be set could not be.
inline CURLcode SetTrust(CURL *easy, X509_STORE *store, const char *caFile) {
    if (store && curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, InstallTrustStore) == CURLE_OK &&
        curl_easy_setopt(easy, CURLOPT_SSL_CTX_DATA, store) == CURLE_OK) {
        CURLcode result = curl_easy_setopt(easy, CURLOPT_CAINFO, nullptr);
        return result == CURLE_OK ? curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr) : result;
    }
    curl_easy_setopt(easy, CURLOPT_SSL_CTX_FUNCTION, nullptr);
    return caFile && *caFile ? curl_easy_setopt(easy, CURLOPT_CAINFO, caFile) : CURLE_OK;
}

}  // namespace game_tls
