// Opening and closing the library's AmigaOS resources, the clocks, the bitmap text and the warning
// logger, on the stand-ins.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/time.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <string>
#include <vector>

#include "platform/amiga/exec_stub.h"
#include "platform/amiga/graphics_stub.h"
#include "platform/amiga/intuition_stub.h"
#include "platform/amiga/libraries_stub.h"
#include "platform/amiga/timer_stub.h"
#include "port/gl4es_options/vantel_debug.h"
#include "port/vantel/services.h"
#include "tests/common/temp_dir.h"
#include "tests/common/time_of_day/time_of_day.h"
#include "tests/port/vantel/ogles2_test_library.h"


namespace {

using velkarn_test::OpenGles;
using velkarn_test::ResetGles;

// The order in which the libraries are opened and their failures reported. Bases() and
// Interfaces() list their globals in the same order and the loops count to nine, so an added or
// moved library has to be changed in all of these places.
const char *const kOrder[] = {
    "intuition.library", "graphics.library", "Picasso96API.library", "keymap.library", "icon.library",
    "asl.library",       "layers.library",   "ogles2.library",       "lowlevel.library",
};

// Splits captured output at line ends. A last piece without a line end still counts, and a closing
// line end adds no empty entry: "a\nb" and "a\nb\n" both give two lines, and an empty text gives
// none.
std::vector<std::string> Lines(const std::string &text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
        lines.push_back(text.substr(start, end - start));
    }
    if (start < text.size()) lines.push_back(text.substr(start));
    return lines;
}

// What Exec has handed out: after a close everything is given back.
struct Balance {
    // The first four are running totals that only make sense as differences. The last three count
    // what is held at this moment and can be compared directly.
    int opens, closes, got, dropped, devices, ports, requests;
    // Copies the numbers out, so a snapshot does not move with the live counters. The values are
    // listed in the order of the fields above.
    static Balance Now() {
        const AmigaExecCounters *e = AmigaStub_ExecCounters();
        const AmigaExecIOCounters *io = AmigaStub_ExecIOCounters();
        return {e->opens, e->closes, e->interfacesGot, e->interfacesDropped, io->devicesOpen, io->ports, io->requests};
    }
    // Called on the later snapshot with the earlier one as argument. The totals may have grown,
    // but by equal amounts on both sides, while the held objects must be back at their earlier
    // number.
    void ExpectBalancedSince(const Balance &before) const {
        EXPECT_EQ(opens - before.opens, closes - before.closes) << "libraries opened and closed";
        EXPECT_EQ(got - before.got, dropped - before.dropped) << "interfaces got and dropped";
        EXPECT_EQ(before.devices, devices);
        EXPECT_EQ(before.ports, ports);
        EXPECT_EQ(before.requests, requests);
    }
};

// Starts and ends each test with everything closed and the stubs reset, because the resources are
// globals shared by the whole process. Tests open through Open() and measure against the snapshot
// in before.
class Resources : public ::testing::Test {
protected:
    void SetUp() override {
        // Closing comes before the resets, while the stubs still know the objects that a previous
        // test may have left open.
        CloseAmigaResources();
        ResetGles();
        OGLES2Stub_SetBackend(OGLES2STUB_BACKEND_RECORDING);
        AmigaStub_ResetSystemLibraries();
        AmigaStub_ResetExecIO();
        AmigaStub_ResetTimer();
        // This has to be set in each test, since any of them may be the first in the process to
        // open the resources and so fix the start time.
        AmigaStub_SetSysTime(1000, 500);
        vantel_debug = glu_debug = showFPSopenglES = 0;
        // Taken last, so that nothing released or reset above counts towards the test.
        before = Balance::Now();
    }
    // Repeats the clean-up even when an assertion ended the test early, so that a failure does not
    // spread to the tests after it.
    void TearDown() override {
        CloseAmigaResources();
        ResetGles();
        AmigaStub_ResetSystemLibraries();
        AmigaStub_ResetExecIO();
        AmigaStub_ResetTimer();
        vantel_debug = glu_debug = showFPSopenglES = 0;
        velkarn_test::ReleaseTimeOfDay();
    }
    // Returns what the opening printed. Library failures are reported on standard output, so an
    // empty result means that none was reported.
    std::string Open() {
        testing::internal::CaptureStdout();
        OpenAmigaResources();
        return testing::internal::GetCapturedStdout();
    }
    // Reads the globals afresh on each call, so a list fetched before a close says nothing about
    // the state after it.
    static std::vector<Library *> Bases() {
        return {IntuitionBase, GfxBase, P96Base, KeymapBase, IconBase, AslBase, LayersBase, OGLES2Base, LowLevelBase};
    }
    static std::vector<const void *> Interfaces() {
        return {IIntuition, IGraphics, IP96, IKeymap, IIcon, IAsl, ILayers, IOGLES2, ILowLevel};
    }
    Balance before{};
};

