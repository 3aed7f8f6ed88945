#include "tests/common/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cstdint>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELKARN_TEST_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define VELKARN_TEST_ASAN 1
#endif
#ifdef VELKARN_TEST_ASAN
#include <sanitizer/common_interface_defs.h>
#endif

extern char **environ;

namespace velkarn_test {
namespace {

// Reads the child's output until it closes its end or the time runs out, then reaps it.
ChildResult Collect(pid_t pid, int readFd, int timeoutMs) {
    ChildResult result;
    // The deadline is fixed once, on a clock that never jumps, so a child that keeps printing
    // cannot extend it: output at 59000 ms of 60000 leaves 1000 ms for the next poll.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    char buffer[4096];
    for (;;) {
        int left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count());
        if (left <= 0) {
            result.timedOut = true;
            // SIGKILL cannot be caught or ignored, so the waitpid below also returns for a child
            // that loops for ever.
            kill(pid, SIGKILL);
            break;
        }
        pollfd fd{readFd, POLLIN, 0};
        int ready = poll(&fd, 1, left);
        if (ready < 0) {
            if (errno == EINTR) continue;
            break;
        }
        // The loop head decides on the timeout, so a poll that ran out just goes round again.
        if (ready == 0) continue;
        ssize_t n = read(readFd, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        result.output.append(buffer, static_cast<size_t>(n));
    }
    close(readFd);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) {
        result.exitCode = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}

// Forks with the child's standard output and error on a pipe; the child runs body and ends with
// its result, the parent collects what it printed.
ChildResult Spawn(const std::function<int()> &body, int timeoutMs) {
    fflush(stdout);
    fflush(stderr);
    int fds[2];
    if (pipe(fds) != 0) return {};
    pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return {};
    }
    if (pid == 0) {
        close(fds[0]);
#ifdef VELKARN_TEST_ASAN
        // The sanitizers' own reports go to the test's standard error, not into the output under
        // test: a forked child inherits the records of the parent's threads (Mesa's workers), and
        // the leak check at its exit says so in lines of its own.
        const int reportFd = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
        if (reportFd >= 0) __sanitizer_set_report_fd(reinterpret_cast<void *>(static_cast<intptr_t>(reportFd)));
#endif
        dup2(fds[1], STDOUT_FILENO);
        dup2(fds[1], STDERR_FILENO);
        close(fds[1]);
        int code = body();
        fflush(stdout);
        fflush(stderr);
        _exit(code);
    }
    close(fds[1]);
    return Collect(pid, fds[0], timeoutMs);
}

}  // namespace

ChildResult RunInChild(const std::function<int()> &body, int timeoutMs) { return Spawn(body, timeoutMs); }

ChildResult RunProgram(const std::string &path, const std::vector<std::string> &args,
                       const std::vector<std::string> &extraEnv, int timeoutMs) {
    return Spawn(
        [&]() -> int {
            for (const std::string &entry : extraEnv) {
                // Only the first '=' splits, so "A=b=c" sets A to "b=c"; an entry without one is
                // skipped.
                std::string::size_type eq = entry.find('=');
                if (eq == std::string::npos) continue;
                setenv(entry.substr(0, eq).c_str(), entry.substr(eq + 1).c_str(), 1);
            }
            std::vector<char *> argv;
            argv.push_back(const_cast<char *>(path.c_str()));
            for (const std::string &arg : args) argv.push_back(const_cast<char *>(arg.c_str()));
            argv.push_back(nullptr);
            // execv returns only on failure; 127 is the status a shell gives for a command it
            // cannot find.
            execv(path.c_str(), argv.data());
            fprintf(stderr, "exec %s failed: %s\n", path.c_str(), strerror(errno));
            return 127;
        },
        timeoutMs);
}

}  // namespace velkarn_test
