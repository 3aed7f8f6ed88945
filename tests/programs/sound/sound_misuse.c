/* Programs that use the sound engines as a new user may, second calls and early closes included.
 * The first word chooses the sequence:
 *   restart FILE N   StartModule(FILE) N times in a row, then waits for the song's end;
 *   close-under FILE ahi_stream_init, StartModule(FILE), ahi_stream_close, then waits for the end;
 *   stream-twice     ahi_stream_init twice, then ahi_stream_close.
 * Each prints what it saw: the start results, the song's length in seconds, the buffer word. A
 * song's stop is followed by a moment of the program going on. */
#define _POSIX_C_SOURCE 199309L
#include <amiga_signals.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <vantel.h>

#define MODULE_ENDED 0x10u

static double now(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static void playToTheEnd(void) {
    double start = now();
    Wait(MODULE_ENDED | SIGBREAKF_CTRL_C);
    printf("song ended after %.2f s\n", now() - start);
    fflush(stdout);
    StopModule(NULL);
    /* The program goes on a moment, as a game does after its music: whatever the stop left
     * playing would go on mixing meanwhile. */
    struct timespec moment = {0, 300000000L};
    nanosleep(&moment, NULL);
}

int main(int argc, char **argv) {
    if (argc >= 4 && strcmp(argv[1], "restart") == 0) {
        int starts = atoi(argv[3]);
        for (int i = 0; i < starts; i++) {
            StartModule(argv[2]);
        }
        playToTheEnd();
    } else if (argc >= 3 && strcmp(argv[1], "close-under") == 0) {
        printf("stream started: %d\n", (int)ahi_stream_init());
        StartModule(argv[2]);
        ahi_stream_close();
        playToTheEnd();
    } else if (argc >= 2 && strcmp(argv[1], "stream-twice") == 0) {
        printf("first start: %d\n", (int)ahi_stream_init());
        fflush(stdout);
        printf("second start: %d\n", (int)ahi_stream_init());
        ahi_stream_close();
        printf("buffer after close: %s\n", ahi_stream_dma.buffer ? "still set" : "none");
    } else {
        fputs("usage: sound_misuse restart FILE N | close-under FILE | stream-twice\n", stderr);
        return 2;
    }
    return 0;
}
