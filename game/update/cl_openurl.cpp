// The openURL console command: hands a web address to the desktop's opener program.

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

#include "game/update/cl_update.h"

extern char **environ;

namespace {

// The address comes from menus and client modules, which a server can supply: only web
// addresses are opened, and nothing the opener could take for one of its options.
bool IsWebAddress(const char *url) {
    if (url[0] == '-') {
        return false;
    }
    return !Q_stricmpn(url, "http://", 7) || !Q_stricmpn(url, "https://", 8);
}

// Started directly, without a shell, so that no character of the address means anything.
bool RunOpener(const char *url) {
    char program[] = "xdg-open";
    char *argv[] = {program, const_cast<char *>(url), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) {
        return false;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return false;
        }
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

extern "C" void CL_OpenURL_f(void) {
    if (Cmd_ArgumentCount() < 2) {
        Com_ConsolePrint("Usage: openURL <url>\n");
        return;
    }
    const char *url = Cmd_Argument(1);
    if (!IsWebAddress(url) || !RunOpener(url)) {
        Com_ConsolePrint("Could not open URL %s\n", url);
    }
}
