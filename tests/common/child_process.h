// Runs a scenario or a program in a child process and returns how it ended and what it printed:
// for code that exits, loops for ever, or keeps process-wide state.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace velkarn_test {

struct ChildResult {
    int exitCode = -1;  // -1 when the child did not exit normally
    int signal = 0;     // the signal that ended it, 0 when it exited
    bool timedOut = false;
    std::string output;  // standard output and standard error, interleaved as written
};

// The body runs in a forked child; its return value is the exit status.
ChildResult RunInChild(const std::function<int()> &body, int timeoutMs = 60000);

// Runs a program with its arguments; extraEnv holds "NAME=VALUE" entries added to (or replacing
// those of) this process's environment.
ChildResult RunProgram(const std::string &path, const std::vector<std::string> &args,
                       const std::vector<std::string> &extraEnv = {}, int timeoutMs = 60000);

}  // namespace velkarn_test
