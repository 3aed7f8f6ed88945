// ladder_endpoint: a small ladder service on loopback for the main job. It answers every POST to
// its path and prints each request it receives (method, path, headers, body).
//
//   ladder_endpoint [--port N] [--port-file FILE] [--path /api/matches] [--status 201]
//                   [--body TEXT] [--delay-ms N] [--count N] [--timeout-s N]
//
// --port 0 (the default) takes a free port; the port is printed and, with --port-file, written to
// FILE once the endpoint listens. It exits after --count answered requests or --timeout-s seconds.

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

namespace {

// Serves POSTs on httplib's threads while main sleeps on a condition variable until enough answers
// are counted or the time is up. The handler prints and answers, the logger counts, and main then
// stops the server and joins its thread. The lock guards the counter shared between those threads.
std::mutex lock;
std::condition_variable changed;
int answered;

int IntArgument(const char *text, const char *name) {
    char *end = nullptr;
    long value = strtol(text, &end, 10);
    // An empty text, anything left after the digits ("12x" stops at the x) and negative numbers
    // end the program with status 2.
    if (!*text || *end || value < 0) {
        fprintf(stderr, "ladder_endpoint: bad value for %s: %s\n", name, text);
        exit(2);
    }
    return static_cast<int>(value);
}

// Bodies and headers go to a terminal: control bytes other than line breaks are shown as '?'.
std::string Printable(const std::string &text) {
    std::string out = text;
    for (char &c : out) {
        // Where char is signed, bytes from 0x80 up would compare as below 0x20; unsigned, they
        // pass unchanged and UTF-8 text stays readable.
        unsigned char u = static_cast<unsigned char>(c);
        if ((u < 0x20 && c != '\n' && c != '\t') || u == 0x7F) c = '?';
    }
    return out;
}

}  // namespace

int main(int argc, char **argv) {
    int port = 0;
    std::string portFile;
    std::string path = "/api/matches";
    int status = 201;
    std::string body = "{\"status\":\"stored\"}";
    int delayMs = 0;
    int count = 0;
    int timeoutS = 30;
    for (int i = 1; i < argc; i++) {
        std::string option = argv[i];
        // Every option takes a value, so a last word without one is refused before its name is
        // looked at.
        if (i + 1 >= argc) {
            fprintf(stderr, "ladder_endpoint: %s needs a value\n", option.c_str());
            return 2;
        }
        const char *value = argv[++i];
        if (option == "--port") port = IntArgument(value, "--port");
        else if (option == "--port-file") portFile = value;
        else if (option == "--path") path = value;
        else if (option == "--status") status = IntArgument(value, "--status");
        else if (option == "--body") body = value;
        else if (option == "--delay-ms") delayMs = IntArgument(value, "--delay-ms");
        else if (option == "--count") count = IntArgument(value, "--count");
        else if (option == "--timeout-s") timeoutS = IntArgument(value, "--timeout-s");
        else {
            fprintf(stderr, "ladder_endpoint: unknown option %s\n", option.c_str());
            return 2;
        }
    }

    httplib::Server server;
    server.Post(path, [&](const httplib::Request &request, httplib::Response &response) {
        std::string text = "endpoint: " + request.method + " " + request.path + "\n";
        for (const auto &header : request.headers) {
            std::string value = header.second;
            // Header names match in any case. Only the length of the credentials is printed:
            // "Bearer abc" shows as "(10 bytes, not shown)".
            if (!strcasecmp(header.first.c_str(), "Authorization")) value = "(" + std::to_string(value.size()) + " bytes, not shown)";
            text += "endpoint:   " + header.first + ": " + Printable(value) + "\n";
        }
        text += "endpoint:   body (" + std::to_string(request.body.size()) + " bytes): " + Printable(request.body) + "\n";
        if (delayMs > 0) {
            text += "endpoint: holding the answer for " + std::to_string(delayMs) + " ms\n";
        }
        // The report goes out in one write, which keeps requests handled at the same time from
        // mixing their lines, and is flushed before the delay so a reader sees the request while
        // its answer is held.
        fputs(text.c_str(), stdout);
        fflush(stdout);
        if (delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        response.status = status;
        response.set_content(body, "application/json");
        printf("endpoint: answered HTTP %d %s\n", status, body.c_str());
        fflush(stdout);
    });
    // httplib calls the logger after writing the response, so counting here rather than in the
    // handler keeps the last answer from being cut off by the shutdown.
    server.set_logger([](const httplib::Request &, const httplib::Response &) {
        std::lock_guard<std::mutex> guard(lock);
        answered++;
        changed.notify_all();
    });

    // Binding is separate from listening, so the real port is known before the thread starts. Both
    // ways of failing end as -1.
    if (port == 0) {
        port = server.bind_to_any_port("127.0.0.1");
    } else if (!server.bind_to_port("127.0.0.1", port)) {
        port = -1;
    }
    if (port <= 0) {
        fprintf(stderr, "ladder_endpoint: cannot listen on 127.0.0.1\n");
        return 1;
    }
    std::thread listener([&] { server.listen_after_bind(); });
    printf("endpoint: listening on http://127.0.0.1:%d%s\n", port, path.c_str());
    fflush(stdout);
    if (!portFile.empty()) {
        // Written under another name and then renamed, so a script waiting for the file finds it
        // with the whole port number in it.
        std::string temporary = portFile + ".tmp";
        FILE *f = fopen(temporary.c_str(), "w");
        if (!f || fprintf(f, "%d\n", port) < 0 || fclose(f) != 0 || rename(temporary.c_str(), portFile.c_str()) != 0) {
            fprintf(stderr, "ladder_endpoint: cannot write %s\n", portFile.c_str());
            // The thread must be joined before returning, as destroying a joinable std::thread
            // terminates the program.
            server.stop();
            listener.join();
            return 1;
        }
    }

    bool done;
    {
        // The block releases the lock before the server is stopped; a logger call still waiting
        // for it would otherwise hold up the join.
        std::unique_lock<std::mutex> guard(lock);
        // The condition is tested before sleeping and after each wake-up, so an early answer is
        // not missed. With count 0 it stays false and the wait lasts the full timeoutS.
        done = changed.wait_for(guard, std::chrono::seconds(timeoutS), [&] { return count > 0 && answered >= count; });
    }
    server.stop();
    // Once the listener has ended no logger call is left running, so answered can be read below
    // without the lock.
    listener.join();
    if (!done) {
        printf("endpoint: stopping after %d s with %d request%s answered\n", timeoutS, answered, answered == 1 ? "" : "s");
    }
    return 0;
}
