// Software timers of the two families (EGL and GLU), their dispatchers and frame pacers. Each
// dispatch runs at most one callback: the due timer with the earliest deadline, so a timer that
// repeats faster than the loop turns cannot keep the others waiting for ever.

#include "port/vantel/esGlu/glu_timers.h"

#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "port/vantel/services.h"

extern "C" {

int32_t ESanimate = 1;
int32_t animate = 1;
int16_t _initEGLtimer = 0;
int16_t _initGLUtimer = 0;
glues_timer *glues_eglTimers = nullptr;
glues_timer *glues_gluTimers = nullptr;

}  // extern "C"

namespace {

// Frames counted since the last publication, when the next one is due, the last published count
// and the pacing rate. started: the first tick publishes whatever the clock reads.
struct FrameCounter {
    uint32_t frames;
    uint32_t nextPublication;
    uint32_t published;
    int32_t rate;
    bool started;
};

FrameCounter eglFrames{};
FrameCounter gluFrames{};

struct Family {
    glues_timer **head;
    int32_t *redraw;
    int16_t *inUse;
    uint32_t (*clock)(void);
};

const Family kEgl{&glues_eglTimers, &ESanimate, &_initEGLtimer, glues_eglClock};
const Family kGlu{&glues_gluTimers, &animate, &_initGLUtimer, glues_gluClock};

// Negative while a is before b, across the wrap of the 32-bit clocks.
inline int32_t Before(uint32_t a, uint32_t b) { return static_cast<int32_t>(a - b); }

void AddTimer(const Family &family, int32_t milliseconds, gluesTimerFunc callback, int32_t value,
              bool repeat) {
    *family.inUse = 1;
    auto *node = static_cast<glues_timer *>(calloc(1, sizeof(glues_timer)));
    if (!node) {
        return;  // no memory: the registration is dropped, nothing else changes
    }
    node->value = value;
    node->deadline = static_cast<int32_t>(family.clock() + static_cast<uint32_t>(milliseconds));
    node->interval = repeat ? milliseconds : 0;
    node->callback = callback;
    node->repeat = repeat ? 1 : 0;
    node->next = *family.head;
    if (node->next) {
        node->next->prev = node;
    }
    *family.head = node;
}

void Unlink(const Family &family, glues_timer *node) {
    if (node->prev) {
        node->prev->next = node->next;
    } else {
        *family.head = node->next;
    }
    if (node->next) {
        node->next->prev = node->prev;
    }
}

void RunTimers(const Family &family) {
    const uint32_t now = family.clock();
    uint32_t next = now + 1000;
    glues_timer *candidate = nullptr;
    for (glues_timer *node = *family.head; node; node = node->next) {
        const uint32_t deadline = static_cast<uint32_t>(node->deadline);
        if (Before(deadline, next) < 0) {
            next = deadline;
        }
        // A deadline equal to now is not due yet. Among due timers the earliest deadline wins;
        // on a tie the later node in the list, the earlier registration.
        if (Before(deadline, now) < 0 &&
            (!candidate || Before(deadline, static_cast<uint32_t>(candidate->deadline)) <= 0)) {
            candidate = node;
        }
    }
    if (candidate) {
        if (candidate->repeat == 1) {
            candidate->deadline = static_cast<int32_t>(now + static_cast<uint32_t>(candidate->interval));
        } else {
            // Out of the list before its callback runs: the callback may register timers, and a
            // failing or re-entrant dispatch must never see a node that is about to be freed.
            Unlink(family, candidate);
        }
        if (candidate->callback) {
            candidate->callback(candidate->value);
        } else {
            *family.redraw = 1;
        }
        if (candidate->repeat != 1) {
            free(candidate);
        }
    }
    if (*family.redraw) {
        return;
    }
    const int32_t wait = Before(next, now);
    if (wait > 0) {
        usleep(static_cast<useconds_t>(wait) * 1000);
    }
}

void CountFrame(FrameCounter &counter, uint32_t now) {
    counter.frames += 1;
    if (!counter.started || Before(now, counter.nextPublication) >= 0) {
        counter.started = true;
        counter.nextPublication = now + 1000;
        counter.published = counter.frames;
        counter.frames = 0;
    }
}

// 1000 / rate milliseconds; a rate that is not positive paces at one frame a second.
int32_t PacerInterval(int32_t rate) { return rate > 0 ? 1000 / rate : 1000; }

void Spin(int32_t value) {
    static const char kSpinner[] = "|/-~\\";
    putchar(kSpinner[static_cast<uint32_t>(value + 1) % 5]);
    fflush(stdout);
}

}  // namespace

