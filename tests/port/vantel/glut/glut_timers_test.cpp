// The two timer families: dispatch order, due tests across the clock's wrap, the sleeps, the
// one-shot and repeating nodes and the frame pacers.

#include <gtest/gtest.h>

#include <sys/time.h>
#include <unistd.h>

#include <string>

#include "platform/amiga/timer_stub.h"
#include "port/vantel/esGlu/glu_timers.h"
#include "port/vantel/include/vantel.h"
#include "port/vantel/services.h"
#include "tests/common/time_of_day/time_of_day.h"
#include "tests/port/vantel/glut/glut_test_clock.h"

namespace {

// Replaces waiting with a manual clock, so that the timer dispatchers can be tested step by step.
// While the clock is manual, usleep only records its argument, and the callbacks add their letters
// to fired; the tests compare both records with the timer lists. The EGL family follows the driven
// time of day, the GLU family the system time set through AmigaStub_SetSysTime. Lists and records
// are globals, so the fixture resets them around each test.
bool manual = false;
// 64 bits wide, so that a test can step over 2^32 and leave the cut to 32 bits to the code under
// test.
uint64_t manualMs = 0;
std::vector<uint32_t> sleeps;

}  // namespace

// With the linker's --wrap=usleep, calls to usleep arrive at __wrap_usleep and this name reaches
// the library's own function.
extern "C" int __real_usleep(useconds_t usec);
extern "C" int __wrap_usleep(useconds_t usec) {
    if (!manual) {
        return __real_usleep(usec);
    }
    // Returns at once and does not move the clock: a test that wants time to pass must advance it.
    sleeps.push_back(usec);
    return 0;
}

namespace velkarn_test {
void SetManualMilliseconds(uint64_t milliseconds) {
    manual = true;
    manualMs = milliseconds;
    DriveTimeOfDayMicroseconds(manualMs * 1000);
}
void AdvanceManualMilliseconds(uint64_t milliseconds) {
    manualMs += milliseconds;
    DriveTimeOfDayMicroseconds(manualMs * 1000);
}
void UseRealTimeOfDay() {
    manual = false;
    ReleaseTimeOfDay();
}
// Hands out the vector itself, so that a test can clear it as well as read it.
std::vector<uint32_t> &Sleeps() { return sleeps; }
}  // namespace velkarn_test

