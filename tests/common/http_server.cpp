/*
 * Serves HTTP or HTTPS on a loopback port from its own thread, answering from a queue of scripted
 * answers and then from a fallback. Handlers and the test thread meet in State, whose mutex guards
 * the queue, the fallback, the recorded requests and the stop flag. The certificates for the TLS
 * modes are made on first use and stay in a temporary folder until the process exits. Handlers
 * hold a plain pointer to State, so the destructor stops and joins the thread before State goes
 * away.
 */
#include "tests/common/http_server.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <strings.h>
#include <thread>

namespace velkarn_test {
namespace {

// ---- Certificates made at test time ----

struct CertFiles {
    std::string caCert;
    std::string trustedCert, trustedKey;
    std::string untrustedCert, untrustedKey;
};

EVP_PKEY *MakeKey() {
    EVP_PKEY *key = EVP_EC_gen("P-256");
    if (!key) throw std::runtime_error("EC key generation failed");
    return key;
}

// Builds one extension from OpenSSL's text form. The context names both certificates because some
// values are computed from them: "hash" digests the subject's public key, so the key must be set
// before this runs. X509_add_ext stores a copy, which is why the extension is freed here.
void AddExtension(X509 *cert, X509 *issuer, int nid, const char *value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION *ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext) throw std::runtime_error("certificate extension failed");
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// With a null issuer the certificate names itself as issuer, and with a null issuerKey it is
// signed with its own key. The caller owns the result.
X509 *MakeCert(EVP_PKEY *key, const char *commonName, X509 *issuer, EVP_PKEY *issuerKey, bool ca, long serial) {
    X509 *cert = X509_new();
    // The version field counts from zero, so 2 means X.509 version 3, the one that allows
    // extensions.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    // Validity begins an hour in the past, which tolerates a verifier whose clock runs a little
    // behind, and ends in seven days.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 7L * 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME *name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char *>(commonName), -1, -1,
                               0);
    X509 *signer = issuer ? issuer : cert;
    X509_set_issuer_name(cert, X509_get_subject_name(signer));
    if (ca) {
        AddExtension(cert, signer, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        AddExtension(cert, signer, NID_basic_constraints, "critical,CA:FALSE");
        // A client that connects by address is matched against the IP entry; the DNS entry serves
        // a URL with localhost.
        AddExtension(cert, signer, NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
        AddExtension(cert, signer, NID_ext_key_usage, "serverAuth");
    }
    AddExtension(cert, signer, NID_subject_key_identifier, "hash");
    // The signature covers all the fields above, so signing has to come last.
    if (!X509_sign(cert, issuerKey ? issuerKey : key, EVP_sha256())) throw std::runtime_error("signing failed");
    return cert;
}

void WritePem(const std::string &path, X509 *cert, EVP_PKEY *key) {
    FILE *f = fopen(path.c_str(), "w");
    if (!f) throw std::runtime_error("cannot write " + path);
    if (cert) PEM_write_X509(f, cert);
    if (key) PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr);
    fclose(f);
}

std::string certDir;

void RemoveCertDir() {
    // With an error code remove_all reports a failure instead of throwing, which matters in an
    // exit handler.
    std::error_code error;
    if (!certDir.empty()) std::filesystem::remove_all(certDir, error);
}

const CertFiles &Certificates() {
    // The initialiser of a local static runs once even when threads race to it; if it throws, the
    // next call tries again.
    static CertFiles files = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "velkarn-ca-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so the pattern needs a writable buffer and
        // afterwards holds the real path.
        if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        certDir = pattern;
        // Only the process that made the folder removes it (forked children inherit the handler).
        static pid_t owner = getpid();
        atexit([] {
            if (getpid() == owner) RemoveCertDir();
        });
        CertFiles f;
        f.caCert = certDir + "/ca.pem";
        f.trustedCert = certDir + "/server.pem";
        f.trustedKey = certDir + "/server.key";
        f.untrustedCert = certDir + "/untrusted.pem";
        f.untrustedKey = certDir + "/untrusted.key";

        EVP_PKEY *caKey = MakeKey();
        X509 *ca = MakeCert(caKey, "Velkarn Test CA", nullptr, nullptr, true, 1);
        EVP_PKEY *serverKey = MakeKey();
        X509 *server = MakeCert(serverKey, "127.0.0.1", ca, caKey, false, 2);
        EVP_PKEY *otherKey = MakeKey();
        X509 *other = MakeCert(otherKey, "127.0.0.1", nullptr, nullptr, false, 3);
        WritePem(f.caCert, ca, nullptr);
        WritePem(f.trustedCert, server, nullptr);
        WritePem(f.trustedKey, nullptr, serverKey);
        WritePem(f.untrustedCert, other, nullptr);
        WritePem(f.untrustedKey, nullptr, otherKey);
        // The server is given file paths, so the objects in memory are no longer needed once the
        // PEM files are written.
        X509_free(ca);
        X509_free(server);
        X509_free(other);
        EVP_PKEY_free(caKey);
        EVP_PKEY_free(serverKey);
        EVP_PKEY_free(otherKey);
        return f;
    }();
    return files;
}

// Returns -1 for a descriptor that is not an IPv4 socket, a value no port can equal, so the scan
// in DropConnection can pass any descriptor.
int LocalPort(int fd) {
    sockaddr_in addr{};
    socklen_t length = sizeof(addr);
    if (getsockname(fd, reinterpret_cast<sockaddr *>(&addr), &length) != 0 || addr.sin_family != AF_INET) return -1;
    return ntohs(addr.sin_port);
}

// A listening socket has no peer and yields -1, so the listener is passed over although it shares
// the local port with its connections.
int PeerPort(int fd) {
    sockaddr_in addr{};
    socklen_t length = sizeof(addr);
    if (getpeername(fd, reinterpret_cast<sockaddr *>(&addr), &length) != 0 || addr.sin_family != AF_INET) return -1;
    return ntohs(addr.sin_port);
}

// httplib has no way to drop a connection from a handler, so find the connection's socket by its
// two ports and shut it down; the answer httplib then writes goes nowhere.
void DropConnection(int serverPort, int clientPort) {
    DIR *dir = opendir("/proc/self/fd");
    if (!dir) return;
    while (dirent *entry = readdir(dir)) {
        int fd = atoi(entry->d_name);
        // atoi turns "." and ".." into 0, so they are skipped together with the standard streams.
        if (fd <= 2) continue;
        // When the client lives in this process its socket has the same two ports the other way
        // round; asking for the server's port as the local one picks only the server's end.
        if (LocalPort(fd) == serverPort && PeerPort(fd) == clientPort) {
            // The descriptor still belongs to httplib, so it is shut down and not closed: a closed
            // number could be reused and then be closed a second time by its owner.
            shutdown(fd, SHUT_RDWR);
        }
    }
    closedir(dir);
}

}  // namespace

