// What the game's HTTPS requests need before they connect, made ready when a service starts
// instead of inside the frame that opens a connection: the certificates they trust (libcurl would
// otherwise read the whole system bundle in that frame, tens of milliseconds, for every new
// connection; here once per process), the TLS library's start and a cheap key exchange.
// Header-only: shared by the update check and the ladder uploader.
#pragma once

#include <curl/curl.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <string>
#include <utility>
#include <vector>

namespace game_tls {

// The key exchange's groups, cheapest first (the TLS library's own default order). A system whose
// policy puts P-384 first would otherwise spend about 2.5 ms of processor work inside the polls
// of every handshake, resumed ones included; X25519 costs well under a tenth of that.
inline constexpr char kKeyExchangeGroups[] = "X25519:P-256:X448:P-521:P-384";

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

// The one store of the process for a net_caFile, shared by the update check and the ladder
// uploader: the system bundle is read once (tens of milliseconds), not at every start of a
// service. Null when it cannot be read. A store once read stays for the life of the process: a
// transfer set up earlier may still hand it to the connection it has yet to open (the game has
// one net_caFile, so one store).
inline X509_STORE *SharedTrustStore(const char *caFile) {
    // Never destroyed, not even by the static destructors at exit: a store stays reachable to the
    // end.
    static auto *stores = new std::vector<std::pair<std::string, X509_STORE *>>;
    std::string wanted = caFile ? caFile : "";
    for (const auto &entry : *stores) {
        if (entry.first == wanted) {
            return entry.second;
        }
    }
    X509_STORE *store = ReadTrustStore(caFile);
    if (store) {
        stores->emplace_back(wanted, store);
    }
    return store;
}

// Whether the TLS library takes `groups` as a client's key exchange groups. libcurl hands the
// list to the same library and fails the whole transfer when it is refused (a name this build does
// not know), so it is asked beforehand, once per process and list, with a context of its own.
inline bool TlsLibraryAcceptsGroups(const char *groups) {
    // Never destroyed, as the stores: an answer may be asked for up to the end.
    static auto *answers = new std::vector<std::pair<std::string, bool>>;
    for (const auto &entry : *answers) {
        if (entry.first == groups) {
            return entry.second;
        }
    }
    // A refusal leaves its reasons on the thread's error queue, where the next reader of the queue
    // would take them for the reasons of its own failure.
    ERR_set_mark();
    SSL_CTX *context = SSL_CTX_new(TLS_client_method());
    bool accepted = context && SSL_CTX_set1_groups_list(context, groups) == 1;
    ERR_pop_to_mark();
    if (!context) {
        return false;  // no answer to keep: a later context may well be made
    }
    SSL_CTX_free(context);
    answers->emplace_back(groups, accepted);
    return accepted;
}

// The TLS library's start for a client (its configuration and its tables of algorithms) takes a
// few milliseconds, paid by the first context of the process. libcurl makes its context inside
// the poll in which the connection opens, so a service starts the library here, once, instead.
// The first context is the one that asks about kKeyExchangeGroups: its answer is ready too.
inline void StartClientLibrary() {
    static bool started;
    if (!started) {
        TlsLibraryAcceptsGroups(kKeyExchangeGroups);
        started = true;
    }
}

// Offers the key exchange's groups in `groups`'s order. Where the TLS library refuses the list,
// or the TLS back-end cannot choose groups, the connection keeps the library's own groups; the
// request goes on either way.
inline void PreferCheapKeyExchange(CURL *easy, const char *groups = kKeyExchangeGroups) {
    if (TlsLibraryAcceptsGroups(groups)) {
        curl_easy_setopt(easy, CURLOPT_SSL_EC_CURVES, groups);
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
