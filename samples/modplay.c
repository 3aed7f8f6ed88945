/* modplay FILE: plays a four-channel module to its end, or until Ctrl-C, through the library's
 * module player. A file the player refuses ends the program with the player's text. */
#include <amiga_signals.h>
#include <stdio.h>
#include <vantel.h>

#define MODULE_ENDED 0x10u

int main(int argc, char **argv) {
    if (argc != 2) {
        fputs("usage: modplay FILE\n", stderr);
        return 1;
    }
    StartModule(argv[1]);
    Wait(MODULE_ENDED | SIGBREAKF_CTRL_C);
    StopModule(NULL);
    return 0;
}