namespace {

using velkarn_test::AdvanceManualMilliseconds;
using velkarn_test::SetManualMilliseconds;
using velkarn_test::Sleeps;

std::string fired;  // one letter per callback run, in order

void FireA(int32_t) { fired += 'A'; }
void FireB(int32_t) { fired += 'B'; }
void FireC(int32_t) { fired += 'C'; }

class GlutTimers : public ::testing::Test {
protected:
    void SetUp() override { Reset(); }
    void TearDown() override {
        Reset();
        velkarn_test::UseRealTimeOfDay();
        // The GLU test moves the system time, which would otherwise carry over into the next test.
        AmigaStub_ResetTimer();
    }
    // Static and apart from SetUp, because tests that loop over cases call it between them.
    static void Reset() {
        glues_resetTimers();
        fired.clear();
        Sleeps().clear();
        vantel_debug = glu_debug = 0;
    }
    static int Length(const glues_timer *node) {
        int n = 0;
        for (; node; node = node->next) ++n;
        return n;
    }
};

// The EGL clock is the time of day in milliseconds, cut to 32 bits; the cases cross the unsigned
// wrap (2^32) and the signed one (2^31).
TEST_F(GlutTimers, DueAcrossTheClockWraps) {
    // Both starts lie 5 ms before a wrap. From 2^32 - 5 the deadline is 2^32 + 5, cut to 5; after
    // 4 ms the clock is at 2^32 - 1, so 6 ms or 6000 microseconds remain. A plain comparison of
    // the two numbers would find the timer long overdue.
    for (uint64_t start : {uint64_t{0xFFFFFFFBu}, uint64_t{0x7FFFFFFBu}}) {
        Reset();
        SetManualMilliseconds(start);
        glues_addTimer(0, 10, FireA, 0);  // deadline 5 ms after the wrap
        ESanimate = 0;
        AdvanceManualMilliseconds(4);  // 1 ms before the wrap: not due
        glues_runTimers();
        EXPECT_EQ("", fired) << std::hex << start;
        ASSERT_EQ(1u, Sleeps().size());
        EXPECT_EQ(6000u, Sleeps()[0]) << "sleeps until the deadline, not a wrapped second";
        AdvanceManualMilliseconds(10);  // past the deadline, on the far side of the wrap
        glues_runTimers();
        EXPECT_EQ("A", fired) << std::hex << start;
        EXPECT_EQ(nullptr, glues_eglTimers);
    }
}

TEST_F(GlutTimers, EarliestDeadlineFirstTiesToTheEarliestRegistered) {
    SetManualMilliseconds(1000);
    // The deadlines are 1030, 1010 and 1030, so B goes first and A precedes C only because it was
    // added earlier.
    glues_addTimer(0, 30, FireA, 0);
    glues_addTimer(0, 10, FireB, 0);
    glues_addTimer(0, 30, FireC, 0);
    AdvanceManualMilliseconds(100);  // all three due
    ESanimate = 1;                   // no sleeps in between
    for (int i = 0; i < 3; ++i) glues_runTimers();
    EXPECT_EQ("BAC", fired) << "one callback a call: earliest deadline, then the earlier of a tie";
}

TEST_F(GlutTimers, AFastRepeatingTimerDoesNotStarveTheOthers) {
    SetManualMilliseconds(5000);
    glues_addRepeatingTimer(1);  // registered first: the old rule always picked it
    glues_addTimer(0, 5, FireA, 0);
    // A's deadline is 5005. The repeating node moves on to now + 1 each time it fires, so by the
    // pass at 5008 A's deadline is the earliest and its turn has come. The limit of 10 ends the
    // loop if it never does.
    for (int i = 0; i < 10 && fired.empty(); ++i) {
        AdvanceManualMilliseconds(2);
        glues_runTimers();
    }
    EXPECT_EQ("A", fired);
    EXPECT_EQ(1, Length(glues_eglTimers)) << "the repeating node stays, the one-shot is gone";
    EXPECT_EQ(1, ESanimate) << "the repeating timer asked for redraws";
}

TEST_F(GlutTimers, DeadlineEqualToNowIsNotDueAndDoesNotSleep) {
    SetManualMilliseconds(2000);
    glues_addTimer(0, 0, FireA, 0);
    ESanimate = 0;
    // A timer is due only once the clock is past its deadline. Here 0 ms remain, so it does not
    // fire, and there is nothing to sleep for either.
    glues_runTimers();
    EXPECT_EQ("", fired);
    EXPECT_TRUE(Sleeps().empty());
}

TEST_F(GlutTimers, RepeatingTimerRearmsFromTheClockReadBeforeItFired) {
    SetManualMilliseconds(3000);
    glues_addRepeatingTimer(50);
    ESanimate = 0;
    // The timer was due at 3050 but is served at 3070. The next deadline is 3120, not 3100, so a
    // late tick delays those after it.
    AdvanceManualMilliseconds(70);
    glues_runTimers();
    EXPECT_EQ(1, ESanimate);
    ASSERT_NE(nullptr, glues_eglTimers);
    EXPECT_EQ(static_cast<int32_t>(3070 + 50), glues_eglTimers->deadline);
}

// A callback that dispatches again (or whose family dispatches while it runs) never meets its
// own node: it left the list before it was called.
void ReenterDispatch(int32_t) {
    for (const glues_timer *node = glues_eglTimers; node; node = node->next) {
        // A '!' in fired would mean that the node was still in the list during its own callback.
        if (node->callback == ReenterDispatch) fired += '!';
    }
    fired += 'R';
    // The list is empty by now, and ESanimate at 1 keeps this inner call from sleeping; a node
    // still listed would be called again and again.
    glues_runTimers();
}

TEST_F(GlutTimers, OneShotLeavesTheListBeforeItsCallback) {
    SetManualMilliseconds(4000);
    glues_addTimer(0, 1, ReenterDispatch, 0);
    ESanimate = 1;
    AdvanceManualMilliseconds(5);
    glues_runTimers();
    EXPECT_EQ("R", fired);
    EXPECT_EQ(nullptr, glues_eglTimers);
}

TEST_F(GlutTimers, EmptyListsSleepAsTheirFamiliesDo) {
    SetManualMilliseconds(6000);
    ESanimate = 0;
    glues_runTimers();
    animate = 0;
    esGluRunTimers();
    ESanimate = animate = 1;
    glues_runTimers();
    esGluRunTimers();
    // With nothing to redraw, an empty EGL list sleeps a full second and an empty GLU list 10
    // microseconds. The second pair of calls adds nothing, since a wanted redraw rules out
    // sleeping.
    EXPECT_EQ((std::vector<uint32_t>{1000000u, 10u}), Sleeps());
}

TEST_F(GlutTimers, PacersReArmThemselvesAtTheirRate) {
    SetManualMilliseconds(8000);
    const struct {
        int32_t rate;
        // 1000 divided by the rate, so 25 gives 40 ms; zero and negative rates fall back to one
        // tick a second and never reach the division.
        int32_t interval;
    } cases[] = {{25, 40}, {0, 1000}, {-3, 1000}};
    for (const auto &c : cases) {
        Reset();
        glues_setEglFps(c.rate);
        // Called directly, as the dispatcher would call it; the node it adds carries its argument
        // plus one, hence the 8 below.
        glues_fpsCounter(7);
        ASSERT_NE(nullptr, glues_eglTimers) << c.rate;
        EXPECT_EQ(static_cast<int32_t>(8000 + c.interval), glues_eglTimers->deadline) << c.rate;
        EXPECT_EQ(8, glues_eglTimers->value);
        EXPECT_EQ(1, _initEGLtimer);
        EXPECT_EQ(1, ESanimate);
    }
}

TEST_F(GlutTimers, PacerPublishesTheFramesOfEachSecond) {
    SetManualMilliseconds(10000);
    // This frame at 10000 is published and starts a new count. The 30 frames up to 10300 stay
    // within the second, and the one at 11300 closes it, making 31.
    glues_countEglFrame();  // the first tick publishes at once
    for (int i = 0; i < 30; ++i) {
        AdvanceManualMilliseconds(10);
        glues_countEglFrame();
    }
    AdvanceManualMilliseconds(1000);
    glues_countEglFrame();
    EXPECT_EQ(31u, glues_publishedEglFrames());
}

TEST_F(GlutTimers, GluFamilyRunsOnTheTimeSinceTheLibraryStart) {
    vantel_start_time = TimeVal{0, 0};  // none taken yet: the next opening or clock read takes it
    AmigaStub_SetSysTime(5000, 0);
    vantel_take_start_time();
    AmigaStub_SetSysTime(vantel_start_time.Seconds + 100, vantel_start_time.Microseconds);
    EXPECT_EQ(100000, glutGet(700));
    glutTimerFunc(0, 20, FireA, 0);
    EXPECT_EQ(1, _initGLUtimer);
    EXPECT_EQ(0, _initEGLtimer);
    animate = 0;
    AmigaStub_SetSysTime(vantel_start_time.Seconds + 100, vantel_start_time.Microseconds + 25000);
    esGluRunTimers();
    EXPECT_EQ("A", fired);
    EXPECT_EQ(nullptr, glues_gluTimers);
    glues_setGluFps(50);
    glues_fpsTimer(0);
    ASSERT_NE(nullptr, glues_gluTimers);
    EXPECT_EQ(100025 + 20, glues_gluTimers->deadline);
    EXPECT_EQ(1, animate);
}

// A program may ask the time and set timers before its first window opens: the clock counts from
// its first read, and the window's opening of timer.device keeps that start.
TEST_F(GlutTimers, GluClockStartsBeforeTheFirstWindow) {
    SetManualMilliseconds(0);  // sleeps are recorded, not slept
    vantel_start_time = TimeVal{0, 0};  // none taken yet: the next opening or clock read takes it
    AmigaStub_SetSysTime(1700000000, 250000);  // a time of day of today's size
    EXPECT_EQ(0, glutGet(700)) << "the first read starts the clock";
    AmigaStub_SetSysTime(1700000000, 262000);
    EXPECT_EQ(12, glutGet(700));
    glutTimerFunc(0, 100, FireA, 0);
    animate = 0;
    OpenAmigaResources();
    AmigaStub_SetSysTime(1700000000, 362000);  // 100 ms after the registration: not yet due
    esGluRunTimers();
    EXPECT_EQ("", fired);
    AmigaStub_SetSysTime(1700000000, 363000);
    esGluRunTimers();
    EXPECT_EQ("A", fired);
    EXPECT_EQ(113, glutGet(700));
    CloseAmigaResources();
}

}  // namespace