// Covers the full cycle: all nine libraries and both devices come up, closing clears each global
// and gives everything back, and a second close finds nothing to do.
TEST_F(Resources, EverythingOpensQuietlyAndClosesBalancedEvenTwice) {
    EXPECT_EQ("", Open());
    for (int i = 0; i < 9; i++) {
        SCOPED_TRACE(kOrder[i]);
        // Asserts and does not merely expect, because the next line reads through the pointer.
        ASSERT_NE(nullptr, Bases()[static_cast<size_t>(i)]);
        EXPECT_STREQ(kOrder[i], Bases()[static_cast<size_t>(i)]->lib_Name);
        EXPECT_NE(nullptr, Interfaces()[static_cast<size_t>(i)]);
    }
    ASSERT_NE(nullptr, timer_port);
    // The mask is the port's signal bit as a bit value, in the form Wait() takes: signal bit 20
    // would give 0x100000.
    EXPECT_EQ(1u << timer_port->mp_SigBit, timer_sigmask);
    ASSERT_NE(nullptr, timer_request);
    // A device answers a finished request at its reply port, so a request tied to another port
    // would never wake whoever waits on timer_port.
    EXPECT_EQ(timer_port, timer_request->Request.io_Message.mn_ReplyPort);
    EXPECT_NE(nullptr, TimerBase);
    EXPECT_NE(nullptr, ITimer);
    EXPECT_NE(nullptr, ConsoleDevice);
    EXPECT_NE(nullptr, IConsole);
    EXPECT_EQ(2, AmigaStub_ExecIOCounters()->devicesOpen - before.devices);

    // The opening also wrote to the log; emptying it leaves only the steps of the close to
    // compare.
    AmigaStub_ClearCallLog();
    CloseAmigaResources();
    for (int i = 0; i < 9; i++) EXPECT_EQ(nullptr, Bases()[static_cast<size_t>(i)]) << kOrder[i];
    for (const void *interface : Interfaces()) EXPECT_EQ(nullptr, interface);
    EXPECT_EQ(nullptr, timer_port);
    EXPECT_EQ(nullptr, timer_request);
    EXPECT_EQ(nullptr, TimerBase);
    EXPECT_EQ(nullptr, ITimer);
    EXPECT_EQ(nullptr, ConsoleDevice);
    EXPECT_EQ(nullptr, IConsole);
    Balance::Now().ExpectBalancedSince(before);
    // The timer request goes before its port; no device is closed twice.
    std::vector<std::string> log;
    for (int i = 0; i < AmigaStub_CallLogCount(); i++) log.push_back(AmigaStub_CallLogLine(i));
    // The request is freed only after its device is closed, as closing still needs it. For
    // console.device there is just the close, with no request or port object to free.
    EXPECT_EQ((std::vector<std::string>{"CloseDevice timer.device", "FreeSysObject ioreq", "FreeSysObject port",
                                        "CloseDevice console.device"}),
              log);

    // The second close can only tell that there is no work left by the cleared globals. If one
    // kept its old value, the totals or the bad-close counters would rise here.
    Balance afterFirst = Balance::Now();
    CloseAmigaResources();
    EXPECT_EQ(afterFirst.closes, Balance::Now().closes);
    EXPECT_EQ(0, AmigaStub_ExecIOCounters()->badDeviceCloses);
    EXPECT_EQ(0, AmigaStub_ExecIOCounters()->badObjectFrees);
}

