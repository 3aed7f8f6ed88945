// The engine's random-byte source: the platform's entropy source, never a file or a folder.

#include <sys/random.h>

#include <cerrno>

#include "port/engine_shims/engine_shims.h"

extern "C" qboolean Sys_FillRandomBytes(uint8_t *string, int len) {
    size_t wanted = len > 0 ? static_cast<size_t>(len) : 0;
    size_t got = 0;
    while (got < wanted) {
        ssize_t n = getrandom(string + got, wanted - got, 0);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return qfalse;
        }
        got += static_cast<size_t>(n);
    }
    return qtrue;
}