struct LoopbackHttpServer::State {
    Tls tls;
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    int port = 0;
    mutable std::mutex mutex;
    // Serves two waits, one for the number of requests and one for stopping, so notifiers must use
    // notify_all.
    mutable std::condition_variable changed;
    std::deque<ScriptedAnswer> queue;
    ScriptedAnswer fallback;
    std::vector<RecordedRequest> requests;
    bool stopping = false;

    // Runs on httplib's worker threads. The request is recorded before its answer is delayed or
    // dropped, so a test can see it while the client is still waiting.
    void Handle(const httplib::Request &req, httplib::Response &res) {
        ScriptedAnswer answer;
        {
            // Recording and taking an answer share one lock, so the nth recorded request gets the
            // nth queued answer even when requests arrive together. The lock is released before
            // the delay, so other requests go on.
            std::lock_guard<std::mutex> lock(mutex);
            RecordedRequest record;
            record.method = req.method;
            record.path = req.path;
            record.body = req.body;
            for (const auto &header : req.headers) record.headers.emplace_back(header.first, header.second);
            requests.push_back(record);
            if (!queue.empty()) {
                answer = queue.front();
                queue.pop_front();
            } else {
                answer = fallback;
            }
        }
        changed.notify_all();
        if (answer.delayMs > 0) {
            std::unique_lock<std::mutex> lock(mutex);
            // Another request's notification wakes this wait too, but the predicate sends it back
            // to sleep; only stopping cuts the delay short.
            changed.wait_for(lock, std::chrono::milliseconds(answer.delayMs), [this] { return stopping; });
        }
        if (answer.closeConnection) {
            DropConnection(port, req.remote_port);
            res.status = 500;
            return;
        }
        res.status = answer.status;
        for (const auto &header : answer.headers) res.set_header(header.first, header.second);
        res.set_content(answer.body, "text/plain");
    }
};

