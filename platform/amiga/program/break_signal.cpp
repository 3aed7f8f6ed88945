// Exec's signal calls in the form C programs make them, and the terminal's Ctrl-C as the shell's
// break signal: SIGINT wakes a helper thread through a pipe (the only async-signal-safe way out of
// the handler), and the thread signals the task that first waited for the break.

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <mutex>
#include <thread>

#include "platform/amiga/exec.h"
#include "platform/amiga/program/include/amiga_signals.h"

namespace {

int breakPipe[2] = {-1, -1};
struct Task *breakTask = nullptr;

void OnInterrupt(int) {
    char byte = 1;
    ssize_t written = write(breakPipe[1], &byte, 1);
    (void)written;
}

void ForwardBreaks() {
    char byte;
    while (read(breakPipe[0], &byte, 1) == 1) IExec->Signal(breakTask, SIGBREAKF_CTRL_C);
}

void ArmBreak() {
    static std::once_flag armed;
    std::call_once(armed, [] {
        if (pipe2(breakPipe, O_CLOEXEC) != 0) return;
        breakTask = IExec->FindTask(nullptr);
        std::thread(ForwardBreaks).detach();
        struct sigaction action = {};
        action.sa_handler = OnInterrupt;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        sigaction(SIGINT, &action, nullptr);
    });
}

}  // namespace

extern "C" uint32_t Wait(uint32_t signalSet) {
    if (signalSet & SIGBREAKF_CTRL_C) ArmBreak();
    return IExec->Wait(signalSet);
}

extern "C" uint32_t SetSignal(uint32_t newSignals, uint32_t signalSet) {
    return IExec->SetSignal(newSignals, signalSet);
}
