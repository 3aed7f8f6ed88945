// The certificates the game's HTTPS requests trust: net_caFile besides the system's own roots.

#include <gtest/gtest.h>
#include <openssl/pem.h>

#include <cstdio>
#include <memory>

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

}  // namespace