std::string RecordedRequest::Header(const std::string &name) const {
    // When a header occurs more than once, the first one recorded is returned.
    for (const auto &header : headers) {
        if (!strcasecmp(header.first.c_str(), name.c_str())) return header.second;
    }
    return "";
}

LoopbackHttpServer::LoopbackHttpServer(Tls tls) : state_(std::make_unique<State>()) {
    state_->tls = tls;
    if (tls == Tls::Off) {
        state_->server = std::make_unique<httplib::Server>();
    } else {
        const CertFiles &files = Certificates();
        bool trusted = tls == Tls::On;
        state_->server = std::make_unique<httplib::SSLServer>((trusted ? files.trustedCert : files.untrustedCert).c_str(),
                                                              (trusted ? files.trustedKey : files.untrustedKey).c_str());
    }
    // An SSLServer is invalid when its certificate or key could not be loaded.
    if (!state_->server->is_valid()) throw std::runtime_error("test server could not be set up");
    State *state = state_.get();
    auto handler = [state](const httplib::Request &req, httplib::Response &res) { state->Handle(req, res); };
    const char *pattern = R"(.*)";
    state_->server->Get(pattern, handler);
    state_->server->Post(pattern, handler);
    state_->server->Put(pattern, handler);
    state_->server->Delete(pattern, handler);
    state_->server->Options(pattern, handler);
    // One request per connection means that dropping a connection affects just the request it was
    // scripted for.
    state_->server->set_keep_alive_max_count(1);
    // Binding here, before the thread starts, makes the port known to the constructor, and the
    // wait at the end lets a test connect as soon as it returns.
    state_->port = state_->server->bind_to_any_port("127.0.0.1");
    if (state_->port <= 0) throw std::runtime_error("test server could not bind");
    state_->thread = std::thread([state] { state->server->listen_after_bind(); });
    while (!state_->server->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

LoopbackHttpServer::~LoopbackHttpServer() {
    {
        std::lock_guard<std::mutex> lock(state_->mutex);
        // The flag is raised before stop and join so that held answers wake at once; otherwise the
        // join could last as long as the longest delay.
        state_->stopping = true;
    }
    state_->changed.notify_all();
    state_->server->stop();
    if (state_->thread.joinable()) state_->thread.join();
}

int LoopbackHttpServer::Port() const { return state_->port; }

std::string LoopbackHttpServer::Url(const std::string &path) const {
    return std::string(state_->tls == Tls::Off ? "http" : "https") + "://127.0.0.1:" + std::to_string(state_->port) +
           path;
}

void LoopbackHttpServer::Enqueue(const ScriptedAnswer &answer) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->queue.push_back(answer);
}

void LoopbackHttpServer::SetDefault(const ScriptedAnswer &answer) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->fallback = answer;
}

std::vector<RecordedRequest> LoopbackHttpServer::Requests() const {
    std::lock_guard<std::mutex> lock(state_->mutex);
    // Returns a copy made under the lock, so the caller can walk it while requests keep coming.
    return state_->requests;
}

// Counts all requests since the server started, not new ones: after two requests, a wait for 2
// returns at once and a wait for 3 needs one more. Returns false when the time runs out first.
bool LoopbackHttpServer::WaitForRequests(size_t count, int timeoutMs) const {
    std::unique_lock<std::mutex> lock(state_->mutex);
    return state_->changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                                    [&] { return state_->requests.size() >= count; });
}

const std::string &TestCaFile() { return Certificates().caCert; }

}  // namespace velkarn_test