extern "C" {

uint32_t glues_eglClock(void) {
    struct timeval now;
    gettimeofday(&now, nullptr);
    return static_cast<uint32_t>(now.tv_sec) * 1000u + static_cast<uint32_t>(now.tv_usec) / 1000u;
}

uint32_t glues_gluClock(void) {
    if (!IRuntimeTimer) {
        return 0;
    }
    vantel_take_start_time();
    struct TimeVal now;
    IRuntimeTimer->GetSysTime(&now);
    IRuntimeTimer->SubTime(&now, &vantel_start_time);
    return now.Seconds * 1000u + now.Microseconds / 1000u;
}

void glues_addTimer(int32_t, int32_t milliseconds, gluesTimerFunc callback, int32_t value) {
    AddTimer(kEgl, milliseconds, callback, value, false);
}

void glues_addRepeatingTimer(int32_t milliseconds) { AddTimer(kEgl, milliseconds, nullptr, 0, true); }

void glues_runTimers(void) { RunTimers(kEgl); }

void glues_pollTimers(void) {
    if (glues_eglTimers) {
        glues_runTimers();
    } else if (!ESanimate) {
        usleep(10);
    }
}

void glues_postRedisplay(void) { ESanimate = 1; }

int32_t glues_elapsedTime(int32_t query) {
    return query == 700 ? static_cast<int32_t>(glues_eglClock()) : 0;
}

void glues_fpsCounter(int32_t value) {
    glues_addTimer(0, PacerInterval(eglFrames.rate), glues_fpsCounter, value + 1);
    if (vantel_debug) {
        Spin(value);
    }
    glues_countEglFrame();
    ESanimate = 1;
}

void glues_setEglFps(int32_t rate) { eglFrames.rate = rate; }

void glues_countEglFrame(void) { CountFrame(eglFrames, glues_eglClock()); }

void glutTimerFunc(int32_t, int32_t milliseconds, gluesTimerFunc callback, int32_t value) {
    AddTimer(kGlu, milliseconds, callback, value, false);
}

void esGluAddRepeatingTimer(int32_t milliseconds) { AddTimer(kGlu, milliseconds, nullptr, 0, true); }

void esGluRunTimers(void) {
    if (!glues_gluTimers) {
        if (!animate) {
            usleep(10);
        }
        return;
    }
    RunTimers(kGlu);
}

void glutPostRedisplay(void) { animate = 1; }

void glues_fpsTimer(int32_t value) {
    glutTimerFunc(0, PacerInterval(gluFrames.rate), glues_fpsTimer, value + 1);
    if (glu_debug) {
        Spin(value);
    }
    glues_countGluFrame();
    glutPostRedisplay();
}

void glues_setGluFps(int32_t rate) { gluFrames.rate = rate; }

void glues_countGluFrame(void) { CountFrame(gluFrames, glues_gluClock()); }

uint32_t glues_publishedEglFrames(void) { return eglFrames.published; }
uint32_t glues_publishedGluFrames(void) { return gluFrames.published; }

void glues_resetTimers(void) {
    for (glues_timer **head : {&glues_eglTimers, &glues_gluTimers}) {
        while (glues_timer *node = *head) {
            *head = node->next;
            free(node);
        }
    }
    ESanimate = animate = 1;
    _initEGLtimer = _initGLUtimer = 0;
    eglFrames = FrameCounter{};
    gluFrames = FrameCounter{};
}

}  // extern "C"
