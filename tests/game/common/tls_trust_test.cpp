// The certificates the game's HTTPS requests trust: net_caFile besides the system's own roots.

#include <gtest/gtest.h>
#include <openssl/err.h>
#include <openssl/obj_mac.h>
#include <openssl/pem.h>

#include <cstdio>
#include <memory>
#include <string>

#include "game/common/tls_trust.h"
#include "tests/common/http_server.h"

namespace {

X509 *FirstCertificate(const char *path) {
    FILE *file = fopen(path, "r");
    if (!file) return nullptr;
    X509 *certificate = PEM_read_X509(file, nullptr, nullptr, nullptr);
    fclose(file);
    return certificate;
}

bool Trusts(X509_STORE *store, X509 *certificate) {
    X509_STORE_CTX *context = X509_STORE_CTX_new();
    bool ok = X509_STORE_CTX_init(context, store, certificate, nullptr) == 1 && X509_verify_cert(context) == 1;
    X509_STORE_CTX_free(context);
    return ok;
}

TEST(TlsTrust, CaFileIsTrustedBesidesTheSystemsRoots) {
    X509 *systemRoot = FirstCertificate(X509_get_default_cert_file());
    X509_STORE *systemOnly = game_tls::ReadTrustStore("");
    ASSERT_NE(systemOnly, nullptr);
    if (!systemRoot || !Trusts(systemOnly, systemRoot)) {
        X509_free(systemRoot);
        game_tls::FreeTrustStore(&systemOnly);
        GTEST_SKIP() << "this system has no root certificate in " << X509_get_default_cert_file();
    }
    X509 *testCa = FirstCertificate(velkarn_test::TestCaFile().c_str());
    ASSERT_NE(testCa, nullptr);
    EXPECT_FALSE(Trusts(systemOnly, testCa));

    X509_STORE *both = game_tls::ReadTrustStore(velkarn_test::TestCaFile().c_str());
    ASSERT_NE(both, nullptr);
    EXPECT_TRUE(Trusts(both, testCa));
    EXPECT_TRUE(Trusts(both, systemRoot)) << "net_caFile took the place of the system's roots";

    // A net_caFile that cannot be read is no trust at all: the requests fail rather than quietly
    // trusting less or more than was asked.
    EXPECT_EQ(game_tls::ReadTrustStore("/nonexistent/ca.pem"), nullptr);

    game_tls::FreeTrustStore(&both);
    game_tls::FreeTrustStore(&systemOnly);
    X509_free(testCa);
    X509_free(systemRoot);
}

// One store for the process per net_caFile, read once; another net_caFile has its own.
TEST(TlsTrust, SharedStoreIsReadOncePerCaFile) {
    const std::string caFile = velkarn_test::TestCaFile();
    X509_STORE *first = game_tls::SharedTrustStore(caFile.c_str());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(game_tls::SharedTrustStore(caFile.c_str()), first) << "read again for the same file";
    X509 *testCa = FirstCertificate(caFile.c_str());
    ASSERT_NE(testCa, nullptr);
    EXPECT_TRUE(Trusts(first, testCa));

    X509_STORE *systemOnly = game_tls::SharedTrustStore("");
    ASSERT_NE(systemOnly, nullptr);
    EXPECT_FALSE(Trusts(systemOnly, testCa)) << "the store of another net_caFile was kept";
    EXPECT_EQ(game_tls::SharedTrustStore("/nonexistent/ca.pem"), nullptr);
    EXPECT_EQ(game_tls::SharedTrustStore(caFile.c_str()), first) << "a store still in use was let go";
    X509_free(testCa);
}

// What one transfer saw: its result and the key exchange group its handshake settled on.
struct Fetched {
    CURLcode result = CURLE_OK;
    long status = 0;
    std::string body;
    int group = NID_undef;
    unsigned long leftError = 0;  // on the error queue after the offer
    CURL *easy = nullptr;
};

size_t KeepBody(char *bytes, size_t size, size_t count, void *data) {
    Fetched *fetched = static_cast<Fetched *>(data);
    const curl_tlssessioninfo *session = nullptr;
    if (curl_easy_getinfo(fetched->easy, CURLINFO_TLS_SSL_PTR, &session) == CURLE_OK && session &&
        session->backend == CURLSSLBACKEND_OPENSSL && session->internals) {
        fetched->group = SSL_get_negotiated_group(static_cast<SSL *>(session->internals));
    }
    fetched->body.append(bytes, size * count);
    return size * count;
}

// One transfer set up as the services set theirs up, verification on; `groups` null offers none.
Fetched FetchWithGroups(const std::string &url, const char *groups) {
    Fetched fetched;
    fetched.easy = curl_easy_init();
    if (!fetched.easy) {
        fetched.result = CURLE_FAILED_INIT;
        return fetched;
    }
    const char *caFile = velkarn_test::TestCaFile().c_str();
    game_tls::SetTrust(fetched.easy, game_tls::SharedTrustStore(caFile), caFile);
    game_tls::StartClientLibrary();
    if (groups) {
        game_tls::PreferCheapKeyExchange(fetched.easy, groups);
    }
    fetched.leftError = ERR_peek_error();
    curl_easy_setopt(fetched.easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(fetched.easy, CURLOPT_WRITEFUNCTION, KeepBody);
    curl_easy_setopt(fetched.easy, CURLOPT_WRITEDATA, &fetched);
    curl_easy_setopt(fetched.easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(fetched.easy, CURLOPT_TIMEOUT, 10L);
    fetched.result = curl_easy_perform(fetched.easy);
    curl_easy_getinfo(fetched.easy, CURLINFO_RESPONSE_CODE, &fetched.status);
    curl_easy_cleanup(fetched.easy);
    fetched.easy = nullptr;
    return fetched;
}

// An accepted list reaches the handshake; a list the TLS library refuses costs the transfer
// nothing: it goes on with the library's own groups, as if none had been offered, rather than
// failing (libcurl fails a transfer whose list cannot be set) or keeping part of the list.
TEST(TlsTrust, KeyExchangeGroupsAreOfferedOnlyWhenTheLibraryTakesThem) {
    velkarn_test::LoopbackHttpServer server(velkarn_test::Tls::On);
    server.SetDefault({200, "0.7\n"});
    const std::string url = server.Url("/version.txt");
    Fetched unoffered = FetchWithGroups(url, nullptr);
    ASSERT_EQ(unoffered.result, CURLE_OK) << curl_easy_strerror(unoffered.result);
    ASSERT_NE(unoffered.group, NID_undef) << "the handshake's group could not be read";

    struct Case {
        const char *groups;
        int group;  // NID_undef: the library's own choice
    };
    const Case cases[] = {
        {"P-384", NID_secp384r1},
        {game_tls::kKeyExchangeGroups, NID_X25519},
        {"P-384:X25519:NOPE", NID_undef},
        {"X25519:P-256:NOPE", NID_undef},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.groups);
        Fetched fetched = FetchWithGroups(url, c.groups);
        EXPECT_EQ(fetched.result, CURLE_OK) << curl_easy_strerror(fetched.result);
        EXPECT_EQ(fetched.status, 200);
        EXPECT_EQ(fetched.body, "0.7\n");
        EXPECT_EQ(fetched.group, c.group == NID_undef ? unoffered.group : c.group);
        EXPECT_EQ(fetched.leftError, 0UL) << "the refusal was left on the error queue";
    }
}

}  // namespace
