// A loopback HTTP(S) server for tests: plays a script of answers and records every request.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace velkarn_test {

struct ScriptedAnswer {
    int status = 200;
    std::string body;
    int delayMs = 0;               // hold the answer this long before sending it
    bool closeConnection = false;  // drop the connection without any answer
    std::vector<std::pair<std::string, std::string>> headers;  // extra response headers
};

struct RecordedRequest {
    std::string method;
    std::string path;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    // Case-insensitive; "" when the request had no such header.
    std::string Header(const std::string &name) const;
};

// On: a certificate for 127.0.0.1 and localhost signed by the test CA. Untrusted: the same names
// in a self-signed certificate that no CA vouches for.
enum class Tls { Off, On, Untrusted };

class LoopbackHttpServer {
public:
    explicit LoopbackHttpServer(Tls tls = Tls::Off);
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer &) = delete;
    LoopbackHttpServer &operator=(const LoopbackHttpServer &) = delete;

    int Port() const;
    // "http://127.0.0.1:PORT" or "https://..." followed by the path.
    std::string Url(const std::string &path) const;
    // Answers are played in order, one per request; the default answer follows when none is left.
    void Enqueue(const ScriptedAnswer &answer);
    void SetDefault(const ScriptedAnswer &answer);
    std::vector<RecordedRequest> Requests() const;
    bool WaitForRequests(size_t count, int timeoutMs) const;

    struct State;

private:
    std::unique_ptr<State> state_;
};

// The test certificate authority, made once per process: path of its PEM certificate.
const std::string &TestCaFile();

}  // namespace velkarn_test
