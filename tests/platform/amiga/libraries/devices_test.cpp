// timer.device and console.device as the library opens them: units, failures a test sets, the
// clocks, and the default keymap of RawKeyConvert.

#include <gtest/gtest.h>
#include <sys/time.h>

#include <string>

#include "platform/amiga/console_stub.h"
#include "platform/amiga/exec_stub.h"
#include "platform/amiga/libraries_stub.h"
#include "platform/amiga/timer_stub.h"

namespace {

class Devices : public ::testing::Test {
protected:
    void SetUp() override {
        AmigaStub_ResetSystemLibraries();
        AmigaStub_ResetTimer();
        AmigaStub_ResetConsole();
        AmigaStub_ResetExecIO();
    }
    void TearDown() override {
        AmigaStub_ResetSystemLibraries();
        AmigaStub_ResetTimer();
        AmigaStub_ResetConsole();
    }
    // Opens a device, takes its interface and hands both out; the caller closes.
    template <typename IFace>
    IFace *Open(const char *name, uint32 unit, IOStdReq &request) {
        request = IOStdReq{};
        if (IExec->OpenDevice(name, unit, reinterpret_cast<IORequest *>(&request), 0) != 0) return nullptr;
        return static_cast<IFace *>(IExec->GetInterface(&request.io_Device->dd_Library, "main", 1, nullptr));
    }
    void Close(Interface *interface, IOStdReq &request) {
        // The interface goes first, as it belongs to the device base that CloseDevice gives up.
        IExec->DropInterface(interface);
        IExec->CloseDevice(reinterpret_cast<IORequest *>(&request));
    }
};

TEST_F(Devices, UnitsEachDeviceAccepts) {
    struct Case {
        const char *device;
        uint32 unit;
        bool opens;
    } cases[] = {
        {"timer.device", UNIT_ECLOCK, true},           {"timer.device", UNIT_MICROHZ, true},
        {"timer.device", 5, false},                    {"console.device", static_cast<uint32>(CONU_LIBRARY), true},
        {"console.device", 0, false},
    };
    for (const Case &c : cases) {
        // CONU_LIBRARY is negative, so the cast back to int32 prints -1 in the trace and not a
        // huge unsigned number.
        SCOPED_TRACE(std::string(c.device) + " unit " + std::to_string(static_cast<int32>(c.unit)));
        IOStdReq request{};
        int8 error = IExec->OpenDevice(c.device, c.unit, reinterpret_cast<IORequest *>(&request), 0);
        EXPECT_EQ(c.opens, error == 0);
        if (error == 0) {
            EXPECT_NE(nullptr, request.io_Device);
            EXPECT_EQ(1, AmigaStub_OpenCount(c.device));
            IExec->CloseDevice(reinterpret_cast<IORequest *>(&request));
        }
        EXPECT_EQ(0, AmigaStub_OpenCount(c.device));
    }
    EXPECT_EQ(0, AmigaStub_ExecIOCounters()->devicesOpen);
}

TEST_F(Devices, FailuresATestSets) {
    for (const char *name : {"timer.device", "console.device"}) {
        SCOPED_TRACE(name);
        // A unit the device accepts, so that the state set below is what makes the open fail.
        uint32 unit = std::string(name) == "timer.device" ? UNIT_ECLOCK : static_cast<uint32>(CONU_LIBRARY);
        IOStdReq request{};
        auto *req = reinterpret_cast<IORequest *>(&request);

        ASSERT_EQ(1, AmigaStub_SetDeviceState(name, AMIGASTUB_MISSING));
        EXPECT_EQ(IOERR_OPENFAIL, IExec->OpenDevice(name, unit, req, 0));

        // Here the open itself succeeds and just the base is null, so it still has to be closed,
        // or devicesOpen would not return to 0.
        ASSERT_EQ(1, AmigaStub_SetDeviceState(name, AMIGASTUB_NO_BASE));
        ASSERT_EQ(0, IExec->OpenDevice(name, unit, req, 0));
        EXPECT_EQ(nullptr, request.io_Device);
        IExec->CloseDevice(req);

        ASSERT_EQ(1, AmigaStub_SetDeviceState(name, AMIGASTUB_NO_INTERFACE));
        ASSERT_EQ(0, IExec->OpenDevice(name, unit, req, 0));
        ASSERT_NE(nullptr, request.io_Device);
        EXPECT_EQ(nullptr, IExec->GetInterface(&request.io_Device->dd_Library, "main", 1, nullptr));
        IExec->CloseDevice(req);
        AmigaStub_SetDeviceState(name, AMIGASTUB_PRESENT);
    }
    EXPECT_EQ(0, AmigaStub_ExecIOCounters()->devicesOpen);
    EXPECT_EQ(0, AmigaStub_ExecIOCounters()->badDeviceCloses);
}

TEST_F(Devices, TimerClocksRealAndDriven) {
    IOStdReq request;
    auto *timer = Open<TimerIFace>("timer.device", UNIT_ECLOCK, request);
    ASSERT_NE(nullptr, timer);

    // Taken before GetSysTime, so it is a lower bound. The seconds may differ by 1 when a second
    // ends between the two calls.
    timeval before;
    gettimeofday(&before, nullptr);
    TimeVal now{};
    timer->GetSysTime(&now);
    EXPECT_LE(static_cast<uint32>(before.tv_sec), now.Seconds);
    EXPECT_LE(now.Seconds - static_cast<uint32>(before.tv_sec), 1u);
    EXPECT_LT(now.Microseconds, 1000000u);

    EClockVal a{}, b{};
    EXPECT_EQ(AMIGASTUB_ECLOCK_FREQUENCY, timer->ReadEClock(&a));
    timer->ReadEClock(&b);
    // The clock is 64 bits in two halves. ev_hi is widened before the shift, as shifting a 32-bit
    // value by 32 is undefined. Equal readings pass below, since both can fall in one tick.
    uint64_t ta = (static_cast<uint64_t>(a.ev_hi) << 32) | a.ev_lo, tb = (static_cast<uint64_t>(b.ev_hi) << 32) | b.ev_lo;
    EXPECT_LE(ta, tb);

    // 4000000000 is above 2147483647, so seconds kept in a signed 32-bit value would fail; 999999
    // is the highest microsecond count.
    AmigaStub_SetSysTime(4000000000u, 999999);
    AmigaStub_SetEClock(1, 0, 33554432);
    timer->GetSysTime(&now);
    EXPECT_EQ(4000000000u, now.Seconds);
    EXPECT_EQ(999999u, now.Microseconds);
    EXPECT_EQ(33554432u, timer->ReadEClock(&a));
    EXPECT_EQ(1u, a.ev_hi);
    EXPECT_EQ(0u, a.ev_lo);
    EXPECT_EQ(2, AmigaStub_TimerCounters()->getSysTimes);
    EXPECT_EQ(3, AmigaStub_TimerCounters()->readEClocks);

    // SubTime borrows a second when the microseconds run under.
    TimeVal later = {10, 200}, start = {7, 900000};
    // The result lands in later. 10 - 7 gives 3 seconds, but 200 - 900000 microseconds runs under,
    // so it becomes 2 seconds and 1000200 - 900000 = 100200.
    IRuntimeTimer->SubTime(&later, &start);
    EXPECT_EQ(2u, later.Seconds);
    EXPECT_EQ(100200u, later.Microseconds);
    EXPECT_EQ(IRuntimeTimer, timer) << "the C library's timer is the same device";
    Close(timer, request);
}

TEST_F(Devices, RawKeyConvertWithTheDefaultKeymap) {
    IOStdReq request;
    auto *console = Open<ConsoleIFace>("console.device", static_cast<uint32>(CONU_LIBRARY), request);
    ASSERT_NE(nullptr, console);
    // Here length is the buffer size passed in and result the number of bytes expected back. The
    // cursor keys give two bytes, 0x9B and a letter, written as two literals because the letter
    // would otherwise be read as part of the hex escape. With room for one byte the answer is -1.
    struct Case {
        uint16 code;
        uint16 qualifier;
        int32 length;
        int32 result;
        std::string text;
    } cases[] = {
        {0x20, 0, 5, 1, "a"},         {0x20, IEQUALIFIER_LSHIFT, 5, 1, "A"}, {0x37, IEQUALIFIER_RSHIFT, 5, 1, "M"},
        {0x01, 0, 5, 1, "1"},         {0x0A, 0, 5, 1, "0"},                  {0x40, 0, 5, 1, " "},
        {0x45, 0, 5, 1, "\x1B"},      {0x44, 0, 5, 1, "\r"},                 {0x4C, 0, 5, 2, "\x9B" "A"},
        {0x4F, IEQUALIFIER_LSHIFT, 5, 2, "\x9B" "D"},
        {0x20 | IECODE_UP_PREFIX, 0, 5, 0, ""},  // a release gives nothing
        {0x5F, 0, 5, 0, ""},                     // a key the keymap does not know
        {0x4D, 0, 1, -1, ""},                    // does not fit
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("code " + std::to_string(c.code));
        InputEvent event{};
        event.ie_Class = IECLASS_RAWKEY;
        event.ie_Code = c.code;
        event.ie_Qualifier = c.qualifier;
        char buffer[8] = {};
        int32 result = console->RawKeyConvert(&event, buffer, c.length, nullptr);
        EXPECT_EQ(c.result, result);
        // The text is cut at the returned length and does not depend on a terminating zero. For 0
        // and -1 there is nothing to compare.
        if (result > 0) {
            EXPECT_EQ(c.text, std::string(buffer, static_cast<size_t>(result)));
        }
    }

    // 304 is far beyond the 5 bytes of the buffer, so a real conversion could not give it.
    AmigaStub_ForceRawKeyResult(304);
    InputEvent event{};
    event.ie_Class = IECLASS_RAWKEY;
    event.ie_Code = 0x4C;
    char buffer[5] = {};
    EXPECT_EQ(304, console->RawKeyConvert(&event, buffer, 5, nullptr));
    EXPECT_EQ(0, buffer[0]) << "a forced answer writes nothing";
    EXPECT_EQ(0x4C, AmigaStub_LastRawKeyConvert()->code);
    EXPECT_EQ(2, console->RawKeyConvert(&event, buffer, 5, nullptr)) << "only the next conversion is forced";
    Close(console, request);
}

}  // namespace