// SetUp has already closed everything, so this is a close with each global null, as happens when a
// program ends before it opened anything.
TEST_F(Resources, ClosingWithoutOpeningDoesNothing) {
    AmigaStub_ClearCallLog();
    CloseAmigaResources();
    Balance now = Balance::Now();
    EXPECT_EQ(before.closes, now.closes);
    EXPECT_EQ(before.dropped, now.dropped);
    EXPECT_EQ(0, AmigaStub_CallLogCount());
    EXPECT_EQ(0, AmigaStub_ExecIOCounters()->badDeviceCloses);
}

TEST_F(Resources, EveryLibraryMissingPrintsNineLinesInOrderAndTheDevicesStillOpen) {
    for (const char *name : kOrder) AmigaStub_SetLibraryState(name, AMIGASTUB_MISSING);
    // ogles2.library is provided by its own stub and needs its own switch; version -1 means that
    // it does not exist. The driver stays at 54.16, so the missing library is the only thing
    // wrong.
    OGLES2Stub_SetLibraries(-1, 0, 54, 16);
    std::vector<std::string> expected;
    // Version 0 accepts whichever version is installed, so this message means that the library is
    // missing and not that it is too old.
    for (const char *name : kOrder) expected.push_back(std::string("Unable to open '") + name + "' version 0");
    EXPECT_EQ(expected, Lines(Open()));
    for (int i = 0; i < 9; i++) EXPECT_EQ(nullptr, Bases()[static_cast<size_t>(i)]);
    for (const void *interface : Interfaces()) EXPECT_EQ(nullptr, interface);
    // The devices do not depend on the libraries, so a system without any of the nine still gets
    // its timer and console.
    EXPECT_NE(nullptr, ITimer);
    EXPECT_NE(nullptr, IConsole);
    CloseAmigaResources();
    Balance::Now().ExpectBalancedSince(before);
}

// A library can open and still refuse its interface. The base then stays in its global, and the
// close has to release it although no interface goes with it.
TEST_F(Resources, MissingInterfacesKeepTheBasesOpenUntilClosing) {
    for (const char *name : kOrder) AmigaStub_SetLibraryState(name, AMIGASTUB_NO_INTERFACE);
    OGLES2Stub_SetInterfaceAvailable(0);
    std::vector<std::string> expected;
    for (const char *name : kOrder) expected.push_back(std::string("Unable to get the interface for '") + name + "'");
    EXPECT_EQ(expected, Lines(Open()));
    for (int i = 0; i < 9; i++) EXPECT_NE(nullptr, Bases()[static_cast<size_t>(i)]) << kOrder[i];
    for (const void *interface : Interfaces()) EXPECT_EQ(nullptr, interface);
    EXPECT_EQ(1, AmigaStub_OpenCount("asl.library"));
    CloseAmigaResources();
    EXPECT_EQ(0, AmigaStub_OpenCount("asl.library"));
    Balance::Now().ExpectBalancedSince(before);
}

TEST_F(Resources, EachDeviceFailingLeavesOnlyItselfClosed) {
    // One row for each way a device can fail, followed by which of the four globals must then be
    // set. Without the port the console is not opened either, while a failure at any later timer
    // step leaves the console working. A device without an interface keeps its base.
    struct Case {
        const char *what;
        void (*arrange)();
        bool timerBase, timerInterface, console, consoleInterface;
    } cases[] = {
        {"no timer port", [] { AmigaStub_FailSysObject(1); }, false, false, false, false},
        {"no time request", [] { AmigaStub_FailSysObject(2); }, false, false, true, true},
        {"timer refuses", [] { AmigaStub_SetDeviceState("timer.device", AMIGASTUB_MISSING); }, false, false, true, true},
        {"timer without base", [] { AmigaStub_SetDeviceState("timer.device", AMIGASTUB_NO_BASE); }, false, false, true, true},
        {"timer without interface", [] { AmigaStub_SetDeviceState("timer.device", AMIGASTUB_NO_INTERFACE); }, true, false,
         true, true},
        {"console refuses", [] { AmigaStub_SetDeviceState("console.device", AMIGASTUB_MISSING); }, true, true, false, false},
        {"console without base", [] { AmigaStub_SetDeviceState("console.device", AMIGASTUB_NO_BASE); }, true, true, false,
         false},
        {"console without interface", [] { AmigaStub_SetDeviceState("console.device", AMIGASTUB_NO_INTERFACE); }, true,
         true, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each row gets its own snapshot, so that a leak is reported under the row that caused it.
        Balance start = Balance::Now();
        c.arrange();
        EXPECT_EQ("", Open()) << "device failures are silent";
        EXPECT_EQ(c.timerBase, TimerBase != nullptr);
        EXPECT_EQ(c.timerInterface, ITimer != nullptr);
        EXPECT_EQ(c.console, ConsoleDevice != nullptr);
        EXPECT_EQ(c.consoleInterface, IConsole != nullptr);
        // Each device that kept its base counts as one open device: "timer without base" leaves
        // only the console, whereas "timer without interface" leaves two.
        EXPECT_EQ((c.timerBase ? 1 : 0) + (c.console ? 1 : 0), AmigaStub_ExecIOCounters()->devicesOpen - start.devices)
            << "a device that opened without a base is not left open";
        CloseAmigaResources();
        Balance::Now().ExpectBalancedSince(start);
        EXPECT_EQ(0, AmigaStub_ExecIOCounters()->badDeviceCloses);
        // Takes back the arranged failure before the next row. It has to wait until after the
        // close, which still needs the stub's records of what is open.
        AmigaStub_ResetSystemLibraries();
        AmigaStub_ResetExecIO();
    }
}

// Ownership rule: a global that is already set when the opening runs belongs to someone else. It
// is used as it is, and the close must leave both the pointer and the open count alone.
TEST_F(Resources, WhatOthersOpenedIsNeitherReplacedNorReleased) {
    // The loader opened ogles2.library (gl4es's start-up); SDL2's driver opened graphics.library.
    ASSERT_NE(nullptr, OpenGles(OGLES2STUB_BACKEND_RECORDING));
    OGLES2IFace *loaderInterface = IOGLES2;
    Library *loaderBase = OGLES2Base;
    GfxBase = IExec->OpenLibrary("graphics.library", 54);
    IGraphics = static_cast<GraphicsIFace *>(IExec->GetInterface(GfxBase, "main", 1, nullptr));
    GraphicsIFace *driverGraphics = IGraphics;
    // Taken after the two foreign openings, so the balance covers only what the opening itself
    // does.
    Balance start = Balance::Now();

    EXPECT_EQ("", Open());
    EXPECT_EQ(loaderInterface, IOGLES2);
    EXPECT_EQ(loaderBase, OGLES2Base);
    EXPECT_EQ(driverGraphics, IGraphics);
    EXPECT_EQ(1, AmigaStub_OpenCount("graphics.library"));
    // Nine libraries less ogles2 and graphics.
    EXPECT_EQ(7, Balance::Now().opens - start.opens) << "only the seven libraries nobody had opened";

    // A second opening (the window opener runs it each time) opens nothing again.
    Balance afterFirst = Balance::Now();
    // Repeating the opening must not change who owns what: the libraries it opened the first time
    // are still released by the close below, and the foreign ones are still kept.
    OpenAmigaResources();
    EXPECT_EQ(afterFirst.opens, Balance::Now().opens);
    EXPECT_EQ(afterFirst.ports, Balance::Now().ports);

    CloseAmigaResources();
    EXPECT_EQ(loaderInterface, IOGLES2);
    EXPECT_EQ(loaderBase, OGLES2Base);
    EXPECT_EQ(driverGraphics, IGraphics);
    EXPECT_EQ(1, AmigaStub_OpenCount("graphics.library"));
    Balance::Now().ExpectBalancedSince(start);

    // The test opened graphics.library, so it gives it back itself, interface before library. The
    // globals are cleared because a stale pointer would make the next opening take the library for
    // already open. ogles2.library is left to the reset in TearDown.
    IExec->DropInterface(IGraphics);
    IExec->CloseLibrary(GfxBase);
    IGraphics = nullptr;
    GfxBase = nullptr;
}

TEST_F(Resources, TheStartTimeIsTakenOnce) {
    Open();
    // Every test drives the system clock to 1000.000500 s before the first opening in the process.
    EXPECT_EQ(1000u, vantel_start_time.Seconds);
    EXPECT_EQ(500u, vantel_start_time.Microseconds);
    // The clock moves on by a thousand seconds and the resources go through a full close and
    // reopen, yet the first time stays: closing does not clear it.
    AmigaStub_SetSysTime(2000, 0);
    Open();
    CloseAmigaResources();
    Open();
    EXPECT_EQ(1000u, vantel_start_time.Seconds);
}

// Exercises the helper pair directly: success, a missing interface, an unknown interface name, a
// version that is too high, and closing with null arguments.
TEST_F(Resources, OpenLibraryInterfaceAndItsClose) {
    Library *base = nullptr;
    testing::internal::CaptureStdout();
    Interface *keymap = OpenLibraryInterface(&base, "keymap.library", 0, 1, nullptr);
    EXPECT_EQ("", testing::internal::GetCapturedStdout());
    ASSERT_NE(nullptr, keymap) << "a null interface name asks for \"main\"";
    EXPECT_STREQ("main", keymap->Data_Name);
    EXPECT_STREQ("keymap.library", base->lib_Name);
    CloseLibraryInterface(base, keymap);
    EXPECT_EQ(0, AmigaStub_OpenCount("keymap.library"));
    EXPECT_EQ(0, AmigaStub_InterfaceReferences("keymap.library"));

    AmigaStub_SetLibraryState("icon.library", AMIGASTUB_NO_INTERFACE);
    // The slot for the failing open starts with a non-null value that is never followed. Only then
    // does finding null later prove that the function wrote to it.
    Library *icon = nullptr, *asl = nullptr, *none = reinterpret_cast<Library *>(&base);
    testing::internal::CaptureStdout();
    EXPECT_EQ(nullptr, OpenLibraryInterface(&icon, "icon.library", 0, 1, nullptr));
    // The library itself is available; only the interface name is unknown. That gives the same
    // message as a missing interface, and the base stays open in the same way.
    EXPECT_EQ(nullptr, OpenLibraryInterface(&asl, "asl.library", 0, 1, "other"));
    EXPECT_EQ(nullptr, OpenLibraryInterface(&none, "layers.library", 99, 1, nullptr));
    EXPECT_EQ("Unable to get the interface for 'icon.library'\nUnable to get the interface for 'asl.library'\n"
              "Unable to open 'layers.library' version 99\n",
              testing::internal::GetCapturedStdout());
    EXPECT_EQ(nullptr, none) << "the slot holds the failed open too";
    ASSERT_NE(nullptr, icon) << "the library stays open when only its interface fails";
    EXPECT_EQ(1, AmigaStub_OpenCount("icon.library"));
    // After a missing interface the caller still owes the library's close, so a null interface
    // must be accepted beside a valid base. With both null there is nothing to do.
    CloseLibraryInterface(icon, nullptr);
    CloseLibraryInterface(asl, nullptr);
    CloseLibraryInterface(nullptr, nullptr);
    EXPECT_EQ(0, AmigaStub_OpenCount("icon.library"));
    EXPECT_EQ(0, AmigaStub_OpenCount("asl.library"));
    Balance::Now().ExpectBalancedSince(before);
}

// Drives the clocks to the edges of their number ranges. Callers subtract two readings, so what
// matters at a wrap is that the difference stays right.
TEST_F(Resources, ClocksFromTheEClockAndTheTimeOfDayAcrossTheirWraps) {
    velkarn_test::DriveTimeOfDay(4294967, 295000);  // 4,294,967,295 ms: the 32-bit count's last value
    uint32_t a = TimeMilliseconds();
    EXPECT_EQ(4294967295u, a);
    // The fraction of a millisecond is cut off: 4,294,967,297.999 ms counts as 4,294,967,297,
    // which is 1 after taking off 2^32.
    velkarn_test::DriveTimeOfDay(4294967, 297999);
    uint32_t b = TimeMilliseconds();
    EXPECT_EQ(1u, b) << "wrapped";
    EXPECT_EQ(2u, b - a) << "the difference modulo 2^32 stays right";
    // The microsecond count is 64 bits wide and goes on where the millisecond count has wrapped.
    EXPECT_EQ(4294967297999LL, TimeMicroseconds());
    EXPECT_DOUBLE_EQ(4294967.297999, TimeSeconds());
    // A second count past 2^31 is a negative signed 32-bit number, as on the system.
    velkarn_test::DriveTimeOfDay(2147483648LL, 0);
    EXPECT_EQ(-2147483648LL * 1000000, TimeMicroseconds());

    velkarn_test::DriveTimeOfDay(1234, 500000);
    EXPECT_EQ(nullptr, ITimer);
    EXPECT_DOUBLE_EQ(1234.5, EClockSeconds()) << "without timer.device: the system time";
    Open();
    ASSERT_NE(nullptr, ITimer);
    // High word 1 and low word 0 make 2^32 ticks; at 33,554,432 (2^25) ticks a second that is 2^7
    // = 128 seconds.
    AmigaStub_SetEClock(1, 0, 33554432);
    EXPECT_DOUBLE_EQ(128.0, EClockSeconds());
    // If either word were taken as signed, the result would be far off or negative. A double
    // cannot hold 2^64 - 1 exactly, but the expected literal rounds to the same value.
    AmigaStub_SetEClock(0xFFFFFFFFu, 0xFFFFFFFFu, 1);
    EXPECT_DOUBLE_EQ(18446744073709551615.0, EClockSeconds()) << "both words unsigned";
    // A frequency of zero cannot be divided by, so the reading falls back to the time of day that
    // was set before the opening.
    AmigaStub_SetEClock(5, 5, 0);
    EXPECT_DOUBLE_EQ(1234.5, EClockSeconds()) << "a clock without a frequency counts as none";
}

// Drawing needs the opened libraries, so the resources come up first. The drawing stubs are reset
// only after that, which lets each test count its draws from zero.
class WindowText : public Resources {
protected:
    void SetUp() override {
        Resources::SetUp();
        Open();
        AmigaStub_ResetIntuition();
        AmigaStub_ResetGraphics();
    }
    // Passes the text through "%s", so a percent sign in it is printed and not interpreted. A null
    // text becomes a null format, which is a case of its own.
    std::string Draw(BitMap *bitmap, int32_t x, int32_t y, const char *text) {
        testing::internal::CaptureStdout();
        if (text) {
            DrawWindowText(bitmap, x, y, "%s", text);
        } else {
            DrawWindowText(bitmap, x, y, nullptr);
        }
        return testing::internal::GetCapturedStdout();
    }
    BitMap bitmap{};
};

TEST_F(WindowText, DrawnOnlyWhileTheFrameTextIsOn) {
    // Both debug flags are on, yet nothing is traced or drawn: showFPSopenglES is checked before
    // anything else has an effect.
    vantel_debug = glu_debug = 1;
    showFPSopenglES = 0;
    EXPECT_EQ("", Draw(&bitmap, 20, 40, "EGL FPS: 60.00"));
    EXPECT_EQ(0, AmigaStub_PrintITextCount());

    showFPSopenglES = 1;
    // With both debug flags set the position is traced twice; further down, with only glu_debug
    // left, it appears once.
    EXPECT_EQ(" x=20\n y=40\n x=20\n y=40\n", Draw(&bitmap, 20, 40, "EGL FPS: 60.00"));
    ASSERT_EQ(1, AmigaStub_PrintITextCount());
    const AmigaStubPrintedText *p = AmigaStub_LastPrintedText();
    EXPECT_STREQ("EGL FPS: 60.00", p->text);
    EXPECT_STREQ("EGL FPS: 60.00", draw_text_buffer);
    EXPECT_EQ(1, p->frontPen);
    EXPECT_EQ(0, p->backPen);
    // JAM1 draws the letters in the front pen alone and leaves the picture between them as it is,
    // so the back pen has no effect.
    EXPECT_EQ(JAM1, p->drawMode);
    // The offsets inside the text record stay zero, so the position comes only from the
    // coordinates given to the drawing call and is not added twice.
    EXPECT_EQ(0, p->leftEdge);
    EXPECT_EQ(0, p->topEdge);
    EXPECT_EQ(nullptr, p->font);
    EXPECT_EQ(nullptr, p->nextText);
    EXPECT_EQ(nullptr, p->layer);
    EXPECT_EQ(&bitmap, p->bitMap);
    EXPECT_EQ(20, p->left);
    EXPECT_EQ(40, p->top);
    EXPECT_EQ(1, AmigaStub_InitRastPortCount());

    vantel_debug = 0;
    EXPECT_EQ(" x=1\n y=2\n", Draw(&bitmap, 1, 2, nullptr)) << "a null format traces only";
    EXPECT_EQ(1, AmigaStub_PrintITextCount());
    glu_debug = 0;
    EXPECT_EQ("", Draw(nullptr, 1, 2, "text"));
    EXPECT_EQ(1, AmigaStub_PrintITextCount()) << "a null bitmap draws nothing";
}

// Text is formatted into a limited buffer, which leaves 255 characters beside the terminator.
// Coordinates keep their low 16 bits, read as signed: 70000 - 65536 = 4464, and -32769 + 65536 =
// 32767. A position outside that range therefore lands somewhere else and is not clipped.
TEST_F(WindowText, LongTextsAreCutAndPositionsTakenAs16Bits) {
    showFPSopenglES = 1;
    std::string text(300, 'x');
    Draw(&bitmap, 70000, -32769, text.c_str());
    const AmigaStubPrintedText *p = AmigaStub_LastPrintedText();
    EXPECT_EQ(std::string(255, 'x'), p->text);
    EXPECT_EQ(4464, p->left);
    EXPECT_EQ(32767, p->top);
}

// Nothing is added to the text, so a message without a line end runs straight into the next one.
// The long text is cut to 1023 characters, and a null format prints nothing.
TEST_F(Resources, LogWarningPrintsTheTextAsItIsCutToItsBuffer) {
    testing::internal::CaptureStdout();
    LogWarning("W/%s not implemented on Vantel library !\n", "glVertexPointer");
    LogWarning("no line end");
    std::string text(2000, 'w');
    LogWarning("%s", text.c_str());
    LogWarning(nullptr);
    EXPECT_EQ("W/glVertexPointer not implemented on Vantel library !\nno line end" + std::string(1023, 'w'),
              testing::internal::GetCapturedStdout());
}

}  // namespace

// This binary's fread acts as a system that honours O_NONBLOCK on a plain file: a stream whose
// descriptor has the flag set reads nothing ("try again").
extern "C" size_t __real_fread(void *buffer, size_t size, size_t count, FILE *stream);
// Takes the place of fread for the whole binary and looks at the flags of the stream's descriptor
// on each call, so a reader that left O_NONBLOCK set gets no data even from a plain file.
extern "C" size_t __wrap_fread(void *buffer, size_t size, size_t count, FILE *stream) {
    const int flags = fcntl(fileno(stream), F_GETFL);
    // fcntl returns -1 on failure, which has all bits set and would look like O_NONBLOCK; hence
    // the sign check first. Such a stream goes on to the real fread.
    if (flags >= 0 && (flags & O_NONBLOCK) != 0) {
        errno = EAGAIN;
        return 0;
    }
    return __real_fread(buffer, size, count, stream);
}

namespace {

// Passes only if the reader fetches the file through a descriptor without O_NONBLOCK; otherwise
// the fread above returns nothing. The comparison takes the result as a C string, so it also needs
// its terminator in the right place.
TEST(ReadText, APlainFileIsReadWholeWhereNonBlockingReadsWouldAnswerTryAgain) {
    velkarn_test::TempDir dir;
    const std::string path = dir / "shader.vert";
    const std::string text = "attribute vec4 position;\nvoid main() { gl_Position = position; }\n";
    velkarn_test::WriteFile(path, text);
    char *read = vantel_read_text(path.c_str());
    ASSERT_NE(nullptr, read);
    EXPECT_EQ(text, read);
    // The text comes from the C heap and belongs to the caller, so it is released with free and
    // not with delete.
    free(read);
}

}  // namespace
